// The order of two circle events, exactly. Each event lies at
// (t + sqrt(q)) / b for integers t, q and b of the scaled inputs; two such
// numbers are compared by squaring away one root after the other, with the
// signs that squaring needs tracked on the way.
#include <algorithm>
#include <cmath>
#include <gmpxx.h>

#include "dyadic.h"
#include "predicates.h"

namespace {
// The inputs scaled by the power of two of their lowest set bit: scaling
// every point alike keeps the order of the two events.
void as_integers(const double *in, int count, mpz_class *out) {
  // The sites of circle events are finite, so the scale is always known.
  int low = 0, width = 0;
  common_scale(in, count, low, width);
  for (int i = 0; i < count; i++) {
    dyadic d = split(in[i]);
    out[i] = static_cast<long>(d.m);
    if (d.m != 0)
      mpz_mul_2exp(out[i].get_mpz_t(), out[i].get_mpz_t(), d.e - low);
  }
}

// The event of the circle through three points, relative to the first (as
// the rounded computation does): with a = p2 - p1, b = p3 - p1 and
// d = a x b, the centre is p1 + (nx, ny) / (2 d), so the rightmost point is
// (top + sqrt(square)) / bottom with bottom = |2 d| > 0.
struct event_terms {
  mpz_class top, square, bottom;
};

// The integers live on between calls, so that after the first few calls
// none of them allocates.
struct workspace {
  mpz_class points[12];
  event_terms events[2];
  mpz_class ax, ay, bx, by, a2, b2, nx, ny, t;
  mpz_class d, r1, r2, e, f, u, v;
};
workspace w;

void event_of(const mpz_class *p, event_terms &out) {
  w.ax = p[2] - p[0];
  w.ay = p[3] - p[1];
  w.bx = p[4] - p[0];
  w.by = p[5] - p[1];
  w.a2 = w.ax * w.ax;
  w.a2 += w.ay * w.ay;
  w.b2 = w.bx * w.bx;
  w.b2 += w.by * w.by;
  w.nx = w.by * w.a2;
  w.nx -= w.ay * w.b2;
  w.ny = w.ax * w.b2;
  w.ny -= w.bx * w.a2;
  out.bottom = w.ax * w.by;
  out.bottom -= w.ay * w.bx;
  out.bottom *= 2;
  if (sgn(out.bottom) < 0) {
    out.bottom = -out.bottom;
    w.nx = -w.nx;
  }
  out.top = p[0] * out.bottom;
  out.top += w.nx;
  out.square = w.nx * w.nx;
  out.square += w.ny * w.ny;
}

// The sign of e + f sqrt(r), r >= 0.
int sign_with_root(const mpz_class &e, const mpz_class &f, const mpz_class &r) {
  int se = sgn(e), sf = sgn(r) == 0 ? 0 : sgn(f);
  if (se == sf || sf == 0)
    return se;
  if (se == 0)
    return sf;
  w.u = e * e;
  w.v = f * f;
  w.v *= r;
  return se * cmp(w.u, w.v);
}

// The sign of d + sqrt(r1) - sqrt(r2), r1 and r2 >= 0.
int sign_of_difference(const mpz_class &d, const mpz_class &r1, const mpz_class &r2) {
  // l = d + sqrt(r1); below zero, the difference is too.
  w.f = 1;
  if (sign_with_root(d, w.f, r1) < 0)
    return -1;
  // Both sides non-negative: compare their squares, l^2 - r2 =
  // (d^2 + r1 - r2) + 2 d sqrt(r1).
  w.e = d * d;
  w.e += r1;
  w.e -= r2;
  w.f = 2 * d;
  return sign_with_root(w.e, w.f, r1);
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
  double both[12];
  std::copy(a, a + 6, both);
  std::copy(b, b + 6, both + 6);
  as_integers(both, 12, w.points);
  event_terms &p = w.events[0], &q = w.events[1];
  event_of(w.points, p);
  event_of(w.points + 6, q);
  // (p.top + sqrt(p.square)) / p.bottom against the same of q, both sides
  // times p.bottom q.bottom > 0.
  w.d = p.top * q.bottom;
  w.d -= q.top * p.bottom;
  w.r1 = q.bottom * q.bottom;
  w.r1 *= p.square;
  w.r2 = p.bottom * p.bottom;
  w.r2 *= q.square;
  return sign_of_difference(w.d, w.r1, w.r2);
}
