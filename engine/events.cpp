// Circle events: scheduling, cancelling, applying and undoing.
#include <cstdlib>

#include "alg_internal.h"
#include "error.h"
#include "geom.h"
#include "stk.h"
#include "tree.h"

using namespace alg;

namespace {
// A circle whose rightmost point lies this little behind the sweep is an
// event at the sweep: rounding, not the past.
const double rounding = 1e-9;
} // namespace

int add_circle(double event_x, double centre_y, double radius, node *arc) {
  bool superseded = false;
  if (node *pending = arc->link) {
    if (!(pending->x > event_x))
      return 0;
    node_push(pending);
    delete_circle(pending, CIRCDEAD);
    superseded = true;
  }
  node *c = new_node();
  c->key = c->x = event_x;
  c->y = centre_y;
  c->radius = radius;
  c->flag = superseded ? 1 : 0;
  c->circmask = 0;
  sched_insert(c, 1);
  c->type = CIRCLE;
  c->link = arc;
  arc->link = c;
  return 0;
}

int unadd_circle(node *c) {
  sched_delete(c);
  if (c->flag) {
    node *older = node_pop();
    c->link->link = older;
    undelete_circle(older);
  } else {
    c->link->link = nullptr;
  }
  free(c);
  return 0;
}

int delete_circle(node *c, int type) {
  c->type = static_cast<int16_t>(type);
  c->link->link = nullptr;
  return 0;
}

int undelete_circle(node *c) {
  c->type = CIRCLE;
  c->link->link = c;
  return 0;
}

namespace alg {
namespace {
bool cancel_pending(node *arc) {
  if (!arc || !arc->link)
    return false;
  node_push(arc->link);
  delete_circle(arc->link, CIRCDEAD);
  return true;
}
} // namespace

int cancel_events_of(node *lower, node *upper) {
  int bits = cancel_pending(upper) ? cancelled_upper : 0;
  return bits | (cancel_pending(lower) ? cancelled_lower : 0);
}

void restore_events_of(int circmask) {
  if (circmask & cancelled_lower)
    undelete_circle(node_pop());
  if (circmask & cancelled_upper)
    undelete_circle(node_pop());
}

int circle_candidate(node *p, node *m, node *n, node *first, node *second, node *third) {
  double r, cx, cy;
  if (geom_circle3(first->x, first->y, second->x, second->y, third->x, third->y, r, cx, cy))
    return 0;
  double event_x = cx + r;
  if (!(event_x > sweep - rounding))
    return 0;
  if (event_x < sweep)
    event_x = sweep;
  // The two breakpoints of m converge only when p, m, n turn clockwise
  // along the front.
  double turn = (m->x - p->x) * (n->y - m->y) - (m->y - p->y) * (n->x - m->x);
  if (!(turn < 0))
    return 0;
  if (m->link && m->link->x <= event_x)
    return 0;
  add_circle(event_x, cy, r, m);
  return 1;
}
} // namespace alg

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
  trace_end(l);
  trace_end(a);
  front_delete(a);
  edge_push(l->edge);
  l->edge = nullptr;
  int_push(l->flag);
  double vx = c->x - c->radius, vy = c->y;
  start_edge(l, r, vx, vy, l);
  l->flag = l->x < r->x ? 1 : 0;
  edge *e = l->edge;
  e->x0 = e->x1 = vx;
  e->y0 = e->y1 = vy;
  c->circmask = static_cast<int8_t>(cancel_events_of(l, r));
  if (r->next && circle_candidate(l, r, r->next, l, r, r->next))
    c->circmask |= made_upper;
  if (l->prev && circle_candidate(l->prev, l, r, r, l, l->prev))
    c->circmask |= made_lower;
  delete_circle(c, CIRCDONE);
  node_push(l);
  return 0;
}

int do_circ_unc(node *c) {
  node *l = node_pop();
  node *a = c->link;
  undelete_circle(c);
  a->key = l->key;
  tree_put(&pf, l, a);
  if (!a->prev || !a->next) {
    error_set("sanity check: unencountered circle kills end node!");
    abort();
  }
  unadd_edge(l);
  l->flag = static_cast<int8_t>(int_pop());
  l->edge = edge_pop();
  if (c->circmask & made_lower)
    unadd_circle(l->link);
  if (c->circmask & made_upper)
    unadd_circle(a->next->link);
  restore_events_of(c->circmask);
  c->circmask = 0;
  return 0;
}
