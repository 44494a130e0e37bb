// The exact order of two circle events against the same events evaluated
// with square roots of 4,000 bits, on pairs whose events lie closer than
// any double rounding tells.
#include <algorithm>
#include <cmath>
#include <gmpxx.h>
#include <gtest/gtest.h>
#include <random>
#include <vector>

#include "predicates.h"

namespace {
const int bits = 4000;

// The centre by Cramer's rule on the perpendicular bisectors, in rationals,
// and the radius from the first point: another route than the one under test.
mpf_class rightmost(const double t[6]) {
  mpq_class x1(t[0]), y1(t[1]), x2(t[2]), y2(t[3]), x3(t[4]), y3(t[5]);
  mpq_class a1 = 2 * (x2 - x1), b1 = 2 * (y2 - y1), c1 = x2 * x2 - x1 * x1 + y2 * y2 - y1 * y1;
  mpq_class a2 = 2 * (x3 - x1), b2 = 2 * (y3 - y1), c2 = x3 * x3 - x1 * x1 + y3 * y3 - y1 * y1;
  mpq_class det = a1 * b2 - a2 * b1;
  mpq_class cx = (c1 * b2 - c2 * b1) / det, cy = (a1 * c2 - a2 * c1) / det;
  mpq_class r2 = (cx - x1) * (cx - x1) + (cy - y1) * (cy - y1);
  mpf_class centre(cx, bits), square(r2, bits), root(0, bits);
  root = sqrt(square);
  return mpf_class(centre + root, bits);
}

// Equal when they agree far beyond what any of these inputs could separate.
int oracle_order(const double a[6], const double b[6]) {
  mpf_class difference(rightmost(a) - rightmost(b), bits);
  mpf_class tolerance(1, bits);
  mpf_div_2exp(tolerance.get_mpf_t(), tolerance.get_mpf_t(), bits - 200);
  if (abs(difference) < tolerance)
    return 0;
  return sgn(difference);
}

struct triple_pair {
  const char *name;
  double a[6], b[6];
};

// Consecutive triples of a column whose x are one ulp apart: centres far to
// the left, events a few ulps right of the column.
std::vector<triple_pair> jittered_column_pairs() {
  std::vector<triple_pair> pairs;
  std::mt19937 rng(5);
  for (int i = 0; i < 80; i++) {
    double x[4], y[4];
    for (int k = 0; k < 4; k++) {
      x[k] = 0.5;
      for (unsigned steps = rng() % 3; steps; steps--)
        x[k] = std::nextafter(x[k], (rng() & 1) ? 1.0 : 0.0);
      y[k] = 0.1 + 0.2 * k + (rng() % 1000) * 1e-5;
    }
    if (pred_orientation(x[0], y[0], x[1], y[1], x[2], y[2]) == 0 ||
        pred_orientation(x[1], y[1], x[2], y[2], x[3], y[3]) == 0)
      continue;
    pairs.push_back({"jittered column",
                     {x[0], y[0], x[1], y[1], x[2], y[2]},
                     {x[1], y[1], x[2], y[2], x[3], y[3]}});
  }
  return pairs;
}

// Four points of one circle, given by cos and sin: the two triples' events
// agree to the last bits.
std::vector<triple_pair> nearly_cocircular_pairs() {
  std::vector<triple_pair> pairs;
  for (int i = 0; i < 30; i++) {
    double t[4], x[4], y[4];
    for (int k = 0; k < 4; k++) {
      t[k] = 0.3 * k + 0.05 * i;
      x[k] = 0.5 + 0.4 * std::cos(t[k]);
      y[k] = 0.5 + 0.4 * std::sin(t[k]);
    }
    pairs.push_back({"cos and sin",
                     {x[1], y[1], x[0], y[0], x[2], y[2]},
                     {x[3], y[3], x[2], y[2], x[1], y[1]}});
  }
  return pairs;
}
// Triples of a hexagonal lattice written in full doubles, as a program
// computing it would: rows that repeat the same x, row heights rounded.
// Triples of one column are moved along y or mirrored (exactly tied where
// the rounded heights differ alike) or lie ulps apart.
std::vector<triple_pair> lattice_column_pairs() {
  const double across = 0.9 / 60, up = across * std::sqrt(3.0) / 2, origin = 0.05;
  auto x = [&](int i, int row) { return origin + (i + (row % 2) * 0.5) * across; };
  auto y = [&](int row) { return origin + row * up; };
  // The triangle with its base on `row` and its apex on the row above or
  // below; listed from the apex, as the engine lists a newcomer first.
  auto triangle = [&](int row, int apex, double out[6]) {
    const double t[6] = {x(7, apex), y(apex), x(7, row), y(row), x(8, row), y(row)};
    std::copy(t, t + 6, out);
  };
  std::vector<triple_pair> pairs;
  for (int row = 0; row < 40; row += 2)
    for (int other : {row + 2, row + 8, row + 1, row + 3}) {
      triple_pair p{"lattice column", {}, {}};
      triangle(row, row + 1, p.a);
      // Odd rows: the same column's triangles pointing down, mirrored.
      if (other % 2)
        triangle(other + 1, other, p.b);
      else
        triangle(other, other + 1, p.b);
      pairs.push_back(p);
    }
  return pairs;
}

// Sites of a parabola symmetric about x = 0.5, on the 2^-30 grid: each pair
// of mirrored pairs is an isosceles trapezoid, four points of one circle
// exactly, and the triples share two of them as neighbouring events of a
// front do. With `nudge`, the last point moves one ulp off the circle: the
// events then differ in their last bits.
std::vector<triple_pair> trapezoid_pairs(bool nudge) {
  auto grid = [](double v) { return std::round(std::ldexp(v, 30)) / 0x1p30; };
  std::vector<triple_pair> pairs;
  for (int i = 1; i < 25; i++) {
    const double t = 0.03 * i, u = t + 0.002 * (1 + i % 5);
    const double ax = grid(0.45 * u), ay = grid(0.05 + 0.9 * u * u);
    const double bx = grid(0.45 * t), by = grid(0.05 + 0.9 * t * t);
    double far_x = 0.5 + ax;
    if (nudge)
      far_x = std::nextafter(far_x, 1.0);
    pairs.push_back({nudge ? "trapezoid, a point an ulp off" : "trapezoid",
                     {0.5 - ax, ay, 0.5 - bx, by, 0.5 + bx, by},
                     {far_x, ay, 0.5 + bx, by, 0.5 - bx, by}});
  }
  return pairs;
}
} // namespace

