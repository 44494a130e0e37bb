// The Delaunay dual from the engine's edges (see dual.h).
#include "dual.h"

#include "alg.h"
#include "edge_counts.h"

std::vector<render_segment> dual_of_edges() {
  std::vector<render_segment> dual;
  const std::vector<const edge *> traced = traced_edges();
  for (const edge *e = alg_get_edges(); e; e = e->next) {
    if (edge_left_out(e, traced))
      continue;
    render_segment s;
    alg_edge_dual(e, &s.x0, &s.y0, &s.x1, &s.y1);
    dual.push_back(s);
  }
  return dual;
}
