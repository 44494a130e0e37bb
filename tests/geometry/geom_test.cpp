// Closeness, midpoints, bisectors, segment clipping, front parabolas against
// the unit square, and breakpoints against the same breakpoints solved in
// 100 decimal digits.
#include "geom.h"

#include <algorithm>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

const double nan_value = std::numeric_limits<double>::quiet_NaN();
const double unset = -777.0;

TEST(GeomClose, StrictlyLessThanOneHundredThousandthApart) {
  struct Case {
    double u, v;
    bool close;
  } cases[] = {
      {0.0, 0.0, true},        {0.0, 0.9e-5, true},           {0.9e-5, 0.0, true},
      {0.0, 1e-5, false},      {0.25, 0.25 + 1e-5, false},    {-0.4e-5, 0.5e-5, true},
      {0.3, 0.31, false},      {nan_value, nan_value, false}, {nan_value, 0.0, false},
      {0.0, nan_value, false},
  };
  for (Case c : cases)
    EXPECT_EQ(geom_close(c.u, c.v), c.close) << c.u << " " << c.v;
}

TEST(GeomMidpoint, IsTheSmallerPlusHalfTheDifference) {
  EXPECT_EQ(geom_midpoint(0.2, 0.6), 0.2 + (0.6 - 0.2) / 2);
  EXPECT_EQ(geom_midpoint(0.6, 0.2), 0.2 + (0.6 - 0.2) / 2);
  EXPECT_EQ(geom_midpoint(-0.5, 0.5), 0.0);
  // The sum of these overflows; the difference does not.
  EXPECT_EQ(geom_midpoint(1.6e308, 1.0e308), 1.0e308 + 0.3e308);
}

TEST(GeomBisector, PassesThroughTheMidpointAtRightAngles) {
  struct Case {
    double x1, y1, x2, y2, a, b, c;
  } cases[] = {
      {0, 0, 1, 1, 0.5, 0.5, -1.0},
      {0.2, 0.1, 0.4, 0.5, 0.3, 0.3, -0.5},
      {0.4, 0.5, 0.2, 0.1, 0.3, 0.3, -0.5},
      {0.3, 0.2, 0.3, 0.6, 0.3, 0.4, 0.0},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2);
    double a = unset, b = unset, c = unset;
    geom_bisector(k.x1, k.y1, k.x2, k.y2, a, b, c);
    EXPECT_DOUBLE_EQ(a, k.a);
    EXPECT_DOUBLE_EQ(b, k.b);
    EXPECT_DOUBLE_EQ(c, k.c);
  }
}

struct Ends {
  double xlo, ylo, xhi, yhi;
};

TEST(GeomPClip, EndsOfTheArcInTheSquare) {
  struct Case {
    double L, fx, fy;
    Ends ends;
  } cases[] = {
      {1.0, 0.0, 0.5, {0.375, 0.0, 0.375, 1.0}},
      {0.5625, 0.4375, 0.5, {0.0, 0.1464466094067262, 0.0, 0.8535533905932737}},
      // Left side at the bottom, top edge at the top.
      {1.0, 0.5, 0.9, {0.0, 0.033974596215561426, 0.74, 1.0}},
      // A site on the sweep line: a ray, both ends at its height.
      {0.5, 0.499995, 0.3, {0.0, 0.3, 0.0, 0.3}},
      {0.5, 0.5, 0.7, {0.0, 0.7, 0.0, 0.7}},
      // Vertex just right of x = 0 (vx = 0.005): the parabola still crosses
      // x = 0, 2 sqrt(p vx) = 0.01 above and below the site.
      {0.01, 0.0, 0.5, {0.0, 0.49, 0.0, 0.51}},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.L << " " << k.fx << " " << k.fy);
    Ends e{unset, unset, unset, unset};
    geom_p_clip(k.L, k.fx, k.fy, e.xlo, e.ylo, e.xhi, e.yhi);
    EXPECT_NEAR(e.xlo, k.ends.xlo, 2e-16);
    EXPECT_NEAR(e.ylo, k.ends.ylo, 2e-16);
    EXPECT_NEAR(e.xhi, k.ends.xhi, 2e-16);
    EXPECT_NEAR(e.yhi, k.ends.yhi, 2e-16);
  }
}

