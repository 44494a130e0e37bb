// The sweep engine: the operations the viewer and the tests call. The
// records it keeps are in records.h.
#pragma once

#include "records.h"

// Site set and list heads.
node *alg_get_sched();
node *alg_get_pfront();
edge *alg_get_edges();
void alg_reset();
// As alg_reset, and gives back the memory a reset keeps for the next diagram.
void alg_release_memory();
int alg_add_site(double x, double y);
// Adds the sites (xy[2i], xy[2i + 1]), i from 0 to count - 1, with the
// outcome of alg_add_site for each in turn: the same sites kept, the same
// duplicates dropped, the same schedule. Each site alg_add_site would refuse
// (return -1 for) is reported as it is refused, through refused(i, context)
// (when given) with the reason recorded as alg_add_site leaves it. Returns
// the number of sites refused.
long alg_add_sites(const double *xy, long count, void (*refused)(long index, void *context),
                   void *context);
node *alg_closest_site(double x, double y, double *distance);
int alg_delete_site(node *site);
// Moves a site to (x, y), wherever the sweep is: a site the sweep has passed
// is taken back out of the sweep, moved and swept again to the same position.
// The node stays the same. Returns -1 (and moves nothing) when (x, y) is no
// number or is another site's place.
int alg_move_site(node *site, double x, double y);

// The Delaunay dual of an edge: the two sites it separates, through the
// pointers (also readable as the edge's lower_ and upper_ fields).
void alg_edge_dual(const edge *e, double *x0, double *y0, double *x1, double *y1);

// Sweep driver.
void alg_set_sweep(double position);

// Introspection for tests and tools: the current sweep position and the last
// applied schedule node.
double alg_get_sweep();
node *alg_get_last_event();

// Front recomputation at the current sweep position.
void recalc();

// Edge list (owned by the engine; exposed for tests).
int add_edge(int kind, double a, double b, double c, node *arc);
void unadd_edge(node *arc);
void reset_edges(bool keep_spare = true);
void print_edges();
