// Error-free transformations of doubles: a sum or a product as the rounded
// result and the exact rest, for the arithmetic that carries more than a
// double's precision (the circle's determinant, the events' x to twice the
// precision).
#pragma once

// s + t == a + b exactly, s the rounded sum (Knuth's two-sum, for any order
// of magnitudes).
[[gnu::always_inline]] inline void two_sum(double a, double b, double &s, double &t) {
  s = a + b;
  double a1 = s - b, b1 = s - a1;
  t = (a - a1) + (b - b1);
}

// The same for |a| >= |b| (or a == 0).
[[gnu::always_inline]] inline void fast_two_sum(double a, double b, double &s, double &t) {
  s = a + b;
  t = b - (s - a);
}

// p + e == a b exactly, p the rounded product, for products well inside the
// range (nothing overflows, and underflow only where the product itself is
// below 2^-969). A fused multiply-add gives the rest directly where the
// compiler may use one; otherwise Dekker's splitting does, which must then
// not be contracted into fused operations (it is not: without the
// instruction there is nothing to contract to).
[[gnu::always_inline]] inline void two_product(double a, double b, double &p, double &e) {
#if defined(__FMA__)
  p = a * b;
  e = __builtin_fma(a, b, -p);
#else
  const double splitter = 0x1p27 + 1;
  double ca = splitter * a, cb = splitter * b;
  double ah = ca - (ca - a), al = a - ah, bh = cb - (cb - b), bl = b - bh;
  p = a * b;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
#endif
}
