// The site set (adding, finding and deleting sites) and site events,
// applied and undone.
#include <cmath>
#include <cstdlib>

#include "alg_internal.h"
#include "error.h"
#include "geom.h"
#include "predicates.h"
#include "stk.h"
#include "tolerances.h"
#include "tree.h"

using namespace alg;

namespace alg {
double site_step(double x) {
  return tree_quantise(x);
}

bool close_heights(double y0, double y1) {
  return geom_close(y0, y1);
}

node *site_at(double x, double y, const node *except) {
  double step = site_step(x);
  for (node *n = sched_seek(x - key_search_window); n && n->key <= x + key_search_window;
       n = n->next)
    if (n->type == SITE && n != except && site_step(n->x) == step && close_heights(n->y, y))
      return n;
  return nullptr;
}

bool site_refused(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    error_set("can't add a site at (%lf, %lf)", x, y);
    return true;
  }
  if (x < sweep) {
    error_set("can't add sites behind sweep line");
    return true;
  }
  return false;
}

node *make_site(double x, double y) {
  node *site = new_site();
  if (!site) {
    error_set("malloc returned zero");
    return nullptr;
  }
  site->type = SITE;
  site->key = x;
  site->x = x;
  site->y = y;
  return site;
}

void place_new_site(node *site) {
  double x = site->x;
  sweep_mark mark = mark_sweep();
  // Events the new site sorts against may lie at the sweep: pending ones
  // may move behind it, and applied ones it sorts before, or at its very
  // x, must be undone and placed again, an event the site invalidates
  // withdrawn by it; the sweep then comes back as it arrived, so the state
  // is a fresh sweep's of the new set.
  bool step_back = circle_events_near_sweep(x, false) || applied_events_against(x);
  if (step_back)
    alg_set_sweep(before_events_near(x));
  sched_insert_site(site);
  place_events_near(x);
  if (step_back)
    return_to(mark);
}

void sched_insert_site(node *site) {
  widest_site_x = std::fmax(widest_site_x, std::fabs(site->x));
  // A site at the position of the last applied event goes after it, so
  // that it is pending like any other site ahead of the sweep. (That event
  // is a site: place_new_site takes the sweep back before a circle event
  // there.)
  if (last_event && last_event->x == site->x) {
    tree_put(&es, last_event, site);
    sched_size++;
  } else {
    sched_insert(site, -1);
  }
}
} // namespace alg

namespace {
// Bits of a site node's `flag`: how its event placed the new arc.
const int placed_above_top = 1; // above the highest arc, which has the site's x
const int relinked_lower = 2;   // the same-x arc below got the edge to the new arc

// Farther than any two sites of the square: no site found yet.
const double no_site_distance = 2.0;

// The arc a site at height y on the sweep line hits: the first arc whose
// upper breakpoint lies at or above y, found in one descent of the front's
// tree with the breakpoints decided exactly from the sites.
struct site_on_sweep {
  double s, y;
};

int side_of_upper_breakpoint(const node *arc, const void *context) {
  const site_on_sweep *site = static_cast<const site_on_sweep *>(context);
  if (!arc->next)
    return -1;
  return pred_breakpoint_side(arc->x, arc->y, arc->next->x, arc->next->y, site->s, site->y);
}

// Horizontal edge between two arcs whose sites share the sweep line; it
// comes in from beyond the left border.
void start_level_edge(node *lower, const node *upper) {
  add_edge(LHORIZ, left_of_square, geom_midpoint(lower->y, upper->y), 0.0, lower);
  keep_sites(lower, lower, upper);
  lower->edge->x0 = lower->edge->x1 = left_of_square;
  lower->flag = 0;
}

// The level edge of `lower` to the new upper neighbour's height.
void move_level_edge(node *lower, const node *upper) {
  edge *e = lower->edge;
  e->b = e->y0 = e->y1 = geom_midpoint(lower->y, upper->y);
  keep_sites(lower, lower, upper);
}

void place_above_top(node *site, node *t, node *a) {
  front_insert_after(t, a);
  a->type = PFIRST;
  site->flag |= placed_above_top;
  int_push(t->type);
  int_push(t->flag);
  t->type = PSAMEX;
  start_level_edge(t, a);
}

void place_below_same_x(node *site, node *u, node *w) {
  node *l = u->prev;
  site->circmask |= cancel_events_of(l, u);
  front_insert_before(u, w);
  w->type = PSAMEX;
  start_level_edge(w, u);
  if (l && l->x == w->x) {
    // The same-x arc below now borders the new arc, not u: its level edge
    // moves to the middle between them. No end of it has been traced (both
    // lie left of the square while its sites are on the sweep line), so it
    // is the same edge, only at another height.
    site->flag |= relinked_lower;
    move_level_edge(l, w);
  }
}

void place_on_breakpoint(node *site, node *l, node *w) {
  node *u = l->next;
  // The breakpoint is as far from the new site as from l's and u's, so it
  // is the centre of their circle; the edges' lines give it only roughly.
  double bx, by, r, event_x, event_error;
  if (pred_circle(l->x, l->y, u->x, u->y, w->x, w->y, bx, by, r, event_x, event_error))
    breakpoint(l, bx, by);
  site->circmask |= cancel_events_of(l, u);
  front_insert_after(l, w);
  w->type = PBREAK;
  update_traced_end(l);
  edge_push(l->edge);
  l->edge = nullptr;
  start_edge(l, w, bx, by, l);
  int_push(l->flag);
  l->flag = 1;
  start_edge(w, u, bx, by, w);
}

void split(node *site, node *u, node *w) {
  site->circmask |= cancel_events_of(nullptr, u);
  front_insert_before(u, w);
  w->type = PSPLIT;
  node *p = new_node();
  p->type = PLOSPLIT;
  p->flag = 1;
  p->x = u->x;
  p->y = u->y;
  front_insert_before(w, p);
  // Where the new site's height meets the split arc: both breakpoints start
  // there and run apart along the bisector.
  double half = (sweep - u->x) / 2, dy = w->y - u->y;
  double drop = dy * dy / (4 * half);
  if (!std::isfinite(drop)) {
    // Sites so far apart that dy^2 or the gap overflows, where the drop
    // itself may not.
    if (!std::isfinite(half))
      half = sweep / 2 - u->x / 2;
    drop = dy * (dy / half) / 4;
  }
  double ax = u->x + half - drop;
  start_edge(p, w, ax, w->y, w);
  p->edge = w->edge;
  p->edge->refs++;
}

void remove_arc(node *a) {
  front_delete(a);
  free_node(a);
}
} // namespace

