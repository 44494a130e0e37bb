// The Delaunay dual of the traced edges: every edge keeps the two sites it
// separates (keep_sites), and the segment between them is the dual.
#include "alg_internal.h"
#include "tolerances.h"

using namespace alg;

namespace {
// An edge between two sites on the sweep line together comes in from beyond
// the left border and keeps both ends there until the sweep moves on. One
// that a site between them cut off at once is parked there for good.
bool never_left_the_border(const edge *e) {
  return e->x0 == left_of_square && e->x1 == left_of_square;
}

bool traced(const edge *e) {
  for (const node *a = pl; a; a = a->next)
    if (a->edge == e)
      return true;
  return false;
}
} // namespace

int alg_edge_dual(const edge *e, double *x0, double *y0, double *x1, double *y1) {
  if (never_left_the_border(e) && !traced(e))
    return 0;
  *x0 = e->lower_x;
  *y0 = e->lower_y;
  *x1 = e->upper_x;
  *y1 = e->upper_y;
  return 1;
}
