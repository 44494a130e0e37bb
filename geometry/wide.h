// Double-double numbers with a running error bound, for decisions that
// the doubles' precision leaves open and that exact arithmetic would make
// slow: the order of circle events within an ulp of each other, the x of a
// new event to twice the precision, the circle of three nearly collinear
// points.
#pragma once

#include <cmath>

#include "error_free.h"

namespace wide_arith {
// A number carried as the unevaluated sum of two doubles (about 106 bits),
// with a bound on its distance from the exact value of the expression it
// stands for. The events of a lattice lie within an ulp of each other by
// the dozen; in this precision nearly every pair that is not exactly tied
// is told apart without the integers. Each operation's own rounding is at
// most 8 u^2 = 2^-103 of its result (u = 2^-53: the sum is Joldes, Muller
// and Popescu's accurate double-word addition, at most 3 u^2 + 13 u^3; the
// product drops only terms of that order), taken here as 2^-101 of the
// leading part; quotients and roots are bounded a posteriori from their
// residuals, so no bound of theirs is assumed. The callers keep every
// magnitude within 2^-900 ... 2^900, so that underflow costs at most the
// constant `underflow` an operation and nothing overflows; the bounds are
// computed in doubles and raised by 2^-50 of themselves an operation to
// cover their own rounding.
struct wide {
  double hi, lo, error;
};

const double own_rounding = 0x1p-101, underflow = 0x1p-900;

[[gnu::always_inline]] inline double raised(double bound) {
  return bound * (1 + 0x1p-50);
}

// |x| for bounds: the leading part raised past the trailing one.
[[gnu::always_inline]] inline double magnitude(const wide &x) {
  return raised(std::fabs(x.hi));
}

[[gnu::always_inline]] inline wide exact_difference(double a, double b) {
  wide d;
  two_sum(a, -b, d.hi, d.lo);
  d.error = 0;
  return d;
}

[[gnu::always_inline]] inline wide operator+(const wide &x, const wide &y) {
  double sh, sl, th, tl, vh, vl;
  two_sum(x.hi, y.hi, sh, sl);
  two_sum(x.lo, y.lo, th, tl);
  fast_two_sum(sh, sl + th, vh, vl);
  wide z;
  fast_two_sum(vh, tl + vl, z.hi, z.lo);
  z.error = raised(x.error + y.error + own_rounding * std::fabs(z.hi) + underflow);
  return z;
}

[[gnu::always_inline]] inline wide operator-(const wide &x) {
  return {-x.hi, -x.lo, x.error};
}

[[gnu::always_inline]] inline wide operator-(const wide &x, const wide &y) {
  return x + -y;
}

[[gnu::always_inline]] inline wide operator*(const wide &x, const wide &y) {
  double ch, cl;
  two_product(x.hi, y.hi, ch, cl);
  wide z;
  fast_two_sum(ch, cl + (x.hi * y.lo + x.lo * y.hi), z.hi, z.lo);
  z.error = raised(magnitude(x) * y.error + magnitude(y) * x.error + x.error * y.error +
                   own_rounding * std::fabs(z.hi) + underflow);
  return z;
}

[[gnu::always_inline]] inline wide twice(const wide &x) {
  return {2 * x.hi, 2 * x.lo, 2 * x.error};
}

[[gnu::always_inline]] inline wide without_error(const wide &x) {
  return {x.hi, x.lo, 0};
}

} // namespace wide_arith
