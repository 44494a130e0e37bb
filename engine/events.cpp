// Circle events: scheduling and cancelling them, applying them when the
// sweep passes them forwards and undoing them backwards.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "alg_internal.h"
#include "error.h"
#include "geom.h"
#include "predicates.h"
#include "stk.h"
#include "tolerances.h"
#include "tree.h"

using namespace alg;

namespace {
// Copies of the circle events withdrawn while noting is on (alg_note_withdrawn).
std::vector<node> withdrawn_noted;
long most_noted = 0;

// Whether the site of arc n, if any, is the point (x, y).
bool site_is(const node *n, double x, double y) {
  return n && n->x == x && n->y == y;
}

// Bits of a withdrawn event's entry on the node stack, beside its maker:
// whether it was its maker's second event (its `flag`), and whether the
// newcomer of its circle is the arc's upper neighbour, not its lower.
const int second_of_maker = 1, newcomer_above = 2;

// Withdraws the arc's pending event, if any. The record is freed, not kept
// for the undo (withdrawn events would be a sixth of a full sweep's
// memory): what makes it again goes on the node stack, its maker and the
// bits above. `lower` says which neighbour of the arc still borders it, so
// that the newcomer's side can be read there: an arc below the changed
// place keeps its lower neighbour, one above keeps its upper.
bool withdraw_pending(node *arc, bool lower) {
  if (!arc || !arc->link)
    return false;
  node *c = arc->link;
  bool above = lower ? !site_is(arc->prev, c->hix, c->hiy) : site_is(arc->next, c->hix, c->hiy);
  if (static_cast<long>(withdrawn_noted.size()) < most_noted) {
    node copy = *c;
    copy.type = CIRCDEAD;
    copy.left = copy.right = copy.up = copy.prev = copy.next = nullptr;
    withdrawn_noted.push_back(copy);
  }
  node_push_tagged(c->made_by, (c->flag ? second_of_maker : 0) | (above ? newcomer_above : 0));
  unadd_circle(c);
  return true;
}

// The three sites of a circle event, in the order its circle was computed
// from.
void sites_of(const node *c, double sites[6]) {
  const node *m = c->link;
  double all[6] = {c->hix, c->hiy, m->x, m->y, c->lox, c->loy};
  std::copy(all, all + 6, sites);
}

// Whether a record of the schedule is a circle event that has not been
// applied. (A withdrawn event leaves the schedule: made again when the
// event that withdrew it is undone, it is pending again.)
bool unapplied_circle(const node *n) {
  return n->type == CIRCLE;
}

// Whether two circle events' x lie so near that their positions, each a
// few error bounds from the exact x at most, may sort them the other way.
bool within_errors(const node *a, const node *b) {
  return std::fabs(a->x - b->x) <= 2 * event_window(std::max(std::fabs(a->x), std::fabs(b->x)));
}

int exact_order(const node *a, const node *b) {
  double first[6], second[6];
  sites_of(a, first);
  sites_of(b, second);
  return pred_event_order(first, second);
}

// Whether circle event a was made after circle event b in a sweep from the
// start: their makers' order in the schedule, and for one maker the order it
// made them in (`flag`).
bool made_after(const node *a, const node *b) {
  const node *ma = a->made_by, *mb = b->made_by;
  if (ma != mb)
    return ma->key > mb->key || (ma->key == mb->key && ma->subkey > mb->subkey);
  return a->flag > b->flag;
}

// Circle event c has just gone last among the records of its position.
// Events there that were made after it go after it, as a sweep from the
// start, making them in turn, puts them: so a tie keeps a fresh sweep's
// order when a site change places c again. (When c is new, every event was
// made before it, and c stays last.)
//
// Mostly there are none, or a few. But an event made again after a
// withdrawal may have hundreds to pass (a grid's cells between two columns
// all have one position, and their events are made by the whole next
// column of sites): where the unapplied events of the position before c
// all share one exact x, they lie in the order of their making, and the
// first made after c is found in one descent of the schedule's tree.
bool made_later_of_its_position(const node *p, const node *c) {
  return p->key == c->key && unapplied_circle(p) && made_after(p, c);
}

int before_those_made_later(const node *n, const void *context) {
  const node *c = static_cast<const node *>(context);
  if (n == c || n->key != c->key)
    return n != c && n->key < c->key ? 1 : -1;
  return made_later_of_its_position(n, c) ? -1 : 1;
}

// y1 - y0 exactly, as a sum of two doubles (Knuth's two-sum).
void exact_rise(double y0, double y1, double &hi, double &lo) {
  hi = y1 - y0;
  double back = hi - y1;
  lo = (y1 - (hi - back)) + (-y0 - back);
}

// Whether the circles of two events are one moved along y: their sites,
// in order of x (then y), have the same x and the same rises in y, exactly.
// Their rightmost points then have one x: a grid's or a lattice's cells
// between two columns, tied by the thousand, are told so without the
// exact order's arithmetic.
bool moved_along_y(const node *a, const node *b) {
  double pa[6], pb[6];
  sites_of(a, pa);
  sites_of(b, pb);
  auto sorted = [](double p[6]) {
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 2 - i; j++)
        if (p[2 * j] > p[2 * j + 2] || (p[2 * j] == p[2 * j + 2] && p[2 * j + 1] > p[2 * j + 3])) {
          std::swap(p[2 * j], p[2 * j + 2]);
          std::swap(p[2 * j + 1], p[2 * j + 3]);
        }
  };
  sorted(pa);
  sorted(pb);
  for (int i = 0; i < 3; i++)
    if (pa[2 * i] != pb[2 * i])
      return false;
  for (int i = 1; i < 3; i++) {
    double ah, al, bh, bl;
    exact_rise(pa[1], pa[2 * i + 1], ah, al);
    exact_rise(pb[1], pb[2 * i + 1], bh, bl);
    if (!std::isfinite(ah) || ah != bh || al != bl)
      return false;
  }
  return true;
}

