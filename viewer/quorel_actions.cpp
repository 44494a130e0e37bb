// User actions: adding and removing sites, random sites, reset, the three
// view toggles, moving the sweep line and quitting. Handlers reached both as
// actions and as callbacks have one overload for each form.
#include <X11/Xaw/Scrollbar.h>
#include <X11/Xaw/SmeBSB.h>

#include <algorithm>
#include <cstdlib>
#include <sys/time.h>

#include <string>
#include <vector>

#include "alg.h"
#include "error.h"
#include "quorel_quit.h"
#include "quorel_state.h"
#include "site_labels.h"

namespace {

constexpr int removal_diameter = 7;
constexpr int random_min = 9, random_max = 15;
constexpr int random_margin = 10;
// DoRand gives up after this many refused positions per wanted site, so it
// ends even when the sweep line has passed every position it can draw.
constexpr int random_tries_per_site = 10;
constexpr int bell_volume = 0;

void ring() {
  XBell(display, bell_volume);
}

// A refused random site is only counted.
void forget_refusal(long, void *) {
  error_clear();
}

// A button event's position as a world point.
bool event_point(XEvent *event, double &x, double &y) {
  if (event == nullptr || (event->type != ButtonPress && event->type != ButtonRelease))
    return false;
  x = (double)(event->xbutton.x - origin_x) / (double)bigdim;
  y = (double)(event->xbutton.y - origin_y) / (double)bigdim;
  return true;
}

void toggle(int &flag, Widget entry) {
  flag = flag ? 0 : 1;
  set_check(entry, flag);
  refresh();
}

// An action has no menu entry of its own: the toggle's mark goes on the View
// entry of the same row.
Widget view_entry(int row) {
  return view_menu[row].widget;
}

} // namespace

void set_check(Widget entry, int on) {
  if (entry == nullptr)
    return;
  XtVaSetValues(entry, XtNleftBitmap, on ? check_icon : empty_icon, nullptr);
}

void set_thumb(double top) {
  if (top > 1.0)
    top = 1.0;
  XawScrollbarSetThumb(scroll_widget, (float)top, -1.0f);
}

void DoPoint(Widget, XEvent *event, String *, Cardinal *) {
  double x, y;
  if (!event_point(event, x, y))
    return;
  if (event->xbutton.button == Button1 && drag_press(x, y))
    return;
  add_site_at(x, y);
}

void add_site_at(double x, double y) {
  history_begin();
  if (x < (double)sweep) {
    ring();
    status_message("can't add a site behind the sweep line");
  } else if (alg_add_site(x, y) != 0) {
    status_message(error_get());
    error_clear();
  }
  history_commit();
  refresh();
}

void DoClear(Widget, XEvent *event, String *, Cardinal *) {
  double x, y;
  if (!event_point(event, x, y))
    return;
  if (x < (double)sweep) {
    ring();
    status_message("can't remove a site behind the sweep line");
  } else {
    double distance = 0.0;
    history_begin();
    node *site = alg_closest_site(x, y, &distance);
    if (site != nullptr) {
      int pixels = (int)(distance * (double)bigdim + 0.5);
      // The engine keeps a site whose event the sweep has already applied.
      if (2 * pixels < removal_diameter && alg_delete_site(site) != 0) {
        status_message(error_get());
        error_clear();
        ring();
      }
    }
    history_commit();
  }
  refresh();
}

