// State and helpers shared by the engine's own source files; not for the
// viewer.
#pragma once

#include "alg.h"

namespace alg {
extern node *el, *es; // schedule: first node, tree root
extern node *pl, *pf; // front: lowest arc, tree root
extern edge *edges;   // newest edge
extern double sweep;
extern node *last_event;
extern node *retired; // deleted sites, chained through `left`, freed on reset

node *new_node();
void sched_insert(node *n, int pos);
void sched_put(node *after, node *n);
void sched_delete(node *n);
void front_insert_before(node *n, node *r);
void front_insert_after(node *n, node *r);
void front_delete(node *a);

// Brings the front's keys up to date at the sweep position, for the events
// met on the way to a position.
void recalc_keys();
// Moves the traced end of the arc's edge to where it is at the sweep
// position, for an edge the event is about to finish.
void trace_end(node *n);

// The upper breakpoint of an arc with an edge at the current sweep position.
void breakpoint(const node *n, double &bx, double &by);
// The circle candidate rule: schedules an event for m when the sites of
// p, m, n (front order) converge; sites go to the circle in `order`.
// Returns 1 when an event was created.
int circle_candidate(node *p, node *m, node *n, node *first, node *second, node *third,
                     bool skip_if_pending_earlier);
// Makes the arc's pending event superseded and saves it for the undo.
bool cancel_pending(node *arc);
void restore_cancelled();
} // namespace alg

int add_circle(double event_x, double centre_y, double radius, node *arc);
int unadd_circle(node *circle);
int delete_circle(node *circle, int type);
int undelete_circle(node *circle);
int do_circ_enc(node *circle);
int do_circ_unc(node *circle);
int do_site_enc(node *site);
int do_site_unc(node *site);
