// Front recomputation: breakpoints, keys, traced edge ends and the visible
// part of every arc at the current sweep position.
#include <cmath>

#include "alg_internal.h"
#include "geom.h"
#include "tolerances.h"
#include "tree.h"

using namespace alg;

namespace {
// The part of the plane where a breakpoint is drawn where it is: the unit
// square, open to the right, since the sweep itself may stand beyond x = 1.
const geom_box square_open_right = {0.0, HUGE_VAL, 0.0, 1.0};

bool inside_square(double x, double y) {
  return x >= 0.0 && y >= 0.0 && y <= 1.0;
}

// Where a traced edge end is drawn for the breakpoint (bx, by): at the
// breakpoint while that is inside the square, else where the edge, followed
// from where it started (a, b) towards the breakpoint, last leaves the
// square; at its start when it never enters. So the end depends only on the
// current position, not on the path the sweep took to get there.
void traced_end_position(const edge *e, double bx, double by, double &ex, double &ey) {
  if (inside_square(bx, by)) {
    ex = bx;
    ey = by;
    return;
  }
  ex = e->a;
  ey = e->b;
  if (!std::isfinite(bx) || !std::isfinite(by))
    return;
  double t0, t1;
  if (!geom_clip_segment(square_open_right, e->a, e->b, bx, by, t0, t1))
    return;
  ex = e->a + t1 * (bx - e->a);
  ey = e->b + t1 * (by - e->b);
}

// Stores the traced end for the breakpoint (bx, by) in the end of the
// arc's edge that the arc's `flag` names.
void set_traced_end(node *arc, double bx, double by) {
  edge *e = arc->edge;
  if (arc->flag)
    traced_end_position(e, bx, by, e->x1, e->y1);
  else
    traced_end_position(e, bx, by, e->x0, e->y0);
}

// The visible part of an arc whose lower end is (x1, y1) and upper end
// (x2, y2), each a breakpoint or an end of its parabola in the square.
void clip(const node *arc, double x1, double y1, double x2, double y2, double *lox, double *loy,
          double *hix, double *hiy) {
  double fy = arc->y;
  if (y1 >= 1.0 || y2 <= 0.0 || (y1 > fy && x1 <= 0.0) || (y2 < fy && x2 <= 0.0)) {
    *lox = *loy = *hix = *hiy = 0.0;
    return;
  }
  bool clipped = false;
  double xlo = 0, ylo = 0, xhi = 0, yhi = 0;
  if (x1 < 0.0 || y1 < 0.0) {
    geom_p_clip(sweep, arc->x, arc->y, xlo, ylo, xhi, yhi);
    clipped = true;
    *lox = xlo;
    *loy = ylo;
  } else {
    *lox = x1;
    *loy = y1;
  }
  // An upper end left of the square means the arc leaves it through x = 0,
  // where the parabola's own upper end in the square lies.
  if (x2 > 1.0 || y2 > 1.0 || x2 < 0.0) {
    if (!clipped)
      geom_p_clip(sweep, arc->x, arc->y, xlo, ylo, xhi, yhi);
    *hix = xhi;
    *hiy = yhi;
  } else {
    *hix = x2;
    *hiy = y2;
  }
}

// What a pass over the front brings up to date. The events met on the way
// to a position need only the keys; the traced ends and the visible parts
// are computed at the position itself, and for the edges an event finishes
// (update_traced_end).
enum class front_update { keys_only, everything };

void update_front(front_update what) {
  bool everything = what == front_update::everything;
  node *n = pl;
  if (!n)
    return;
  double xlo = 0, ylo = 0, xhi = 0, yhi = 0;
  geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
  double qx = xlo, qy = ylo;
  for (; n->next; n = n->next) {
    double bx, by;
    breakpoint(n, bx, by);
    if (everything)
      set_traced_end(n, bx, by);
    // Breakpoints that meet, as at a circle event, get one height.
    if (geom_close(by, qy))
      by = qy;
    double key = tree_quantise(by);
    // The front's order must survive rounding: a key never falls below the
    // one of the arc beneath.
    if (n->prev && !(key > n->prev->key))
      key = n->prev->key;
    n->key = key;
    if (n->prev && n->prev->key == key)
      n->subkey = n->prev->subkey + 1;
    if (everything)
      clip(n, qx, qy, bx, by, &n->lox, &n->loy, &n->hix, &n->hiy);
    qx = bx;
    qy = by;
  }
  if (everything) {
    geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
    clip(n, qx, qy, xhi, yhi, &n->lox, &n->loy, &n->hix, &n->hiy);
  }
  if (n->prev && n->prev->key >= n->key) {
    n->key = n->prev->key;
    n->subkey = n->prev->subkey + 1;
  }
}
} // namespace

namespace alg {
void breakpoint(const node *n, double &bx, double &by) {
  const edge *e = n->edge;
  double x1, y1, x2, y2;
  geom_p_line_isect(sweep, n->x, n->y, e->kind, e->a, e->b, e->c, x1, y1, x2, y2);
  if (n->flag) {
    bx = x1;
    by = y1;
  } else {
    bx = x2;
    by = y2;
  }
}

void recalc_keys() {
  update_front(front_update::keys_only);
}

void update_traced_end(node *arc) {
  double bx, by;
  breakpoint(arc, bx, by);
  set_traced_end(arc, bx, by);
}
} // namespace alg

void recalc() {
  update_front(front_update::everything);
}
