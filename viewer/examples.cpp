// The Examples menu's site sets (see examples.h).
#include "examples.h"

#include <algorithm>
#include <utility>

namespace {

using lattice = std::vector<std::pair<int, int>>;

// The fixed sets, in 32nds around the middle below.
constexpr double middle_x = 0.5, middle_y = 0.375, unit = 1.0 / 32.0;

std::vector<double> world(const lattice &g) {
  std::vector<double> xy;
  for (auto [x, y] : g) {
    xy.push_back(middle_x + x * unit);
    xy.push_back(middle_y + y * unit);
  }
  return xy;
}

std::vector<double> grid() {
  lattice g;
  for (int x : {-9, -3, 3, 9})
    for (int y : {-9, -3, 3, 9})
      g.push_back({x, y});
  return world(g);
}

// The twelve lattice points at distance 10 from the centre: the 3-4-5
// triangle's multiples, so the circle holds them exactly.
std::vector<double> circle() {
  return world({{10, 0},
                {8, 6},
                {6, 8},
                {0, 10},
                {-6, 8},
                {-8, 6},
                {-10, 0},
                {-8, -6},
                {-6, -8},
                {0, -10},
                {6, -8},
                {8, -6}});
}

// A slanted line, so the sites come one at a time and no two share an x.
std::vector<double> collinear() {
  lattice g;
  for (int i = -7; i <= 7; i += 2)
    g.push_back({2 * i, i});
  return world(g);
}

// A square, a diamond and four points of a 3-4-5 circle, each group's
// circle empty of the other sites: three Voronoi vertices where four edges
// meet.
std::vector<double> cocircular() {
  return world({{-13, -9},
                {-5, -9},
                {-13, -1},
                {-5, -1}, // square around (-9, -5)
                {0, -5},
                {10, -5},
                {5, -10},
                {5, 0}, // diamond around (5, -5)
                {3, 8},
                {-4, 9},
                {-5, 2},
                {2, 1}}); // radius 5 around (-1, 5)
}

} // namespace

const example examples[example_count] = {
    {"random6", "6 random sites", 6, nullptr},
    {"random20", "20 random sites", 20, nullptr},
    {"random1000", "1,000 random sites", 1000, nullptr},
    {"grid", "4 x 4 grid (16 sites)", 0, grid},
    {"circle", "12 sites on a circle", 0, circle},
    {"collinear", "8 collinear sites", 0, collinear},
    {"cocircular", "three cocircular groups (12 sites)", 0, cocircular},
};

std::vector<double> example_sites(int which, const example_box &box, std::mt19937 &random) {
  const example &e = examples[which];
  if (e.fixed != nullptr)
    return e.fixed();
  // A margin keeps sites off the window's edges, where a class cannot see
  // their cells.
  double margin = 0.03 * std::min(box.x1 - box.x0, box.y1 - box.y0);
  std::uniform_real_distribution<double> x(box.x0 + margin, box.x1 - margin);
  std::uniform_real_distribution<double> y(box.y0 + margin, box.y1 - margin);
  std::vector<double> xy;
  for (int i = 0; i < e.random_count; i++) {
    xy.push_back(x(random));
    xy.push_back(y(random));
  }
  return xy;
}
