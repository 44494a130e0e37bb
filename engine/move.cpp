// Moving a site. A pending site only changes its place in the schedule; one
// the sweep has passed is first taken back out of the sweep, so the picture
// at the same position is the one a fresh sweep of the moved set would give.
#include <algorithm>
#include <cmath>

#include "alg_internal.h"
#include "error.h"

using namespace alg;

int alg_move_site(node *site, double x, double y) {
  ALG_EXPECT(in_schedule(site) && site->type == SITE, "a site of the schedule");
  site_set_change change;
  if (!std::isfinite(x) || !std::isfinite(y)) {
    error_set("can't move a site to (%lf, %lf)", x, y);
    return -1;
  }
  if (site_at(x, y, site)) {
    error_set("can't move a site onto another site");
    return -1;
  }
  double position = sweep;
  // A site ahead of the sweep that stays ahead touches nothing applied,
  // unless circle events it sorts against lie at the sweep. One that lands
  // exactly on the sweep is applied, as a sweep arriving there would have it.
  bool resweep = site->link != nullptr || x <= sweep || circle_events_near_sweep(site->x, true) ||
                 circle_events_near_sweep(x, false);
  if (resweep)
    // Before both places and the events near them, so that the site is
    // pending there and an event at either place is undone, as a backward
    // sweep to it would.
    alg_set_sweep(std::min(before_events_near(site->x), before_events_near(x)));
  sched_delete(site);
  place_events_near(site->x);
  site->key = x;
  site->x = x;
  site->y = y;
  sched_insert_site(site);
  place_events_near(x);
  if (resweep)
    alg_set_sweep(position);
  return 0;
}
