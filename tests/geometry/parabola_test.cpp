// The parabola rasteriser: the walk's exact pixels on a small curve, the
// octant classifier, the buffer bound, and the shape of the walk (connected,
// on the curve) for far-away and varied curves.
#include "parabola.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "parabola_x.h"

namespace {

using Pixels = std::vector<std::pair<int, int>>;

Pixels walk(int xa, int ya, int xb, int yb, int fx, int fy, int sx, int capacity = 4096) {
  std::vector<ppoint> buf(capacity + 1, ppoint{-7777, -7777});
  const int n = parabola(xa, ya, xb, yb, fx, fy, sx, buf.data(), capacity);
  EXPECT_GE(n, 0);
  EXPECT_LE(n, capacity);
  EXPECT_EQ(buf[capacity].x, -7777) << "wrote past the capacity";
  Pixels out;
  for (int i = 0; i < n; ++i)
    out.emplace_back(buf[i].x, buf[i].y);
  return out;
}

// Focus (0, 10), directrix column 4: the curve x = 2 - (y - 10)^2 / 8,
// walked from (-6, 2) to (-6, 18) through octants 1 to 4.
const Pixels full_arc = {{-6, 2}, {-5, 3},  {-4, 3},  {-3, 4},  {-2, 4},  {-1, 5}, {0, 6},
                         {1, 7},  {2, 8},   {2, 9},   {2, 10},  {2, 11},  {2, 12}, {1, 13},
                         {0, 14}, {-1, 15}, {-2, 16}, {-3, 17}, {-4, 17}, {-5, 18}};

TEST(ParabolaWalk, WorkedExampleThroughAllFourOctants) {
  EXPECT_EQ(walk(-6, 2, -6, 18, 0, 10, 4), full_arc);
  // The ends may come in either order; the walk always runs downwards.
  EXPECT_EQ(walk(-6, 18, -6, 2, 0, 10, 4), full_arc);
}

TEST(ParabolaWalk, EndInOctantThreeIsPassedInOctantTwo) {
  const Pixels first11(full_arc.begin(), full_arc.begin() + 11);
  EXPECT_EQ(walk(-6, 2, 2, 10, 0, 10, 4), first11);
  EXPECT_EQ(first11.back(), std::make_pair(2, 10));
}

TEST(ParabolaWalk, ArcOfOnePixelIsEmpty) {
  EXPECT_TRUE(walk(2, 10, 2, 10, 0, 10, 4).empty());
}

TEST(ParabolaWalk, CapacityGivesExactlyThePrefixOfTheWalk) {
  for (int cap = 0; cap <= 22; ++cap) {
    const Pixels got = walk(-6, 2, -6, 18, 0, 10, 4, cap);
    const size_t n = std::min<size_t>(cap, full_arc.size());
    EXPECT_EQ(got, Pixels(full_arc.begin(), full_arc.begin() + n)) << "capacity " << cap;
  }
}

TEST(ParabolaWalk, FarAwayPixelsDoNotOverflow) {
  // The same curve moved by nearly 2^30 in both directions: the squares in
  // the set-up no longer fit 32 bits, yet the walk is the same, moved. Output
  // coordinates are the low 16 bits, so compare those.
  const int tx = (1 << 30) - 100, ty = -(1 << 30) + 100;
  const Pixels got = walk(-6 + tx, 2 + ty, -6 + tx, 18 + ty, tx, 10 + ty, 4 + tx);
  Pixels want;
  for (auto [x, y] : full_arc)
    want.emplace_back(int16_t(uint16_t(x + tx)), int16_t(uint16_t(y + ty)));
  EXPECT_EQ(got, want);
}

// Checks that the walk is an 8-connected chain that runs downwards and stays
// within a pixel of the true curve. Coordinates are taken relative to the
// focus so the low-16-bit output can be unwrapped.
void expect_on_curve(const Pixels &p, int fx, int fy, int64_t dist) {
  ASSERT_FALSE(p.empty());
  for (size_t i = 0; i < p.size(); ++i) {
    const double x = int16_t(uint16_t(p[i].first - fx)), y = int16_t(uint16_t(p[i].second - fy));
    // Signed distance from the curve, to first order: f / |grad f|.
    const double f = y * y + 2.0 * dist * x - double(dist) * dist;
    const double g = std::hypot(2.0 * dist, 2.0 * y);
    EXPECT_LE(std::fabs(f / g), 1.0) << "pixel " << i << " (" << x << ", " << y << ")";
    if (i > 0) {
      const int ddx = int16_t(uint16_t(p[i].first - p[i - 1].first));
      const int ddy = int16_t(uint16_t(p[i].second - p[i - 1].second));
      EXPECT_LE(std::abs(ddx), 1) << "gap at pixel " << i;
      EXPECT_GE(ddy, 0) << "walk went up at pixel " << i;
      EXPECT_LE(ddy, 1) << "gap at pixel " << i;
      EXPECT_TRUE(ddx != 0 || ddy != 0) << "pixel " << i << " repeated";
    }
  }
}

// Nearest pixel column of the curve at row y (relative to the focus).
int curve_x(int fx, int fy, int64_t dist, int y) {
  return int(std::lround(parabola_x(double(fx) + dist, fx, fy, y)));
}

TEST(ParabolaWalk, FollowsTheCurveForVariedShapes) {
  struct Case {
    int fx, fy, dist, ya, yb;
  };
  const Case cases[] = {
      {0, 0, 1, -30, 30},
      {0, 0, 2, -40, 5},
      {100, 200, 7, 150, 260},
      {-50, 30, 60, -200, 250},
      {10, -10, 300, -500, 480},
      {0, 0, 1000, -900, -100},
      {5, 5, 13, 5, 90},
      {5, 5, 13, -80, 5},
      {300, 240, 550, 0, 480},
      // Starting below the focus: in octant 3, and in octant 4.
      {0, 0, 40, 10, 300},
      {0, 0, 1, 2, 30},
      {-20, 7, 9, 20, 60},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "focus (" << c.fx << ", " << c.fy << ") dist " << c.dist
                                    << " rows " << c.ya << ".." << c.yb);
    const int sx = c.fx + c.dist;
    const int xa = curve_x(c.fx, c.fy, c.dist, c.ya), xb = curve_x(c.fx, c.fy, c.dist, c.yb);
    const Pixels p = walk(xa, c.ya, xb, c.yb, c.fx, c.fy, sx, 1 << 16);
    expect_on_curve(p, c.fx, c.fy, c.dist);
    EXPECT_EQ(p.front(), std::make_pair(xa, c.ya));
    // The walk stops just short of the far end.
    EXPECT_LE(std::abs(p.back().first - xb), 1);
    EXPECT_LE(std::abs(p.back().second - c.yb), 1);
  }
}

