// Plane geometry of the sweep: pure functions, no state, no allocation.
#include "geom.h"

#include <algorithm>
#include <cmath>

#include "tolerances.h"

bool geom_close(double u, double v) {
  return u == v || std::fabs(u - v) < closeness;
}

double geom_midpoint(double u, double v) {
  double m = u < v ? u + (v - u) / 2 : v + (u - v) / 2;
  // Values more than the doubles' range apart: their halves cannot
  // overflow.
  if (std::isinf(m) && std::isfinite(u) && std::isfinite(v))
    return u / 2 + v / 2;
  return m;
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
  double dx = x2 - x1, dy = y2 - y1;
  if (!std::isfinite(dx) || !std::isfinite(dy))
    // Sites more than the doubles' range apart: the same slope from halves.
    dx = x2 / 2 - x1 / 2, dy = y2 / 2 - y1 / 2;
  c = -(dx / dy);
}

void geom_p_clip(double L, double fx, double fy, double &xlo, double &ylo, double &xhi,
                 double &yhi) {
  if (geom_close(L, fx)) {
    xlo = xhi = 0.0;
    ylo = yhi = fy;
    return;
  }
  double p = (L - fx) / 2, vx = fx + p;
  double x0, x1;
  if (std::fabs(fy) <= 0x1p500 && p <= 0x1p1000) {
    x0 = vx - fy * fy / (4 * p);
    x1 = vx - (1 - fy) * (1 - fy) / (4 * p);
  } else {
    // A site far from the square: the squares of its height, or the gap,
    // may overflow where the parabola's ends are still doubles.
    if (!std::isfinite(p))
      p = L / 2 - fx / 2, vx = fx + p;
    x0 = vx - fy * (fy / p) / 4;
    x1 = vx - (1 - fy) * ((1 - fy) / p) / 4;
  }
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
// The breakpoint for differences whose squares and cubes could leave the
// doubles' range: the same forms on the inputs quartered (when a
// difference of them overflows) and the differences scaled by a power of
// two, so that the largest lies in [1, 2); every form is homogeneous in
// them. Only what lies beyond the range itself becomes an infinity.
void far_breakpoint(double L, double lx, double ly, double rx, double ry, double &bx, double &by) {
  int quarter = std::isfinite(L - lx) && std::isfinite(L - rx) && std::isfinite(ry - ly) &&
                        std::isfinite(rx - lx)
                    ? 0
                    : 2;
  L = std::ldexp(L, -quarter), lx = std::ldexp(lx, -quarter), ly = std::ldexp(ly, -quarter);
  rx = std::ldexp(rx, -quarter), ry = std::ldexp(ry, -quarter);
  double dl = L - lx, dr = L - rx, delta = ry - ly, a = rx - lx;
  int k = std::ilogb(
      std::max(std::max(std::fabs(dl), std::fabs(dr)), std::max(std::fabs(delta), std::fabs(a))));
  dl = std::ldexp(dl, -k), dr = std::ldexp(dr, -k);
  delta = std::ldexp(delta, -k), a = std::ldexp(a, -k);
  // A gap the scaling took below the denormals is a ray's. u and v: the
  // breakpoint's height above ly and above ry, scaled as the differences
  // are, each without cancellation (v = u - delta, its own root of the
  // same quadratic): a far site's height beside a near one's would leave
  // nothing of the difference.
  bool l_ray = dl == 0, r_ray = dr == 0;
  double u, v;
  if (l_ray == r_ray && (l_ray || a == 0)) {
    u = delta / 2;
    v = -delta / 2;
  } else if (l_ray) {
    u = 0;
    v = -delta;
  } else if (r_ray) {
    u = delta;
    v = 0;
  } else {
    double s = std::sqrt(dl) * std::sqrt(dr) * std::hypot(delta, a);
    u = delta > 0 ? dl * (delta * delta - a * dr) / (delta * dl + s) : (delta * dl - s) / a;
    v = delta > 0 ? -dr * (delta * delta + a * dl) / (delta * dr + s) : (delta * dr - s) / a;
  }
  // On the wider parabola, whose x changes less with y; t is the height
  // above its site.
  bool on_l = !l_ray && (r_ray || dl >= dr);
  double fx = on_l ? lx : rx, d = on_l ? dl : dr, t = on_l ? u : v;
  // Between two rays the point lies beyond the range, unless at a site's
  // own height.
  double offset = t == 0 ? d / 2 : d / 2 - t * t / (2 * d);
  by = std::ldexp(std::fabs(u) <= std::fabs(v) ? ly + std::ldexp(u, k) : ry + std::ldexp(v, k),
                  quarter);
  bx = std::ldexp(fx + std::ldexp(offset, k), quarter);
}
} // namespace

void geom_breakpoint(double L, double lx, double ly, double rx, double ry, double &bx, double &by) {
  double dl = L - lx, dr = L - rx;
  if (dl == 0 && dr == 0) {
    // Two rays on the sweep line: the level edge between them comes from
    // infinitely far left.
    by = geom_midpoint(ly, ry);
    bx = -HUGE_VAL;
    return;
  }
  // Differences this far from 1 could overflow or underflow in the squares
  // and cubes below.
  double largest = std::max(std::max(std::fabs(dl), std::fabs(dr)),
                            std::max(std::fabs(ry - ly), std::fabs(rx - lx)));
  if (!(largest >= 0x1p-300 && largest <= 0x1p300)) {
    far_breakpoint(L, lx, ly, rx, ry, bx, by);
    return;
  }
  auto x_on = [&](double fx, double fy, double d, double y) {
    return fx + d / 2 - (y - fy) * (y - fy) / (2 * d);
  };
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
    // Below 2^300 the squares cannot overflow; a gap far below the others
    // (which may reach 2^-300) takes hypot, whose squares do not vanish.
    double gap = std::max(std::fabs(delta), std::fabs(a));
    double s = std::sqrt(dl) * std::sqrt(dr) *
               (gap >= 0x1p-400 ? std::sqrt(delta * delta + a * a) : std::hypot(delta, a));
    double u = delta > 0 ? dl * (delta * delta - a * dr) / (delta * dl + s) : (delta * dl - s) / a;
    by = ly + u;
  }
  // On the wider parabola, whose x changes less with y.
  bx = dl >= dr ? x_on(lx, ly, dl, by) : x_on(rx, ry, dr, by);
}
