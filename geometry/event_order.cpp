// The order of two circle events, exactly. Each event lies at
// (t + sqrt(q)) / b for integers t, q and b of the scaled inputs; two such
// numbers are compared by squaring away one root after the other, with the
// signs that squaring needs tracked on the way.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gmpxx.h>

#include "dyadic.h"
#include "predicates.h"
#include "wide.h"

namespace {
using namespace wide_arith;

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
// n / d, for |d| above its error (else the error is infinite): the leading
// quotient, corrected by the residual n - d q. How far the result lies from
// n / d follows from the residual's own error and the roundings of the
// correction (|d.lo| and the correction's rounding at most 2^-52 of their
// terms); how far n / d lies from the exact quotient, from n's and d's
// errors.
wide quotient(const wide &n, const wide &d) {
  double low = std::fabs(d.hi) * (1 - 0x1p-50) - d.error;
  if (!(low > 0))
    return {0, 0, HUGE_VAL};
  double leading = n.hi / d.hi;
  wide r = without_error(n) - without_error(d) * wide{leading, 0, 0};
  double correction = r.hi / d.hi;
  wide q;
  fast_two_sum(leading, correction, q.hi, q.lo);
  double own = raised(raised(std::fabs(r.lo) + r.error + 0x1p-52 * std::fabs(r.hi)) / low +
                      0x1p-52 * std::fabs(correction));
  q.error = raised(own + raised(n.error + raised(std::fabs(q.hi) + own) * d.error) / low);
  return q;
}

// sqrt(a), for a above zero (else the error is infinite): the leading root
// s, corrected by (a - s^2) / 2s. With r the residual, sqrt(a) - s is
// r / (sqrt(a) + s), which the correction takes for r / 2s: the difference
// is at most |r|^2 / 2s^3. And |sqrt(a) - sqrt(exact)| is at most
// |a - exact| / sqrt(a).
wide root(const wide &a) {
  if (!(a.hi > 0))
    return {0, 0, HUGE_VAL};
  double leading = std::sqrt(a.hi);
  wide r = without_error(a) - wide{leading, 0, 0} * wide{leading, 0, 0};
  double correction = r.hi / (2 * leading);
  wide s;
  fast_two_sum(leading, correction, s.hi, s.lo);
  double residual = raised(std::fabs(r.hi) + std::fabs(r.lo) + r.error);
  double own = raised(raised(std::fabs(r.lo) + r.error) / leading +
                      raised(std::fabs(r.hi) * residual) / (2 * leading * leading * leading) +
                      0x1p-52 * std::fabs(correction));
  double least = std::sqrt(a.hi * (1 - 0x1p-50)) * (1 - 0x1p-50);
  s.error = raised(own + a.error / least);
  return s;
}

// The rightmost point's offset from the first point: with the centre's
// offset (nx, ny) / 2d, that is (nx + sqrt(nx^2 + ny^2)) / 2d for d > 0
// (the root's sign follows d's). False when the offsets lie outside the
// range in which the bounds hold, or d's sign is not known.
bool wide_reach(const double *p, wide &reach) {
  wide ax = exact_difference(p[2], p[0]), ay = exact_difference(p[3], p[1]);
  wide bx = exact_difference(p[4], p[0]), by = exact_difference(p[5], p[1]);
  double largest = std::max(std::max(std::fabs(ax.hi), std::fabs(ay.hi)),
                            std::max(std::fabs(bx.hi), std::fabs(by.hi)));
  if (!(largest >= 0x1p-100 && largest <= 0x1p100))
    return false;
  wide a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  wide nx = by * a2 - ay * b2, ny = ax * b2 - bx * a2;
  wide d2 = twice(ax * by - ay * bx);
  if (!(std::fabs(d2.hi) > d2.error))
    return false;
  wide distance = root(nx * nx + ny * ny);
  reach = quotient(d2.hi > 0 ? nx + distance : nx - distance, d2);
  return std::isfinite(reach.hi) && std::isfinite(reach.error);
}

// What is known of the events looked at lately: an event placed among
// others is compared with each of them in turn, and its own circle is the
// same every time; and the next event placed in the same column of a
// lattice meets mostly the same neighbours again. Each event's rounded
// circle and its reach in double-double are computed when first needed and
// kept in a small cache of two ways a set, by the event's points: the two
// events of one comparison, looked up one after the other, never push each
// other out.
struct remembered_event {
  double points[6];
  bool circle_known, circle; // whether pred_circle found the circle
  double x, error;           // its rightmost x and error bound
  bool reach_known, reach_usable;
  wide reach;
};
const int remembered_sets = 128;
remembered_event remembered[remembered_sets][2];
// Per set, the way looked up last.
unsigned char last_way[remembered_sets];

int set_of(const double *p) {
  std::uint64_t h = 0;
  for (int i = 0; i < 6; i++) {
    std::uint64_t bits;
    std::memcpy(&bits, &p[i], sizeof bits);
    h = (h ^ bits) * 0x9e3779b97f4a7c15ull;
  }
  return static_cast<int>(h >> 57) % remembered_sets;
}

// The two events looked up last: an event being placed is asked for again
// and again between its neighbours.
remembered_event *recent[2];

// Marks r looked up last, in its set too, so that the other event of a
// comparison never takes its place.
remembered_event &found(remembered_event &r) {
  long index = &r - &remembered[0][0];
  last_way[index / 2] = static_cast<unsigned char>(index % 2);
  if (recent[0] != &r) {
    recent[1] = recent[0];
    recent[0] = &r;
  }
  return r;
}

remembered_event &event_of_points(const double *p) {
  for (remembered_event *r : recent)
    if (r && std::equal(p, p + 6, r->points))
      return found(*r);
  int set = set_of(p);
  for (int way = 0; way < 2; way++) {
    remembered_event &r = remembered[set][way];
    if ((r.circle_known || r.reach_known) && std::equal(p, p + 6, r.points))
      return found(r);
  }
  remembered_event &r = remembered[set][1 - last_way[set]];
  std::copy(p, p + 6, r.points);
  r.circle_known = r.reach_known = false;
  return found(r);
}

bool circle_of(remembered_event &e) {
  if (!e.circle_known) {
    const double *p = e.points;
    double cx, cy, radius;
    e.circle = pred_circle(p[0], p[1], p[2], p[3], p[4], p[5], cx, cy, radius, e.x, e.error) == 0;
    e.circle_known = true;
  }
  return e.circle;
}

bool wide_reach_of(remembered_event &e, wide &reach) {
  if (!e.reach_known) {
    e.reach_usable = wide_reach(e.points, e.reach);
    e.reach_known = true;
  }
  reach = e.reach;
  return e.reach_usable;
}

// The order of the two events in double-double precision: -1 or 1, or 0
// when that cannot tell them apart.
int wide_order(remembered_event &ea, remembered_event &eb) {
  const double *a = ea.points, *b = eb.points;
  for (int i = 0; i < 6; i++)
    if (!std::isfinite(a[i]) || !std::isfinite(b[i]))
      return 0;
  wide ra, rb;
  if (!wide_reach_of(ea, ra) || !wide_reach_of(eb, rb))
    return 0;
  wide difference = exact_difference(a[0], b[0]) + (ra - rb);
  if (!std::isfinite(difference.hi) || !std::isfinite(difference.error))
    return 0;
  if (difference.hi > difference.error)
    return 1;
  if (-difference.hi > difference.error)
    return -1;
  return 0;
}

// The three points in the order of x, then of y (or of -y, `mirrored`).
void in_order(const double *p, bool mirrored, int order[3]) {
  order[0] = 0, order[1] = 1, order[2] = 2;
  auto before = [&](int i, int j) {
    if (p[2 * i] != p[2 * j])
      return p[2 * i] < p[2 * j];
    return mirrored ? p[2 * i + 1] > p[2 * j + 1] : p[2 * i + 1] < p[2 * j + 1];
  };
  std::sort(order, order + 3, before);
}

// Whether the second triple is the first moved along y, or mirrored in a
// line of constant y and moved so, exactly: the x of its points alike and
// the differences of their y equal (or opposite). A circle's rightmost
// point keeps its x under both, so such events are tied; the lattices
// and grids, whose rows repeat the same x, make such ties by the thousand.
bool same_x_shape(const double a[6], const double b[6]) {
  for (bool mirrored : {false, true}) {
    int oa[3], ob[3];
    in_order(a, false, oa);
    in_order(b, mirrored, ob);
    bool same = true;
    for (int k = 0; k < 3 && same; k++)
      same = a[2 * oa[k]] == b[2 * ob[k]];
    for (int k = 1; k < 3 && same; k++) {
      double ah, al, bh, bl;
      two_sum(a[2 * oa[k] + 1], -a[2 * oa[0] + 1], ah, al);
      two_sum(b[2 * ob[k] + 1], -b[2 * ob[0] + 1], bh, bl);
      if (mirrored)
        bh = -bh, bl = -bl;
      same = std::isfinite(ah) && std::isfinite(bh) && ah == bh && al == bl;
    }
    if (same)
      return true;
  }
  return false;
}

// Whether the second triple's points all lie on the first's circle (the
// first triple is never collinear): the same circle, so the same
// rightmost point. Neighbouring events of cocircular sites (a symmetric
// trapezoid of a parabola's sites, a lattice's rectangles) share two of
// their points and tie so; a test of one point in integers costs a small
// part of comparing the two events' x exactly.
bool same_circle(const double a[6], const double b[6]) {
  for (int j = 0; j < 3; j++) {
    double quad[8] = {a[0], a[1], a[2], a[3], a[4], a[5], b[2 * j], b[2 * j + 1]};
    bool shared = false;
    for (int i = 0; i < 3 && !shared; i++)
      shared = a[2 * i] == b[2 * j] && a[2 * i + 1] == b[2 * j + 1];
    if (!shared && !pred_cocircular(quad))
      return false;
  }
  return true;
}
} // namespace

