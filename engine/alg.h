// The sweep engine: the operations the viewer, the renderer and the
// benchmarks call. The records it keeps are in records.h; what the engine's
// own files share, and the tests reach besides, is in alg_internal.h.
#pragma once

#include <cstddef>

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

// Kept states, for jumps across large diagrams. With a budget of bytes set,
// a move of the sweep that replays at least `long_replay` records of the
// schedule keeps a copy of the state it arrives at (four copies at most, the
// oldest going first to stay within the budget), and a later move whose way
// passes a kept state, that many records or more from where the sweep
// stands, starts from the copy. Every move has the same outcome either way.
// A change of the site set and a reset drop the copies. A budget of 0, as
// after start-up, keeps none.
void alg_keep_states(size_t budget_bytes, long long_replay = 20000);
struct alg_kept_info {
  int states;
  size_t bytes;
  long restores; // moves that started from a copy, since start-up
  // Copies are numbered from 1 as they are made. The copy the last move
  // started from, and the copy the state now equals (made or put back by
  // the last move, nothing replayed after it); 0 for none.
  long started_from, standing_on;
};
alg_kept_info alg_get_kept();
// Copies made ahead of the moves that will want them (the viewer makes
// them while it is idle, moving the sweep itself in between). Keeps a copy
// of the state as it stands now, however the sweep got there; with
// `make_room` older copies go, oldest first, to stay within the budget and
// the count, otherwise it is kept only if it fits beside them. A pinned
// copy never goes for room. Returns the copy's number, or 0 when none was
// kept.
long alg_keep_state_now(bool make_room, bool pinned = false);
// Puts back the copy numbered `serial`, wherever the sweep stands: the
// state is then the very one that was copied. False when that copy is no
// longer kept (it went for room, or the site set changed).
bool alg_put_back_state(long serial);
void alg_pin_state(long serial, bool pinned);
// The copy that the state is (made or put back at the sweep's very
// position, nothing replayed and the sweep not moved since), or 0.
long alg_state_copy();
struct alg_kept_copy {
  long serial;
  double sweep;
  const node *last_event; // the last applied event of the copy
  size_t bytes;
  bool pinned;
};
// The copies kept, oldest first, at most `most` of them; returns how many.
int alg_list_kept(alg_kept_copy *out, int most);

// Circle events withdrawn from now on, for telling what a step did: the
// engine frees a withdrawn event, and notes a copy of its record as it was
// (type CIRCDEAD; its `link`, `made_by` and sites as in the schedule), at
// most `most` of them; 0 notes none. Each call drops the copies noted
// before. A move backwards, a move that starts from a kept state and a
// reset end the noting.
void alg_note_withdrawn(long most);
// The copies noted since, in the order the events were withdrawn.
const node *alg_withdrawn(long *count);

// Introspection for tests and tools: the current sweep position and the last
// applied schedule node.
double alg_get_sweep();
node *alg_get_last_event();

// The engine's self-check, for tests, fuzzers and debugging: whether the
// state keeps its invariants. Level 0 checks what costs little (the list
// heads, the records beside the last applied event, the sweep against
// them, the empty path stack); level 1 and above walk everything: both
// trees and their lists in order, every record's links (site and arc, arc
// and circle event, arc and edge, the edges' reference counts), applied
// events behind the sweep and pending ones ahead of it, and the kept sizes
// equal to what the walks count. With `verbose`, the first broken invariant
// is written to standard error.
bool alg_is_valid(int level = 1, bool verbose = false);