// Whether the unapplied circle events of c's position before c all have
// one exact x (they lie in order of their exact x: the first and the last
// decide).
bool one_exact_x_before(const node *c) {
  const node *first =
      last_event && last_event->key == c->key ? last_event->next : sched_seek(c->key);
  while (first && first != c && !unapplied_circle(first))
    first = first->next;
  return first && first != c && (moved_along_y(first, c->prev) || exact_order(first, c->prev) == 0);
}

const int short_walk = 8;

void after_events_made_before(node *c) {
  node *first_later = nullptr;
  int steps = 0;
  for (node *p = c->prev; p && made_later_of_its_position(p, c); p = p->prev) {
    if (++steps == short_walk && one_exact_x_before(c)) {
      first_later = tree_descend(&es, before_those_made_later, c);
      break;
    }
    first_later = p;
  }
  if (!first_later || first_later == c)
    return;
  sched_delete(c);
  sched_insert_beside(first_later, c, true);
}

// The last of the records met walking from c by `step` that pass
// `eligible` and sort on c's far side by their exact x (`beyond`), or null;
// those that do are a leading run of the eligible ones, since unapplied circle events beside each
// other within their errors lie in order of their exact x (alg_is_valid checks it). A column of a
// lattice holds hundreds of events within an ulp of each other: the run's end is found by doubling
// steps and halving, a few exact comparisons where a walk would make one a record passed.
template <class Step, class Eligible, class Beyond>
node *last_beyond(node *c, Step step, Eligible eligible, Beyond beyond) {
  static std::vector<node *> met;
  met.clear();
  node *n = step(c);
  std::size_t known = 0, probe = 1, unknown_from;
  for (;;) {
    while (met.size() < probe && n && eligible(n)) {
      met.push_back(n);
      n = step(n);
    }
    if (met.size() < probe) {
      unknown_from = met.size();
      break;
    }
    if (!beyond(met[probe - 1])) {
      unknown_from = probe - 1;
      break;
    }
    known = probe;
    probe *= 2;
  }
  // met[0 .. known) are beyond, met[unknown_from] (if any) is not.
  while (known < unknown_from) {
    std::size_t mid = (known + unknown_from + 1) / 2;
    if (beyond(met[mid - 1]))
      known = mid;
    else
      unknown_from = mid - 1;
  }
  return known ? met[known - 1] : nullptr;
}

// Puts circle event c, placed among the sites, where its exact x sorts it
// among the unapplied circle events beside it: their computed x may differ
// from the exact ones by more than the exact ones differ from each other,
// and two events of neighbouring arcs applied the wrong way round give
// another diagram. c takes the position of the event it goes beside, so
// that positions still never decrease along the schedule; events of equal
// exact x keep the order their positions give.
void place_among_events(node *c) {
  node *beside = last_beyond(
      c, [](node *n) { return n->prev; },
      [c](node *p) { return p != c->made_by && unapplied_circle(p) && within_errors(p, c); },
      [c](node *p) { return exact_order(p, c) > 0; });
  bool before = beside != nullptr;
  if (!before)
    beside = last_beyond(
        c, [](node *n) { return n->next; },
        [c](node *n) { return unapplied_circle(n) && within_errors(n, c); },
        [c](node *n) { return exact_order(n, c) < 0; });
  if (!beside)
    return;
  sched_delete(c);
  c->x = beside->x;
  sched_insert_beside(beside, c, before);
}

