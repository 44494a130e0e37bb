// State and helpers shared by the engine's own source files, and the
// engine's internals the tests reach; not for the viewer or the renderer.
#pragma once

#include "alg.h"
#include "pool.h"

// A caller's mistake at an entry point of the engine, caught where it is
// made in builds without NDEBUG: the message names the function and what it
// expects, and the program ends abnormally.
#ifndef NDEBUG
#define ALG_EXPECT(condition, what)                                                                \
  ((condition) ? static_cast<void>(0) : alg::precondition_failed(__func__, what))
#else
#define ALG_EXPECT(condition, what) static_cast<void>(0)
#endif

namespace alg {
extern node *el, *es; // schedule: first node, tree root
extern node *pl, *pf; // front: lowest arc, tree root
extern edge *edges;   // newest edge
extern double sweep;
extern node *last_event;
extern double widest_site_x; // the largest |x| of any site since the reset
// Sizes of the state, kept as it changes so that reading them costs
// nothing: arcs of the front, circle events pending, edges in the list.
extern long front_size, pending_size, edge_size;
// Where sites, arcs and circle events, and edges come from.
extern record_pool site_pool, node_pool, edge_pool;

// Drops the kept states and keeps or uses none while it lives: a change of
// the site set moves the sweep back and forth in its middle.
struct site_set_change {
  site_set_change();
  ~site_set_change();
};
[[noreturn]] void precondition_failed(const char *function, const char *what);
// Whether `site` is a site of the schedule (a deleted one is not).
bool in_schedule(const node *site);

// For alg_set_sweep: puts back the kept state that a move to `position`
// should start from, if any; true when it did.
bool start_from_kept_state(double position);
// For alg_set_sweep, after a move that replayed `replayed` records.
void keep_state_after(long replayed);

// Arcs and circle events come from a pool and go back to it.
node *new_node();
void free_node(node *n);
// A site, kept until the reset (deleted ones too); null when no memory is
// left.
node *new_site();
void sched_insert(node *n, int pos);
// Puts n directly before (or after) t, a record of the schedule, at t's key.
void sched_insert_beside(node *t, node *n, bool before_t);
void sched_delete(node *n);
extern long sched_size; // records in the schedule
// The first record of the schedule whose key is at least key, or null.
node *sched_seek(double key);
void front_insert_before(node *n, node *r);
void front_insert_after(node *n, node *r);
// The first arc of an empty front.
void front_insert_first(node *a);
// Puts arc a back directly after l, where a circle event took it out, with
// l's key, as front_insert_after.
void front_put_back(node *l, node *a);
void front_delete(node *a);

// The duplicate rule, written here once: two sites are one when their x lie
// in the same 1e-5 step (site_step) and their y are close (close_heights).
// site_at and the batch's duplicate check both go by it.
double site_step(double x);
bool close_heights(double y0, double y1);
// The site that a new site at (x, y) would duplicate, or null; a site
// other than `except` (a site moving to (x, y) duplicates no one by being
// near its old place, but any other site it comes near).
node *site_at(double x, double y, const node *except = nullptr);
// Whether alg_add_site refuses a site at (x, y) before looking for a
// duplicate (coordinates that are no numbers, behind the sweep); the reason
// is recorded.
bool site_refused(double x, double y);
// A new site node at (x, y), not yet in the schedule; null, the reason
// recorded, when no memory is left.
node *make_site(double x, double y);
// Puts a new site into the schedule as alg_add_site does, taking the sweep
// back and forth around it when circle events near it lie at the sweep.
void place_new_site(node *site);
// Puts a site, its key and place set, into the schedule, pending.
void sched_insert_site(node *site);
// After a pending site at x has come or gone: places the pending and
// withdrawn circle events that could sort otherwise against it again, so
// that the schedule is the one the new site set would have had throughout.
void place_events_near(double x);
// How near x such events lie, at most.
double event_window(double x);
// The x of circle event c's vertex: its position less its radius, or,
// where the radius lies beyond the doubles' range, its circle's centre
// computed again from its sites.
double circle_vertex_x(const node *c);
// The first unapplied circle event whose exact x lies beyond that of the
// unapplied circle event after it within their errors, or null: the
// placement of new events relies on there being none.
const node *events_out_of_order();
// Whether events that place_events_near(x) may move lie so near the sweep
// that they could move behind it; the sweep is then taken back, to
// before_events_near(x), for the change and brought forward again after it.
// A site that goes also frees applied events placed after it
// (`applied_too`); one that comes is put after those, pending.
bool circle_events_near_sweep(double x, bool applied_too);
// Whether an applied (or passed withdrawn) circle event must be placed
// again for a site coming
// at x: one that sorts after the site (its exact x lies at or beyond x, its
// position before it), which the site invalidates, or one at x itself,
// which a site there puts an ulp before it. The sweep is then taken back to
// before such events for the change.
bool applied_events_against(double x);
double before_events_near(double x);

// Where the sweep stands, and whether the events exactly there are applied
// (it arrived forwards) or pending (backwards), to come back to after a
// change made with the sweep taken back.
struct sweep_mark {
  double position;
  bool applied_there;
};
sweep_mark mark_sweep();
void return_to(sweep_mark mark);

// Starts the edge between the sites of two arcs at the point (ax, ay) where
// it begins, owned by `owner`. Only exactly level sites get the horizontal
// or vertical form; the line keeps (ax, ay) as its point.
void start_edge(const node *lower, const node *upper, double ax, double ay, node *owner);
// Notes on the owner's new edge the two sites it separates; every edge the
// sweep starts passes through here.
void keep_sites(node *owner, const node *lower, const node *upper);

// Moves the traced end of the arc's edge (the end its `flag` names) to where
// it lies at the sweep position, for an edge the event is about to finish:
// the driver recomputes nothing of the front before an event.
void update_traced_end(node *arc);

// The upper breakpoint of an arc that is not the highest, at the current
// sweep position, from its site and the site above.
void breakpoint(const node *n, double &bx, double &by);
// The circle candidate rule for an arc m that has just got `newcomer` as one
// of its two neighbours (m must have both): schedules an event for m when
// the sites of m's lower neighbour, m and its upper neighbour converge.
// Returns 1 when an event was created. m has no pending event: the event
// that gave it the newcomer cancelled it (cancel_events_of), since it was
// for a triple that no longer exists. `maker` is the event being applied. The circle is computed
// from the newcomer's site, then m's, then the other neighbour's: the computation works relative to
// its first site, so this order fixes the circle's rounding, and the event keeps the three to
// compute it alike.
int circle_candidate(node *m, node *newcomer, node *maker);
// Bits of a site or circle event's `circmask` while it is applied: the
// circle events it created for the arcs above and below, and the pending
// events of its upper and lower arc that it cancelled. (A site node's `flag`
// bits are file-local to sites.cpp: placed_above_top, relinked_lower.)
const int made_upper = 1, made_lower = 2;
const int cancelled_upper = 4, cancelled_lower = 8;

// An event that changes the neighbours of two arcs cancels their pending
// events, which were for triples that no longer exist: they are freed, and
// what makes each again (its maker, its place among the maker's events, the
// side of its circle's newcomer) goes on the node stack. Returns the
// cancelled_ bits. `lower` keeps its lower neighbour through the change,
// `upper` its upper one.
int cancel_events_of(node *lower, node *upper);
// When the event is undone, the cancelled events are made again, in the
// reverse order, as when they were first made (their position, their place
// among ties): `lower` and `upper` are the arcs given to cancel_events_of,
// back between the neighbours they had then.
void restore_events_of(int circmask, node *lower, node *upper);
// Ends alg_note_withdrawn's noting and drops what it noted: the copies
// name arcs and makers that a move backwards, a kept state put back or a
// reset may free.
void forget_withdrawn();
} // namespace alg

// Front recomputation at the current sweep position.
void recalc();

// The edge list: an arc's new edge goes first, and an undo takes it off
// again (the list is used as a stack).
int add_edge(int kind, double a, double b, double c, node *arc);
void unadd_edge(node *arc);
void reset_edges(bool keep_spare = true);
// Debug dump of the edge list on standard error.
void print_edges();

int add_circle(double event_x, double centre_y, double radius, node *arc);
int unadd_circle(node *circle);
int delete_circle(node *circle, int type);
int undelete_circle(node *circle);
int do_circ_enc(node *circle);
int do_circ_unc(node *circle);
int do_site_enc(node *site);
int do_site_unc(node *site);
