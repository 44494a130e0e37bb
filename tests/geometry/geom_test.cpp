// Bisectors, circles through three sites and the front parabolas against the
// unit square and the edge lines.
#include "geom.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "alg.h"
#include "parabola_x.h"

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

TEST(GeomCircle3, WorkedExamples) {
  struct Case {
    double x1, y1, x2, y2, x3, y3, r, cx, cy;
  } cases[] = {
      {0, 0, 1, 0, 0, 1, 0.7071067811865476, 0.5, 0.5},
      {0.5, 0.2, 0.5, 0.8, 0.2, 0.5, 0.3, 0.5, 0.5},
      // A small triangle is a circle, however close its points.
      {0.2, 0.2, 0.2001, 0.2, 0.2, 0.2001, 0.00007071067811865476, 0.20005, 0.20005},
      {0.5, 0.5, 0.500001, 0.5, 0.5, 0.500001, 7.071067811865476e-7, 0.5000005, 0.5000005},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2 << " "
                                    << k.x3 << "," << k.y3);
    double r = unset, cx = unset, cy = unset;
    ASSERT_EQ(geom_circle3(k.x1, k.y1, k.x2, k.y2, k.x3, k.y3, r, cx, cy), 0);
    double tolerance = 2e-16 * std::max(1.0, k.cx);
    EXPECT_NEAR(cx, k.cx, tolerance);
    EXPECT_NEAR(cy, k.cy, tolerance);
    // The small triangles' decimal coordinates are themselves rounded, so
    // their radii are only good to about 1e-10 relative.
    EXPECT_NEAR(r, k.r, k.r > 0.1 ? 2e-16 : 1e-9 * k.r);
  }
}

TEST(GeomCircle3, CollinearPointsHaveNoCircleAndLeaveTheOutputsAlone) {
  const double tiny = std::ldexp(1.0, -20);
  struct Case {
    double x1, y1, x2, y2, x3, y3;
  } cases[] = {
      {0, 0, 1, 1, 2, 2},
      {0, 0.5, 0.3, 0.5, 0.7, 0.500001},
      {0.3, 0.1, 0.3, 0.5, 0.3, 0.9},
      {0.1, 0.2, 0.5, 0.4, 0.9, 0.6},
      {0.5, 0.5, 0.5 + tiny, 0.5 + tiny, 0.5 + 2 * tiny, 0.5 + 2 * tiny},
      {0.4, 0.4, 0.4, 0.4, 0.8, 0.1}, // two points the same
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2 << " "
                                    << k.x3 << "," << k.y3);
    double r = unset, cx = unset, cy = unset;
    EXPECT_EQ(geom_circle3(k.x1, k.y1, k.x2, k.y2, k.x3, k.y3, r, cx, cy), -1);
    EXPECT_EQ(r, unset);
    EXPECT_EQ(cx, unset);
    EXPECT_EQ(cy, unset);
  }
}

// Any proper triangle of sites: the centre is equally far from all three, and
// the order in which the sites are given does not matter.
TEST(GeomCircle3, CentreIsEquidistantWhateverTheOrder) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int found = 0;
  for (int i = 0; i < 2000; i++) {
    double p[3][2];
    for (auto &q : p)
      q[0] = unit(random), q[1] = unit(random);
    double area = std::fabs((p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) -
                            (p[2][0] - p[0][0]) * (p[1][1] - p[0][1]));
    if (area < 1e-3)
      continue;
    found++;
    double r, cx, cy;
    ASSERT_EQ(geom_circle3(p[0][0], p[0][1], p[1][0], p[1][1], p[2][0], p[2][1], r, cx, cy), 0);
    for (auto &q : p)
      ASSERT_NEAR(std::hypot(q[0] - cx, q[1] - cy), r, 1e-9 * std::max(1.0, r)) << i;
    double r2, cx2, cy2;
    ASSERT_EQ(geom_circle3(p[2][0], p[2][1], p[0][0], p[0][1], p[1][0], p[1][1], r2, cx2, cy2), 0);
    ASSERT_NEAR(cx2, cx, 1e-9 * std::max(1.0, r));
    ASSERT_NEAR(cy2, cy, 1e-9 * std::max(1.0, r));
  }
  EXPECT_GT(found, 1000);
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

