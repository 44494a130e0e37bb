// Exact predicates: each is one polynomial in the inputs, written once as a
// template and evaluated first with `filtered` doubles and, when their error
// bound cannot decide the sign, again exactly. Every double is an integer
// times a power of two, so the inputs of one call, scaled by the power of
// two of their lowest set bit, are integers; the exact evaluation runs on
// those in fixed-width integers on the stack, and falls back to GMP's
// rationals only when the inputs' exponents lie too far apart for that width
// (denormals beside ordinary values, far points beside near ones).
#include "predicates.h"

#include "dyadic.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gmpxx.h>

pred_counter pred_counts[PRED_KINDS];
bool pred_rationals_only = false;

void pred_reset_counts() {
  for (pred_counter &c : pred_counts)
    c = {0, 0};
}

namespace {
// A double together with what bounds its rounding error. `size` is the value
// of the same expression with every input and every intermediate replaced by
// its absolute value, and `roundings` the most roundings on any path from an
// input to the result (a product adds those of both factors, a sum takes the
// larger; see `sum` for sums of inputs). Then
// |computed - exact| <= gamma(roundings) * exact size, with
// gamma(k) = k u / (1 - k u) and u = 2^-53 (Higham, Accuracy and Stability
// of Numerical Algorithms, 3.1 and 3.3); the computed size is itself within
// gamma(k) of the exact one, and (k + 2) u times it covers both for the few
// dozen roundings used here. Underflow adds at most 2^-1074 an operation,
// far below the constant added to the bound.
struct filtered {
  double value, size;
  int roundings;
};

// The filter runs on every call: its helpers are inlined whatever the size
// of the exact evaluations beside them.
[[gnu::always_inline]] inline filtered leaf(double v) {
  return {v, std::fabs(v), 0};
}
// The sum or difference of two inputs is the exact one times (1 + d) with
// |d| <= u: its size is its own magnitude, not that of the inputs.
[[gnu::always_inline]] inline filtered sum(double value, filtered a, filtered b) {
  if (a.roundings == 0 && b.roundings == 0)
    return {value, std::fabs(value), 1};
  return {value, a.size + b.size, std::max(a.roundings, b.roundings) + 1};
}
[[gnu::always_inline]] inline filtered operator+(filtered a, filtered b) {
  return sum(a.value + b.value, a, b);
}
[[gnu::always_inline]] inline filtered operator-(filtered a, filtered b) {
  return sum(a.value - b.value, a, b);
}
[[gnu::always_inline]] inline filtered operator*(filtered a, filtered b) {
  return {a.value * b.value, a.size * b.size, a.roundings + b.roundings + 1};
}

const double unit_roundoff = 0x1p-53;
const double underflow_slack = 1e-290;

[[gnu::always_inline]] inline double error_bound(const filtered &f) {
  return (f.roundings + 2) * unit_roundoff * f.size + underflow_slack;
}

const int undecided = 2;

[[gnu::always_inline]] inline int sign(const filtered &f) {
  if (!std::isfinite(f.value) || !std::isfinite(f.size))
    return undecided;
  double bound = error_bound(f);
  return f.value > bound ? 1 : f.value < -bound ? -1 : undecided;
}

int sign(const mpq_class &q) {
  return sgn(q);
}

// Unchecked: `fits` below keeps every value a predicate computes within the
// width, and checking each operation would cost as much as the operation.
using wide_int = boost::multiprecision::number<
    boost::multiprecision::cpp_int_backend<512, 512, boost::multiprecision::signed_magnitude,
                                           boost::multiprecision::unchecked, void>,
    boost::multiprecision::et_off>;
const int wide_bits = 511;

int sign(const wide_int &v) {
  return v.sign();
}

wide_int scaled(double v, int low) {
  dyadic d = split(v);
  if (d.m == 0)
    return 0;
  return wide_int(d.m) << (d.e - low);
}

// Whether a polynomial of the given degree in inputs of `width` bits stays
// within the fixed width: every difference of two inputs takes width + 1
// bits, a product of `degree` of them that many times as many, and `slack`
// more bits cover the sums and small factors on the way.
bool fits(int degree, int slack, int width) {
  return degree * (width + 1) + slack <= wide_bits;
}

// A predicate evaluated exactly. `Predicate::degree` and `Predicate::slack`
// bound the bits of every value it computes (see `fits`). Kept out of line,
// so that the filter's path stays small enough to inline.
template <class Predicate, class... Doubles>
[[gnu::noinline]] int decide_exactly(Predicate predicate, Doubles... in) {
  const double inputs[] = {in...};
  int low, width;
  if (!pred_rationals_only && common_scale(inputs, sizeof...(in), low, width) &&
      fits(Predicate::degree, Predicate::slack, width))
    // Each polynomial is homogeneous: scaling every input by one power of
    // two scales it by a power of two and keeps its sign.
    return predicate(scaled(in, low)...);
  return predicate(mpq_class(in)...);
}

// Runs a predicate written for any number type: with filtered doubles, and
// exactly only when some sign it needs was undecided.
template <class Predicate, class... Doubles>
int decide(int kind, Predicate predicate, Doubles... in) {
  pred_counts[kind].calls++;
  int s = predicate(filtered(leaf(in))...);
  if (s != undecided)
    return s;
  pred_counts[kind].exact++;
  return decide_exactly(predicate, in...);
}

// Sign helpers that pass `undecided` on.
struct orientation_of {
  // (b - a) x (c - a): two differences multiplied, and one difference.
  static const int degree = 2, slack = 1;
  template <class T> int operator()(T ax, T ay, T bx, T by, T cx, T cy) const {
    return sign((bx - ax) * (cy - ay) - (by - ay) * (cx - ax));
  }
};

// The breakpoint of a lower arc l and an upper arc r at sweep s, for a
// height y on the sweep line. With dl = s - lx and dr = s - rx, the two
// parabolas' x at y differ by g(y) / (2 dl dr), where
//   g(y) = (lx - rx) dl dr - (y - ly)^2 dr + (y - ry)^2 dl,
// a quadratic whose two roots are the parabolas' crossings; its leading
// coefficient is rx - lx, and h(y) = g'(y) / 2 = y (rx - lx) + ly dr - ry dl
// tells on which side of the extremum y lies. Whichever site is nearer the
// sweep has the narrower parabola, which wins between the crossings: the
// breakpoint with l below and r above is the lower crossing when r is nearer,
// the upper one when l is.
struct breakpoint_side_of {
  // g: sums of three products of three differences.
  static const int degree = 3, slack = 2;
  template <class T> int operator()(T lx, T ly, T rx, T ry, T s, T y) const {
    T dl = s - lx, dr = s - rx;
    int sl = sign(dl), sr = sign(dr);
    if (sl == undecided || sr == undecided)
      return undecided;
    int order = sign(rx - lx);
    if (order == undecided)
      return undecided;
    if (order == 0 || (sl == 0 && sr == 0))
      // Sites of one x: the breakpoint is the middle of their heights.
      return sign((y - ly) - (ry - y));
    if (sl == 0)
      // l is a ray on the sweep line, at its own height.
      return sign(y - ly);
    if (sr == 0)
      return sign(y - ry);
    int g = sign((lx - rx) * dl * dr - (y - ly) * (y - ly) * dr + (y - ry) * (y - ry) * dl);
    if (g == undecided)
      return undecided;
    if (order > 0) {
      // r nearer: below the lower crossing g > 0, between them g < 0.
      if (g < 0)
        return 1;
      int h = sign(y * (rx - lx) + ly * dr - ry * dl);
      if (h == undecided)
        return undecided;
      if (g == 0)
        return h <= 0 ? 0 : 1;
      return h > 0 ? 1 : -1;
    }
    // l nearer: between the crossings g > 0; above the upper one g < 0.
    if (g > 0)
      return -1;
    int h = sign(y * (rx - lx) + ly * dr - ry * dl);
    if (h == undecided)
      return undecided;
    // rx - lx < 0: y above the extremum when h < 0.
    if (g == 0)
      return h <= 0 ? 0 : -1;
    return h < 0 ? 1 : -1;
  }
};

// The circle through p1, p2, p3, relative to p1: with a = p2 - p1,
// b = p3 - p1 and d = a x b, the centre is p1 + (nx, ny) / (2 d), where
// nx = b.y |a|^2 - a.y |b|^2 and ny = a.x |b|^2 - b.x |a|^2, and the radius is
// |(nx, ny)| / |2 d|.
template <class T> struct circle_terms { T nx, ny, d; };

template <class T> circle_terms<T> circle_of(T x1, T y1, T x2, T y2, T x3, T y3) {
  T ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1;
  T a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  return {by * a2 - ay * b2, ax * b2 - bx * a2, ax * by - ay * bx};
}

// s against the circle's rightmost point cx + r: with t = s - cx, s lies
// left of it when t < 0, and otherwise on the side of t^2 - r^2. Times 2d
// and (2d)^2: t 2d = 2 (s - x1) d - nx, and (2d)^2 (t^2 - r^2) =
// (t 2d)^2 - nx^2 - ny^2.
struct event_side_of {
  // The circle's terms take 3 (width + 1) + 2 bits, t2d one more, and
  // t2d^2 - nx^2 - ny^2 twice that and one.
  static const int degree = 6, slack = 7;
  template <class T> int operator()(T x1, T y1, T x2, T y2, T x3, T y3, T s) const {
    circle_terms<T> c = circle_of(x1, y1, x2, y2, x3, y3);
    int sd = sign(c.d);
    if (sd == undecided)
      return undecided;
    if (sd == 0)
      return 0;
    T w = s - x1;
    T t2d = w * c.d + w * c.d - c.nx;
    int st = sign(t2d);
    if (st == undecided)
      return undecided;
    if (st * sd < 0)
      return -1;
    int reach = sign(t2d * t2d - c.nx * c.nx - c.ny * c.ny);
    if (reach == undecided)
      return undecided;
    // t = 0: s is the centre's x, left of the rightmost point unless r = 0.
    if (st == 0)
      return reach == 0 ? 0 : -1;
    return reach;
  }
};
} // namespace

