// Front recomputation: breakpoints, keys, traced edge ends and the visible
// part of every arc at the current sweep position.
#include <cmath>

#include "alg_internal.h"
#include "geom.h"
#include "tree.h"

using namespace alg;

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
} // namespace alg

namespace {
bool inside(double x, double y) {
  return x >= 0.0 && y >= 0.0 && y <= 1.0;
}

// Where a traced edge end is drawn: at its breakpoint while that is inside
// the square, else where the edge, followed from where it started (a, b)
// towards the breakpoint, last leaves the square; at its start when it never
// enters. So the end depends only on the current position, not on the path
// the sweep took to get there.
void traced_end(const edge *e, double bx, double by, double &ex, double &ey) {
  if (inside(bx, by)) {
    ex = bx;
    ey = by;
    return;
  }
  ex = e->a;
  ey = e->b;
  if (!std::isfinite(bx) || !std::isfinite(by))
    return;
  double dx = bx - e->a, dy = by - e->b;
  double t0 = 0, t1 = 1;
  const double p[3] = {-dx, -dy, dy};
  const double q[3] = {e->a, e->b, 1.0 - e->b};
  for (int i = 0; i < 3; i++) {
    if (p[i] == 0) {
      if (q[i] < 0)
        return;
      continue;
    }
    double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::fmax(t0, t);
    else
      t1 = std::fmin(t1, t);
  }
  if (t0 > t1)
    return;
  ex = e->a + t1 * dx;
  ey = e->b + t1 * dy;
}

void store_traced_end(node *n, double bx, double by) {
  edge *e = n->edge;
  if (n->flag)
    traced_end(e, bx, by, e->x1, e->y1);
  else
    traced_end(e, bx, by, e->x0, e->y0);
}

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
} // namespace

namespace {
// One pass over the front. Only the keys are needed for the events met on
// the way to a position; the traced ends and the visible parts are
// computed at the position itself, and for the edges an event finishes.
void pass(bool whole) {
  node *n = pl;
  if (!n)
    return;
  double xlo = 0, ylo = 0, xhi = 0, yhi = 0;
  geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
  double qx = xlo, qy = ylo;
  for (; n->next; n = n->next) {
    double bx, by;
    breakpoint(n, bx, by);
    if (whole)
      store_traced_end(n, bx, by);
    // Breakpoints that meet, as at a circle event, get one height.
    if (by == qy || std::fabs(by - qy) < 1e-5)
      by = qy;
    double key = tree_quantise(by);
    // The front's order must survive rounding: a key never falls below the
    // one of the arc beneath.
    if (n->prev && !(key > n->prev->key))
      key = n->prev->key;
    n->key = key;
    if (n->prev && n->prev->key == key)
      n->subkey = n->prev->subkey + 1;
    if (whole)
      clip(n, qx, qy, bx, by, &n->lox, &n->loy, &n->hix, &n->hiy);
    qx = bx;
    qy = by;
  }
  if (whole) {
    geom_p_clip(sweep, n->x, n->y, xlo, ylo, xhi, yhi);
    clip(n, qx, qy, xhi, yhi, &n->lox, &n->loy, &n->hix, &n->hiy);
  }
  if (n->prev && n->prev->key >= n->key) {
    n->key = n->prev->key;
    n->subkey = n->prev->subkey + 1;
  }
}
} // namespace

void recalc() {
  pass(true);
}

namespace alg {
void recalc_keys() {
  pass(false);
}

void trace_end(node *n) {
  double bx, by;
  breakpoint(n, bx, by);
  store_traced_end(n, bx, by);
}
} // namespace alg