// A site left of the square whose parabola would need a crossing of x = 0
// that does not exist: the program goes on and the arc is not drawn.
TEST(GeomPClip, VertexLeftOfTheSquareGivesAnInvisibleArc) {
  struct Case {
    double L, fx, fy;
  } cases[] = {{-0.2, -0.5, 0.5}, {-0.01, -0.03, 0.1}, {0.0, -0.3, 0.9}, {-0.4, -0.5, 0.02}};
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.L << " " << k.fx << " " << k.fy);
    Ends e{unset, unset, unset, unset};
    geom_p_clip(k.L, k.fx, k.fy, e.xlo, e.ylo, e.xhi, e.yhi);
    for (double v : {e.xlo, e.ylo, e.xhi, e.yhi}) {
      EXPECT_FALSE(std::isnan(v));
      EXPECT_NE(v, unset);
    }
    EXPECT_TRUE(e.ylo >= e.yhi || (e.xlo <= 0.0 && e.xhi <= 0.0))
        << e.xlo << "," << e.ylo << " " << e.xhi << "," << e.yhi;
  }
}

// The parameters t0 <= t1 of the part of a segment inside a box; the unit
// square, the front's square open to the right and the viewer's 16-bit box.
TEST(GeomClipSegment, PartInsideTheBox) {
  const geom_box unit = {0.0, 1.0, 0.0, 1.0};
  const geom_box open_right = {0.0, HUGE_VAL, 0.0, 1.0};
  const geom_box wide = {-32000.0, 32000.0, -32000.0, 32000.0};
  struct Case {
    const char *what;
    const geom_box &box;
    double x0, y0, x1, y1;
    bool inside;
    double t0, t1;
  } cases[] = {
      {"wholly inside", unit, 0.2, 0.2, 0.8, 0.5, true, 0.0, 1.0},
      {"out on the right", unit, 0.5, 0.5, 1.5, 0.5, true, 0.0, 0.5},
      {"in on the left", unit, -1.0, 0.5, 1.0, 0.5, true, 0.5, 1.0},
      {"through bottom and top", unit, 0.5, -1.0, 0.5, 2.0, true, 1.0 / 3, 2.0 / 3},
      {"through the corners", unit, -1.0, -1.0, 3.0, 3.0, true, 0.25, 0.5},
      {"along a side", unit, 0.0, 0.2, 0.0, 0.8, true, 0.0, 1.0},
      {"parallel beside it", unit, -0.5, 0.0, -0.5, 1.0, false, 0.0, 0.0},
      {"past a corner", unit, 0.5, -1.0, 2.0, 0.5, false, 0.0, 0.0},
      {"a point inside", unit, 0.5, 0.5, 0.5, 0.5, true, 0.0, 1.0},
      {"a point outside", unit, 0.5, 1.5, 0.5, 1.5, false, 0.0, 0.0},
      {"no right side", open_right, 0.5, 0.5, 5.0, 0.5, true, 0.0, 1.0},
      {"out across x = 0", open_right, 0.2, 0.5, -0.8, 1.5, true, 0.0, 0.2},
      {"out across y = 1", open_right, 0.2, 0.5, 1.2, 1.5, true, 0.0, 0.5},
      {"in from the left", open_right, -1.0, 0.5, 9.0, 0.5, true, 0.1, 1.0},
      {"16-bit box", wide, 0.0, 0.0, 64000.0, -128000.0, true, 0.0, 0.25},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    double t0 = unset, t1 = unset;
    ASSERT_EQ(geom_clip_segment(k.box, k.x0, k.y0, k.x1, k.y1, t0, t1), k.inside);
    if (!k.inside)
      continue;
    EXPECT_NEAR(t0, k.t0, 1e-15);
    EXPECT_NEAR(t1, k.t1, 1e-15);
  }
}

// The breakpoint of a lower arc l and an upper arc r, solved in 100 decimal
// digits by another route than the one under test. The arc of a site f
// swept to L is x = (L + fx) / 2 - (y - fy)^2 / (2 (L - fx)); where the two
// arcs meet, g(y) = 2 dl dr (x_l(y) - x_r(y)) is zero:
//   g(y) = (rx - lx) y^2 + 2 (ly dr - ry dl) y + (lx - rx) dl dr - ly^2 dr + ry^2 dl.
// g > 0 where l is ahead (nearer the sweep), so the breakpoint with l below
// and r above is the root through which g falls; the other root, through
// which it rises, is the one a wrong sign would give.
using big = boost::multiprecision::cpp_bin_float_100;

struct solved {
  big x, y;
  bool other_root; // g has a second root
  big other_y;
};

big arc_x(const big &L, const big &fx, const big &fy, const big &y) {
  return (L + fx) / 2 - (y - fy) * (y - fy) / (2 * (L - fx));
}