int pred_orientation(double ax, double ay, double bx, double by, double cx, double cy) {
  return decide(PRED_ORIENTATION, orientation_of(), ax, ay, bx, by, cx, cy);
}

int pred_breakpoint_side(double lx, double ly, double rx, double ry, double s, double y) {
  return decide(PRED_BREAKPOINT, breakpoint_side_of(), lx, ly, rx, ry, s, y);
}

int pred_event_side(double x1, double y1, double x2, double y2, double x3, double y3, double s) {
  return decide(PRED_EVENT, event_side_of(), x1, y1, x2, y2, x3, y3, s);
}

namespace {
// A rational as a double (truncated), or an infinity beyond the doubles'
// range (mpq_get_d leaves that case to the system).
double rounded(const mpq_class &q) {
  long bits = static_cast<long>(mpz_sizeinbase(q.get_num_mpz_t(), 2)) -
              static_cast<long>(mpz_sizeinbase(q.get_den_mpz_t(), 2));
  if (bits > 1100)
    return sgn(q) * HUGE_VAL;
  return q.get_d();
}

// n / m times 2^low, rounded towards zero to a double as `rounded` rounds
// it; false when the result would not be a normal double, whose rounding
// `rounded` leaves to GMP.
bool truncated_quotient(const wide_int &n, const wide_int &m, int low, double &out) {
  if (n == 0) {
    out = 0;
    return true;
  }
  wide_int a = abs(n), b = abs(m);
  // A quotient of 55 or 56 bits: rounding it towards zero to 53 bits rounds
  // the exact quotient the same way, since both only drop bits below.
  int shift = 55 - (static_cast<int>(msb(a)) - static_cast<int>(msb(b)));
  if (shift >= 0)
    a <<= shift;
  else
    b <<= -shift;
  std::uint64_t bits = static_cast<std::uint64_t>(a / b);
  int dropped = (64 - __builtin_clzll(bits)) - 53;
  bits >>= dropped;
  int exponent = dropped - shift + low;
  if (exponent < -1074 || exponent > 971)
    return false;
  double magnitude = std::ldexp(static_cast<double>(bits), exponent);
  out = (n.sign() < 0) != (m.sign() < 0) ? -magnitude : magnitude;
  return true;
}

enum centre_outcome { centre_found, centre_collinear, centre_too_wide };

// The centre's offset from p1 of the circle through the points `in`, each
// coordinate the exact quotient rounded once towards zero, in scaled
// integers; centre_too_wide when they do not hold it, or when a coordinate
// is no normal double.
centre_outcome dyadic_centre_offset(const double (&in)[6], double &ux, double &uy) {
  int low, width;
  // The terms take 3 (width + 1) + 2 bits; the quotient's shifted dividend
  // 55 more than the divisor's 2 (width + 1) + 1.
  if (!common_scale(in, 6, low, width) || !fits(3, 60, width))
    return centre_too_wide;
  circle_terms<wide_int> q = circle_of(scaled(in[0], low), scaled(in[1], low), scaled(in[2], low),
                                       scaled(in[3], low), scaled(in[4], low), scaled(in[5], low));
  if (q.d == 0)
    return centre_collinear;
  // nx and ny scale by 2^(3 low), d by 2^(2 low).
  wide_int twice_d = q.d * 2;
  if (!truncated_quotient(q.nx, twice_d, low, ux) || !truncated_quotient(q.ny, twice_d, low, uy))
    return centre_too_wide;
  return centre_found;
}

centre_outcome rational_centre_offset(const double (&in)[6], double &ux, double &uy) {
  circle_terms<mpq_class> q = circle_of(mpq_class(in[0]), mpq_class(in[1]), mpq_class(in[2]),
                                        mpq_class(in[3]), mpq_class(in[4]), mpq_class(in[5]));
  if (sgn(q.d) == 0)
    return centre_collinear;
  mpq_class twice_d = 2 * q.d;
  ux = rounded(q.nx / twice_d);
  uy = rounded(q.ny / twice_d);
  return centre_found;
}
} // namespace

