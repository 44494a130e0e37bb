// Stepping from event to event, Play, dragging the thumb with button 1, the
// two further View toggles and the status line. The viewer keeps its sweep
// position in single precision, so a step goes to the first float at or
// after the event's x: the event is applied and the line is drawn on the
// event's own pixel column.
#include <X11/IntrinsicP.h> // first: the private header below needs it

#include <X11/StringDefs.h>
#include <X11/Xaw/ScrollbarP.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>

#include "alg.h"
#include "event_log_panel.h"
#include "event_narration.h"
#include "queries.h"
#include "quorel_idle.h"
#include "quorel_state.h"
#include "status_text.h"

namespace {

constexpr unsigned long frame_ms = 16; // about 60 frames a second
// How long Play shows the last event in view before the finished diagram.
constexpr unsigned long finish_pause_ms = 600;
// A press this many pixels beside the thumb still takes it: the thumb is
// only a few pixels wide.
constexpr int thumb_slop = 4;

XtIntervalId play_timer = 0;
std::chrono::steady_clock::time_point last_frame;
String play_label = nullptr;
bool dragging = false;
std::string message;              // shown instead of the event line until the next move
std::string shown;                // what the status line shows now
alg_counts state_counts{0, 0, 0}; // as the last refresh counted them
// What the last step, Play frame or step back did, while the engine still
// stands where it left it.
step_story story;
const node *story_at = nullptr;
bool story_valid = false;

// Breaks a narration of at most about two lines' length after a "; " or a
// space, so that each line fits `columns`; the rest of a longer one is cut.
std::string two_lines(const std::string &text, size_t columns) {
  if (text.size() <= columns)
    return text + "\n ";
  size_t cut = text.rfind("; ", columns - 1);
  if (cut == std::string::npos || cut < columns / 2)
    cut = text.rfind(' ', columns - 1);
  if (cut == std::string::npos)
    cut = columns - 1;
  size_t rest = text[cut] == ';' ? cut + 2 : cut + 1;
  return text.substr(0, cut + (text[cut] == ';' ? 1 : 0)) + "\n" + text.substr(rest, columns);
}

void tell(const step_story &told) {
  story = told;
  story_at = alg_get_last_event();
  story_valid = true;
  status_refresh();
}

// The first float at or after x.
float float_at_or_after(double x) {
  float f = (float)x;
  if ((double)f < x)
    f = std::nextafter(f, INFINITY);
  return f;
}

// Thumb and engine follow a new sweep position. Beyond the square the
// thumb stays at the scrollbar's end, whole in view.
void move_sweep(float to) {
  sweep = to;
  Dimension length = 0, least = 0;
  XtVaGetValues(scroll_widget, XtNlength, &length, XtNminimumThumb, &least, nullptr);
  double end = length > least ? 1.0 - (double)least / (double)length : 1.0;
  if (sweep >= 0.0f)
    set_thumb(std::min(thumb_of((double)sweep), end));
  update();
}

// Moves to `to` as if arriving from the left: every event at or before it
// applied, none after it. Going forwards that is what the engine does; a
// position at or behind the engine's is first passed from below.
void arrive_at(float to) {
  if ((double)to <= alg_get_sweep())
    set_engine_sweep(std::nextafter((double)to, -INFINITY));
  move_sweep(to);
}

// Where the picture inside the window is finished: every place of the
// visible world is nearer to some site than to the sweep line, so no front
// and no unfinished edge is left in view. One site's distance to the far
// corners bounds the distance to the nearest site.
double finished_position() {
  const node *any = nullptr;
  for (const node *n = alg_get_sched(); n && !any; n = n->next)
    if (n->type == SITE)
      any = n;
  if (!any)
    return (double)wfac;
  double w = (double)wfac, h = (double)(height - origin_y) / (double)bigdim;
  double left = -(double)origin_x / (double)bigdim, top = -(double)origin_y / (double)bigdim;
  double reach = 0.0;
  for (double cx : {left, w})
    for (double cy : {top, h})
      reach = std::max(reach, std::hypot(cx - any->x, cy - any->y));
  return w + reach;
}

// The end of the sweep: past the last event known now and past the point
// where the visible diagram is finished.
float end_position() {
  double last = 0.0;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE || n->type == CIRCLE || n->type == CIRCDONE)
      last = std::max(last, n->x);
  return float_at_or_after(std::max(last, finished_position()));
}

void set_play_label(bool playing) {
  if (playButton_widget == nullptr)
    return;
  if (play_label == nullptr) {
    String label = nullptr;
    XtVaGetValues(playButton_widget, XtNlabel, &label, nullptr);
    play_label = XtNewString(label ? label : "Play");
  }
  XtVaSetValues(playButton_widget, XtNlabel, playing ? appResources.pause_label : play_label,
                nullptr);
}

