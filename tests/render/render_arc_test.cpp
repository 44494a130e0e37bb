// Front arcs as quadratic Bezier curves: every point of the curve, not only
// its ends, lies on the parabola (as far from the focus as from the sweep
// line), and the curve runs from the lower end to the upper one.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "render_arc.h"

namespace {

struct xy {
  double x, y;
};

xy bezier_at(const arc_bezier &b, double t) {
  const double u = 1.0 - t;
  return {u * u * b.x0 + 2 * u * t * b.cx + t * t * b.x1,
          u * u * b.y0 + 2 * u * t * b.cy + t * t * b.y1};
}

} // namespace

TEST(ArcBezier, EveryPointOfTheCurveIsOnTheParabola) {
  std::mt19937 rng(12);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  for (int i = 0; i < 2000; i++) {
    const double fx = unit(rng), fy = unit(rng);
    // From barely right of the focus to far beyond the square.
    const double sweep = fx + std::pow(10.0, -4.0 + 5.0 * unit(rng));
    const double y0 = unit(rng), y1 = unit(rng);
    arc_bezier b;
    ASSERT_TRUE(arc_to_bezier(fx, fy, sweep, y0, y1, b));
    EXPECT_EQ(b.y0, std::min(y0, y1));
    EXPECT_EQ(b.y1, std::max(y0, y1));
    for (int k = 0; k <= 10; k++) {
      const xy p = bezier_at(b, k / 10.0);
      const double to_focus = std::hypot(p.x - fx, p.y - fy), to_line = sweep - p.x;
      EXPECT_NEAR(to_focus, to_line, 1e-9 * (1.0 + to_line)) << "t=" << k / 10.0;
    }
  }
}

TEST(ArcBezier, TheCurveCrossesTheVertexWhenTheArcDoes) {
  // An arc from below to above its site bulges out to the vertex at
  // x = (fx + sweep) / 2; the curve's middle reaches exactly there.
  arc_bezier b;
  ASSERT_TRUE(arc_to_bezier(0.25, 0.5, 0.75, 0.25, 0.75, b));
  const xy mid = bezier_at(b, 0.5);
  EXPECT_DOUBLE_EQ(mid.x, 0.5);
  EXPECT_DOUBLE_EQ(mid.y, 0.5);
}

TEST(ArcBezier, RefusesADegenerateParabola) {
  arc_bezier b;
  EXPECT_FALSE(arc_to_bezier(0.5, 0.5, 0.5, 0.2, 0.8, b)); // site on the sweep line
  EXPECT_FALSE(arc_to_bezier(0.6, 0.5, 0.5, 0.2, 0.8, b)); // sweep behind the site
  EXPECT_FALSE(arc_to_bezier(0.4, NAN, 0.5, 0.2, 0.8, b));
}