int pred_circle(double x1, double y1, double x2, double y2, double x3, double y3, double &cx,
                double &cy, double &r, double &event_x, double &event_error) {
  pred_counts[PRED_CIRCLE].calls++;
  circle_terms<filtered> f = circle_of(leaf(x1), leaf(y1), leaf(x2), leaf(y2), leaf(x3), leaf(y3));
  // Each term good to 2^-40 of itself (nx of the larger of nx and ny), or
  // computed exactly and rounded once: then ux and uy are good to 2^-39 of
  // the larger of the two, and the rightmost point's offset from p1 below to
  // 2^-37 of itself, whichever form computes it.
  const double enough = 0x1p-40;
  double nx = f.nx.value, ny = f.ny.value, d = f.d.value;
  double larger = std::max(std::fabs(nx), std::fabs(ny));
  bool accurate = std::isfinite(larger) && error_bound(f.d) <= enough * std::fabs(d) &&
                  error_bound(f.nx) <= enough * larger &&
                  error_bound(f.ny) <= enough * std::fabs(ny);
  double ux, uy;
  if (accurate) {
    ux = nx / (2 * d);
    uy = ny / (2 * d);
  } else {
    pred_counts[PRED_CIRCLE].exact++;
    // The quotients rounded once: their terms alone may lie below the
    // doubles' precision (sites a few ulps apart) while the centre's
    // offset does not.
    const double in[6] = {x1, y1, x2, y2, x3, y3};
    centre_outcome outcome =
        pred_rationals_only ? centre_too_wide : dyadic_centre_offset(in, ux, uy);
    if (outcome == centre_too_wide)
      outcome = rational_centre_offset(in, ux, uy);
    if (outcome == centre_collinear)
      return -1;
  }
  double radius = std::hypot(ux, uy);
  // cx + r = x1 + ux + r; for a centre left of p1, ux + r = uy^2 / (r - ux),
  // which stays finite (near 0) for a centre beyond the doubles' range. A
  // rightmost point beyond that range is never reached: no event.
  double reach = ux >= 0 ? ux + radius : uy * uy / (radius - ux);
  if (!std::isfinite(reach))
    return -1;
  cx = x1 + ux;
  cy = y1 + uy;
  r = radius;
  event_x = x1 + reach;
  // The offset's error, and the rounding of the final sum.
  event_error = 0x1p-35 * std::fabs(reach) + 0x1p-52 * std::fabs(event_x) + underflow_slack;
  return 0;
}
