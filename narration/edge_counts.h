// Edges a reader can see. Where four or more sites are cocircular the sweep
// makes one Voronoi vertex per circle event, all at the same place, and the
// edges between them have no length: they are no edges of the diagram, so
// they are neither counted nor drawn.
#pragma once

#include "queries.h"
#include "records.h"

// Whether an edge has no length: both its ends at one place (to well below
// a pixel of any picture). An edge that has just started has no length
// either, for the moment; drawing it draws nothing.
bool edge_is_point(const edge *e);

// As alg_get_counts, with the edges that are finished and have no length
// left out.
alg_counts visible_counts();
