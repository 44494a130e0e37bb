// A piece of a front parabola as a quadratic Bezier curve. The parabola with
// focus (fx, fy) and the vertical directrix x = s is the graph of a quadratic
// function of y, so the piece between two of its points is exactly the
// quadratic Bezier whose control point is where the tangents at the two ends
// meet.
#pragma once

struct arc_bezier {
  double x0, y0; // the lower end (smaller y)
  double cx, cy; // the control point
  double x1, y1; // the upper end
};

// The piece of the parabola with focus (fx, fy) and directrix x = sweep
// between the heights y0 and y1 (in either order). The ends' x come from the
// curve itself, so the result lies on it exactly even where a stored end was
// snapped in y. False when the parabola is degenerate (sweep not right of
// the focus) or a value is not finite.
bool arc_to_bezier(double fx, double fy, double sweep, double y0, double y1, arc_bezier &out);

// The point of the parabola at height y: x = (fx + s) / 2 - (y - fy)^2 / (2 (s - fx)).
double arc_x_at(double fx, double fy, double sweep, double y);
