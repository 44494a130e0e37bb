// The Delaunay dual from the engine's edges (see dual.h).
#include "dual.h"

#include "alg.h"

std::vector<render_segment> dual_of_edges() {
  std::vector<render_segment> dual;
  for (const edge *e = alg_get_edges(); e; e = e->next) {
    render_segment s;
    alg_edge_dual(e, &s.x0, &s.y0, &s.x1, &s.y1);
    dual.push_back(s);
  }
  return dual;
}
