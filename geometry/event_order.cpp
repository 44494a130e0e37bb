// The order of two circle events, exactly. Each event lies at a + sqrt(q)
// for rationals a (the centre's x) and q (the squared radius); two such
// numbers are compared by squaring away one root after the other, with the
// signs that squaring needs tracked on the way.
#include <cmath>
#include <gmpxx.h>

#include "predicates.h"

namespace {
struct centre_and_square {
  mpq_class x, radius_squared;
};

// The circle through three points, relative to the first (as the rounded
// computation does): with a = p2 - p1, b = p3 - p1 and d = a x b, the centre
// is p1 + (nx, ny) / (2 d).
centre_and_square circle_exactly(double x1, double y1, double x2, double y2, double x3, double y3) {
  mpq_class ax = mpq_class(x2) - x1, ay = mpq_class(y2) - y1;
  mpq_class bx = mpq_class(x3) - x1, by = mpq_class(y3) - y1;
  mpq_class a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  mpq_class twice_d = 2 * (ax * by - ay * bx);
  mpq_class ux = (by * a2 - ay * b2) / twice_d, uy = (ax * b2 - bx * a2) / twice_d;
  return {x1 + ux, ux * ux + uy * uy};
}

// The sign of e + f sqrt(r), r >= 0.
int sign_with_root(const mpq_class &e, const mpq_class &f, const mpq_class &r) {
  int se = sgn(e), sf = sgn(r) == 0 ? 0 : sgn(f);
  if (se == sf || sf == 0)
    return se;
  if (se == 0)
    return sf;
  return se * sgn(e * e - f * f * r);
}

// The sign of d + sqrt(r1) - sqrt(r2), r1 and r2 >= 0.
int sign_of_difference(const mpq_class &d, const mpq_class &r1, const mpq_class &r2) {
  // l = d + sqrt(r1); below zero, the difference is too.
  int sl = sign_with_root(d, 1, r1);
  if (sl < 0)
    return -1;
  // Both sides non-negative: compare their squares, l^2 - r2 =
  // (d^2 + r1 - r2) + 2 d sqrt(r1).
  return sign_with_root(d * d + r1 - r2, 2 * d, r1);
}
} // namespace

int pred_event_order(const double a[6], const double b[6]) {
  pred_counts[PRED_EVENT_ORDER].calls++;
  double acx, acy, ar, ax, aerror, bcx, bcy, br, bx, berror;
  if (pred_circle(a[0], a[1], a[2], a[3], a[4], a[5], acx, acy, ar, ax, aerror) == 0 &&
      pred_circle(b[0], b[1], b[2], b[3], b[4], b[5], bcx, bcy, br, bx, berror) == 0) {
    if (ax - aerror > bx + berror)
      return 1;
    if (bx - berror > ax + aerror)
      return -1;
  }
  pred_counts[PRED_EVENT_ORDER].exact++;
  centre_and_square p = circle_exactly(a[0], a[1], a[2], a[3], a[4], a[5]);
  centre_and_square q = circle_exactly(b[0], b[1], b[2], b[3], b[4], b[5]);
  return sign_of_difference(p.x - q.x, p.radius_squared, q.radius_squared);
}
