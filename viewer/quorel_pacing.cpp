// How fast Play goes and whether it stops at events: the keys + and - (and
// the keypad's) step the speed through x0.5, x1, x2 and x4 of the
// playSeconds crossing, and s (View, Stop at Events) makes Play wait
// eventPause seconds at each event with its narration in view, so a class
// can follow one event at a time. Play reads both at every frame, so a
// change takes effect while it runs.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/SmeLine.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <string>

#include "quorel_state.h"

namespace {

char *S(const char *s) {
  return const_cast<char *>(s);
}

// The steps of the speed, slowest first; x1 is the playSeconds crossing.
constexpr double speeds[] = {0.5, 1.0, 2.0, 4.0};
constexpr int normal_speed = 1;
int speed_step = normal_speed;

bool stopping = false;
Widget faster_entry = nullptr, slower_entry = nullptr, stop_entry = nullptr;

struct pacing_values {
  float event_pause; // seconds Play waits at an event when stopping at events
};
pacing_values values{1.5f};

XtResource resources[] = {
    {S("eventPause"), S("EventPause"), S(XtRFloat), sizeof(float),
     XtOffsetOf(pacing_values, event_pause), S(XtRString), S("1.5")},
};

// At either end of the steps its entry is greyed out: there is no faster
// than x4 or slower than x0.5.
void show_speed() {
  if (faster_entry != nullptr)
    XtSetSensitive(faster_entry, speed_step + 1 < (int)std::size(speeds));
  if (slower_entry != nullptr)
    XtSetSensitive(slower_entry, speed_step > 0);
  status_refresh();
}

void change_speed(int by) {
  int to = speed_step + by;
  if (to < 0 || to >= (int)std::size(speeds)) {
    XBell(XtDisplay(top_widget), 0);
    return;
  }
  speed_step = to;
  show_speed();
}

void DoFaster(Widget, XtPointer, XtPointer) {
  change_speed(1);
}
void DoFaster(Widget w, XEvent *, String *, Cardinal *) {
  DoFaster(w, nullptr, nullptr);
}
void DoSlower(Widget, XtPointer, XtPointer) {
  change_speed(-1);
}
void DoSlower(Widget w, XEvent *, String *, Cardinal *) {
  DoSlower(w, nullptr, nullptr);
}

void DoStopAtEvents(Widget, XtPointer, XtPointer) {
  stopping = !stopping;
  set_check(stop_entry, stopping ? 1 : 0);
  char text[96];
  if (stopping)
    std::snprintf(text, sizeof text, "Stop at Events: Play waits %g s at each event",
                  (double)values.event_pause);
  else
    std::snprintf(text, sizeof text, "Stop at Events off: Play runs through the events");
  status_message(text);
}
void DoStopAtEvents(Widget w, XEvent *, String *, Cardinal *) {
  DoStopAtEvents(w, nullptr, nullptr);
}

XtActionsRec actions[] = {
    // Play one speed step faster, up to x4 (+).
    {S("do-faster"), static_cast<XtActionProc>(DoFaster)},
    // Play one speed step slower, down to x0.5 (-).
    {S("do-slower"), static_cast<XtActionProc>(DoSlower)},
    // Toggle Play's wait at each event (View, Stop at Events; s).
    {S("do-stop-at-events"), static_cast<XtActionProc>(DoStopAtEvents)},
};

Widget add_entry(const char *name, WidgetClass cls, XtCallbackProc handler) {
  Widget entry = XtCreateManagedWidget(name, cls, viewMenu_widget, nullptr, 0);
  if (handler != nullptr)
    XtAddCallback(entry, XtNcallback, handler, nullptr);
  return entry;
}

} // namespace

void pacing_start(XtAppContext app) {
  XtAppAddActions(app, actions, XtNumber(actions));
  XtGetApplicationResources(top_widget, &values, resources, XtNumber(resources), nullptr, 0);
  // A wait that is no number, or less than nothing, is none; one of more
  // than an hour is an hour (the toolkit's timer counts milliseconds).
  if (!(values.event_pause >= 0.0f))
    values.event_pause = 0.0f;
  values.event_pause = std::min(values.event_pause, 3600.0f);
  add_entry("line", smeLineObjectClass, nullptr);
  faster_entry = add_entry("faster", smeBSBObjectClass, DoFaster);
  slower_entry = add_entry("slower", smeBSBObjectClass, DoSlower);
  stop_entry = add_entry("stopAtEvents", smeBSBObjectClass, DoStopAtEvents);
}

void pacing_setup() {
  set_check(stop_entry, stopping ? 1 : 0);
  show_speed();
}

double play_speed() {
  return speeds[speed_step];
}

std::string play_speed_text() {
  char text[32];
  std::snprintf(text, sizeof text, "speed x%g", speeds[speed_step]);
  return text;
}

bool stop_at_events() {
  return stopping;
}

unsigned long event_pause_ms() {
  return (unsigned long)std::lround(1000.0 * (double)values.event_pause);
}
