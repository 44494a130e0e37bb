// Edges a reader can see (see edge_counts.h). An edge that an arc of the
// front still traces may grow; only one no arc holds is finished.
#include "edge_counts.h"

#include <algorithm>
#include <cmath>

#include "alg.h"

bool edge_is_point(const edge *e) {
  const double close = 1e-9;
  return std::fabs(e->x0 - e->x1) <= close && std::fabs(e->y0 - e->y1) <= close;
}

std::vector<const edge *> traced_edges() {
  std::vector<const edge *> traced;
  for (const node *arc = alg_get_pfront(); arc; arc = arc->next)
    if (arc->edge)
      traced.push_back(arc->edge);
  std::sort(traced.begin(), traced.end());
  traced.erase(std::unique(traced.begin(), traced.end()), traced.end());
  return traced;
}

bool edge_left_out(const edge *e, const std::vector<const edge *> &traced) {
  // Every kind of line keeps its start in (a, b).
  const bool starts_in_square = e->a >= 0.0 && e->b >= 0.0 && e->b <= 1.0;
  return edge_is_point(e) && starts_in_square &&
         !std::binary_search(traced.begin(), traced.end(), e);
}

alg_counts visible_counts() {
  alg_counts counts = alg_get_counts();
  const std::vector<const edge *> traced = traced_edges();
  for (const edge *e = alg_get_edges(); e; e = e->next)
    if (edge_left_out(e, traced))
      counts.edges--;
  return counts;
}
