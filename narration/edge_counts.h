// Edges a reader can see. Where four or more sites are cocircular the sweep
// makes one Voronoi vertex per circle event, all at the same place, and the
// edges between them have no length: they are no edges of the diagram, so
// they are neither counted nor drawn, and neither are their duals.
#pragma once

#include <vector>

#include "queries.h"
#include "records.h"

// Whether an edge has no length: both its ends at one place (to well below
// a pixel of any picture). An edge that has just started has no length
// either, for the moment; drawing it draws nothing.
bool edge_is_point(const edge *e);

// The edges an arc of the front traces now, each once, in address order:
// those that may still grow.
std::vector<const edge *> traced_edges();

// Whether an edge is left out of counts and pictures: it has no length, is
// finished (not in `traced`, as traced_edges gives it) and started in the
// square. The engine keeps an edge's ends only where they lie in the square
// (open to the right): an edge wholly outside it keeps both ends where it
// started, a point, yet has a length and a dual. So a finished edge of no
// length whose vertex lies outside the square is kept too.
bool edge_left_out(const edge *e, const std::vector<const edge *> &traced);

// As alg_get_counts, with the edges left out left out.
alg_counts visible_counts();
