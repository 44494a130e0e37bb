// The Examples menu's site sets: the few sets a lecture keeps coming back
// to, random ones of three sizes and the degenerate ones the sweep has to
// get right (a grid, sites on a circle, sites on a line, cocircular
// groups). Kept apart from the toolkit so the sets can be checked without
// an X server.
#pragma once

#include <random>
#include <vector>

// The part of the world a set may use: random sites are drawn inside it.
struct example_box {
  double x0, y0, x1, y1;
};

struct example {
  const char *name;               // the menu entry's instance name (and its label's resource)
  const char *title;              // what the status line calls the set, with its size
  int random_count;               // sites drawn at random inside the box, or 0 for a fixed set
  std::vector<double> (*fixed)(); // a fixed set's sites, or null
};

constexpr int example_count = 7;
extern const example examples[example_count];

// The sites of examples[which] as x, y pairs, in the order they are added.
// The fixed sets lie on a lattice of 32nds around (0.5, 0.375), inside the
// part of the square that the window shows at its first size (1 x 0.727):
// with such coordinates every difference and square is exact in doubles, so
// the grid's and circle's sites are exactly cocircular and the collinear
// ones exactly on one line, as the sweep sees them.
std::vector<double> example_sites(int which, const example_box &box, std::mt19937 &random);
