// Site sets that stress the sweep at scale: random sites, long fronts (a
// circle, parabolas both ways round), many sites sharing an x (a vertical
// line, a square grid) or a y (a horizontal line), and lattices full of
// nearly or exactly cocircular quadruples. The tests run them small, the
// benchmarks large, both by the same names.
#pragma once

#include <string>
#include <vector>

#include "sweep_support.h"

struct site_family {
  const char *name;
  // About `count` sites of the family in the unit square.
  std::vector<point> (*make)(int count);
};

// Every family, in a fixed order. All but the last lie on the 2^-30 grid
// (Boost.Polygon takes them exactly); the last is the hexagonal lattice
// written with full doubles.
const std::vector<site_family> &scale_families();

// The family of that name; aborts for an unknown one.
const site_family &scale_family(const std::string &name);