void DoRand(Widget, XtPointer, XtPointer) {
  // Seeded once, at the first press: seeded with the second at each press,
  // two presses within one second drew the same set, all duplicates.
  static bool seeded = false;
  if (!seeded) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    srand((unsigned)(now.tv_sec ^ now.tv_usec));
    seeded = true;
  }
  int count = random_min + rand() % (random_max - random_min + 1);
  int added = 0;
  history_begin();
  // The pixels drawn from: the window but its right margin; in
  // presentation mode only the square's, since a site left of the square,
  // above or below it would be refused.
  int left = 0, right = (int)width - random_margin, top = 0, bottom = (int)height;
  if (presentation) {
    left = origin_x;
    right = std::min(right, origin_x + (int)bigdim);
    top = origin_y;
    bottom = std::min(bottom, origin_y + (int)bigdim);
  }
  if (right > left && bottom > top) {
    int refusals = 0, allowed = count * random_tries_per_site;
    std::vector<double> xy;
    // In batches no larger than the sites still wanted and the refusals
    // still allowed, so that it stops where adding one at a time would.
    while (added < count && refusals < allowed) {
      int batch = std::min(count - added, allowed - refusals);
      xy.clear();
      for (int i = 0; i < batch; i++) {
        int px = left + rand() % (right - left);
        int py = top + rand() % (bottom - top);
        xy.push_back((double)(px - origin_x) / (double)bigdim);
        xy.push_back((double)(py - origin_y) / (double)bigdim);
      }
      int refused = (int)alg_add_sites(xy.data(), batch, forget_refusal, nullptr);
      refusals += refused;
      added += batch - refused;
    }
  }
  history_commit();
  if (added == 0) {
    ring();
    status_message("Random Points: no room for a site ahead of the sweep line");
  } else {
    int all = 0;
    for (const node *n = alg_get_sched(); n; n = n->next)
      all += n->type == SITE;
    std::string text = "Random Points: " + std::to_string(added) + " sites added, " +
                       std::to_string(all) + " in all";
    status_message(text.c_str());
  }
  refresh();
}
void DoRand(Widget w, XEvent *, String *, Cardinal *) {
  DoRand(w, nullptr, nullptr);
}

void DoReset(Widget, XtPointer, XtPointer) {
  pause_play();
  status_message(nullptr);
  drag_cancel();
  history_begin();
  alg_reset();
  labels_reset();
  history_commit();
  sweep = 0.0f;
  status_message("Reset: every site cleared, the sweep line back at the left");
  refresh();
  set_thumb((double)sweep);
}
void DoReset(Widget w, XEvent *, String *, Cardinal *) {
  DoReset(w, nullptr, nullptr);
}

void DoEdges(Widget w, XtPointer, XtPointer) {
  toggle(draw_edges, w);
}
void DoEdges(Widget, XEvent *, String *, Cardinal *) {
  toggle(draw_edges, view_entry(0));
}
void DoPFront(Widget w, XtPointer, XtPointer) {
  toggle(draw_pfront, w);
}
void DoPFront(Widget, XEvent *, String *, Cardinal *) {
  toggle(draw_pfront, view_entry(1));
}
void DoCircles(Widget w, XtPointer, XtPointer) {
  toggle(draw_circles, w);
}
void DoCircles(Widget, XEvent *, String *, Cardinal *) {
  toggle(draw_circles, view_entry(2));
}

// The scroll callback's data is an integer carried in the pointer.
void DoScroll(Widget, XtPointer, XtPointer call_data) {
  pause_play();
  long position = (long)call_data;
  int step = position < 0 ? 1 : -1;
  sweep = (float)((double)sweep + (double)step / (double)(presentation ? bigdim : width));
  double top = thumb_of((double)sweep);
  set_thumb(top);
  update();
}
// As an action the step's sign comes from the optional parameter.
void DoScroll(Widget w, XEvent *, String *params, Cardinal *count) {
  long position = (count && *count > 0) ? std::strtol(params[0], nullptr, 10) : 0;
  DoScroll(w, nullptr, (XtPointer)position);
}

// The jump callback's data points to the thumb's top as a float.
void DoJump(Widget, XtPointer, XtPointer call_data) {
  pause_play();
  float fraction = *static_cast<float *>(call_data);
  sweep = (float)sweep_of((double)fraction);
  update();
}
// As an action the fraction is the parameter; without one there is nothing
// to jump to.
void DoJump(Widget w, XEvent *, String *params, Cardinal *count) {
  if (!count || *count == 0)
    return;
  float fraction = std::strtof(params[0], nullptr);
  DoJump(w, nullptr, &fraction);
  set_thumb(thumb_of((double)sweep));
}

void DoQuit(Widget, XtPointer, XtPointer) {
  quit_or_ask();
}
void DoQuit(Widget w, XEvent *, String *, Cardinal *) {
  DoQuit(w, nullptr, nullptr);
}