// Whether every event still to come has its effect outside the visible
// world: no site is pending, and every pending circle event's vertex lies
// outside. The picture in view then changes only by edges growing to their
// ends, which End shows at once.
bool visible_diagram_complete() {
  if (alg_last_applied() == nullptr)
    return false;
  double w = (double)wfac, h = (double)height / (double)bigdim;
  for (const node *n = alg_next_event(); n; n = n->next) {
    if (n->type == SITE)
      return false;
    double vx = n->type == CIRCLE ? alg_circle_vertex_x(n) : 0.0, vy = n->y;
    if (n->type == CIRCLE && vx >= 0.0 && vx <= w && vy >= 0.0 && vy <= h)
      return false;
  }
  return true;
}

void finish_play(XtPointer, XtIntervalId *) {
  idle_stop();
  play_timer = 0;
  DoEnd(top_widget, nullptr, nullptr, nullptr);
  set_play_label(false);
}

void play_frame(XtPointer, XtIntervalId *);

// After the wait at an event the sweep goes on from there: the wait is no
// time the sweep owes.
void resume_play(XtPointer, XtIntervalId *) {
  last_frame = std::chrono::steady_clock::now();
  play_frame(nullptr, nullptr);
}

void play_frame(XtPointer, XtIntervalId *) {
  idle_stop();
  play_timer = 0;
  auto now = std::chrono::steady_clock::now();
  // A frame that took long (a big set) moves the sweep by the time it took,
  // so the speed stays steady; a stall of the whole program does not jump.
  double seconds = std::min(0.25, std::chrono::duration<double>(now - last_frame).count());
  last_frame = now;
  // A crossing time that is no positive number counts as the default 8 s.
  double speed = appResources.play_seconds > 0.0f ? 1.0 / (double)appResources.play_seconds : 0.125;
  speed *= play_speed();
  float end = end_position();
  float to = std::min(end, float_at_or_after((double)sweep + seconds * speed));
  // Stopping at events, a frame goes no further than the next one, so each
  // step's events get a wait of their own.
  const node *next = stop_at_events() ? alg_next_event() : nullptr;
  if (next != nullptr)
    to = std::min(to, float_at_or_after(next->x));
  step_mark mark = narration_mark();
  move_sweep(to);
  step_story told = narrate_since(mark);
  if (!told.applied.empty())
    tell(told);
  if (to >= end && alg_next_event() == nullptr) {
    set_play_label(false);
    return;
  }
  const bool wait_here = stop_at_events() && !told.applied.empty();
  XtAppContext app = XtWidgetToApplicationContext(top_widget);
  // Nothing left to happen in view: the rest is shown at once, after a
  // moment to see the last event.
  if (visible_diagram_complete()) {
    play_timer = XtAppAddTimeOut(app, std::max(finish_pause_ms, wait_here ? event_pause_ms() : 0),
                                 finish_play, nullptr);
    return;
  }
  if (wait_here) {
    play_timer = XtAppAddTimeOut(app, event_pause_ms(), resume_play, nullptr);
    return;
  }
  play_timer = XtAppAddTimeOut(app, frame_ms, play_frame, nullptr);
}

void toggle_view(int &flag, Widget entry) {
  flag = flag ? 0 : 1;
  set_check(entry, flag);
  refresh();
}

void apply_line_width() {
  int w = thick_lines ? 3 : 0;
  for (GC gc : {gcedge, gcpfront, gccircle, gcsweep, gcevent, gcdelaunay})
    XSetLineAttributes(display, gc, w, LineSolid, CapButt, JoinMiter);
}

} // namespace

void pause_play() {
  if (play_timer != 0) {
    XtRemoveTimeOut(play_timer);
    play_timer = 0;
    set_play_label(false);
  }
}

void DoNext(Widget, XtPointer, XtPointer) {
  pause_play();
  const node *next = alg_next_event();
  if (!next)
    return;
  float to = float_at_or_after(next->x);
  // Arriving where the engine already stands takes it back first, which
  // frees records the mark holds: that rare step goes untold, and the
  // status line names the last events as after any move.
  bool forwards = (double)to > alg_get_sweep();
  step_mark mark = narration_mark();
  arrive_at(to);
  if (forwards)
    tell(narrate_since(mark));
}
void DoNext(Widget w, XEvent *, String *, Cardinal *) {
  DoNext(w, nullptr, nullptr);
}

// Undoes the last applied event: back to just after the one before it, or
// to the start when there is none. Events that share the last one's
// position are undone with it.
void DoPrevious(Widget, XtPointer, XtPointer) {
  pause_play();
  const node *last = alg_last_applied();
  const node *before = alg_applied_before(last);
  while (before && (double)float_at_or_after(before->x) >= last->x)
    before = alg_applied_before(before);
  step_story undone = narrate_undo_to(before);
  if (before)
    arrive_at(float_at_or_after(before->x));
  else
    move_sweep(0.0f);
  if (last)
    tell(undone);
}
void DoPrevious(Widget w, XEvent *, String *, Cardinal *) {
  DoPrevious(w, nullptr, nullptr);
}

