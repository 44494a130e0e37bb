// The exact Voronoi vertices of a point set, from CGAL's Delaunay
// triangulation (exact predicates) and circumcentres computed in rationals,
// and the point families on which floating-point sweeps go wrong.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sweep_support.h"

// One Voronoi vertex with the x at which a sweep meets it: the rightmost
// point of its circle, to 256 bits and then rounded.
struct exact_vertex {
  double x, y, event_x;
};

// The circumcentres of the Delaunay triangles, equal ones merged.
std::vector<exact_vertex> delaunay_vertices(const std::vector<point> &sites);

// The rightmost x of the circle through three points, to 256 bits.
double exact_event_x(point a, point b, point c);

// Named point sets: jittered columns and grids, points on circles from
// cos/sin, polar grids, near-duplicate pairs, six-decimal points.
std::vector<std::pair<std::string, std::vector<point>>> exact_families();
