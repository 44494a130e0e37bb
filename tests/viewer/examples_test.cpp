// The Examples menu's sets: the size each entry promises, every site in the
// square, and the degeneracies the fixed sets exist for held exactly, as
// the sweep's exact predicates see them (a set a rounding had moved off its
// circle or line would show a lecture the general case instead).
#include "examples.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "predicates.h"

namespace {

struct site {
  double x, y;
};

std::vector<site> sites_of(int which, const example_box &box, std::mt19937 &random) {
  const std::vector<double> xy = example_sites(which, box, random);
  EXPECT_EQ(xy.size() % 2, 0u);
  std::vector<site> s;
  for (size_t i = 0; i + 1 < xy.size(); i += 2)
    s.push_back({xy[i], xy[i + 1]});
  return s;
}

// Whether d lies on the circle through a, b and c, in exact integers: the
// fixed sets are on a lattice of 32nds, and the test checks that first.
long long lattice(double v) {
  const double scaled = v * 32.0;
  EXPECT_EQ(scaled, std::floor(scaled)) << v << " is no multiple of 1/32";
  return (long long)scaled;
}
long long incircle(const site &a, const site &b, const site &c, const site &d) {
  const long long ax = lattice(a.x) - lattice(d.x), ay = lattice(a.y) - lattice(d.y);
  const long long bx = lattice(b.x) - lattice(d.x), by = lattice(b.y) - lattice(d.y);
  const long long cx = lattice(c.x) - lattice(d.x), cy = lattice(c.y) - lattice(d.y);
  return (ax * ax + ay * ay) * (bx * cy - cx * by) - (bx * bx + by * by) * (ax * cy - cx * ay) +
         (cx * cx + cy * cy) * (ax * by - bx * ay);
}

// Groups of four cocircular sites with no site inside their circle: the
// Voronoi vertices where four edges meet.
int empty_cocircular_quadruples(const std::vector<site> &s) {
  int found = 0;
  const size_t n = s.size();
  for (size_t a = 0; a < n; a++)
    for (size_t b = a + 1; b < n; b++)
      for (size_t c = b + 1; c < n; c++) {
        if (pred_orientation(s[a].x, s[a].y, s[b].x, s[b].y, s[c].x, s[c].y) == 0)
          continue;
        // Orient a, b, c counter-clockwise so that inside is positive.
        const int turn = pred_orientation(s[a].x, s[a].y, s[b].x, s[b].y, s[c].x, s[c].y);
        for (size_t d = c + 1; d < n; d++) {
          if (incircle(s[a], s[b], s[c], s[d]) != 0)
            continue;
          bool empty = true;
          for (size_t e = 0; e < n && empty; e++)
            empty = turn * incircle(s[a], s[b], s[c], s[e]) <= 0 || e == d;
          found += empty;
        }
      }
  return found;
}

const example_box window_box{0.0, 0.0, 1.0, 400.0 / 550.0};

TEST(Examples, EachSetHasItsSizeAndLiesInTheWindowsPartOfTheSquare) {
  const int sizes[example_count] = {6, 20, 1000, 16, 12, 8, 12};
  std::mt19937 random(7);
  for (int i = 0; i < example_count; i++) {
    SCOPED_TRACE(examples[i].title);
    const std::vector<site> s = sites_of(i, window_box, random);
    EXPECT_EQ(int(s.size()), sizes[i]);
    std::set<std::pair<double, double>> distinct;
    for (const site &p : s) {
      EXPECT_GT(p.x, 0.0);
      EXPECT_LT(p.x, 1.0);
      EXPECT_GT(p.y, 0.0);
      EXPECT_LT(p.y, window_box.y1);
      distinct.insert({p.x, p.y});
    }
    EXPECT_EQ(distinct.size(), s.size()) << "a duplicate site";
  }
}

// A random set stays inside the part of the square a window shows (here a
// presentation window's right half cut off), and every choice is a new set.
TEST(Examples, RandomSetsStayInTheBoxAndDifferEachTime) {
  const example_box half{0.0, 0.0, 0.5, 1.0};
  std::mt19937 random(11);
  const std::vector<double> first = example_sites(1, half, random);
  const std::vector<double> second = example_sites(1, half, random);
  EXPECT_NE(first, second);
  for (size_t i = 0; i < first.size(); i += 2) {
    EXPECT_GT(first[i], 0.0);
    EXPECT_LT(first[i], 0.5);
  }
}

TEST(Examples, FixedSetsHoldTheirDegeneraciesExactly) {
  std::mt19937 random(1);
  const auto index = [](const std::string &name) {
    for (int i = 0; i < example_count; i++)
      if (name == examples[i].name)
        return i;
    ADD_FAILURE() << "no example " << name;
    return 0;
  };
  // The grid: each of its nine cells' corners on one empty circle.
  EXPECT_EQ(empty_cocircular_quadruples(sites_of(index("grid"), window_box, random)), 9);
  // Every site on one circle.
  const std::vector<site> circle = sites_of(index("circle"), window_box, random);
  for (const site &d : circle)
    EXPECT_EQ(incircle(circle[0], circle[3], circle[6], d), 0) << d.x << " " << d.y;
  // Every site on one line, no two at the same x.
  const std::vector<site> line = sites_of(index("collinear"), window_box, random);
  std::set<double> xs;
  for (const site &p : line) {
    EXPECT_EQ(pred_orientation(line[0].x, line[0].y, line.back().x, line.back().y, p.x, p.y), 0);
    xs.insert(p.x);
  }
  EXPECT_EQ(xs.size(), line.size());
  // Three groups of four, each on an empty circle.
  EXPECT_EQ(empty_cocircular_quadruples(sites_of(index("cocircular"), window_box, random)), 3);
}

} // namespace
