// The Delaunay dual of the edges traced so far, gathered from the front:
// two sites are joined by a Voronoi edge exactly when their arcs have been
// neighbours in the front, so noting the front's neighbouring pairs after
// every event, while the sweep moves forwards, collects the dual.
#pragma once

#include <vector>

#include "render.h"

// Forgets every pair noted so far.
void dual_reset();

// Notes the neighbouring pairs of the engine's current front.
void dual_note_front();

// The pairs noted since the last reset, one segment each, in the order they
// were first seen.
const std::vector<render_segment> &dual_segments();
