// The pending events (see event_queue.h). The next step is worked out as the
// viewer's Next takes it, so that the panel's marks and the preview name
// exactly what the next press of Next applies.
#include "event_queue.h"

#include <cmath>
#include <cstdio>

#include "alg.h"
#include "event_narration.h"
#include "queries.h"

namespace {

bool pending(const node *n) {
  return n->type == SITE || n->type == CIRCLE;
}

// The sweep line's positions are floats: the first one at or after x.
double step_reach(double x) {
  float f = (float)x;
  if ((double)f < x)
    f = std::nextafter(f, INFINITY);
  return (double)f;
}

} // namespace

std::vector<const node *> next_step_events() {
  std::vector<const node *> step;
  const node *first = alg_next_event();
  if (first == nullptr)
    return step;
  const double reach = step_reach(first->x);
  for (const node *n = first; n && n->x <= reach; n = n->next)
    if (pending(n))
      step.push_back(n);
  return step;
}

std::vector<const node *> next_step_circles() {
  std::vector<const node *> circles;
  for (const node *n : next_step_events())
    if (n->type == CIRCLE && n->link != nullptr)
      circles.push_back(n);
  return circles;
}

std::string event_queue_text(size_t most) {
  const node *first = alg_next_event();
  if (first == nullptr)
    return "No event pending: the sweep line has passed every site and circle event.\n";
  const double reach = step_reach(first->x);
  std::string out = "Events to come, in the order the sweep line meets them; > marks the next "
                    "step:\n";
  size_t listed = 0, more = 0, more_circles = 0;
  for (const node *n = first; n; n = n->next) {
    if (!pending(n))
      continue;
    if (listed == most) {
      more++;
      more_circles += n->type == CIRCLE;
      continue;
    }
    char head[48];
    std::snprintf(head, sizeof head, "%c %3zu. x = %.3f  ", n->x <= reach ? '>' : ' ', ++listed,
                  n->x);
    out += head + narrate_pending(n) + "\n";
  }
  if (more > 0) {
    char tail[96];
    std::snprintf(tail, sizeof tail, "... and %zu more (%zu site events, %zu circle events)\n",
                  more, more - more_circles, more_circles);
    out += tail;
  }
  return out;
}
