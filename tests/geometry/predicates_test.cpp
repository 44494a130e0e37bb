// The exact predicates on inputs only exact arithmetic decides: cocircular
// and collinear points, the same one ulp off, near-duplicates, denormal,
// huge and mixed exponents. Each case runs with the fixed-width integer
// fallback and with the rational one, which must agree to the bit, and
// against CGAL's exact kernel, through formulas of its own: the breakpoint as
// the arc ahead at the site's height, the circle's rightmost point from the
// exact circumcentre. The circle's error bound is held against the exact
// rightmost point on nearly collinear triples, where a looser filter would
// let inaccurate terms through.
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <gmpxx.h>
#include <random>
#include <string>
#include <vector>

#include "predicates.h"

namespace {
using Kernel = CGAL::Exact_predicates_exact_constructions_kernel;
using FT = Kernel::FT;
using Point = Kernel::Point_2;

struct pt {
  double x, y;
};

// Three points, and a sweep position and a height on it to ask about.
struct hard_case {
  std::string name;
  pt a, b, c;
  double s, y;
};

int cgal_sign(const FT &v) {
  return CGAL::sign(v);
}

// -1, 0 or +1 by CGAL: which of the two arcs is ahead (nearer the sweep) at
// height y, and on which side of the nearer site's own height y lies.
int cgal_breakpoint_side(pt l, pt r, double s, double y) {
  FT lx(l.x), ly(l.y), rx(r.x), ry(r.y), fs(s), fy(y);
  FT dl = fs - lx, dr = fs - rx;
  if (lx == rx || (dl == 0 && dr == 0))
    return cgal_sign((fy - ly) - (ry - fy));
  if (dl == 0)
    return cgal_sign(fy - ly);
  if (dr == 0)
    return cgal_sign(fy - ry);
  // The arc of p lies at x = s - |p q|^2 / (2 (s - px)) at height y; the
  // larger x is ahead. ahead > 0: r ahead.
  int ahead =
      cgal_sign(((fy - ly) * (fy - ly) + dl * dl) * dr - ((fy - ry) * (fy - ry) + dr * dr) * dl);
  if (rx > lx) {
    // r nearer: r holds an interval of heights around ry; this breakpoint
    // is its lower end.
    if (ahead > 0)
      return 1;
    if (fy > ry)
      return 1;
    return ahead == 0 ? 0 : -1;
  }
  // l nearer: l holds an interval around ly; this breakpoint is its upper
  // end.
  if (ahead < 0)
    return -1;
  if (fy < ly)
    return -1;
  return ahead == 0 ? 0 : 1;
}

int cgal_event_side(pt a, pt b, pt c, const FT &s) {
  Point pa(a.x, a.y), pb(b.x, b.y), pc(c.x, c.y);
  Point centre = CGAL::circumcenter(pa, pb, pc);
  FT t = s - centre.x();
  if (t < 0)
    return -1;
  int reach = cgal_sign(t * t - CGAL::squared_distance(centre, pa));
  return t == 0 && reach != 0 ? -1 : reach;
}

int cgal_event_side(pt a, pt b, pt c, double s) {
  return cgal_event_side(a, b, c, FT(s));
}

// The exact value of an FT rounded towards zero to a double.
double truncated(const FT &v) {
  return mpq_class(CGAL::exact(v)).get_d();
}

// Every output of every predicate for one case, as bits.
struct outcome {
  int orientation, breakpoint, breakpoint_swapped, event, event_at_sites[3], circle;
  double circle_out[5];
  long circle_exact;
};

outcome evaluate(const hard_case &k) {
  outcome o;
  std::memset(&o, 0, sizeof o);
  o.orientation = pred_orientation(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y);
  double s = std::max({k.s, k.a.x, k.b.x});
  o.breakpoint = pred_breakpoint_side(k.a.x, k.a.y, k.b.x, k.b.y, s, k.y);
  o.breakpoint_swapped = pred_breakpoint_side(k.b.x, k.b.y, k.a.x, k.a.y, s, k.y);
  if (o.orientation != 0) {
    o.event = pred_event_side(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y, k.s);
    const pt sites[3] = {k.a, k.b, k.c};
    for (int i = 0; i < 3; i++)
      o.event_at_sites[i] = pred_event_side(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y, sites[i].x);
  }
  long before = pred_counts[PRED_CIRCLE].exact;
  double *out = o.circle_out;
  o.circle =
      pred_circle(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y, out[0], out[1], out[2], out[3], out[4]);
  o.circle_exact = pred_counts[PRED_CIRCLE].exact - before;
  return o;
}

// Exactly cocircular and collinear integer configurations, scaled and moved
// by powers of two (which keeps them exact), and then nudged.
std::vector<hard_case> hard_cases() {
  struct shape {
    const char *name;
    pt a, b, c;
    double s, y;
  };
  // Points on circles of radius 5 and 25 about the origin; the tangent
  // point (r, 0) of the sweep at the rightmost x, on the breakpoint of the
  // first two.
  const shape shapes[] = {
      {"cocircular, tangent at the right", {-4, -3}, {3, 4}, {0, 5}, 5, 0},
      {"cocircular, mirrored", {3, -4}, {-4, 3}, {5, 0}, 5, 0},
      {"cocircular, wide", {-24, 7}, {7, 24}, {20, -15}, 25, 0},
      {"cocircular, rightmost is a site", {5, 0}, {-3, 4}, {0, -5}, 5, 0},
      {"collinear", {0, 0}, {1, 2}, {3, 6}, 4, 1},
      {"collinear, vertical", {2, -1}, {2, 3}, {2, 7}, 2, 1},
      {"collinear, level", {-1, 2}, {3, 2}, {7, 2}, 7, 2},
      {"same x pair", {1, 0}, {1, 4}, {-2, 2}, 3, 2},
      {"one site on the sweep", {-3, 4}, {5, 0}, {0, 5}, 5, 0},
      {"centre of no finite binary form", {0, 0}, {1, 2}, {2, 1}, 3, 1},
  };
  struct placement {
    const char *name;
    int exponent;
    double offset;
  };
  const placement placements[] = {
      {"", 0, 0},
      {", in the unit square", -4, 0.5},
      {", on a 2^-30 grid", -30, 0.25},
      {", denormal", -1070, 0},
      {", denormal with bits to spare", -1040, 0},
      {", denormal beside an ordinary value", -1070, 1},
      {", huge", 1000, 0},
      {", tiny beside one", -600, 1},
      {", far out", 500, 0x1p560},
  };
  struct nudge {
    const char *name;
    double by;
  };
  // 0: exact; -1: one ulp up in a's y; otherwise b moved next to a, that
  // much of the configuration's size apart.
  const nudge nudges[] = {{"", 0},
                          {", one ulp off", -1},
                          {", pair 1e-8 apart", 1e-8},
                          {", 1e-12 apart", 1e-12},
                          {", 1e-15 apart", 1e-15}};
  std::vector<hard_case> cases;
  for (const shape &sh : shapes)
    for (const placement &pl : placements)
      for (const nudge &nu : nudges) {
        auto place = [&](pt p) {
          return pt{std::ldexp(p.x, pl.exponent) + pl.offset,
                    std::ldexp(p.y, pl.exponent) + pl.offset};
        };
        hard_case k{std::string(sh.name) + pl.name + nu.name,
                    place(sh.a),
                    place(sh.b),
                    place(sh.c),
                    std::ldexp(sh.s, pl.exponent) + pl.offset,
                    std::ldexp(sh.y, pl.exponent) + pl.offset};
        if (nu.by < 0) {
          k.a.y = std::nextafter(k.a.y, HUGE_VAL);
        } else if (nu.by > 0) {
          double apart = std::ldexp(25 * nu.by, pl.exponent);
          k.b = {k.a.x + apart, k.a.y + apart / 2};
        }
        cases.push_back(k);
      }
  // Random points, in the unit square and with exponents of their own.
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> unit(0, 1);
  std::uniform_int_distribution<int> exponent(-80, 80);
  for (int i = 0; i < 200; i++) {
    auto draw = [&](bool mixed) {
      return mixed ? std::ldexp(unit(random) - 0.5, exponent(random)) : unit(random);
    };
    bool mixed = i % 2 == 1;
    hard_case k{mixed ? "random, mixed exponents" : "random",
                {draw(mixed), draw(mixed)},
                {draw(mixed), draw(mixed)},
                {draw(mixed), draw(mixed)},
                0,
                draw(mixed)};
    k.s = std::max({k.a.x, k.b.x, k.c.x}) + unit(random);
    cases.push_back(k);
  }
  return cases;
}

class ExactFallbacks : public ::testing::Test {
protected:
  void TearDown() override { pred_rationals_only = false; }
};

TEST_F(ExactFallbacks, IntegerAndRationalFallbacksAgreeToTheBit) {
  pred_reset_counts();
  for (const hard_case &k : hard_cases()) {
    pred_rationals_only = false;
    outcome integers = evaluate(k);
    pred_rationals_only = true;
    outcome rationals = evaluate(k);
    EXPECT_EQ(std::memcmp(&integers, &rationals, sizeof integers), 0) << k.name;
  }
  // The table reaches every fallback of these four (the order of two events
  // has a table of its own).
  for (int kind = 0; kind <= PRED_CIRCLE; kind++)
    EXPECT_GT(pred_counts[kind].exact, 0) << kind;
}

TEST_F(ExactFallbacks, SignsMatchCgalsExactKernel) {
  for (const hard_case &k : hard_cases()) {
    Point a(k.a.x, k.a.y), b(k.b.x, k.b.y), c(k.c.x, k.c.y);
    outcome o = evaluate(k);
    EXPECT_EQ(o.orientation, static_cast<int>(CGAL::orientation(a, b, c))) << k.name;
    double s = std::max({k.s, k.a.x, k.b.x});
    EXPECT_EQ(o.breakpoint, cgal_breakpoint_side(k.a, k.b, s, k.y)) << k.name;
    EXPECT_EQ(o.breakpoint_swapped, cgal_breakpoint_side(k.b, k.a, s, k.y)) << k.name;
    if (o.orientation == 0)
      continue;
    EXPECT_EQ(o.event, cgal_event_side(k.a, k.b, k.c, k.s)) << k.name;
    const pt sites[3] = {k.a, k.b, k.c};
    for (int i = 0; i < 3; i++)
      EXPECT_EQ(o.event_at_sites[i], cgal_event_side(k.a, k.b, k.c, sites[i].x))
          << k.name << ", at site " << i;
  }
}

// Where the filter could not vouch for the centre, each coordinate of its
// offset from the first point is the exact one rounded towards zero; for
// collinear points there is no circle.
TEST_F(ExactFallbacks, ExactCircleCentresAreTheExactOffsetsRoundedOnce) {
  for (const hard_case &k : hard_cases()) {
    Point a(k.a.x, k.a.y), b(k.b.x, k.b.y), c(k.c.x, k.c.y);
    outcome o = evaluate(k);
    if (CGAL::orientation(a, b, c) == CGAL::COLLINEAR) {
      EXPECT_EQ(o.circle, -1) << k.name;
      continue;
    }
    if (o.circle != 0 || o.circle_exact == 0)
      continue;
    Point centre = CGAL::circumcenter(a, b, c);
    double ux = truncated(centre.x() - a.x()), uy = truncated(centre.y() - a.y());
    if (!std::isfinite(ux) || !std::isfinite(uy))
      continue;
    EXPECT_EQ(o.circle_out[0], k.a.x + ux) << k.name;
    EXPECT_EQ(o.circle_out[1], k.a.y + uy) << k.name;
  }
}

// Nearly collinear triples, the determinant of each cancelled to 2^-k of its
// terms for k from 6 to 50: evaluated in doubles, the circle's terms are
// then good only to about 2^(k - 52). Moved to a 2^-30 grid and far out, so
// that the scale of the inputs does not hide a loose bound.
std::vector<hard_case> nearly_collinear_cases() {
  std::mt19937_64 random(77);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<hard_case> cases;
  for (int k = 6; k <= 50; k++)
    for (int i = 0; i < 12; i++) {
      const double angle = 6.283185307179586 * unit(random);
      const double length = 0.05 + 0.45 * unit(random), t = 0.1 + 1.8 * unit(random);
      const double vx = length * std::cos(angle), vy = length * std::sin(angle);
      const double off = std::ldexp(length * (unit(random) < 0.5 ? -1 : 1), -k);
      pt a{unit(random), unit(random)};
      pt b{a.x + vx, a.y + vy};
      pt c{a.x + t * vx - off * vy, a.y + t * vy + off * vx};
      const int exponent = i % 3 == 0 ? 0 : i % 3 == 1 ? -30 : 40;
      for (pt *p : {&a, &b, &c})
        *p = {std::ldexp(p->x, exponent), std::ldexp(p->y, exponent)};
      cases.push_back({"nearly collinear, 2^-" + std::to_string(k) + " of the terms, scaled by 2^" +
                           std::to_string(exponent),
                       a, b, c, 0, 0});
    }
  return cases;
}

// A filter that let through circle terms good to less than the documented
// 2^-40 would put the rightmost point further from the exact one than
// `event_error` says; the engine would then order the event wrongly against
// a site beside it. Checked against CGAL's exact circumcentre, on the
// interval itself in exact arithmetic.
TEST(CircleEventError, BoundsTheDistanceToTheExactRightmostPoint) {
  std::vector<hard_case> cases = nearly_collinear_cases();
  for (const hard_case &k : hard_cases())
    cases.push_back(k);
  int checked = 0;
  for (const hard_case &k : cases) {
    if (CGAL::orientation(Point(k.a.x, k.a.y), Point(k.b.x, k.b.y), Point(k.c.x, k.c.y)) ==
        CGAL::COLLINEAR)
      continue;
    double cx, cy, r, event_x, event_error;
    if (pred_circle(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y, cx, cy, r, event_x, event_error) != 0)
      continue;
    checked++;
    EXPECT_LE(cgal_event_side(k.a, k.b, k.c, FT(event_x) - FT(event_error)), 0)
        << k.name << ": the exact rightmost point lies left of " << event_x << " - " << event_error;
    // A rightmost point beyond the doubles' range comes at the last one.
    if (event_x == DBL_MAX && event_error == 0)
      continue;
    EXPECT_GE(cgal_event_side(k.a, k.b, k.c, FT(event_x) + FT(event_error)), 0)
        << k.name << ": the exact rightmost point lies right of " << event_x << " + "
        << event_error;
  }
  EXPECT_GT(checked, 500);
}

// The same triples, cancelled to 2^-50 of their terms at most, leave the
// terms some 50 good bits in twice the doubles' precision: none of them
// needs the exact path, which neighbours on a curve (a parabola, a circle
// of many sites) once took for most of their circles. Where the centre
// lies left of the first point its y offset must be good to its own
// precision, so both sides of every direction are in the table.
TEST(CircleEventError, NearlyCollinearTriplesNeedNoExactPath) {
  pred_reset_counts();
  int computed = 0;
  for (const hard_case &k : nearly_collinear_cases()) {
    double cx, cy, r, event_x, event_error;
    computed +=
        pred_circle(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y, cx, cy, r, event_x, event_error) == 0;
  }
  EXPECT_EQ(computed, pred_counts[PRED_CIRCLE].calls);
  EXPECT_EQ(pred_counts[PRED_CIRCLE].exact, 0);
}
} // namespace

