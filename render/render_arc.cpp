// Front arcs as quadratic Bezier curves (see render_arc.h).
#include "render_arc.h"

#include <cmath>
#include <utility>

double arc_x_at(double fx, double fy, double sweep, double y) {
  const double d = y - fy;
  return (fx + sweep) / 2.0 - d * d / (2.0 * (sweep - fx));
}

bool arc_to_bezier(double fx, double fy, double sweep, double y0, double y1, arc_bezier &out) {
  if (!(sweep > fx) || !std::isfinite(fx) || !std::isfinite(fy) || !std::isfinite(sweep) ||
      !std::isfinite(y0) || !std::isfinite(y1))
    return false;
  if (y0 > y1)
    std::swap(y0, y1);
  const double p = sweep - fx;
  out.x0 = arc_x_at(fx, fy, sweep, y0);
  out.y0 = y0;
  out.x1 = arc_x_at(fx, fy, sweep, y1);
  out.y1 = y1;
  // x is quadratic in y, so with y linear in the curve parameter the middle
  // control point sits at the middle height, on the tangent at the lower end
  // (slope dx/dy = -(y - fy) / p).
  out.cy = y0 + (y1 - y0) / 2.0;
  out.cx = out.x0 - (y0 - fy) / p * (out.cy - y0);
  return std::isfinite(out.x0) && std::isfinite(out.x1) && std::isfinite(out.cx);
}