TEST(ParabolaWalk, DirectrixAcrossTheWholeIntRange) {
  // dist = 2^32 - 1: the focus and the directrix are two billion pixels to
  // either side, the vertex at x = -0.5, and near it the curve is all but
  // straight: one pixel per row, in column -1 or 0.
  const Pixels p = walk(-1, -100, -1, 100, INT32_MIN, 0, INT32_MAX);
  ASSERT_EQ(p.size(), 200u);
  for (int i = 0; i < 200; ++i) {
    EXPECT_EQ(p[i].second, i - 100);
    EXPECT_TRUE(p[i].first == -1 || p[i].first == 0) << "row " << p[i].second;
  }
}

TEST(ParabolaWalk, ArcsInsideASquareStayWithinTheDocumentedBound) {
  // Every arc of a B x B square with its ends on the curve, over a spread of
  // foci and sweep columns: the walk never needs more than 3 B + 16 points.
  const int B = 300;
  const int bound = int(parabola_bound(B));
  size_t longest = 0;
  for (int fx = 0; fx < B; fx += 23)
    for (int sx = fx + 1; sx <= B; sx += 37)
      for (int fy = 0; fy <= B; fy += 50) {
        // The rows where the curve is inside the square.
        int top = 0, bottom = B;
        while (top < B && curve_x(fx, fy, sx - fx, top) < 0)
          ++top;
        while (bottom > top && curve_x(fx, fy, sx - fx, bottom) < 0)
          --bottom;
        const int xa = curve_x(fx, fy, sx - fx, top), xb = curve_x(fx, fy, sx - fx, bottom);
        const Pixels p = walk(xa, top, xb, bottom, fx, fy, sx, bound + 1);
        EXPECT_LE(int(p.size()), bound) << "focus (" << fx << ", " << fy << ") sweep " << sx;
        longest = std::max(longest, p.size());
      }
  EXPECT_GT(longest, size_t(3 * B / 2)) << "the cases should include long arcs";
}

TEST(ParabolaWalk, FocusOnOrRightOfDirectrixAborts) {
  ppoint buf[16];
  EXPECT_DEATH(parabola(0, 0, 0, 5, 4, 0, 4, buf, 16),
               "parabola: sanity - can't happen, aborting!");
  EXPECT_DEATH(parabola(0, 0, 0, 5, 9, 0, 4, buf, 16),
               "parabola: sanity - can't happen, aborting!");
}

TEST(GetOctant, ClassifiesEveryOctantAndItsBoundaries) {
  struct Case {
    int dx, dy, octant;
  };
  const Case cases[] = {
      {8, -16, 1}, {8, -8, 2}, {8, 0, 3},   {8, 8, 4},   {0, 0, 8},   {1, -2, 1},
      {2, -1, 2},  {2, 1, 3},  {1, 2, 4},   {0, 5, 5},   {-1, 2, 5},  {-2, 2, 6},
      {-2, 1, 6},  {-2, 0, 7}, {-2, -1, 7}, {-2, -2, 8}, {-1, -2, 8}, {0, -3, 8},
  };
  for (const Case &c : cases)
    EXPECT_EQ(GetOctant(c.dx, c.dy), c.octant) << "(" << c.dx << ", " << c.dy << ")";
  // Gradients wider than 32 bits, as far-away pixels produce.
  EXPECT_EQ(GetOctant(int64_t{1} << 40, -(int64_t{1} << 41)), 1);
  EXPECT_EQ(GetOctant(int64_t{1} << 40, int64_t{1} << 39), 3);
}

} // namespace
