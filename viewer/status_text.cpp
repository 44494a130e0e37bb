// The status line's words (see status_text.h). Coordinates are shown with
// three decimals: a pixel of the usual window is about 0.002 wide.
#include "status_text.h"

#include <cstdio>

#include "alg.h"
#include "edge_counts.h"
#include "queries.h"

const char status_dot[] = " \xb7 ";

namespace {

std::string point(double x, double y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", x, y);
  return buf;
}

std::string site_of(const node *arc) {
  return arc ? point(arc->x, arc->y) : std::string("(?)");
}

std::string how_many(int n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string status_event_line() {
  const node *event = alg_last_applied();
  if (!event)
    return "no event yet: the sweep line has not reached a site";
  alg_event_effect e = alg_effect_of(event);
  std::string site = "site event at " + point(event->x, event->y) + ": ";
  switch (e.effect) {
  case EFFECT_FIRST_ARC:
    return site + "the first arc of the front";
  case EFFECT_SPLIT:
    return site + "splits the arc of " + site_of(e.arc);
  case EFFECT_ON_BREAKPOINT:
    return site + "lands between the arcs of " + site_of(e.arc) + " and " + site_of(e.other);
  case EFFECT_BESIDE:
    return site + "a new arc beside " + site_of(e.arc) + " on the same sweep line";
  case EFFECT_VANISH:
    return "circle event: the arc of " + site_of(e.arc) + " vanishes; a Voronoi vertex at " +
           point(e.vertex_x, e.vertex_y);
  }
  return "";
}

std::string status_state_line(double sweep) {
  return status_state_line(sweep, visible_counts());
}

std::string status_state_line(double sweep, const alg_counts &c) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "sweep x = %.3f", sweep);
  return buf + std::string(status_dot) + how_many(c.arcs, "arc", "arcs") + ", " +
         how_many(c.pending_circles, "circle event pending", "circle events pending") + ", " +
         how_many(c.edges, "edge", "edges");
}
