// The Delaunay dual of the traced edges: every edge keeps the two sites it
// separates (keep_sites), and the segment between them is the dual.
#include "alg_internal.h"

void alg_edge_dual(const edge *e, double *x0, double *y0, double *x1, double *y1) {
  ALG_EXPECT(e && x0 && y0 && x1 && y1, "an edge and somewhere to put its dual");
  *x0 = e->lower_x;
  *y0 = e->lower_y;
  *x1 = e->upper_x;
  *y1 = e->upper_y;
}
