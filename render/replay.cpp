// Sweep positions for pictures (see replay.h).
#include "replay.h"

#include <algorithm>
#include <cmath>

#include "alg.h"
#include "queries.h"

namespace {

const node *first_unapplied() {
  const node *last = alg_get_last_event();
  return last ? last->next : alg_get_sched();
}

bool pending(const node *n) {
  return n->type == SITE || n->type == CIRCLE;
}

// A point of the unit square is behind the front once the sweep is as far
// right of it as its nearest site is away, at most the square's diagonal.
const double front_leaves_square = 1.0 + std::sqrt(2.0);
const double past = 1e-3;

} // namespace

bool replay_next_x(double &x) {
  const node *n = alg_next_event();
  if (n == nullptr)
    return false;
  x = n->x;
  return true;
}

bool replay_next_event() {
  const node *n = alg_next_event();
  if (n == nullptr)
    return false;
  // The schedule is ordered by exact x: sweeping to this position passes
  // every node before it. A sweep already standing there (a site at x = 0,
  // where the sweep starts) applies nothing by not moving: it comes from
  // just before.
  float to = (float)n->x;
  if ((double)to < n->x)
    to = std::nextafter(to, HUGE_VALF);
  const double at = std::isfinite(to) ? (double)to : n->x;
  if (at <= alg_get_sweep())
    alg_set_sweep(std::nextafter(at, -HUGE_VAL));
  alg_set_sweep(at);
  return true;
}

double replay_to_end() {
  // Applying events schedules new circle events further right; sweeping to
  // the last one known until none is left reaches the true last event.
  for (;;) {
    const node *last = nullptr;
    bool any = false;
    for (const node *n = first_unapplied(); n; n = n->next) {
      last = n;
      any = any || pending(n);
    }
    if (!any)
      break;
    const node *before = alg_get_last_event();
    alg_set_sweep(last->x);
    if (alg_get_last_event() == before)
      break;
  }
  const node *last = alg_get_last_event();
  const double end = std::max(last ? last->x + past : 0.0, front_leaves_square + past);
  alg_set_sweep(end);
  return end;
}
