// Exploring the diagram: the Delaunay dual on and off, and dragging a site
// with button 1. A drag moves the site through the engine at every motion,
// behind the sweep line as well as ahead of it, and is one change of the
// site set for undo.
#include <X11/Xlib.h>

#include "alg.h"
#include "error.h"
#include "quorel_state.h"

namespace {

// A press within this many pixels of a site takes it (the removal radius:
// twice the rounded distance below the diameter of a drawn site).
constexpr int grab_diameter = 7;

struct drag_state {
  bool pressed = false;                // button 1 went down on a site
  bool moved = false;                  // and the pointer has moved since
  double site_x = 0.0, site_y = 0.0;   // where the site is now
  double press_x = 0.0, press_y = 0.0; // where button 1 went down
};
drag_state drag;

// The dragged site, found again by its place: the node may be gone (undo,
// Reset and Load replace the set) without the drag hearing of it.
node *dragged_site() {
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && n->x == drag.site_x && n->y == drag.site_y)
      return n;
  return nullptr;
}

bool motion_point(XEvent *event, double &x, double &y) {
  if (event == nullptr || event->type != MotionNotify)
    return false;
  x = (double)(event->xmotion.x - origin_x) / (double)bigdim;
  y = (double)(event->xmotion.y - origin_y) / (double)bigdim;
  return true;
}

} // namespace

void DoDelaunay(Widget w, XtPointer, XtPointer) {
  draw_delaunay = draw_delaunay ? 0 : 1;
  set_check(w, draw_delaunay);
  refresh();
}
void DoDelaunay(Widget, XEvent *, String *, Cardinal *) {
  DoDelaunay(view_menu[5].widget, nullptr, nullptr);
}

bool drag_press(double x, double y) {
  drag_cancel();
  double distance = 0.0;
  node *site = alg_closest_site(x, y, &distance);
  if (site == nullptr || 2 * (int)(distance * (double)bigdim + 0.5) >= grab_diameter)
    return false;
  drag.pressed = true;
  drag.moved = false;
  drag.site_x = site->x;
  drag.site_y = site->y;
  drag.press_x = x;
  drag.press_y = y;
  return true;
}

void drag_cancel() {
  if (drag.pressed && drag.moved)
    history_commit();
  drag.pressed = false;
}

void DoDrag(Widget, XEvent *event, String *, Cardinal *) {
  double x, y;
  if (!drag.pressed || !motion_point(event, x, y))
    return;
  node *site = dragged_site();
  if (site == nullptr) {
    drag_cancel();
    return;
  }
  if (!drag.moved) {
    pause_play();
    history_begin();
    drag.moved = true;
  }
  // Onto another site the engine refuses; the site waits where it was.
  if (alg_move_site(site, x, y) == 0) {
    drag.site_x = x;
    drag.site_y = y;
  } else {
    error_clear();
  }
  sites_changed();
  refresh();
}

void DoDrop(Widget, XEvent *, String *, Cardinal *) {
  if (!drag.pressed)
    return;
  bool moved = drag.moved;
  drag_cancel();
  // A press on a site that never moved adds a site there, as before.
  if (!moved)
    add_site_at(drag.press_x, drag.press_y);
}