int alg_add_site(double x, double y) {
  site_set_change change;
  if (site_refused(x, y))
    return -1;
  if (site_at(x, y))
    return 0;
  node *site = make_site(x, y);
  if (!site)
    return -1;
  place_new_site(site);
  return 0;
}

node *alg_closest_site(double x, double y, double *distance) {
  ALG_EXPECT(distance, "somewhere to put the distance");
  node *best = nullptr;
  double best_distance = no_site_distance;
  for (node *n = el; n; n = n->next) {
    if (n->type != SITE)
      continue;
    double d = std::sqrt((n->x - x) * (n->x - x) + (n->y - y) * (n->y - y));
    if (d < best_distance) {
      best_distance = d;
      best = n;
    }
  }
  *distance = best_distance;
  return best;
}

int alg_delete_site(node *site) {
  ALG_EXPECT(in_schedule(site) && site->type == SITE, "a site of the schedule");
  site_set_change change;
  if (site->link) {
    error_set("can't delete a site the sweep line has passed");
    return -1;
  }
  sweep_mark mark = mark_sweep();
  bool step_back = circle_events_near_sweep(site->x, true);
  if (step_back)
    alg_set_sweep(before_events_near(site->x));
  sched_delete(site);
  place_events_near(site->x);
  if (step_back)
    return_to(mark);
  return 0;
}

int do_site_enc(node *site) {
  node *w = new_node();
  w->x = site->x;
  w->y = site->y;
  site->link = w;
  site->flag = 0;
  site->circmask = 0;
  if (!pf) {
    w->type = PFIRST;
    w->key = top_arc_key;
    front_insert_first(w);
    return 0;
  }
  site_on_sweep at = {sweep, w->y};
  node *u = tree_descend(&pf, side_of_upper_breakpoint, &at);
  if (u->x == w->x) {
    // Sites on the sweep line hit arcs of their own x only while every arc
    // is one (the first column): u's breakpoints are the middles of the
    // heights, and the new arc goes between u and the neighbour on its side.
    if (w->y < u->y)
      place_below_same_x(site, u, w);
    else if (u->next)
      place_below_same_x(site, u->next, w);
    else
      place_above_top(site, u, w);
  } else if (u->next && side_of_upper_breakpoint(u, &at) == 0) {
    place_on_breakpoint(site, u, w);
  } else {
    split(site, u, w);
  }
  node *below = w->prev, *above = w->next;
  if (below && below->prev && circle_candidate(below, w, site))
    site->circmask |= made_lower;
  if (above && above->next && circle_candidate(above, w, site))
    site->circmask |= made_upper;
  return 0;
}

int do_site_unc(node *site) {
  node *a = site->link;
  if (!a) {
    error_set("uncountered site [%lf,%lf] lacks arc", site->x, site->y);
    exit(1);
  }
  site->link = nullptr;
  if (site->circmask & made_upper)
    unadd_circle(a->next->link);
  if (site->circmask & made_lower)
    unadd_circle(a->prev->link);
  // The arcs whose events the site cancelled, made again once they border
  // each other again below (a split cancels only the upper one's).
  node *lower = a->prev, *upper = a->next;
  int cancelled = site->circmask;
  site->circmask = 0;

  node *l = a->prev;
  if (site->flag & placed_above_top) {
    unadd_edge(l);
    l->flag = static_cast<int8_t>(int_pop());
    l->type = static_cast<int16_t>(int_pop());
    double key = a->key;
    int32_t subkey = a->subkey;
    remove_arc(a);
    // The highest arc takes back the key it lent the new arc.
    l->key = key;
    l->subkey = subkey;
    site->flag = 0;
    restore_events_of(cancelled, lower, upper);
    return 0;
  }
  switch (a->type) {
  case PFIRST:
    break;
  case PSAMEX:
    if (site->flag & relinked_lower)
      move_level_edge(l, a->next);
    unadd_edge(a);
    break;
  case PBREAK:
    unadd_edge(a);
    unadd_edge(l);
    l->flag = static_cast<int8_t>(int_pop());
    l->edge = edge_pop();
    break;
  case PSPLIT:
    unadd_edge(a);
    unadd_edge(l);
    remove_arc(l);
    break;
  case PLOSPLIT:
    error_set("sanity check: unencountering a PLOSPLIT [%lf]", a->key);
    break;
  default:
    error_set("sanity check: pfront node type is %d", a->type);
    break;
  }
  remove_arc(a);
  site->flag = 0;
  restore_events_of(cancelled, lower, upper);
  return 0;
}
