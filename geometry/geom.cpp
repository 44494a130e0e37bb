// Plane geometry of the sweep: pure functions, no state, no allocation.
#include "geom.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "records.h"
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

int geom_circle3(double x1, double y1, double x2, double y2, double x3, double y3, double &r,
                 double &cx, double &cy) {
  // Centre from the determinant form, relative to the first point, so that
  // nearly level pairs need no special case.
  double ax = x2 - x1, ay = y2 - y1;
  double bx = x3 - x1, by = y3 - y1;
  double cross = ax * by - ay * bx;
  double side = std::fmax(std::fmax(ax * ax + ay * ay, bx * bx + by * by),
                          (x3 - x2) * (x3 - x2) + (y3 - y2) * (y3 - y2));
  // Collinear relative to the triple's size: such a circle would lie
  // hundreds of thousands of triple sizes away.
  if (!(std::fabs(cross) > collinear_fraction * side))
    return -1;
  double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  double ux = (by * a2 - ay * b2) / (2 * cross);
  double uy = (ax * b2 - bx * a2) / (2 * cross);
  cx = x1 + ux;
  cy = y1 + uy;
  r = std::sqrt(ux * ux + uy * uy);
  return 0;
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

namespace {
// Intersections of the parabola with the line through (a, b) of slope m,
// solved along whichever axis keeps the arithmetic well conditioned.
void slope_isect(double p, double vx, double fy, double a, double b, double m, double &x1,
                 double &y1, double &x2, double &y2) {
  if (std::fabs(m) >= 1) {
    // x = a + s (y - b); with u = y - fy: u^2 + 4ps u + 4p(a + s(fy - b) - vx) = 0.
    double s = 1 / m;
    double half = 2 * p * s;
    double c0 = 4 * p * (a + s * (fy - b) - vx);
    double disc = half * half - c0;
    double root = disc > 0 ? std::sqrt(disc) : 0;
    double q = half >= 0 ? -(half + root) : -(half - root);
    double u1 = q, u2 = q != 0 ? c0 / q : 0;
    double ya = fy + u1, yb = fy + u2;
    if (ya > yb)
      std::swap(ya, yb);
    y1 = ya;
    y2 = yb;
    x1 = a + s * (y1 - b);
    x2 = a + s * (y2 - b);
    return;
  }
  // y = fy + k - m w with w = vx - x: m^2 w^2 - 2(km + 2p) w + k^2 = 0.
  double k = b + m * (vx - a) - fy;
  double half = k * m + 2 * p;
  double disc = p * (p + k * m);
  double root = disc > 0 ? 2 * std::sqrt(disc) : 0;
  double big = half + root;
  double wa = big != 0 ? k * k / big : 0;
  double wb = m != 0 ? big / (m * m) : HUGE_VAL;
  double xa = vx - wa, ya = fy + k - m * wa;
  double xb, yb;
  if (m != 0) {
    xb = vx - wb;
    yb = fy + k - m * wb;
  } else {
    xb = xa;
    yb = ya;
  }
  if (ya <= yb) {
    x1 = xa, y1 = ya, x2 = xb, y2 = yb;
  } else {
    x1 = xb, y1 = yb, x2 = xa, y2 = ya;
  }
}
} // namespace

void geom_p_line_isect(double L, double fx, double fy, int kind, double a, double b, double c,
                       double &x1, double &y1, double &x2, double &y2) {
  // Exact, unlike the closeness test of the other parabola functions: the
  // result is a breakpoint, and the arc of a site the sweep passed less than
  // `closeness` ago already has its two breakpoints clearly apart, above and
  // below its height, where the ray would put both at that height and so
  // give the arc no width. Only at L == fx itself is p zero, where the
  // formulas below would divide by it.
  if (L == fx) {
    // The parabola has shrunk to the ray y = fy, x <= fx.
    double x;
    if (kind == LVERT)
      x = a;
    else if (kind == LHORIZ)
      // The ray meets a horizontal line only at infinity, of the sign of
      // fy - b; on the ray's own line (or with a NaN) the meeting point is
      // not a number. The engine gives a horizontal edge to the lower of its
      // two sites, so there this is -inf, left of the square.
      x = fy > b ? HUGE_VAL : fy < b ? -HUGE_VAL : std::numeric_limits<double>::quiet_NaN();
    else
      x = (fy - b) / c + a;
    x1 = x2 = x;
    y1 = y2 = fy;
    return;
  }
  double p = (L - fx) / 2, vx = fx + p;
  switch (kind) {
  case LVERT: {
    double h = a >= vx ? 0 : 2 * std::sqrt(p) * std::sqrt(vx - a);
    x1 = x2 = a;
    y1 = fy - h;
    y2 = fy + h;
    break;
  }
  case LHORIZ:
    x1 = x2 = vx - (b - fy) * (b - fy) / (4 * p);
    y1 = y2 = b;
    break;
  case LSLOPE:
    slope_isect(p, vx, fy, a, b, c, x1, y1, x2, y2);
    break;
  default:
    break;
  }
}

void geom_line_lo_clip(int kind, double a, double b, double c, double &x, double &y) {
  switch (kind) {
  case LVERT:
    x = a, y = 0.0;
    break;
  case LHORIZ:
    x = 0.0, y = b;
    break;
  case LSLOPE:
    if (c < 0 || b - c * a < 0)
      x = a - b / c, y = 0.0;
    else
      x = 0.0, y = b - c * a;
    break;
  default:
    break;
  }
}

void geom_line_hi_clip(int kind, double a, double b, double c, double &x, double &y) {
  switch (kind) {
  case LVERT:
    x = a, y = 1.0;
    break;
  case LHORIZ:
    x = 0.0, y = b;
    break;
  case LSLOPE:
    if (c > 0 || b - c * a > 1)
      x = (1 - b) / c + a, y = 1.0;
    else
      x = 0.0, y = b - c * a;
    break;
  default:
    break;
  }
}

double geom_p_horiz_isect(double L, double fx, double fy, double y) {
  if (geom_close(L, fx))
    return fx;
  double p = (L - fx) / 2;
  return fx + p - (y - fy) * (y - fy) / (4 * p);
}

void geom_p_vert_isect(double L, double fx, double fy, double x, double &y1, double &y2) {
  if (geom_close(L, fx)) {
    y1 = y2 = fy;
    return;
  }
  double p = (L - fx) / 2, vx = fx + p;
  double h = 2 * std::sqrt(p) * std::sqrt(vx - x);
  y1 = fy - h;
  y2 = fy + h;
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