void DoHome(Widget, XEvent *, String *, Cardinal *) {
  pause_play();
  move_sweep(0.0f);
}

// Applying the last events can schedule circle events further on; the
// engine is moved on until nothing is pending.
void DoEnd(Widget, XEvent *, String *, Cardinal *) {
  pause_play();
  float end = end_position();
  set_engine_sweep(std::max((double)end, alg_get_sweep()));
  while (alg_next_event() != nullptr) {
    end = end_position();
    set_engine_sweep((double)end);
  }
  arrive_at(end);
}

// Play from where the sweep is; at the end it starts again from the left.
void DoPlay(Widget, XtPointer, XtPointer) {
  if (play_timer != 0) {
    pause_play();
    return;
  }
  if (alg_next_event() == nullptr && sweep >= end_position())
    move_sweep(0.0f);
  last_frame = std::chrono::steady_clock::now();
  play_timer =
      XtAppAddTimeOut(XtWidgetToApplicationContext(top_widget), frame_ms, play_frame, nullptr);
  set_play_label(true);
}
void DoPlay(Widget w, XEvent *, String *, Cardinal *) {
  DoPlay(w, nullptr, nullptr);
}

// Button 1 on the thumb drags it, as button 2 does; on the trough beside it
// it steps to the next event (right of the thumb) or the previous one.
void DoThumbPress(Widget w, XEvent *event, String *, Cardinal *) {
  if (event == nullptr || event->type != ButtonPress || !XtIsSubclass(w, scrollbarWidgetClass))
    return;
  ScrollbarWidget bar = reinterpret_cast<ScrollbarWidget>(w);
  int at = bar->scrollbar.orientation == XtorientHorizontal ? event->xbutton.x : event->xbutton.y;
  int lo = bar->scrollbar.topLoc, hi = lo + bar->scrollbar.shownLength;
  dragging = at >= lo - thumb_slop && at <= hi + thumb_slop;
  if (!dragging) {
    // The trough moves toward the press, an event at a time. No scroll is
    // started, so the release that follows moves nothing.
    if (at > hi)
      DoNext(w, nullptr, nullptr);
    else
      DoPrevious(w, nullptr, nullptr);
    return;
  }
  pause_play();
  String direction = const_cast<String>("Continuous");
  XtCallActionProc(w, "StartScroll", event, &direction, 1);
}

void DoThumbDrag(Widget w, XEvent *event, String *, Cardinal *) {
  if (!dragging)
    return;
  XtCallActionProc(w, "MoveThumb", event, nullptr, 0);
  XtCallActionProc(w, "NotifyThumb", event, nullptr, 0);
}

void DoQueue(Widget w, XtPointer, XtPointer) {
  toggle_view(draw_queue, w);
}
void DoQueue(Widget, XEvent *, String *, Cardinal *) {
  toggle_view(draw_queue, view_menu[3].widget);
}
void DoThick(Widget w, XtPointer, XtPointer) {
  thick_lines = thick_lines ? 0 : 1;
  apply_line_width();
  set_check(w, thick_lines);
  refresh();
}
void DoThick(Widget, XEvent *, String *, Cardinal *) {
  DoThick(view_menu[4].widget, nullptr, nullptr);
}

void status_message(const char *text) {
  message = text ? text : "";
  if (text)
    status_refresh();
}

void status_refresh(const alg_counts *counts) {
  if (counts)
    state_counts = *counts;
  if (status_widget == nullptr)
    return;
  // The line holds as many characters of its font as the widget is wide
  // (6 pixels each in the 6x13 font; a larger font given by the resources
  // holds fewer, and the text is broken to them, never cut).
  Dimension wide = 0;
  XFontStruct *font = nullptr;
  XtVaGetValues(status_widget, XtNwidth, &wide, XtNfont, &font, nullptr);
  const int letter = font != nullptr && font->max_bounds.width > 0 ? font->max_bounds.width : 6;
  size_t columns = wide > 2 * letter + 12 ? (size_t)(wide - 12) / (size_t)letter : 80;
  if (story_valid && story_at != alg_get_last_event())
    story_valid = false;
  // The narration has two lines; the state the third.
  std::string event = story_valid && !story.empty() ? story_line(story, 2 * columns - 8)
                                                    : status_event_line(2 * columns - 8);
  event = two_lines(event, columns);
  std::string text = (message.empty() ? event : two_lines(message, columns)) + "\n" +
                     status_state_line((double)sweep, state_counts) + status_dot +
                     play_speed_text();
  event_log_refresh();
  if (text == shown)
    return;
  shown = text;
  XtVaSetValues(status_widget, XtNlabel, shown.c_str(), nullptr);
}