// Points of one x or one y: the differences that vanish are exact zeros,
// and the filter decides the signs they make without the exact path, where
// it once sent every test of a column of sites there. Signs that only
// cancel after rounding still go to the exact path.
TEST(ExactZeros, PointsOfOneXOrOneYAreDecidedWithoutTheExactPath) {
  const struct {
    const char *name;
    pt a, b, c;
    int orientation;
  } cases[] = {
      {"one x", {0.5, 0.1}, {0.5, 0.7}, {0.5, 0.3}, 0},
      {"one x, denormal heights", {0.5, 5e-324}, {0.5, 1e-323}, {0.5, 0}, 0},
      {"one y, far apart", {-1e300, 0.25}, {1e300, 0.25}, {3, 0.25}, 0},
      {"one x, one point off it by an ulp",
       {0.5, 0.1},
       {0.5, 0.7},
       {0x1.0000000000001p-1, 0.3},
       -1},
  };
  for (const auto &k : cases) {
    SCOPED_TRACE(k.name);
    pred_reset_counts();
    EXPECT_EQ(pred_orientation(k.a.x, k.a.y, k.b.x, k.b.y, k.c.x, k.c.y), k.orientation);
    EXPECT_EQ(pred_counts[PRED_ORIENTATION].exact, 0);
  }
  // Two sites on the sweep line: the breakpoint is the middle of their
  // heights; a height exactly there still takes the exact path.
  const struct {
    double y;
    int side;
  } heights[] = {{0.3, -1}, {0.5, 0}, {0.7, 1}};
  for (const auto &h : heights) {
    pred_reset_counts();
    EXPECT_EQ(pred_breakpoint_side(0.5, 0.25, 0.5, 0.75, 0.5, h.y), h.side) << h.y;
    EXPECT_EQ(pred_counts[PRED_BREAKPOINT].exact, h.side == 0 ? 1 : 0) << h.y;
  }
  // A difference of products that only rounds to zero is no exact zero.
  pred_reset_counts();
  EXPECT_EQ(pred_orientation(0, 0, 0.1, 0.3, 0.2, 0.6),
            CGAL::orientation(Point(0, 0), Point(0.1, 0.3), Point(0.2, 0.6)));
}
