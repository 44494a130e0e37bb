// Idle work (see quorel_idle.h). The engine has one state, the viewer's,
// so the work first keeps a copy of it (pinned, so that nothing the work
// makes pushes it out), moves the engine in slices towards a place a copy
// is missing at, keeps a copy there with a picture of its finished edges,
// and at the end, or at the first input, puts the viewer's copy back: the
// engine is then byte for byte what it was, and the next move finds the
// new copies on its way. Small diagrams get no work: their replays are
// quick, and the engine uses no copy that close anyway.
#include "quorel_idle.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "alg.h"
#include "event_narration.h"
#include "queries.h"
#include "quorel_state.h"

bool idle_enabled = true;

namespace {

// The work starts once no frame has been drawn for this long, so that
// keys held down or Play never meet it.
constexpr unsigned long quiet_ms = 300;
// What a slice aims to take; the records a slice replays follow it.
constexpr double slice_ms = 4.0;
// Fewer records than this in the whole schedule: no work. The engine uses
// no copy nearer than 20,000 records to the sweep.
constexpr long small_schedule = 20000;
// Kept below the engine's own threshold, so that a slice makes no copy.
constexpr long most_slice_records = 15000, least_slice_records = 200;

XtAppContext context = nullptr;
XtIntervalId timer = 0;
XtWorkProcId work = 0;
std::vector<XtEventDispatchProc> previous_dispatch(LASTEvent, nullptr);

bool away = false;
long home = 0;             // the copy of the viewer's state while away from it
long slice_records = 2000; // what the next slice replays

// The places copies are made at, in this order: where a drag of the thumb
// to the scrollbar's end goes, past the last event (End), and the left
// border (Home). A place the budget had no room for is not tried again
// until the site set changes.
struct place {
  long serial = 0;
  double at = NAN;
  bool given_up = false;
};
place thumb_end, sweep_end, left_border;

bool is_kept(long serial) {
  if (serial == 0)
    return false;
  alg_kept_copy copies[8];
  int n = alg_list_kept(copies, 8);
  for (int i = 0; i < n; i++)
    if (copies[i].serial == serial)
      return true;
  return false;
}

double thumb_end_position() {
  return (double)(float)sweep_of(1.0);
}

// The next place without a copy: its slot and position (infinity for past
// the last event); null when every place has one.
place *next_place(double &position) {
  double thumb = thumb_end_position();
  if (thumb_end.at != thumb)
    thumb_end = place{0, thumb, false};
  if (!thumb_end.given_up && !is_kept(thumb_end.serial)) {
    position = thumb;
    return &thumb_end;
  }
  if (!sweep_end.given_up && !is_kept(sweep_end.serial)) {
    position = INFINITY;
    return &sweep_end;
  }
  if (!left_border.given_up && !is_kept(left_border.serial)) {
    position = 0.0;
    return &left_border;
  }
  return nullptr;
}

bool small_diagram() {
  long records = 0;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (++records >= small_schedule)
      return false;
  return true;
}

// Where a slice from the engine's position towards `target` stops: after
// slice_records records, or at the target when that comes first. Past the
// last event (an infinite target), at the last record known.
double slice_end(double target) {
  const node *last = alg_get_last_event();
  long records = 0;
  if (target > alg_get_sweep()) {
    double stop = alg_get_sweep();
    for (const node *n = last ? last->next : alg_get_sched(); n; n = n->next) {
      if (n->x >= target)
        return target;
      stop = n->x;
      if (++records >= slice_records)
        return stop;
    }
    return std::isinf(target) ? stop : target;
  }
  for (const node *n = last; n; n = n->prev) {
    if (n->x <= target)
      return target;
    if (++records >= slice_records)
      return n->x;
  }
  return target;
}

// Keeps a copy of the state where the engine stands for `p`, with the
// picture of its finished edges.
void keep_here(place &p, double position) {
  long standing = alg_state_copy();
  p.serial = standing != 0 ? standing : alg_keep_state_now(false);
  p.at = position;
  if (p.serial == 0) {
    p.given_up = true;
    return;
  }
  pictures_keep_for(p.serial);
  // The status line names the last event by its sites, from a table of the
  // sites by place made once for each site set: made now, not in the
  // frame of the first jump.
  if (const node *event = alg_last_applied())
    narrate_event(event);
}

void come_back() {
  if (!away)
    return;
  away = false;
  // The copy is pinned: only a change of the site set, which no handler
  // makes before coming here, could have dropped it.
  if (!alg_put_back_state(home))
    alg_set_sweep((double)sweep);
  alg_pin_state(home, false);
  home = 0;
}

// Leaves the viewer's state for the work, keeping a copy of it.
bool go_away() {
  // A state that a move has just put back is a copy already.
  home = alg_state_copy();
  if (home == 0)
    home = alg_keep_state_now(true, true);
  if (home == 0)
    return false;
  alg_pin_state(home, true);
  if (alg_get_sweep() == 0.0 && !is_kept(left_border.serial)) {
    left_border.serial = home;
    left_border.at = 0.0;
  }
  away = true;
  return true;
}

// Starts from the copy that lies nearest the target on the way there,
// when it is nearer than the engine.
void start_nearest(double target) {
  alg_kept_copy copies[8];
  int n = alg_list_kept(copies, 8);
  double here = alg_get_sweep();
  long best = 0;
  double best_distance = std::fabs(target - here);
  for (int i = 0; i < n; i++) {
    bool on_the_way = target > here ? copies[i].sweep > here && copies[i].sweep <= target
                                    : copies[i].sweep < here && copies[i].sweep >= target;
    double distance = std::fabs(target - copies[i].sweep);
    if (on_the_way && distance < best_distance) {
      best = copies[i].serial;
      best_distance = distance;
    }
  }
  if (best != 0)
    alg_put_back_state(best);
}

// One slice of the work; false when there is nothing left to do.
bool slice() {
  if (!idle_enabled)
    return false;
  double target = 0.0;
  place *p = next_place(target);
  if (!away) {
    if (p == nullptr || small_diagram() || !go_away())
      return false;
    // The move to the first place may start from a copy on the way.
    start_nearest(std::isinf(target) ? HUGE_VAL : target);
    return true;
  }
  if (p == nullptr) {
    come_back();
    return false;
  }
  if (std::isinf(target) && alg_next_event() == nullptr) {
    keep_here(*p, alg_get_sweep());
    return true;
  }
  if (!std::isinf(target) && alg_get_sweep() == target) {
    keep_here(*p, target);
    return true;
  }
  auto start = std::chrono::steady_clock::now();
  alg_set_sweep(slice_end(target));
  double took =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  double scale = std::clamp(slice_ms / std::max(took, 0.05), 0.5, 2.0);
  slice_records =
      std::clamp((long)((double)slice_records * scale), least_slice_records, most_slice_records);
  return true;
}

Boolean run_slice(XtPointer) {
  if (slice())
    return False;
  work = 0;
  return True;
}

void quiet_enough(XtPointer, XtIntervalId *) {
  timer = 0;
  if (work == 0 && idle_enabled)
    work = XtAppAddWorkProc(context, run_slice, nullptr);
}

// Every X event passes here on its way to its widget.
Boolean dispatch(XEvent *event) {
  if (event->type != NoExpose)
    idle_stop();
  XtEventDispatchProc next = previous_dispatch[(size_t)event->type];
  return next != nullptr ? next(event) : False;
}

} // namespace

void idle_start(XtAppContext app) {
  context = app;
  Display *d = XtDisplay(top_widget);
  for (int type = KeyPress; type < LASTEvent; type++)
    previous_dispatch[(size_t)type] = XtSetEventDispatcher(d, type, dispatch);
}

void idle_wanted() {
  if (context == nullptr || !idle_enabled)
    return;
  if (timer != 0)
    XtRemoveTimeOut(timer);
  timer = XtAppAddTimeOut(context, quiet_ms, quiet_enough, nullptr);
}

void idle_stop() {
  come_back();
}

bool idle_away() {
  return away;
}

void idle_forget() {
  idle_stop();
  thumb_end = sweep_end = left_border = place();
}

int idle_run(int slices) {
  int ran = 0;
  while (ran < slices && slice())
    ran++;
  return ran;
}
