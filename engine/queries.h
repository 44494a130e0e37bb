// Read-only questions about the engine's state, for a viewer that steps
// from event to event and narrates what each one did. Nothing here changes
// a record.
#pragma once

#include "records.h"

// The first event still to come: the first site or circle event after the
// last applied node. Withdrawn circle events are skipped. Null when none.
const node *alg_next_event();

// The newest event that is applied and counts (a site event or a circle
// event that fired), at or before the last applied node; null when none.
const node *alg_last_applied();

// The applied event that counts before `event` in schedule order; null
// when there is none.
const node *alg_applied_before(const node *event);

// Sizes of the state at the current sweep position.
struct alg_counts {
  int arcs;            // arcs of the parabolic front
  int pending_circles; // circle events scheduled and not withdrawn
  int edges;           // Voronoi edges traced so far
};
alg_counts alg_get_counts();

// The x of a circle event's Voronoi vertex, pending or applied: its x less
// its radius, or the centre computed again where the radius lies beyond the
// doubles' range (x - radius is then -inf).
double alg_circle_vertex_x(const node *circle);

// What an applied event did to the front.
enum alg_effect {
  EFFECT_NONE,          // no event, or a node that is not an applied event
  EFFECT_FIRST_ARC,     // the first site: the front was empty
  EFFECT_SPLIT,         // a site split `arc` in two
  EFFECT_ON_BREAKPOINT, // a site landed where `arc` meets `other`, the arc above
  EFFECT_BESIDE,        // a site on the sweep line with `arc`'s site: a new arc beside it
  EFFECT_VANISH,        // a circle event: `arc` left the front at the vertex
};
struct alg_event_effect {
  int effect;        // one of alg_effect
  const node *arc;   // the arc concerned (its x, y are its site's)
  const node *other; // the second arc of EFFECT_ON_BREAKPOINT
  double vertex_x;   // the Voronoi vertex of EFFECT_VANISH
  double vertex_y;
};
// Valid for the last applied event, whose neighbours are still those it left.
alg_event_effect alg_effect_of(const node *event);
