// Engine state, list heads, reset and the sweep driver.
#include <cmath>
#include <cstdlib>

#include "alg_internal.h"
#include "error.h"
#include "pool.h"
#include "stk.h"
#include "tree.h"

namespace alg {
node *el = nullptr, *es = nullptr;
node *pl = nullptr, *pf = nullptr;
edge *edges = nullptr;
double sweep = 0.0;
node *last_event = nullptr;
double widest_site_x = 0.0;
long sched_size = 0;
long front_size = 0, pending_size = 0, edge_size = 0;

record_pool node_pool = {sizeof(node), nullptr, nullptr, nullptr, nullptr, 0, false, nullptr};
// Sites apart, so that a site refused for want of memory is refused even
// when arcs or events have records to spare.
record_pool site_pool = {sizeof(node), nullptr, nullptr, nullptr, nullptr, 0, true, nullptr};

node *new_site() {
  return static_cast<node *>(pool_try_take(site_pool));
}

node *new_node() {
  return static_cast<node *>(pool_take(node_pool));
}

void free_node(node *n) {
  pool_give(node_pool, n);
}

// The schedule's keys never change in place, so checking a changed record
// against its neighbours finds any disorder the whole walk would.
void sched_insert(node *n, int pos) {
  tree_insert_leaf(&es, n, pos, tree_depth_limit(++sched_size), last_event);
  if (!n->prev)
    el = n;
}

void sched_insert_beside(node *t, node *n, bool before_t) {
  n->key = t->key;
  tree_link(&es, t, n, before_t);
  sched_size++;
  if (!n->prev)
    el = n;
  tree_fit_subkey(n);
}

void sched_delete(node *n) {
  if (el == n)
    el = n->next;
  tree_remove(&es, n, tree_depth_limit(sched_size));
  sched_size--;
}

node *sched_seek(double key) {
  return tree_seek_leaf(&es, key, tree_depth_limit(sched_size));
}

// The front's keys are written once per requested position, for drawing
// and inspection; between events they are stale, so the front is changed by
// place. A new arc takes its neighbour's key until then.
void front_insert_before(node *n, node *r) {
  r->key = n->key;
  r->subkey = n->subkey;
  tree_link(&pf, n, r, true);
  front_size++;
  if (!r->prev)
    pl = r;
}

void front_insert_after(node *n, node *r) {
  r->key = n->key;
  r->subkey = n->subkey;
  tree_link(&pf, n, r, false);
  front_size++;
}

void front_insert_first(node *a) {
  tree_insert(&pf, a, 1);
  front_size++;
  pl = a;
}

// By place, like every other change of the front: a search by the stale
// keys would splay through, and renumber, every arc that shares l's key,
// which on a long front is most of them.
void front_put_back(node *l, node *a) {
  front_insert_after(l, a);
}

sweep_mark mark_sweep() {
  return {sweep, last_event && last_event->x == sweep};
}

void return_to(sweep_mark mark) {
  if (mark.applied_there) {
    alg_set_sweep(mark.position);
    return;
  }
  // As a sweep arriving from above would leave it: nothing at the position
  // itself applied.
  alg_set_sweep(std::nextafter(mark.position, -HUGE_VAL));
  sweep = mark.position;
  recalc();
}

void front_delete(node *a) {
  if (pl == a)
    pl = a->next;
  tree_unlink(&pf, a);
  front_size--;
}
} // namespace alg

using namespace alg;

node *alg_get_sched() {
  return el;
}
node *alg_get_pfront() {
  return pl;
}
edge *alg_get_edges() {
  return edges;
}
double alg_get_sweep() {
  return sweep;
}
node *alg_get_last_event() {
  return last_event;
}

namespace {
void reset(bool keep_spare) {
  site_set_change change;
  error_clear();
  sweep = 0.0;
  // Every record goes with its pool: arcs and circle events, those taken
  // out by applied events included, and sites, deleted ones included.
  es = el = pf = pl = nullptr;
  sched_size = front_size = pending_size = 0;
  pool_release(node_pool, keep_spare);
  last_event = nullptr;
  widest_site_x = 0.0;
  pool_release(site_pool, keep_spare);
  reset_edges(keep_spare);
  stk_reset();
  forget_withdrawn();
}
} // namespace

void alg_reset() {
  reset(true);
}

void alg_release_memory() {
  reset(false);
  stk_release();
}

// Before each event the sweep stands at the event's x. A site event finds
// the arc it hits by comparing its site with breakpoints of the sites
// themselves, circle events and undoing reach their arcs through pointers,
// and the events' finished edges get their ends from the handlers: nothing
// of the front is recomputed per event. Keys, traced ends and visible parts
// are brought up to date once, at the requested position.
void alg_set_sweep(double position) {
  if (std::isnan(position))
    return;
  bool forwards = position > sweep, backwards = position < sweep;
  // From a kept state the same records are replayed the same way up to
  // the target, the sweep standing there (or even at the target) already.
  if (start_from_kept_state(position) || backwards)
    forget_withdrawn();
  long replayed = 0;
  if (forwards) {
    for (node *n = last_event ? last_event->next : el; n && n->x <= position; n = n->next) {
      sweep = n->x;
      if (n->type == SITE)
        do_site_enc(n);
      else if (n->type == CIRCLE)
        do_circ_enc(n);
      last_event = n;
      replayed++;
    }
  } else if (backwards) {
    while (last_event && last_event->x >= position) {
      sweep = last_event->x;
      if (last_event->type == SITE)
        do_site_unc(last_event);
      else if (last_event->type == CIRCDONE)
        do_circ_unc(last_event);
      last_event = last_event->prev;
      replayed++;
    }
  }
  sweep = position;
  recalc();
  keep_state_after(replayed);
}
