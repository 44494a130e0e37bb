// Plane geometry of the sweep: pure functions, no state, no allocation.
#include "geom.h"

#include <algorithm>
#include <cmath>

#include "tolerances.h"

bool geom_close(double u, double v) {
  return u == v || std::fabs(u - v) < closeness;
}

double geom_midpoint(double u, double v) {
  return u < v ? u + (v - u) / 2 : v + (u - v) / 2;
}

bool geom_clip_segment(const geom_box &box, double x0, double y0, double x1, double y1, double &t0,
                       double &t1) {
  double dx = x1 - x0, dy = y1 - y0;
  // Side i keeps the points where p[i] t <= q[i].
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.xlo, box.xhi - x0, y0 - box.ylo, box.yhi - y0};
  t0 = 0.0;
  t1 = 1.0;
  for (int i = 0; i < 4; i++) {
    if (p[i] == 0.0) {
      // Parallel to the side: wholly inside it or wholly outside.
      if (q[i] < 0.0)
        return false;
    } else {
      double t = q[i] / p[i];
      if (p[i] < 0.0)
        t0 = std::max(t0, t);
      else
        t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

void geom_bisector(double x1, double y1, double x2, double y2, double &a, double &b, double &c) {
  a = geom_midpoint(x1, x2);
  b = geom_midpoint(y1, y2);
  c = -((x2 - x1) / (y2 - y1));
}

void geom_p_clip(double L, double fx, double fy, double &xlo, double &ylo, double &xhi,
                 double &yhi) {
  if (geom_close(L, fx)) {
    xlo = xhi = 0.0;
    ylo = yhi = fy;
    return;
  }
  double p = (L - fx) / 2, vx = fx + p;
  double x0 = vx - fy * fy / (4 * p);
  double x1 = vx - (1 - fy) * (1 - fy) / (4 * p);
  // With the vertex left of x = 0 the parabola never crosses it: the ends at
  // y = 0 and y = 1 then lie left of the square, which is what callers need.
  bool crosses = (x0 < 0 || x1 < 0) && vx >= 0;
  double h = crosses ? 2 * std::sqrt(p) * std::sqrt(vx) : 0;
  if (crosses && x0 < 0) {
    xlo = 0.0;
    ylo = fy - h;
  } else {
    xlo = x0;
    ylo = 0.0;
  }
  if (crosses && x1 < 0) {
    xhi = 0.0;
    yhi = fy + h;
  } else {
    xhi = x1;
    yhi = 1.0;
  }
}

void geom_breakpoint(double L, double lx, double ly, double rx, double ry, double &bx, double &by) {
  double dl = L - lx, dr = L - rx;
  auto x_on = [&](double fx, double fy, double d, double y) {
    return fx + d / 2 - (y - fy) * (y - fy) / (2 * d);
  };
  if (dl == 0 && dr == 0) {
    // Two rays on the sweep line: the level edge between them comes from
    // infinitely far left.
    by = geom_midpoint(ly, ry);
    bx = -HUGE_VAL;
    return;
  }
  if (dl == 0 || dr == 0) {
    // A ray reaches the other parabola at its own height.
    by = dl == 0 ? ly : ry;
    bx = dl == 0 ? x_on(rx, ry, dr, by) : x_on(lx, ly, dl, by);
    return;
  }
  if (lx == rx) {
    by = geom_midpoint(ly, ry);
  } else {
    // With u = y - ly, delta = ry - ly and a = rx - lx, the crossings solve
    // a u^2 - 2 delta dl u + dl (delta^2 - a dr) = 0, whose discriminant is
    // dl dr (delta^2 + a^2); the breakpoint with l below and r above is
    // u = (delta dl - s) / a with s its root, for either sign of a. The
    // second form, from the product of the roots, avoids the cancellation
    // of the first when delta > 0.
    double delta = ry - ly, a = rx - lx;
    double s = std::sqrt(dl) * std::sqrt(dr) * std::hypot(delta, a);
    double u = delta > 0 ? dl * (delta * delta - a * dr) / (delta * dl + s) : (delta * dl - s) / a;
    by = ly + u;
  }
  // On the wider parabola, whose x changes less with y.
  bx = dl >= dr ? x_on(lx, ly, dl, by) : x_on(rx, ry, dr, by);
}
