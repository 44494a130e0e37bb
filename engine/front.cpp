// Front recomputation: breakpoints, keys, traced edge ends and the visible
// part of every arc at the current sweep position.
#include <algorithm>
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
  // A level edge that starts at an infinity (its vertex lies beyond the
  // doubles' range) is clipped from a point of its line just outside the
  // square on that side instead.
  auto finite_start = [](double start, double b) {
    if (std::isfinite(start))
      return start;
    return start < 0 ? std::min(b, 0.0) - 1 : std::max(b, 1.0) + 1;
  };
  double sx = finite_start(e->a, bx), sy = finite_start(e->b, by);
  double t0, t1;
  if (!geom_clip_segment(square_open_right, sx, sy, bx, by, t0, t1))
    return;
  ex = sx + t1 * (bx - sx);
  ey = sy + t1 * (by - sy);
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

// The visible part of an arc of a parabola shrunk to a ray: its ends as the
// parabola's ends in the square give them.
void clip_ray(const node *arc, double x1, double y1, double x2, double y2, double *lox, double *loy,
              double *hix, double *hiy) {
  double fy = arc->y;
  if (y1 >= 1.0 || y2 <= 0.0 || (y1 > fy && x1 <= 0.0) || (y2 < fy && x2 <= 0.0)) {
    *lox = *loy = *hix = *hiy = 0.0;
    return;
  }
  double xlo = 0, ylo = 0, xhi = 0, yhi = 0;
  geom_p_clip(sweep, arc->x, arc->y, xlo, ylo, xhi, yhi);
  bool low_outside = x1 < 0.0 || y1 < 0.0;
  bool high_outside = x2 > 1.0 || y2 > 1.0 || x2 < 0.0;
  *lox = low_outside ? xlo : x1;
  *loy = low_outside ? ylo : y1;
  *hix = high_outside ? xhi : x2;
  *hiy = high_outside ? yhi : y2;
  if (*loy > *hiy)
    *lox = *loy = *hix = *hiy = 0.0;
}

// The visible part of an arc whose lower end is (x1, y1) and upper end
// (x2, y2), each a breakpoint or an end of its parabola in the square: the
// heights between them where the parabola lies in the square. The parabola
// is right of x = 0 on a band of heights around its site; once the sweep is
// beyond x = 1, it is right of x = 1 on a narrower band, and an arc whose
// end lies in that band is cut where it enters it. (An arc that passes
// through the whole band keeps it: it cannot be two pieces, and the window
// cuts the part right of the square.)
void clip(const node *arc, double x1, double y1, double x2, double y2, double *lox, double *loy,
          double *hix, double *hiy) {
  if (geom_close(sweep, arc->x)) {
    clip_ray(arc, x1, y1, x2, y2, lox, loy, hix, hiy);
    return;
  }
  double fy = arc->y, p = (sweep - arc->x) / 2, vx = arc->x + p;
  auto x_at = [&](double y) { return vx - (y - fy) * (y - fy) / (4 * p); };
  // Each end: a breakpoint, a crossing of y = 0 or 1, or of x = 0 or 1.
  double lo = y1, lo_x = x1, hi = y2, hi_x = x2;
  auto raise_lo = [&](double y, double x) {
    if (y > lo)
      lo = y, lo_x = x;
  };
  auto lower_hi = [&](double y, double x) {
    if (y < hi)
      hi = y, hi_x = x;
  };
  raise_lo(0.0, x_at(0.0));
  lower_hi(1.0, x_at(1.0));
  bool visible = vx >= 0.0;
  if (visible) {
    double h0 = 2 * std::sqrt(p) * std::sqrt(vx);
    raise_lo(fy - h0, 0.0);
    lower_hi(fy + h0, 0.0);
  }
  if (visible && vx > 1.0) {
    double h1 = 2 * std::sqrt(p) * std::sqrt(vx - 1.0);
    bool lo_in_band = lo > fy - h1 && lo < fy + h1;
    bool hi_in_band = hi > fy - h1 && hi < fy + h1;
    if (lo_in_band && hi_in_band)
      visible = false;
    else if (hi_in_band)
      hi = fy - h1, hi_x = 1.0;
    else if (lo_in_band)
      lo = fy + h1, lo_x = 1.0;
  }
  if (!visible || !(lo < hi) || (y1 > fy && x1 <= 0.0) || (y2 < fy && x2 <= 0.0)) {
    *lox = *loy = *hix = *hiy = 0.0;
    return;
  }
  *lox = lo_x;
  *loy = lo;
  *hix = hi_x;
  *hiy = hi;
}

// One pass over the front at the sweep position: traced ends, keys and
// visible parts.
void update_front() {
  node *n = pl;
  if (!n)
    return;
  double xlo = 0, ylo = 0, xhi = 0, yhi = 0;
  geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
  double qx = xlo, qy = ylo;
  for (; n->next; n = n->next) {
    double bx, by;
    breakpoint(n, bx, by);
    set_traced_end(n, bx, by);
    // Breakpoints that meet, as at a circle event, get one height.
    if (geom_close(by, qy))
      by = qy;
    double key = tree_quantise(by);
    // Keys are for drawing and inspection only; they still climb with the
    // front, whatever rounding does to the breakpoints.
    if (n->prev && !(key > n->prev->key))
      key = n->prev->key;
    n->key = key;
    if (n->prev && n->prev->key == key)
      n->subkey = n->prev->subkey + 1;
    clip(n, qx, qy, bx, by, &n->lox, &n->loy, &n->hix, &n->hiy);
    qx = bx;
    qy = by;
  }
  geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
  clip(n, qx, qy, xhi, yhi, &n->lox, &n->loy, &n->hix, &n->hiy);
  if (n->prev && n->prev->key >= n->key) {
    n->key = n->prev->key;
    n->subkey = n->prev->subkey + 1;
  }
}
} // namespace

namespace alg {
void breakpoint(const node *n, double &bx, double &by) {
  geom_breakpoint(sweep, n->x, n->y, n->next->x, n->next->y, bx, by);
}

void update_traced_end(node *arc) {
  double bx, by;
  breakpoint(arc, bx, by);
  set_traced_end(arc, bx, by);
}
} // namespace alg

void recalc() {
  update_front();
}
