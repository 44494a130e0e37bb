// Read-only questions about the engine's state (see queries.h). They walk
// the schedule, the front and the edge list; nothing is changed.
#include "queries.h"

#include "alg_internal.h"

using namespace alg;

namespace {

// A site event or a circle event that fired: the nodes whose undoing
// changes the picture. Withdrawn circle events count for nothing.
bool counts_as_applied(const node *n) {
  return n->type == SITE || n->type == CIRCDONE;
}

} // namespace

const node *alg_next_event() {
  for (const node *n = last_event ? last_event->next : el; n; n = n->next)
    if (n->type == SITE || n->type == CIRCLE)
      return n;
  return nullptr;
}

const node *alg_last_applied() {
  for (const node *n = last_event; n; n = n->prev)
    if (counts_as_applied(n))
      return n;
  return nullptr;
}

const node *alg_applied_before(const node *event) {
  ALG_EXPECT(!event || in_schedule(event), "a record of the schedule or null");
  for (const node *n = event ? event->prev : nullptr; n; n = n->prev)
    if (counts_as_applied(n))
      return n;
  return nullptr;
}

alg_counts alg_get_counts() {
  return {static_cast<int>(front_size), static_cast<int>(pending_size),
          static_cast<int>(edge_size)};
}

double alg_circle_vertex_x(const node *circle) {
  return circle_vertex_x(circle);
}

alg_event_effect alg_effect_of(const node *event) {
  ALG_EXPECT(!event || in_schedule(event), "a record of the schedule or null");
  alg_event_effect out{EFFECT_NONE, nullptr, nullptr, 0.0, 0.0};
  if (!event)
    return out;
  if (event->type == CIRCDONE && event->link) {
    out.effect = EFFECT_VANISH;
    out.arc = event->link;
    out.vertex_x = circle_vertex_x(event);
    out.vertex_y = event->y;
    return out;
  }
  const node *w = event->type == SITE ? event->link : nullptr;
  if (!w)
    return out;
  // The new arc's type says how the site event placed it.
  switch (w->type) {
  case PSPLIT:
    out.effect = EFFECT_SPLIT;
    out.arc = w->next;
    break;
  case PBREAK:
    out.effect = EFFECT_ON_BREAKPOINT;
    out.arc = w->prev;
    out.other = w->next;
    break;
  case PSAMEX:
    out.effect = EFFECT_BESIDE;
    out.arc = w->next;
    break;
  case PFIRST:
    out.effect = w->prev ? EFFECT_BESIDE : EFFECT_FIRST_ARC;
    out.arc = w->prev;
    break;
  }
  return out;
}