// Puts circle event c where it sorts against every site as its exact x
// does: after the sites that x reaches or passes (a site exactly there too:
// sites go first among equal x), before the others, and never before the
// event that scheduled it. `x` is its computed x, at or after that event,
// and `error` bounds how far it lies from the exact one: only sites that
// close can sort otherwise, and they lie beside c in the schedule. The
// result depends on the site set alone, not on when sites came or went.
double position_among_sites(const node *c, double x, double error) {
  const node *m = c->link;
  // The x to twice the doubles' precision narrows the window to the
  // records of that x: the events of a lattice's column lie within an ulp
  // of each other, and every run of one key within the circle's error
  // would be passed for every event placed. Asked for every event, not
  // only where records lie near, so that an event placed again gets the
  // position it was first given.
  pred_event_x_closely(c->hix, c->hiy, m->x, m->y, c->lox, c->loy, x, error);
  double lowest = c->made_by->x, highest = HUGE_VAL;
  auto judge = [&](const node *s) {
    if (s->type != SITE)
      return;
    if (pred_event_side(c->hix, c->hiy, m->x, m->y, c->lox, c->loy, s->x) > 0)
      highest = std::min(highest, s->x);
    else
      lowest = std::max(lowest, s->x);
  };
  // Sites of one x sort alike against c, and a run of records of one x
  // holds its sites first: one judgement a run, and a long run (a column of
  // a grid, events of one circle) is passed in one step.
  for (const node *s = c->prev; s && s->x >= x - error;) {
    const node *first = s->prev && s->prev->key == s->key ? sched_seek(s->key) : s;
    judge(first);
    s = first->prev;
  }
  for (const node *s = c->next; s && s->x <= x + error;) {
    judge(s);
    s = s->next && s->next->key == s->key ? sched_seek(std::nextafter(s->key, HUGE_VAL)) : s->next;
  }
  if (x < lowest)
    x = lowest;
  if (x >= highest)
    x = std::nextafter(highest, -HUGE_VAL);
  return x;
}

// Moves c to position x in the schedule; false when it stands there already.
bool move_to_position(node *c, double x) {
  if (x == c->x)
    return false;
  sched_delete(c);
  c->key = c->x = x;
  sched_insert(c, 1);
  return true;
}

void place_among_sites(node *c, double x, double error) {
  if (move_to_position(c, position_among_sites(c, x, error)))
    after_events_made_before(c);
  place_among_events(c);
}

// Places circle event c, made again after a withdrawal while the event that
// withdrew it is being undone (the last applied event), as place_among_sites
// does, where that event lies at c's position: c then goes after it (and
// after the pending sites of the position), among the events by exact x
// from there, and past those of its exact x made before it. On a grid the
// events made after c fill the rest of the position (hundreds), those made
// before it hardly any.
void place_made_again(node *c, double x, double error) {
  x = position_among_sites(c, x, error);
  if (!last_event || last_event->key != x) {
    move_to_position(c, x);
    after_events_made_before(c);
    place_among_events(c);
    return;
  }
  node *after = last_event;
  while (after->next && after->next->key == x && after->next->type == SITE)
    after = after->next;
  sched_delete(c);
  c->x = x;
  sched_insert_beside(after, c, false);
  place_among_events(c);
  node *made_before = nullptr;
  for (node *p = c->next;
       p && p->key == c->key && unapplied_circle(p) && made_after(c, p) && exact_order(p, c) == 0;
       p = p->next)
    made_before = p;
  if (made_before) {
    sched_delete(c);
    sched_insert_beside(made_before, c, false);
  }
}

// Places a scheduled circle event again, its circle computed as when it was
// scheduled, for a site set that has changed near it.
void place_again(node *c) {
  const node *m = c->link;
  double cx, cy, r, x, error;
  if (pred_circle(c->hix, c->hiy, m->x, m->y, c->lox, c->loy, cx, cy, r, x, error))
    return;
  place_among_sites(c, std::max(x, c->made_by->x), error);
}

