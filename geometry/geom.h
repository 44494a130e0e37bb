// Plane geometry of the sweep: closeness, midpoints, bisectors, segment
// clipping, and where front parabolas meet the unit square and each other.
#pragma once

// Equal, or less than `closeness` (tolerances.h) apart; a value that is not
// a number is close to nothing.
bool geom_close(double u, double v);
// The smaller plus half the difference, which stays within the values;
// the sum of their halves for values more than the doubles' range apart.
double geom_midpoint(double u, double v);

// An axis-parallel box. A side may be infinite: the front's square is open
// towards the sweep.
struct geom_box {
  double xlo, xhi, ylo, yhi;
};
// The part of the segment from (x0, y0) to (x1, y1) that lies in the box
// (sides included), as the parameters t0 <= t1 in 0..1 of
// (x0 + t (x1 - x0), y0 + t (y1 - y0)); false when no part lies in it.
// Liang and Barsky's clipping: each side cuts the parameter range once.
bool geom_clip_segment(const geom_box &box, double x0, double y0, double x1, double y1, double &t0,
                       double &t1);

// The breakpoint of two arcs of a front swept to L: where the parabola of
// the site (lx, ly), the lower arc, meets the parabola of (rx, ry), the
// upper arc, with the lower arc below and the upper above. A site on the
// sweep line is a ray at its own height; between two such rays the
// breakpoint lies infinitely far left (bx = -HUGE_VAL). Computed from the
// sites in forms without cancellation.
void geom_breakpoint(double L, double lx, double ly, double rx, double ry, double &bx, double &by);

// The perpendicular bisector of two sites of different heights: the line
// through (a, b) of slope c.
void geom_bisector(double x1, double y1, double x2, double y2, double &a, double &b, double &c);
// The ends of the parabola of the site (fx, fy) swept to L within the unit
// square's heights, lower end first: where it crosses x = 0 below and above
// the site, or else its points at y = 0 and y = 1 (left of the square when
// its vertex is). A site within `closeness` of L is its ray: both ends at
// (0, fy).
void geom_p_clip(double L, double fx, double fy, double &xlo, double &ylo, double &xhi,
                 double &yhi);
