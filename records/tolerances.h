// Every tolerance and marker value the geometry and the engine use, with the
// reason for its size. They live beside the records, below both libraries,
// so that geometry and engine agree on them without depending on each other.
#pragma once

// Two coordinates this close count as one (geom_close): the step of the
// keys, so that two values that may quantise to the same key are also
// treated as the same height or column. Also the distance at which a
// parabola counts as shrunk to a ray, and a site as a duplicate.
constexpr double closeness = 1e-5;

// Keys are stored as whole multiples of 1 / key_scale (truncated towards
// zero), so that heights that differ only by rounding still compare equal.
// key_scale is the reciprocal of `closeness`; it is kept as the exact
// integer the quantisation multiplies and divides by.
constexpr double key_scale = 100000.0;

// Half-width of a search among quantised keys: two key steps, so that a
// value that truncation moved down by one step, and its neighbour of the
// next step, are both inside the window.
constexpr double key_search_window = 2 * closeness;

// Key of the highest arc of the front, which has no upper breakpoint: above
// every height in the unit square, so the arc sorts last.
constexpr double top_arc_key = 1.1;

// x of both ends of a horizontal edge between two sites on the sweep line
// at once: the edge comes from beyond the left border, and a value left of
// the square marks an end that was never inside it.
constexpr double left_of_square = -0.1;
