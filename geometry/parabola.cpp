// Midpoint walk of a parabola with a vertical directrix. The curve function,
// with the start pixel as origin, is Y^2 + D X + E Y + F (D = 2 dist), and
// the walk steps through the octants of its gradient (D, 2Y + E). Since
// D > 0, only octants 1 to 4 occur: 1 and 4 flat (one pixel per column),
// 2 and 3 steep (one pixel per row).
//
// Everything is integer. The decision variable is 128 bits wide because its
// start value holds squares of pixel distances, which overflow 64 bits for
// coordinates near the ends of the 32-bit range; the increments stay within
// 64 bits.
#include "parabola.h"

#include <cstdlib>
#include <utility>

#include "error.h"

namespace {

using wide = __int128;

// n / k rounded half away from zero (k > 0), exactly, without going through
// double: t + 0.5 truncated for t > 0, t - 0.5 truncated otherwise.
int64_t round_div(int64_t n, int64_t k) {
  if (n > 0)
    return (2 * n + k) / (2 * k);
  return -((-2 * n + k) / (2 * k));
}

int16_t low16(int64_t v) {
  return static_cast<int16_t>(static_cast<uint16_t>(v));
}

} // namespace

int GetOctant(int64_t dx, int64_t dy) {
  if (dx > 0) {
    if (dy < 0)
      return dx < -dy ? 1 : 2;
    return dx > dy ? 3 : 4;
  }
  if (dy > 0)
    return -dx < dy ? 5 : 6;
  return -dx > -dy ? 7 : 8;
}

int parabola(int xa, int ya, int xb, int yb, int fx, int fy, int sx, ppoint *points, int capacity) {
  if (ya > yb) {
    std::swap(xa, xb);
    std::swap(ya, yb);
  }
  const int64_t dist = int64_t{sx} - fx;
  const int64_t D = 2 * dist;
  const int64_t E = 2 * (int64_t{ya} - fy);
  const wide dy0 = wide{ya} - fy;
  const wide F = dy0 * dy0 + wide{dist} * dist + wide{D} * (int64_t{xa} - sx);

  const int octant = GetOctant(D, E);
  wide d;
  int64_t u, v, k1, k2, k3;
  int64_t qx, qy, gx, gy;
  switch (octant) {
  case 1:
    d = round_div(2 * E + 1, 4) + D + F;
    u = D, v = D + E, k1 = 0, k2 = 0, k3 = 2;
    qx = 1, qy = 0, gx = 1, gy = 1;
    break;
  case 2:
    d = round_div(D, 2) + E + F + 1;
    u = E + 1, v = D + E + 1, k1 = 2, k2 = 2, k3 = 2;
    qx = 0, qy = 1, gx = 1, gy = 1;
    break;
  case 3:
    d = -round_div(D, 2) + E + F + 1;
    u = E + 1, v = -D + E + 1, k1 = 2, k2 = 2, k3 = 2;
    qx = 0, qy = 1, gx = -1, gy = 1;
    break;
  case 4:
    d = round_div(2 * E + 1, 4) - D + F;
    u = -D, v = -D + E, k1 = 0, k2 = 0, k3 = 2;
    qx = -1, qy = 0, gx = -1, gy = 1;
    break;
  default:
    warn("parabola: sanity - can't happen, aborting!\n");
    abort();
  }
  const int endOctant = GetOctant(D, 2 * (int64_t{yb} - ya) + E);

  int64_t x = xa, y = ya;
  int count = 0;
  for (int oct = octant; oct <= endOctant; ++oct) {
    const bool last = oct == endOctant;
    if (oct % 2 == 1) {
      while (v <= k2 / 2) {
        if (last && (oct == 1 ? x >= xb : y >= yb))
          return count;
        if (count >= capacity)
          return count;
        points[count++] = {low16(x), low16(y)};
        if (d < 0) {
          x += qx, y += qy;
          u += k1, v += k2;
          d += u;
        } else {
          x += gx, y += gy;
          u += k2, v += k3;
          d += v;
        }
      }
      const wide nd = d - u + round_div(-4 * v - 4 * k2 + 3 * k3, 8);
      const int64_t nu = -u + v + round_div(k3 - k2, 2);
      const int64_t nv = v - k2 + round_div(k3, 2);
      d = nd, u = nu, v = nv;
      k1 = k1 - 2 * k2 + k3;
      k2 = k3 - k2;
      const int64_t t = qx;
      qx = -qy, qy = t;
    } else {
      while (u <= k2 / 2) {
        if (last && (oct == 2 ? y >= yb : x <= xb))
          return count;
        if (count >= capacity)
          return count;
        points[count++] = {low16(x), low16(y)};
        if (d < 0) {
          x += gx, y += gy;
          u += k2, v += k3;
          d += v;
        } else {
          x += qx, y += qy;
          u += k1, v += k2;
          d += u;
        }
      }
      const int64_t t = k1 - k2;
      d = d + u - v + t;
      const int64_t nv = 2 * u - v + t;
      u = u + t;
      v = nv;
      k3 = 4 * t + k3;
      k2 = 2 * k1 - k2;
      const int64_t g = gx;
      gx = -gy, gy = g;
    }
  }
  return count;
}
