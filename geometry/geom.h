// Plane geometry of the sweep: bisectors, circles through three sites and
// intersections of front parabolas with the unit square and edge lines.
#pragma once

bool geom_close(double u, double v);
double geom_midpoint(double u, double v);

void geom_bisector(double x1, double y1, double x2, double y2, double &a, double &b, double &c);
int geom_circle3(double x1, double y1, double x2, double y2, double x3, double y3, double &r,
                 double &cx, double &cy);
void geom_p_clip(double L, double fx, double fy, double &xlo, double &ylo, double &xhi,
                 double &yhi);
void geom_p_line_isect(double L, double fx, double fy, int kind, double a, double b, double c,
                       double &x1, double &y1, double &x2, double &y2);
void geom_line_lo_clip(int kind, double a, double b, double c, double &x, double &y);
void geom_line_hi_clip(int kind, double a, double b, double c, double &x, double &y);
double geom_p_horiz_isect(double L, double fx, double fy, double y);
void geom_p_vert_isect(double L, double fx, double fy, double x, double &y1, double &y2);