struct Points {
  double x1, y1, x2, y2;
};

Points isect(double L, double fx, double fy, int kind, double a, double b, double c) {
  Points q{unset, unset, unset, unset};
  geom_p_line_isect(L, fx, fy, kind, a, b, c, q.x1, q.y1, q.x2, q.y2);
  return q;
}

// A site on the sweep line is the ray y = fy, x <= fx: a horizontal line
// meets it only at infinity, on the side of the sign of fy - b, and on the
// ray's own line at no number at all.
TEST(GeomPLineIsect, RayMeetsAHorizontalLineAtInfinity) {
  struct Case {
    double b, x;
  } cases[] = {{0.2, HUGE_VAL}, {0.4, -HUGE_VAL}, {0.3, nan_value}};
  for (Case k : cases) {
    Points q = isect(0.5, 0.5, 0.3, LHORIZ, 0.25, k.b, 0.0);
    if (std::isnan(k.x)) {
      EXPECT_TRUE(std::isnan(q.x1) && std::isnan(q.x2)) << "b " << k.b;
    } else {
      EXPECT_EQ(q.x1, k.x) << "b " << k.b;
      EXPECT_EQ(q.x2, k.x) << "b " << k.b;
    }
    EXPECT_EQ(q.y1, 0.3);
    EXPECT_EQ(q.y2, 0.3);
  }
}

TEST(GeomPLineIsect, WorkedExamples) {
  struct Case {
    double L, fx, fy;
    int kind;
    double a, b, c;
    Points expected;
  } cases[] = {
      {1.0,
       0.0,
       0.5,
       LVERT,
       0.25,
       0.0,
       0.0,
       {0.25, -0.20710678118654757, 0.25, 1.2071067811865475}},
      {1.0, 0.0, 0.5, LSLOPE, 0.0, 0.0, 1.0, {-1.5, -1.5, 0.5, 0.5}},
      // A falling line still gives the lower point first.
      {1.0, 0.0, 0.5, LSLOPE, 0.5, 0.5, -1.0, {0.5, 0.5, -1.5, 2.5}},
      {1.0, 0.0, 0.5, LHORIZ, 0.0, 0.75, 0.0, {0.46875, 0.75, 0.46875, 0.75}},
      // The vertical line within 1e-5 right of, at, or well right of the
      // vertex (0.5, 0.5) touches it once.
      {1.0, 0.0, 0.5, LVERT, 0.500005, 0.0, 0.0, {0.500005, 0.5, 0.500005, 0.5}},
      {1.0, 0.0, 0.5, LVERT, 0.5, 0.0, 0.0, {0.5, 0.5, 0.5, 0.5}},
      {1.0, 0.0, 0.5, LVERT, 0.6, 0.0, 0.0, {0.6, 0.5, 0.6, 0.5}},
      // Just left of the vertex it crosses twice, however close.
      {1.0,
       0.0,
       0.5,
       LVERT,
       0.499995,
       0.0,
       0.0,
       {0.499995, 0.4968377223398388, 0.499995, 0.5031622776601612}},
      // A site on the sweep line: both points on its ray.
      {0.5, 0.5, 0.3, LSLOPE, 0.1, 0.1, 2.0, {0.2, 0.3, 0.2, 0.3}},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message()
                 << "kind " << k.kind << " " << k.a << " " << k.b << " " << k.c << " L " << k.L);
    Points q = isect(k.L, k.fx, k.fy, k.kind, k.a, k.b, k.c);
    EXPECT_NEAR(q.x1, k.expected.x1, 4e-16);
    EXPECT_NEAR(q.y1, k.expected.y1, 4e-16);
    EXPECT_NEAR(q.x2, k.expected.x2, 4e-16);
    EXPECT_NEAR(q.y2, k.expected.y2, 4e-16);
  }
}

