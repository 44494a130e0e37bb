// The front parabola in closed form, the oracle for what the geometry, the
// rasteriser and the engine compute step by step.
#pragma once

// The x of the parabola with focus (fx, fy) and directrix x = sweep at
// height y: the points as far from the focus as from the sweep line.
inline double parabola_x(double sweep, double fx, double fy, double y) {
  return (fx + sweep) / 2 - (y - fy) * (y - fy) / (2 * (sweep - fx));
}
