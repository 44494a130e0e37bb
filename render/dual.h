// The Delaunay dual of the edges traced so far: for each Voronoi edge, the
// segment between the two sites it separates. At the end of the sweep it is
// the Delaunay triangulation; mid-sweep, the part of it found so far. A
// finished edge of no length (cocircular sites) has no dual: its two sites
// are joined by no edge of the diagram.
#pragma once

#include <vector>

#include "render.h"

std::vector<render_segment> dual_of_edges();
