// Edges a reader can see (see edge_counts.h). An edge that an arc of the
// front still traces may grow; only one no arc holds is finished.
#include "edge_counts.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>
#include <vector>

#include "alg.h"

namespace {

// Two ends this close in both coordinates are one place.
const double close = 1e-9;

} // namespace

bool edge_is_point(const edge *e) {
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

int visible_vertices() {
  std::vector<std::pair<double, double>> ends;
  for (const edge *e = alg_get_edges(); e; e = e->next)
    if (!edge_is_point(e)) {
      ends.emplace_back(e->x0, e->y0);
      ends.emplace_back(e->x1, e->y1);
    }
  std::sort(ends.begin(), ends.end());
  // Ends of one place lie within `close` of the first of them in x order,
  // though ends of other places may come between them.
  std::vector<bool> taken(ends.size(), false);
  int vertices = 0;
  for (size_t i = 0; i < ends.size(); i++) {
    if (taken[i])
      continue;
    int meeting = 1;
    for (size_t j = i + 1; j < ends.size() && ends[j].first - ends[i].first <= close; j++)
      if (!taken[j] && std::fabs(ends[j].second - ends[i].second) <= close) {
        taken[j] = true;
        meeting++;
      }
    vertices += meeting >= 3;
  }
  return vertices;
}