// Schedules the event of arc m for the circle of `newcomer`, m and `other`
// (computed from the sites in that order, as the circle candidate rule
// does), made by `maker`; `flag` 1 for the second event a maker makes.
// `again` for an event withdrawn and now made again: events made after it
// in a sweep from the start may lie at its position, and it goes before
// them (see after_events_made_before), where a sweep from the start put it.
// Returns 1 when an event was scheduled.
int schedule_event(node *m, const node *newcomer, const node *other, node *maker, int flag,
                   bool again) {
  double cx, cy, r, event_x, error;
  if (pred_circle(newcomer->x, newcomer->y, m->x, m->y, other->x, other->y, cx, cy, r, event_x,
                  error))
    return 0;
  event_x = std::max(event_x, maker->x);
  add_circle(event_x, cy, r, m);
  node *c = m->link;
  c->hix = newcomer->x;
  c->hiy = newcomer->y;
  c->lox = other->x;
  c->loy = other->y;
  c->made_by = maker;
  c->flag = static_cast<int8_t>(flag);
  if (again)
    place_made_again(c, event_x, error);
  else
    place_among_sites(c, event_x, error);
  return 1;
}

// Makes the arc's withdrawn event again, from the entry withdraw_pending
// left on the node stack, once the arc has the neighbours of the event's
// circle again.
void make_again(node *arc) {
  int bits;
  node *maker = node_pop_tagged(bits);
  const node *newcomer = bits & newcomer_above ? arc->next : arc->prev;
  const node *other = bits & newcomer_above ? arc->prev : arc->next;
  schedule_event(arc, newcomer, other, maker, bits & second_of_maker ? 1 : 0, true);
}
} // namespace

namespace alg {
int cancel_events_of(node *lower, node *upper) {
  int bits = withdraw_pending(upper, false) ? cancelled_upper : 0;
  return bits | (withdraw_pending(lower, true) ? cancelled_lower : 0);
}

void restore_events_of(int circmask, node *lower, node *upper) {
  if (circmask & cancelled_lower)
    make_again(lower);
  if (circmask & cancelled_upper)
    make_again(upper);
}

void forget_withdrawn() {
  withdrawn_noted.clear();
  most_noted = 0;
}

double circle_vertex_x(const node *c) {
  double vx = c->x - c->radius;
  if (std::isfinite(vx) || !std::isfinite(c->x))
    return vx;
  // A radius beyond the range: no double radius puts a centre left of the
  // event back at x - radius, although the centre may lie within the
  // range; the circle is computed again, as when it was made.
  const node *m = c->link;
  double cx, cy, r, event_x, error;
  if (!m || pred_circle(c->hix, c->hiy, m->x, m->y, c->lox, c->loy, cx, cy, r, event_x, error))
    return vx;
  return cx;
}

const node *events_out_of_order() {
  for (const node *n = el; n && n->next; n = n->next)
    if (unapplied_circle(n) && unapplied_circle(n->next) && within_errors(n, n->next) &&
        exact_order(n, n->next) > 0)
      return n;
  return nullptr;
}

double event_window(double x) {
  // Twice the widest error bound of an event computed from sites no
  // farther out than widest_site_x, with room to spare.
  return 0x1p-32 * (std::fabs(x) + widest_site_x + 1);
}

double before_events_near(double x) {
  return std::nextafter(x - 2 * event_window(x), -HUGE_VAL);
}

// The pending and withdrawn circle events after the last applied event
// (the ones a site change may move) that lie near x.
static std::vector<node *> movable_events_near(double x) {
  std::vector<node *> near;
  // Circle events exist only while the events that made them are applied.
  if (!last_event)
    return near;
  double window = event_window(x);
  node *n = last_event->next;
  if (n && n->x < x - window)
    n = sched_seek(x - window);
  for (; n && n->x <= x + window; n = n->next)
    if (n->type == CIRCLE)
      near.push_back(n);
  return near;
}

bool circle_events_near_sweep(double x, bool applied_too) {
  double window = event_window(x);
  if (x - sweep > window || !last_event)
    return false;
  if (!applied_too)
    return !movable_events_near(x).empty();
  for (node *n = sched_seek(x - window); n && n->x <= x + window; n = n->next)
    if (n->type != SITE)
      return true;
  return false;
}

bool applied_events_against(double x) {
  double window = event_window(x);
  if (!last_event || x - sweep > window)
    return false;
  // Only an event whose position was rounded down past x can have been
  // applied while its exact x lies at or beyond x; it lies within the window.
  // (Withdrawn events passed by the sweep too: they are placed as they
  // would be had the site been there when they were made.)
  for (node *n = last_event; n && n->x >= x - window; n = n->prev) {
    if (n->type == SITE)
      continue;
    if (n->x == x)
      return true;
    double sites[6];
    sites_of(n, sites);
    if (pred_event_side(sites[0], sites[1], sites[2], sites[3], sites[4], sites[5], x) <= 0)
      return true;
  }
  return false;
}

void place_events_near(double x) {
  for (node *c : movable_events_near(x))
    place_again(c);
}

int circle_candidate(node *m, node *newcomer, node *maker) {
  node *p = m->prev, *n = m->next;
  ALG_EXPECT(p && n, "circle candidate with both neighbours");
  ALG_EXPECT(newcomer == p || newcomer == n, "circle candidate's newcomer is a neighbour");
  ALG_EXPECT(!m->link, "circle candidate without a pending event");
  // The two breakpoints of m converge exactly when p, m, n turn clockwise
  // along the front; they then meet at the sweep or ahead of it.
  if (pred_orientation(p->x, p->y, m->x, m->y, n->x, n->y) >= 0)
    return 0;
  // The second event one maker makes (see made_after).
  int second = maker->circmask & (made_upper | made_lower) ? 1 : 0;
  return schedule_event(m, newcomer, newcomer == p ? n : p, maker, second, false);
}
} // namespace alg