solved solve_breakpoint(double L_, double lx_, double ly_, double rx_, double ry_) {
  const big L(L_), lx(lx_), ly(ly_), rx(rx_), ry(ry_);
  const big dl = L - lx, dr = L - rx;
  solved out{0, 0, false, 0};
  if (dl == 0 && dr == 0) {
    out.y = (ly + ry) / 2;
    return out;
  }
  // A ray on the sweep line meets the other arc at its own height.
  if (dl == 0 || dr == 0) {
    out.y = dl == 0 ? ly : ry;
    out.x = dl == 0 ? arc_x(L, rx, ry, out.y) : arc_x(L, lx, ly, out.y);
    return out;
  }
  const big a = rx - lx, b = 2 * (ly * dr - ry * dl),
            c = (lx - rx) * dl * dr - ly * ly * dr + ry * ry * dl;
  if (a == 0) {
    out.y = -c / b;
  } else {
    // g'(y) = 2 a y + b is -root at the first and +root at the second.
    const big root = sqrt(b * b - 4 * a * c);
    out.y = (-b - root) / (2 * a);
    out.other_root = true;
    out.other_y = (-b + root) / (2 * a);
  }
  out.x = arc_x(L, lx, ly, out.y);
  return out;
}

TEST(GeomBreakpoint, MatchesTheBreakpointSolvedInHighPrecision) {
  const double below_half = 0.5 - 0x1p-40; // a site swept 2^-40 ago at L = 0.5
  const double just_right = std::nextafter(0.4, 1.0);
  const double just_up = std::nextafter(0.5, 1.0), just_down = std::nextafter(0.5, 0.0);
  struct Case {
    const char *what;
    double L, lx, ly, rx, ry;
  } cases[] = {
      {"upper site nearer, above", 0.9, 0.2, 0.3, 0.6, 0.7},
      {"lower site nearer, upper above", 0.9, 0.6, 0.3, 0.2, 0.7},
      {"upper site nearer, below", 0.9, 0.2, 0.7, 0.6, 0.3},
      {"lower site nearer, upper below", 0.9, 0.6, 0.7, 0.2, 0.3},
      {"equal x", 0.7, 0.4, 0.2, 0.4, 0.8},
      {"equal x, upper site below", 0.7, 0.4, 0.8, 0.4, 0.2},
      {"equal y, upper site nearer", 0.9, 0.2, 0.5, 0.6, 0.5},
      {"equal y, lower site nearer", 0.9, 0.6, 0.5, 0.2, 0.5},
      {"lower site on the sweep line", 0.6, 0.6, 0.4, 0.2, 0.7},
      {"upper site on the sweep line", 0.6, 0.2, 0.3, 0.6, 0.8},
      {"both on the sweep line", 0.6, 0.6, 0.3, 0.6, 0.8},
      {"lower site 2^-40 behind the sweep", 0.5, below_half, 0.4, 0.1, 0.6},
      {"upper site 2^-40 behind the sweep", 0.5, 0.1, 0.3, below_half, 0.6},
      {"both just behind the sweep", 0.5, below_half, 0.3, 0.5 - 0x1p-45, 0.6},
      {"x one ulp apart, upper nearer", 0.7, 0.4, 0.2, just_right, 0.8},
      {"x one ulp apart, lower nearer", 0.7, just_right, 0.2, 0.4, 0.8},
      {"x one ulp apart, upper below", 0.7, 0.4, 0.8, just_right, 0.2},
      {"y one ulp apart, upper above", 0.9, 0.2, 0.5, 0.6, just_up},
      {"y one ulp apart, upper below", 0.9, 0.2, 0.5, 0.6, just_down},
      {"y one ulp apart, lower nearer", 0.9, 0.6, 0.5, 0.2, just_up},
      {"far apart in y, close in x", 0.8, 0.3, 0.01, 0.3 + 0x1p-30, 0.99},
      {"sweep far beyond the sites", 1e3, 0.2, 0.3, 0.6, 0.7},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    double bx = unset, by = unset;
    geom_breakpoint(k.L, k.lx, k.ly, k.rx, k.ry, bx, by);
    const solved want = solve_breakpoint(k.L, k.lx, k.ly, k.rx, k.ry);
    // A few units in the last place of the largest magnitude involved: the
    // forms have no cancellation, so the error stays that small even where
    // the breakpoint lies 10^15 away.
    const auto tolerance = [&](const big &exact) {
      return 8 * 0x1p-52 * std::max({1.0, std::fabs(k.L), std::fabs(exact.convert_to<double>())});
    };
    EXPECT_LE(abs(big(by) - want.y), tolerance(want.y))
        << "y " << by << ", want " << want.y.convert_to<double>();
    // The other root lies far beyond the tolerance, so each case tells the
    // two apart.
    if (want.other_root) {
      EXPECT_GT(abs(want.other_y - want.y), 1000 * tolerance(want.y));
    }
    if (k.L == k.lx && k.L == k.rx) {
      EXPECT_EQ(bx, -HUGE_VAL);
    } else {
      EXPECT_LE(abs(big(bx) - want.x), tolerance(want.x))
          << "x " << bx << ", want " << want.x.convert_to<double>();
    }
  }
}

} // namespace
