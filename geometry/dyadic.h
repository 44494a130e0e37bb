// Doubles as integers times powers of two, for the exact fallbacks: the
// inputs of one call, scaled by the power of two of their lowest set bit,
// are integers.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

// A finite double as m 2^e with m odd (or 0).
struct dyadic {
  std::int64_t m;
  int e;
};

// Read from the bits: frexp and ldexp would cost more than the rest.
inline dyadic split(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  int biased = static_cast<int>(bits >> 52 & 0x7ff);
  std::int64_t m = static_cast<std::int64_t>(bits & ((std::uint64_t(1) << 52) - 1));
  int e = -1074;
  if (biased != 0) {
    m |= std::int64_t(1) << 52;
    e = biased - 1075;
  }
  if (m == 0)
    return {0, 0};
  int zeros = __builtin_ctzll(static_cast<unsigned long long>(m));
  m >>= zeros;
  return {bits >> 63 ? -m : m, e + zeros};
}

inline int bit_length(std::int64_t m) {
  return 64 - __builtin_clzll(static_cast<unsigned long long>(m < 0 ? -m : m));
}

// The exponent of the lowest set bit among the inputs (`low`), and how many
// bits their integers take when scaled by it (`width`); false when some
// input is not finite.
inline bool common_scale(const double *in, int count, int &low, int &width) {
  int lowest = INT32_MAX, highest = INT32_MIN;
  for (int i = 0; i < count; i++) {
    if (!std::isfinite(in[i]))
      return false;
    dyadic d = split(in[i]);
    if (d.m == 0)
      continue;
    lowest = std::min(lowest, d.e);
    highest = std::max(highest, d.e + bit_length(d.m));
  }
  low = lowest == INT32_MAX ? 0 : lowest;
  width = lowest == INT32_MAX ? 0 : highest - lowest;
  return true;
}
