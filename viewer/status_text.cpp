// The status line's words (see status_text.h). Coordinates are shown with
// three decimals: a pixel of the usual window is about 0.002 wide.
#include "status_text.h"

#include <cstdio>
#include <vector>

#include "alg.h"
#include "edge_counts.h"
#include "event_narration.h"
#include "queries.h"

const char status_dot[] = " \xb7 ";

namespace {

std::string how_many(int n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::string status_event_line(size_t width) {
  if (!alg_last_applied())
    return "no event yet: the sweep line has not reached a site";
  // The events of the last step: those applied at the last one's x, found
  // walking back from it (a walk from the start would cost every frame).
  const node *last = alg_last_applied();
  std::vector<const node *> events;
  for (const node *n = last; n && n->x == last->x; n = alg_applied_before(n))
    events.push_back(n);
  step_story story;
  for (auto it = events.rbegin(); it != events.rend(); ++it)
    story.applied.push_back(narration_told(*it));
  return story_line(story, width);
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