TEST(EventOrder, AgreesWithExactSquareRoots) {
  std::vector<triple_pair> pairs = {
      // One circle through all four: the same event exactly.
      {"square", {0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 1, 1}},
      {"square, other order", {1, 1, 0, 1, 1, 0}, {0, 0, 1, 0, 0, 1}},
      // Near-duplicate pairs on one line, the events a hair apart.
      {"near duplicates",
       {0.3, 0.9, 0.299999, 0.9, 0.819615, 0},
       {0.3, 0.9, 0.299999, 0.9, 0.819616, 0}},
      {"one ulp off the square", {0, 0, 1, 0, 0, 1}, {1, 0, 0, 1, 1, 0x1.0000000000001p0}},
      {"far apart", {0, 0, 1, 0, 0, 1}, {5, 0, 6, 0, 5, 1}},
  };
  // The x alike and the differences of y alike, but not of the same points:
  // no tie.
  pairs.push_back({"x alike, heights swapped", {0, 0, 1, 0.3, 2, 1}, {0, 0, 1, 0.7, 2, 1}});
  for (const auto &more : {jittered_column_pairs(), nearly_cocircular_pairs(),
                           lattice_column_pairs(), trapezoid_pairs(false), trapezoid_pairs(true)})
    pairs.insert(pairs.end(), more.begin(), more.end());
  pred_reset_counts();
  for (const triple_pair &p : pairs) {
    SCOPED_TRACE(p.name);
    int expected = oracle_order(p.a, p.b);
    EXPECT_EQ(pred_event_order(p.a, p.b), expected);
    EXPECT_EQ(pred_event_order(p.b, p.a), -expected);
  }
  // The pairs are chosen hard: most of them need the exact path.
  EXPECT_GT(pred_counts[PRED_EVENT_ORDER].exact, 0);
}

// Events whose triples lie on one circle are tied without comparing their
// x exactly: a parabola's trapezoids made one such comparison in integers
// a site, the most expensive step of its sweep.
TEST(EventOrder, EventsOfOneCircleTieWithoutTheExactPath) {
  pred_reset_counts();
  for (const triple_pair &p : trapezoid_pairs(false)) {
    EXPECT_EQ(pred_event_order(p.a, p.b), 0);
    EXPECT_EQ(pred_event_order(p.b, p.a), 0);
  }
  EXPECT_EQ(pred_counts[PRED_EVENT_ORDER].exact, 0);
}
