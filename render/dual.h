// The Delaunay dual of the edges traced so far: for each Voronoi edge, the
// segment between the two sites it separates. At the end of the sweep it is
// the Delaunay triangulation; mid-sweep, the part of it found so far.
#pragma once

#include <vector>

#include "render.h"

std::vector<render_segment> dual_of_edges();