bool pred_event_x_closely(double x1, double y1, double x2, double y2, double x3, double y3,
                          double &x, double &error) {
  const double p[6] = {x1, y1, x2, y2, x3, y3};
  for (double v : p)
    if (!std::isfinite(v))
      return false;
  wide reach;
  if (!wide_reach_of(event_of_points(p), reach))
    return false;
  wide at = wide{x1, 0, 0} + reach;
  // |exact - hi| <= |exact - (hi + lo)| + |lo|.
  double bound = raised(at.error + std::fabs(at.lo));
  if (!std::isfinite(at.hi) || !std::isfinite(bound))
    return false;
  x = at.hi;
  error = bound;
  return true;
}

int pred_event_order(const double a[6], const double b[6]) {
  pred_counts[PRED_EVENT_ORDER].calls++;
  remembered_event &ea = event_of_points(a), &eb = event_of_points(b);
  if (circle_of(ea) && circle_of(eb)) {
    if (ea.x - ea.error > eb.x + eb.error)
      return 1;
    if (eb.x - eb.error > ea.x + ea.error)
      return -1;
  }
  if (!pred_rationals_only) {
    if (same_x_shape(a, b))
      return 0;
    if (int order = wide_order(ea, eb))
      return order;
    if (same_circle(a, b))
      return 0;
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
