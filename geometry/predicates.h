// Exact decisions of the sweep. Every test whose answer changes what the
// sweep does is answered here, for the exact values of its double inputs:
// a floating-point evaluation with a proved error bound decides when it can,
// and exact arithmetic decides the rest. Each predicate counts its calls and its
// exact fallbacks, so tests and benchmarks can see how often the filter fails.
#pragma once

// Which way the path a -> b -> c turns: +1 to the left (counter-clockwise
// with y up), -1 to the right, 0 when the three points are collinear.
int pred_orientation(double ax, double ay, double bx, double by, double cx, double cy);

// Where the height y on the sweep line x = s lies against the breakpoint
// between the arc of site l (below) and the arc of site r (above) of a front
// swept to s: -1 below it, 0 on it, +1 above it. Both sites lie at or left of
// the sweep line; sites on it are the rays of just-met sites.
int pred_breakpoint_side(double lx, double ly, double rx, double ry, double s, double y);

// Where the rightmost point of the circle through three points that are not
// collinear lies against the vertical line x = s: -1 left of it, 0 on it, +1
// right of it.
int pred_event_side(double x1, double y1, double x2, double y2, double x3, double y3, double s);

// The circle through three points: centre, radius and the x of its
// rightmost point, with `event_error` a bound on how far that x can lie from
// the exact one (2^-35 of the point's offset from x1, plus the rounding of
// adding it to x1: the terms are computed exactly whenever rounding could
// cost more). The rightmost point is found without the cancellation of
// cx + r when the centre lies far left, and for any finite inputs: offsets
// whose squares would leave the doubles' range are carried with exponents
// of their own, so a centre beyond the range is an infinity while the
// rightmost point may still be an ordinary double. A rightmost point beyond
// the range comes at the last position a sweep can take: event_x is
// DBL_MAX, event_error 0 (the exact x lies there or beyond), and r is
// DBL_MAX - cx, so that event_x - r is still the centre's x. Returns -1,
// storing nothing, for collinear points.
int pred_circle(double x1, double y1, double x2, double y2, double x3, double y3, double &cx,
                double &cy, double &r, double &event_x, double &event_error);

// The x of the rightmost point of the circle through three points that are
// not collinear, to about 106 bits: `x` a double next to the exact x and
// `error` a bound on how far that lies (about half an ulp of x). False,
// storing nothing, where that precision is not reached (points whose
// offsets from the first lie outside 2^-100 ... 2^100, circles too flat).
// For placing a new event among the records of nearly its x.
bool pred_event_x_closely(double x1, double y1, double x2, double y2, double x3, double y3,
                          double &x, double &error);

// The order of the rightmost points of two circles, each through three points
// that are not collinear (x1, y1, x2, y2, x3, y3): the sign of the first's x
// minus the second's.
int pred_event_order(const double a[6], const double b[6]);

// Whether the four points (x, y in turn) lie on one circle or one line,
// exactly. For ties of circle events whose triples share points.
bool pred_cocircular(const double p[8]);

// Calls and exact fallbacks of each predicate since the last reset.
struct pred_counter {
  long calls;
  long exact;
};
enum { PRED_ORIENTATION, PRED_BREAKPOINT, PRED_EVENT, PRED_CIRCLE, PRED_EVENT_ORDER, PRED_KINDS };
extern pred_counter pred_counts[PRED_KINDS];
void pred_reset_counts();

// The exact fallbacks run on integers of a fixed width when the inputs'
// exponents allow it, on rationals otherwise; true sends them all to the
// rationals, so that tests can hold the two against each other. Both give
// the same results to the bit.
extern bool pred_rationals_only;
