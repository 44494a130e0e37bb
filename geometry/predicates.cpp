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
#include "wide.h"

#include <algorithm>
#include <boost/multiprecision/cpp_int.hpp>
#include <cfloat>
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
  // Two exact values whose difference rounds to zero are equal (the
  // subtraction of doubles is exact there, underflow or not): the zero is
  // exact too. Sites on one line make such zeros in every test of them,
  // and only an exact zero lets the filter decide a sign of zero.
  if (a.roundings == 0 && b.roundings == 0)
    return {value, std::fabs(value), value == 0 ? 0 : 1};
  return {value, a.size + b.size, std::max(a.roundings, b.roundings) + 1};
}
[[gnu::always_inline]] inline filtered operator+(filtered a, filtered b) {
  return sum(a.value + b.value, a, b);
}
[[gnu::always_inline]] inline filtered operator-(filtered a, filtered b) {
  return sum(a.value - b.value, a, b);
}
[[gnu::always_inline]] inline filtered operator*(filtered a, filtered b) {
  if ((a.roundings == 0 && a.value == 0) || (b.roundings == 0 && b.value == 0))
    return {0, 0, 0};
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
  // Without a rounding the value is exact: an input, or an exact zero.
  if (f.roundings == 0)
    return f.value > 0 ? 1 : f.value < 0 ? -1 : 0;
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

wide_int scaled_integer(double v, int low) {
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
    return predicate(scaled_integer(in, low)...);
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

template <class T> circle_terms<T> circle_of_offsets(T ax, T ay, T bx, T by) {
  T a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  return {by * a2 - ay * b2, ax * b2 - bx * a2, ax * by - ay * bx};
}

template <class T> circle_terms<T> circle_of(T x1, T y1, T x2, T y2, T x3, T y3) {
  return circle_of_offsets<T>(x2 - x1, y2 - y1, x3 - x1, y3 - y1);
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

namespace {
// Where d lies against the circle through a, b, c: the in-circle
// determinant of the offsets from d (rows x, y, x^2 + y^2), zero exactly
// when the four points lie on one circle (or one line).
struct in_circle_of {
  // Products of four differences, summed six ways.
  static const int degree = 4, slack = 4;
  template <class T> int operator()(T ax, T ay, T bx, T by, T cx, T cy, T dx, T dy) const {
    T ux = ax - dx, uy = ay - dy, vx = bx - dx, vy = by - dy, wx = cx - dx, wy = cy - dy;
    T u2 = ux * ux + uy * uy, v2 = vx * vx + vy * vy, w2 = wx * wx + wy * wy;
    return sign(u2 * (vx * wy - vy * wx) - v2 * (ux * wy - uy * wx) + w2 * (ux * vy - uy * vx));
  }
};
} // namespace

bool pred_cocircular(const double p[8]) {
  // Not counted: a tie test that the order of two events asks before its
  // own exact path, which that order's counter counts.
  in_circle_of predicate;
  int s = predicate(leaf(p[0]), leaf(p[1]), leaf(p[2]), leaf(p[3]), leaf(p[4]), leaf(p[5]),
                    leaf(p[6]), leaf(p[7]));
  if (s == undecided)
    s = decide_exactly(predicate, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7]);
  return s == 0;
}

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
// A value m 2^e with m in [0.5, 1), or m = 0: offsets of a circle's centre
// and its rightmost point that may lie beyond the doubles' range, or whose
// squares would, carried with an exponent of their own.
struct scaled {
  double m;
  int e;
};

scaled scale(double v, int e) {
  int shift = 0;
  double m = std::frexp(v, &shift);
  return {m, m == 0 ? 0 : e + shift};
}

// The value as a double, rounded towards zero where it is a denormal (as an
// exact quotient rounded once stays rounded once); an infinity beyond the
// range.
double value_of(scaled v) {
  if (v.m == 0 || v.e >= -1021)
    return std::ldexp(v.m, v.e);
  if (v.e < -1100)
    return 0;
  return std::ldexp(std::trunc(std::ldexp(v.m, v.e + 1074)), -1074);
}

// x + v, rounded; an infinity only when the sum lies beyond the range.
double plus(double x, scaled v) {
  if (v.e <= 1000)
    return x + value_of(v);
  // Halved, where neither half can overflow unless the sum does.
  return 2 * (x / 2 + std::ldexp(v.m, v.e - 1));
}

// |n / m| rounded towards zero to 53 bits, as bits 2^exponent, from the bit
// lengths of both: a quotient of 55 or 56 bits rounded towards zero to 53
// rounds the exact quotient the same way, since both only drop bits below.
template <class Integer, class Length>
scaled truncated_quotient(const Integer &n, const Integer &m, int low, Length length) {
  if (n == 0)
    return {0, 0};
  Integer a = abs(n), b = abs(m);
  int shift = 55 - (length(a) - length(b));
  if (shift >= 0)
    a <<= shift;
  else
    b <<= -shift;
  Integer q = a / b;
  std::uint64_t bits = static_cast<std::uint64_t>(q.template convert_to<unsigned long long>());
  int dropped = (64 - __builtin_clzll(bits)) - 53;
  bits >>= dropped;
  bool negative = (n < 0) != (m < 0);
  return scale(negative ? -static_cast<double>(bits) : static_cast<double>(bits),
               dropped - shift + low);
}

int wide_length(const wide_int &v) {
  return static_cast<int>(msb(v)) + 1;
}

// The same for GMP's integers, which convert otherwise.
scaled truncated_quotient(const mpz_class &n, const mpz_class &m) {
  if (sgn(n) == 0)
    return {0, 0};
  mpz_class a = abs(n), b = abs(m);
  int shift = 55 - (static_cast<int>(mpz_sizeinbase(a.get_mpz_t(), 2)) -
                    static_cast<int>(mpz_sizeinbase(b.get_mpz_t(), 2)));
  if (shift >= 0)
    a <<= shift;
  else
    b <<= -shift;
  mpz_class q = a / b;
  std::uint64_t bits = mpz_get_ui(q.get_mpz_t());
  int dropped = (64 - __builtin_clzll(bits)) - 53;
  bits >>= dropped;
  bool negative = (sgn(n) < 0) != (sgn(m) < 0);
  return scale(negative ? -static_cast<double>(bits) : static_cast<double>(bits), dropped - shift);
}

enum centre_outcome { centre_found, centre_collinear, centre_too_wide };

// The centre's offset from p1 of the circle through the points `in`, each
// coordinate the exact quotient rounded once towards zero, in scaled
// integers; centre_too_wide when they do not hold it.
centre_outcome dyadic_centre_offset(const double (&in)[6], scaled &ux, scaled &uy) {
  int low, width;
  // The terms take 3 (width + 1) + 2 bits; the quotient's shifted dividend
  // 55 more than the divisor's 2 (width + 1) + 1.
  if (!common_scale(in, 6, low, width) || !fits(3, 60, width))
    return centre_too_wide;
  circle_terms<wide_int> q =
      circle_of(scaled_integer(in[0], low), scaled_integer(in[1], low), scaled_integer(in[2], low),
                scaled_integer(in[3], low), scaled_integer(in[4], low), scaled_integer(in[5], low));
  if (q.d == 0)
    return centre_collinear;
  // nx and ny scale by 2^(3 low), d by 2^(2 low).
  wide_int twice_d = q.d * 2;
  ux = truncated_quotient(q.nx, twice_d, low, wide_length);
  uy = truncated_quotient(q.ny, twice_d, low, wide_length);
  return centre_found;
}

centre_outcome rational_centre_offset(const double (&in)[6], scaled &ux, scaled &uy) {
  circle_terms<mpq_class> q = circle_of(mpq_class(in[0]), mpq_class(in[1]), mpq_class(in[2]),
                                        mpq_class(in[3]), mpq_class(in[4]), mpq_class(in[5]));
  if (sgn(q.d) == 0)
    return centre_collinear;
  mpq_class twice_d = 2 * q.d;
  mpq_class qx = q.nx / twice_d, qy = q.ny / twice_d;
  ux = truncated_quotient(qx.get_num(), qx.get_den());
  uy = truncated_quotient(qy.get_num(), qy.get_den());
  return centre_found;
}

// Offsets of p2 and p3 from p1 at or beyond these magnitudes are scaled by
// a power of two before the filter squares and cubes them.
const double small_offsets = 0x1p-200, large_offsets = 0x1p200;

// The circle's terms in double-double arithmetic, from the exact offsets of
// p2 and p3 from p1: each rounded to a double, with a bound on its distance
// from the exact term. False where the offsets lie outside 2^-100 ...
// 2^100, the range the bounds hold in.
bool wide_circle_terms(double x1, double y1, double x2, double y2, double x3, double y3,
                       double (&term)[3], double (&bound)[3]) {
  using namespace wide_arith;
  wide ax = exact_difference(x2, x1), ay = exact_difference(y2, y1);
  wide bx = exact_difference(x3, x1), by = exact_difference(y3, y1);
  double largest = std::max(std::max(std::fabs(ax.hi), std::fabs(ay.hi)),
                            std::max(std::fabs(bx.hi), std::fabs(by.hi)));
  if (!(largest >= 0x1p-100 && largest <= 0x1p100))
    return false;
  wide a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  const wide terms[3] = {by * a2 - ay * b2, ax * b2 - bx * a2, ax * by - ay * bx};
  for (int i = 0; i < 3; i++) {
    // |exact - hi| <= |exact - (hi + lo)| + |lo|.
    term[i] = terms[i].hi;
    bound[i] = raised(terms[i].error + std::fabs(terms[i].lo));
  }
  return true;
}
} // namespace

int pred_circle(double x1, double y1, double x2, double y2, double x3, double y3, double &cx,
                double &cy, double &r, double &event_x, double &event_error) {
  pred_counts[PRED_CIRCLE].calls++;
  // The offsets from p1, each rounded once; scaling them all by one power
  // of two keeps every bound below (underflow stays within its constant).
  double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1;
  double largest =
      std::max(std::max(std::fabs(ax), std::fabs(ay)), std::max(std::fabs(bx), std::fabs(by)));
  int e = 0;
  if (!(largest >= small_offsets && largest <= large_offsets) && std::isfinite(largest) &&
      largest != 0) {
    e = std::ilogb(largest);
    ax = std::ldexp(ax, -e), ay = std::ldexp(ay, -e);
    bx = std::ldexp(bx, -e), by = std::ldexp(by, -e);
  }
  auto offset = [](double v) { return filtered{v, std::fabs(v), 1}; };
  circle_terms<filtered> f = circle_of_offsets(offset(ax), offset(ay), offset(bx), offset(by));
  // Each term good to 2^-40 of itself (nx and ny of the larger of the two,
  // ny of itself where the centre lies left of p1), or computed exactly and
  // rounded once: then ux and uy are good to 2^-39 of the larger of the
  // two, and the rightmost point's offset from p1 below to 2^-37 of itself,
  // whichever form computes it. (Right of p1 the offset ux + r is at least
  // r, the larger of |ux| and |uy|; left of it, uy^2 / (r - ux) needs uy to
  // its own precision.)
  const double enough = 0x1p-40;
  double nx = f.nx.value, ny = f.ny.value, d = f.d.value;
  double larger = std::max(std::fabs(nx), std::fabs(ny));
  auto ny_enough = [&](double bound) {
    bool centre_right = nx == 0 || (nx > 0) == (d > 0);
    return bound <= enough * (centre_right ? larger : std::fabs(ny));
  };
  bool accurate = std::isfinite(largest) && std::isfinite(larger) &&
                  error_bound(f.d) <= enough * std::fabs(d) &&
                  error_bound(f.nx) <= enough * larger && ny_enough(error_bound(f.ny));
  double wide_term[3], wide_bound[3];
  if (!accurate && e == 0 && wide_circle_terms(x1, y1, x2, y2, x3, y3, wide_term, wide_bound)) {
    // Three nearly collinear points (neighbours on a curve, a circle of
    // many sites) leave d, and often nx or ny, a small difference of large
    // products, which the filter cannot bound to 2^-40 of itself; twice the
    // precision nearly always can, at a fraction of the exact path's cost.
    nx = wide_term[0], ny = wide_term[1], d = wide_term[2];
    larger = std::max(std::fabs(nx), std::fabs(ny));
    accurate = std::isfinite(larger) && wide_bound[2] <= enough * std::fabs(d) &&
               wide_bound[0] <= enough * larger && ny_enough(wide_bound[1]);
  }
  scaled sx, sy;
  if (accurate) {
    double ux = nx / (2 * d), uy = ny / (2 * d);
    if (e == 0 && std::max(std::fabs(ux), std::fabs(uy)) <= 0x1p1000) {
      // Offsets of ordinary size: nothing below can overflow, and what
      // underflows stays within the constant of the bound. Between 2^-400
      // and 2^400 the squares neither overflow nor lose the larger's bits,
      // and the plain root is within two ulps, far inside the bound, at a
      // fraction of hypot's cost.
      double big = std::max(std::fabs(ux), std::fabs(uy));
      double radius =
          big >= 0x1p-400 && big <= 0x1p400 ? std::sqrt(ux * ux + uy * uy) : std::hypot(ux, uy);
      // cx + r = x1 + ux + r; for a centre left of p1, ux + r =
      // uy^2 / (r - ux), without the cancellation of cx + r.
      double reach = ux >= 0                   ? ux + radius
                     : std::fabs(uy) < 0x1p500 ? uy * uy / (radius - ux)
                                               : uy * (uy / (radius - ux));
      cx = x1 + ux;
      cy = y1 + uy;
      r = radius;
      event_x = x1 + reach;
      // The offset's error, and the rounding of the final sum.
      event_error = 0x1p-35 * reach + 0x1p-52 * std::fabs(event_x) + underflow_slack;
      if (event_x > DBL_MAX) {
        event_x = DBL_MAX;
        event_error = 0;
        r = DBL_MAX - cx;
      }
      return 0;
    }
    sx = scale(ux, e);
    sy = scale(uy, e);
  } else {
    pred_counts[PRED_CIRCLE].exact++;
    // The quotients rounded once: their terms alone may lie below the
    // doubles' precision (sites a few ulps apart) while the centre's
    // offset does not.
    const double in[6] = {x1, y1, x2, y2, x3, y3};
    centre_outcome outcome =
        pred_rationals_only ? centre_too_wide : dyadic_centre_offset(in, sx, sy);
    if (outcome == centre_too_wide)
      outcome = rational_centre_offset(in, sx, sy);
    if (outcome == centre_collinear)
      return -1;
  }
  // The same with the exponents apart, for offsets whose squares or sums
  // would leave the range, or that lie beyond it themselves.
  int top = sx.m == 0 ? sy.e : sy.m == 0 ? sx.e : std::max(sx.e, sy.e);
  double mx = std::ldexp(sx.m, sx.e - top), my = std::ldexp(sy.m, sy.e - top);
  double radius = std::hypot(mx, my);
  // For a centre left of p1, uy^2 / (r - ux) with uy's own exponent, so
  // that a small uy beside a large ux keeps its bits.
  scaled reach =
      sx.m >= 0 ? scale(mx + radius, top) : scale(sy.m * (sy.m / (radius - mx)), 2 * sy.e - top);
  cx = plus(x1, sx);
  cy = plus(y1, sy);
  r = std::ldexp(radius, top);
  event_x = plus(x1, reach);
  event_error =
      std::ldexp(0x1p-35 * reach.m, reach.e) + 0x1p-52 * std::fabs(event_x) + underflow_slack;
  if (event_x > DBL_MAX) {
    event_x = DBL_MAX;
    event_error = 0;
    r = DBL_MAX - cx;
  }
  return 0;
}
