// The engine's self-check (alg_is_valid) and its precondition checks at the
// entry points. The self-check reads the records and changes nothing; what
// it finds broken is the first fault, later ones mostly follow from it.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "alg_internal.h"
#include "error.h"
#include "stk.h"
#include "tree_internal.h"

using namespace alg;

namespace {
// Collects the outcome of one self-check: `ok` stays true until the first failure, and only that
// first failure is printed, and only when `verbose` is set.
struct check_run {
  bool verbose;
  bool ok = true;

  // Records the first broken invariant; false, so that a check can end with
  // `return fail(...)`.
  bool fail(const char *what, const node *at = nullptr) {
    if (ok && verbose) {
      if (at)
        warn("alg_is_valid: %s (record at x %.17g, y %.17g, key %.17g, type %d), sweep %.17g\n",
             what, at->x, at->y, at->key, at->type, sweep);
      else
        warn("alg_is_valid: %s, sweep %.17g\n", what, sweep);
    }
    // Cleared even when nothing is printed, so a silent run still reports the fault through
    // alg_is_valid's result.
    ok = false;
    return false;
  }
};

// What costs little: heads, the records beside the last applied event and
// the sweep against them.
bool cheap_checks(check_run &run) {
  if (el && el->prev)
    return run.fail("the schedule's first record has a predecessor", el);
  if (pl && pl->prev)
    return run.fail("the front's lowest arc has a predecessor", pl);
  // A list head and its tree's root must both be null or both be set; `!a != !b` compares only
  // their emptiness.
  if (!el != !es || !pl != !pf)
    return run.fail("a list head and its tree's root disagree on emptiness");
  if ((es && es->up) || (pf && pf->up))
    return run.fail("a tree's root has a parent");
  // splay_path pops every entry it uses, so a leftover entry means an operation stopped partway
  // through a splay.
  if (cstack != 0)
    return run.fail("the tree's path stack is not empty between operations");
  if (sched_size < 0 || front_size < 0 || pending_size < 0 || edge_size < 0)
    return run.fail("a kept size is negative");
  if (!pl != (front_size == 0))
    return run.fail("the front's kept size disagrees with its head");
  if (!edges != (edge_size == 0))
    return run.fail("the edge list's kept size disagrees with its head");
  if (last_event) {
    if (last_event->x > sweep)
      return run.fail("the last applied event lies ahead of the sweep", last_event);
    if (last_event->type == CIRCLE)
      return run.fail("the last applied event is a pending circle event", last_event);
    if (!last_event->link)
      return run.fail("the last applied event has no arc", last_event);
  }
  // The first pending event is the record right after the last applied one, or the schedule's head
  // when nothing has been applied yet.
  const node *next = last_event ? last_event->next : el;
  if (next && next->x < sweep)
    return run.fail("the first pending event lies behind the sweep", next);
  return true;
}

// Prefixes the tree's name to the fault. A message longer than the 160-byte buffer is cut short by
// snprintf, not overrun.
bool order_of(check_run &run, const node *root, const node *head, const char *which) {
  const node *at = nullptr;
  if (const char *fault = tree_order_fault(root, head, &at)) {
    char what[160];
    snprintf(what, sizeof what, "%s: %s", which, fault);
    return run.fail(what, at);
  }
  return true;
}

// Every record and every link, with the kept sizes against the walks.
bool full_checks(check_run &run) {
  // The order checks run first because tree_order_fault rejects a list that loops in a circle.
  // That guarantees the walks below, which follow `next` until null, come to an end.
  if (!order_of(run, es, el, "schedule") || !order_of(run, pf, pl, "front"))
    return false;

  // Each edge's refs: the arcs that hold it, in the front, parked on the
  // edge stack, or taken out by an applied circle event.
  std::map<const edge *, int> holders;
  long edges_walked = 0;
  for (const edge *e = edges; e; e = e->next, edges_walked++)
    holders[e] = 0;
  // Edges parked on the edge stack hold references too, so each entry there counts once toward its
  // edge.
  for (int i = 0; i < estkcur; i++)
    holders[stk_edge_of(estk[i])]++;

  long arcs_walked = 0, arcs_with_events = 0;
  for (const node *a = pl; a; a = a->next, arcs_walked++) {
    if (a->type < PFIRST || a->type > PLOSPLIT)
      return run.fail("an arc of unknown type", a);
    // Every arc except the highest holds the edge to its upper neighbour, and the highest holds
    // none.
    if (!a->next != !a->edge)
      return run.fail(a->next ? "an arc without an edge" : "the highest arc has an edge", a);
    if (a->edge)
      holders[a->edge]++;
    if (a->link) {
      if (a->link->type != CIRCLE || a->link->link != a)
        return run.fail("an arc's circle event does not link back", a);
      if (!a->prev || !a->next)
        return run.fail("an end arc has a circle event", a);
      arcs_with_events++;
    }
  }

  // With no applied event, every record counts as pending from the start.
  bool seen_last = !last_event;
  long records_walked = 0, pending_walked = 0;
  for (const node *n = el; n; n = n->next, records_walked++) {
    // Schedule records go in through tree_insert_leaf, which keeps the key unquantised, so the key
    // must equal x exactly.
    if (n->key != n->x)
      return run.fail("a schedule key is not the exact x", n);
    // Among records of one key, sites must come before any circle event.
    if (n->type == SITE && n->prev && n->prev->key == n->key && n->prev->type != SITE)
      return run.fail("a site after a circle event of its position", n);
    // A record counts as applied up to and including last_event itself, because seen_last is set
    // only after that record's checks.
    bool applied = !seen_last;
    if (applied ? n->x > sweep : n->x < sweep)
      return run.fail(applied ? "an applied record lies ahead of the sweep"
                              : "a pending record lies behind the sweep",
                      n);
    switch (n->type) {
    case SITE:
      if (applied != (n->link != nullptr))
        return run.fail(applied ? "an applied site without an arc" : "a pending site with an arc",
                        n);
      break;
    case CIRCLE:
      if (applied)
        return run.fail("a pending circle event before the last applied event", n);
      if (!n->link || n->link->link != n)
        return run.fail("a circle event's arc does not link back", n);
      pending_walked++;
      break;
    case CIRCDONE:
      if (!applied)
        return run.fail("an applied circle event after the last applied event", n);
      if (!n->link)
        return run.fail("an applied circle event without its arc", n);
      // The arc taken out by an applied circle event still holds its edge, so that edge counts
      // once more.
      if (n->link->edge)
        holders[n->link->edge]++;
      break;
    case CIRCDEAD:
      // A withdrawn event is freed; the undo of what withdrew it makes it
      // again.
      return run.fail("a withdrawn circle event left in the schedule", n);
    default:
      return run.fail("a schedule record of unknown type", n);
    }
    if (n == last_event)
      seen_last = true;
  }
  if (!seen_last)
    return run.fail("the last applied event is not in the schedule", last_event);
  // Each edge's reference count must equal the number of holders counted above: the edge stack,
  // the arcs in the front and the arcs taken out by applied circle events.
  for (const auto &h : holders)
    if (h.first->refs != h.second)
      return run.fail("an edge's reference count differs from its holders");

  if (const node *n = events_out_of_order())
    return run.fail("circle events beside each other out of their exact order", n);
  if (records_walked != sched_size)
    return run.fail("the schedule's kept size differs from a walk");
  if (arcs_walked != front_size)
    return run.fail("the front's kept size differs from a walk");
  if (edges_walked != edge_size)
    return run.fail("the edge list's kept size differs from a walk");
  // Pending circle events are counted from both sides, once in the schedule walk and once from the
  // arcs that link to them, and both counts must match the kept size.
  if (pending_walked != pending_size || arcs_with_events != pending_size)
    return run.fail("the pending circle events' kept size differs from a walk");
  return true;
}
} // namespace

namespace alg {
// Records the error and aborts, so it never returns to its caller.
void precondition_failed(const char *function, const char *what) {
  error_set("sanity check: %s expects %s", function, what);
  abort();
}

// Climbs parent links from the site to its top, so the cost is the site's depth; a null site or an
// empty schedule gives false.
bool in_schedule(const node *site) {
  if (!site || !es)
    return false;
  const node *n = site;
  while (n->up)
    n = n->up;
  return n == es;
}
} // namespace alg

// Level 0 runs only the cheap checks, and level 1 or above adds the full walks. The check stops at
// the first failure.
bool alg_is_valid(int level, bool verbose) {
  check_run run{verbose};
  if (!cheap_checks(run))
    return false;
  if (level >= 1 && !full_checks(run))
    return false;
  return run.ok;
}
