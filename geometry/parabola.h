// Rasterising one arc of the parabolic front into window pixels, with an
// incremental integer midpoint walk for conics, octant by octant.
#pragma once

#include <cstdint>

// One output pixel. Same layout as the X protocol's point (XPoint: two
// signed 16-bit integers, x then y), so a buffer of these can be handed to
// XDrawPoints as (XPoint *) unchanged. Each coordinate holds the low 16 bits
// of the pixel's coordinate.
struct ppoint {
  int16_t x, y;
};

// The octant, 1 to 8, of the integer vector (dx, dy); (0, 0) is octant 8.
// Takes 64-bit components because the walk classifies gradients that can
// exceed 32 bits for far-away pixels.
int GetOctant(int64_t dx, int64_t dy);

// Walks the parabola with focus (fx, fy) and directrix the column x = sx
// (sx > fx: it opens towards smaller x) from the end with the smaller y to
// the other one; (xa, ya) and (xb, yb) may come in either order. The end pixel
// itself is not written when the walk meets it in its own octant.
// Writes at most `capacity` points into `points` and returns how many it
// wrote: the first `capacity` pixels of the unbounded walk, so a buffer that
// is large enough gets exactly the whole walk. Steep steps advance y by one
// and flat steps advance x by one, so an arc whose ends lie on the curve
// inside a B x B pixel square (the viewer's world square, B = bigdim) never
// takes more than parabola_bound(B) = 3 B + 16 points.
// Set-up and walk use 64/128-bit arithmetic, so far-away pixels cannot
// overflow. sx <= fx is a caller bug: message through warn(), then abort().
int parabola(int xa, int ya, int xb, int yb, int fx, int fy, int sx, ppoint *points, int capacity);

// The most points parabola() writes for an arc inside a side x side square.
constexpr long parabola_bound(long side) {
  return 3 * side + 16;
}
