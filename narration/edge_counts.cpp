// Edges a reader can see (see edge_counts.h). An edge that an arc of the
// front still traces may grow; only one no arc holds is finished.
#include "edge_counts.h"

#include <cmath>
#include <unordered_set>

#include "alg.h"

bool edge_is_point(const edge *e) {
  const double close = 1e-9;
  return std::fabs(e->x0 - e->x1) <= close && std::fabs(e->y0 - e->y1) <= close;
}

alg_counts visible_counts() {
  alg_counts counts = alg_get_counts();
  std::unordered_set<const edge *> traced;
  for (const node *arc = alg_get_pfront(); arc; arc = arc->next)
    if (arc->edge)
      traced.insert(arc->edge);
  for (const edge *e = alg_get_edges(); e; e = e->next)
    if (edge_is_point(e) && traced.count(e) == 0)
      counts.edges--;
  return counts;
}