// A site within 1e-5 of the sweep line has the ray y = fy as its parabola,
// here as in the other parabola functions: both points lie at its height,
// for a sloped line where the line crosses that height.
TEST(GeomPLineIsect, DegenerateParabolaIsTheRayAtTheSitesHeight) {
  Points q = isect(0.5, 0.5, 0.3, LSLOPE, 0.1, 0.1, 2.0);
  EXPECT_NEAR(q.x1, 0.2, 1e-15);
  EXPECT_NEAR(q.x2, 0.2, 1e-15);
  EXPECT_EQ(q.y1, 0.3);
  EXPECT_EQ(q.y2, 0.3);
  q = isect(0.5, 0.5, 0.3, LVERT, 0.2, 0.6, 0.0);
  EXPECT_EQ(q.x1, 0.2);
  EXPECT_EQ(q.y1, 0.3);
  EXPECT_EQ(q.y2, 0.3);
}

// A site that the sweep line passed less than 1e-5 ago still has a real,
// thin parabola: its crossings with an edge are where the breakpoints are,
// up to 2 sqrt(p d) away from the site's height, not at that height.
TEST(GeomPLineIsect, NearlyDegenerateParabolaIsStillAParabola) {
  for (double fx : {0.499995, 0.4999901, 0.49999999}) {
    SCOPED_TRACE(fx);
    double p = (0.5 - fx) / 2, vx = fx + p;
    Points q = isect(0.5, fx, 0.3, LSLOPE, 0.1, 0.1, 2.0);
    for (auto [x, y] : {std::pair(q.x1, q.y1), std::pair(q.x2, q.y2)}) {
      EXPECT_NEAR(x, vx - (y - 0.3) * (y - 0.3) / (4 * p), 1e-12);
      EXPECT_NEAR(y, 0.1 + 2.0 * (x - 0.1), 1e-12);
    }
    EXPECT_LT(q.y1, q.y2);
  }
}

TEST(GeomPLineIsect, UnknownKindWritesNothing) {
  for (int kind : {0, 4, -1}) {
    Points q = isect(1.0, 0.0, 0.5, kind, 0.25, 0.5, 1.0);
    EXPECT_EQ(q.x1, unset);
    EXPECT_EQ(q.y1, unset);
    EXPECT_EQ(q.x2, unset);
    EXPECT_EQ(q.y2, unset);
  }
}

// Lines through a point inside the parabola cut it twice; both points lie
// on the parabola and on the line, the lower one first.
TEST(GeomPLineIsect, PointsLieOnTheParabolaAndTheLine) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 1000; i++) {
    double fx = unit(random) * 0.8, fy = unit(random);
    double L = fx + 0.01 + unit(random) * (1.0 - fx);
    // A point between the focus and the vertex is inside the parabola.
    double px = fx + unit(random) * (L - fx) / 2, py = fy + (unit(random) - 0.5) * 0.01;
    double slope = std::tan((unit(random) - 0.5) * 3.0);
    if (std::fabs(slope) < 1e-3)
      continue;
    SCOPED_TRACE(i);
    Points q = isect(L, fx, fy, LSLOPE, px, py, slope);
    ASSERT_LE(q.y1, q.y2);
    for (auto [x, y] : {std::pair{q.x1, q.y1}, std::pair{q.x2, q.y2}}) {
      double scale = std::max({1.0, std::fabs(x), std::fabs(y)});
      ASSERT_NEAR(x, parabola_x(L, fx, fy, y), 1e-9 * scale * scale / (L - fx));
      ASSERT_NEAR(y, py + slope * (x - px), 1e-9 * scale * std::max(1.0, std::fabs(slope)));
    }
  }
}