void alg_note_withdrawn(long most) {
  withdrawn_noted.clear();
  most_noted = most;
}

const node *alg_withdrawn(long *count) {
  *count = static_cast<long>(withdrawn_noted.size());
  return withdrawn_noted.data();
}

// An arc never has a pending event here: see circle_candidate.
int add_circle(double event_x, double centre_y, double radius, node *arc) {
  node *c = new_node();
  c->key = c->x = event_x;
  c->y = centre_y;
  c->radius = radius;
  c->flag = 0;
  c->circmask = 0;
  sched_insert(c, 1);
  c->type = CIRCLE;
  c->link = arc;
  arc->link = c;
  pending_size++;
  return 0;
}

int unadd_circle(node *c) {
  sched_delete(c);
  c->link->link = nullptr;
  pending_size--;
  free_node(c);
  return 0;
}

int delete_circle(node *c, int type) {
  c->type = static_cast<int16_t>(type);
  c->link->link = nullptr;
  pending_size--;
  return 0;
}

int undelete_circle(node *c) {
  c->type = CIRCLE;
  c->link->link = c;
  pending_size++;
  return 0;
}

int do_circ_enc(node *c) {
  node *a = c->link;
  if (!a) {
    error_set("no arc for circle (%lf, %lf)", c->x, c->y);
    return -1;
  }
  node *l = a->prev, *r = a->next;
  if (!l || !r) {
    error_set("sanity check: circle event for an end arc (%lf, %lf)", c->x, c->y);
    return -1;
  }
  update_traced_end(l);
  update_traced_end(a);
  front_delete(a);
  // The arc out of the front keeps its lower neighbour, after which the
  // undo puts it back: no stack entry needed for it.
  a->prev = l;
  // L's flag is one bit, kept in the entry of its parked edge.
  edge_push_tagged(l->edge, l->flag & 1);
  l->edge = nullptr;
  double vx = circle_vertex_x(c), vy = c->y;
  start_edge(l, r, vx, vy, l);
  l->flag = l->x < r->x ? 1 : 0;
  // The vertex itself, unless start_edge put a stand-in for a vertex
  // beyond the doubles' range.
  edge *e = l->edge;
  if (std::isfinite(vx) && std::isfinite(vy)) {
    e->x0 = e->x1 = vx;
    e->y0 = e->y1 = vy;
  }
  c->circmask = static_cast<int8_t>(cancel_events_of(l, r));
  if (r->next && circle_candidate(r, l, c))
    c->circmask |= made_upper;
  if (l->prev && circle_candidate(l, r, c))
    c->circmask |= made_lower;
  delete_circle(c, CIRCDONE);
  return 0;
}

int do_circ_unc(node *c) {
  node *a = c->link;
  node *l = a->prev;
  front_put_back(l, a);
  if (!a->prev || !a->next) {
    error_set("sanity check: unencountered circle kills end node!");
    abort();
  }
  unadd_edge(l);
  int flag;
  l->edge = edge_pop_tagged(flag);
  l->flag = static_cast<int8_t>(flag);
  if (c->circmask & made_lower)
    unadd_circle(l->link);
  if (c->circmask & made_upper)
    unadd_circle(a->next->link);
  // Made again while c is still applied: they lie after it, as when c
  // withdrew them.
  restore_events_of(c->circmask, l, a->next);
  undelete_circle(c);
  c->circmask = 0;
  return 0;
}