TEST(GeomLineClip, WhereTheLineLeavesTheSquare) {
  struct Case {
    int kind;
    double a, b, c;
    double lo_x, lo_y, hi_x, hi_y;
  } cases[] = {
      {LSLOPE, 0.5, 0.5, 1.0, 0.0, 0.0, 1.0, 1.0},   {LSLOPE, 0.5, 0.5, -1.0, 1.0, 0.0, 0.0, 1.0},
      {LSLOPE, 0.5, 0.5, 2.0, 0.25, 0.0, 0.75, 1.0}, {LSLOPE, 0.5, 0.5, -0.5, 1.5, 0.0, 0.0, 0.75},
      {LSLOPE, 0.5, 0.5, 0.5, 0.0, 0.25, 1.5, 1.0},  {LSLOPE, 0.5, 0.8, -2.0, 0.9, 0.0, 0.4, 1.0},
      {LVERT, 0.3, 0.6, 0.0, 0.3, 0.0, 0.3, 1.0},    {LHORIZ, 0.3, 0.6, 0.0, 0.0, 0.6, 0.0, 0.6},
  };
  for (Case k : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << k.kind << " " << k.a << " " << k.b << " " << k.c);
    double x = unset, y = unset;
    geom_line_lo_clip(k.kind, k.a, k.b, k.c, x, y);
    EXPECT_DOUBLE_EQ(x, k.lo_x);
    EXPECT_DOUBLE_EQ(y, k.lo_y);
    x = y = unset;
    geom_line_hi_clip(k.kind, k.a, k.b, k.c, x, y);
    EXPECT_DOUBLE_EQ(x, k.hi_x);
    EXPECT_DOUBLE_EQ(y, k.hi_y);
  }
  double x = unset, y = unset;
  geom_line_lo_clip(9, 0.5, 0.5, 1.0, x, y);
  geom_line_hi_clip(0, 0.5, 0.5, 1.0, x, y);
  EXPECT_EQ(x, unset);
  EXPECT_EQ(y, unset);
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

TEST(GeomPHorizIsect, XAtAHeight) {
  EXPECT_DOUBLE_EQ(geom_p_horiz_isect(1.0, 0.0, 0.5, 1.0), 0.375);
  EXPECT_DOUBLE_EQ(geom_p_horiz_isect(1.0, 0.0, 0.5, 0.5), 0.5);
  EXPECT_EQ(geom_p_horiz_isect(0.5, 0.499995, 0.5, 0.9), 0.499995);
}

TEST(GeomPVertIsect, HeightsAtAColumn) {
  double y1 = unset, y2 = unset;
  geom_p_vert_isect(1.0, 0.0, 0.5, 0.25, y1, y2);
  EXPECT_NEAR(y1, -0.20710678118654757, 2e-16);
  EXPECT_NEAR(y2, 1.2071067811865475, 2e-16);
  geom_p_vert_isect(0.5, 0.499995, 0.4, 0.1, y1, y2);
  EXPECT_EQ(y1, 0.4);
  EXPECT_EQ(y2, 0.4);
}

// A square root of a negative number would be a caller's broken promise.
// Arguments no caller passes (a focus right of the sweep line, a column
// right of the vertex) give values that are not numbers instead of ending
// the program.
TEST(GeomNoAbort, NegativeSquareRootsGiveNotANumber) {
  double u = 0, v = 0, w = 0, z = 0;
  geom_p_vert_isect(1.0, 0.0, 0.5, 0.75, u, v);
  EXPECT_TRUE(std::isnan(u) && std::isnan(v));
  geom_p_line_isect(0.2, 0.5, 0.5, LVERT, 0.1, 0.0, 0.0, u, v, w, z);
  EXPECT_TRUE(std::isnan(v) && std::isnan(z));
}

} // namespace
