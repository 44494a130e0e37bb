// The viewer's lifetimes and limits (see quorel_limits.h). The display wait
// is an alarm, since the X library has no time-out of its own for opening a
// display; the idle and lifetime limits are toolkit time-outs; the
// readiness byte goes to a descriptor webspawn left open for it.
#include "quorel_limits.h"

#include <X11/StringDefs.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

#include "alg.h"
#include "confine.h"
#include "error.h"
#include "io.h"
#include "quorel_state.h"

namespace {

struct limit_values {
  int idle_timeout;       // seconds without input before the viewer ends; 0: never
  int export_pixel_limit; // most pixels of an exported picture
};
limit_values limit_resources;

XtResource limit_table[] = {
    {const_cast<char *>("idleTimeout"), const_cast<char *>("IdleTimeout"),
     const_cast<char *>(XtRInt), sizeof(int), XtOffsetOf(limit_values, idle_timeout),
     const_cast<char *>(XtRString), const_cast<char *>("7200")},
    {const_cast<char *>("exportPixelLimit"), const_cast<char *>("ExportPixelLimit"),
     const_cast<char *>(XtRInt), sizeof(int), XtOffsetOf(limit_values, export_pixel_limit),
     const_cast<char *>(XtRString), const_cast<char *>("16000000")},
};

// Made before the alarm is set: the handler may only write it.
char display_message[512];

void display_timed_out(int) {
  ssize_t written = write(STDERR_FILENO, display_message, strlen(display_message));
  (void)written; // nowhere else to say it
  _exit(1);
}

// A whole number of seconds from the environment; fallback when unset or
// not a number.
long seconds_from(const char *variable, long fallback) {
  const char *text = getenv(variable);
  if (text == nullptr || *text < '0' || *text > '9')
    return fallback;
  errno = 0;
  char *end;
  long value = strtol(text, &end, 10);
  return errno == 0 && *end == '\0' ? value : fallback;
}

XtAppContext app_context;
time_t started, last_input;
long lifetime_limit; // seconds in all; 0: no cap
XtIntervalId clock_timer = 0;

// Looks at the clock when the nearer of the two limits is due, and ends
// the viewer once one has passed.
void watch_clock(XtPointer, XtIntervalId *) {
  clock_timer = 0;
  const time_t now = time(nullptr);
  long wait = LONG_MAX;
  if (limit_resources.idle_timeout > 0) {
    long idle_left = last_input + limit_resources.idle_timeout - now;
    if (idle_left <= 0) {
      fprintf(stderr, "quorel: no input for %d seconds (idleTimeout); ending\n",
              limit_resources.idle_timeout);
      std::exit(0);
    }
    wait = idle_left;
  }
  if (lifetime_limit > 0) {
    long life_left = started + lifetime_limit - now;
    if (life_left <= 0) {
      fprintf(stderr, "quorel: running for %ld seconds, the most allowed here; ending\n",
              lifetime_limit);
      std::exit(0);
    }
    wait = std::min(wait, life_left);
  }
  if (wait != LONG_MAX)
    clock_timer = XtAppAddTimeOut(app_context, (unsigned long)std::min(wait, 86400L) * 1000,
                                  watch_clock, nullptr);
}

// The readiness byte, once: the descriptor is then closed, so that nothing
// the viewer does later can write to it.
int ready_fd = -1;

void say_ready() {
  if (ready_fd < 0)
    return;
  ssize_t written = write(ready_fd, "1", 1);
  (void)written; // webspawn gone: nobody waits for it any more
  close(ready_fd);
  ready_fd = -1;
}

void main_window_mapped(Widget, XtPointer, XEvent *event, Boolean *) {
  if (event->type == MapNotify)
    say_ready();
}

// The drawing area destroyed by another client: the viewer ends as when
// its main window goes, but keeps the sites in a file of their own first.
[[noreturn]] void drawing_area_gone() {
  const char *dir = getenv("TMPDIR");
  std::string name =
      std::string(dir != nullptr && *dir == '/' ? dir : "/tmp") + "/quorel-recovery-XXXXXX.txt";
  int fd = mkstemps(name.data(), 4);
  if (fd >= 0)
    close(fd);
  if (fd >= 0 && io_write_points(name.c_str()) == 0) {
    fprintf(stderr, "quorel: the drawing area was destroyed; its sites are saved in %s\n",
            name.c_str());
  } else {
    fprintf(stderr, "quorel: the drawing area was destroyed; its sites could not be saved: %s\n",
            fd >= 0 ? error_get() : strerror(errno));
    if (fd >= 0)
      unlink(name.c_str());
  }
  std::exit(0);
}

// The area's end is acted on once the events already queued are handled.
// When the whole main window went, its own DestroyNotify follows the
// area's: the viewer then ends as it does for that, with nothing saved.
bool area_gone = false;

Boolean end_without_area(XtPointer) {
  Display *d = XtDisplay(top_widget);
  XSync(d, False);
  XEvent event;
  if (XCheckTypedWindowEvent(d, XtWindow(top_widget), DestroyNotify, &event))
    std::exit(0);
  drawing_area_gone();
}

void note_area_gone() {
  if (area_gone)
    return;
  area_gone = true;
  XtAppAddWorkProc(app_context, end_without_area, nullptr);
}

void area_destroyed(Widget, XtPointer, XEvent *event, Boolean *) {
  if (event->type == DestroyNotify && event->xdestroywindow.window == window)
    note_area_gone();
}

// Drawing into the destroyed area may fail before its DestroyNotify
// arrives; those errors mean the same. Every other error goes to the
// handler the toolkit set.
XErrorHandler toolkit_error_handler = nullptr;

int on_x_error(Display *d, XErrorEvent *error) {
  if ((error->error_code == BadWindow || error->error_code == BadDrawable) &&
      error->resourceid == window) {
    note_area_gone();
    return 0;
  }
  return toolkit_error_handler != nullptr ? toolkit_error_handler(d, error) : 0;
}

// Under an address-space limit (as webspawn sets one), the kept states get
// an eighth of it at most, so that they cannot use up what the diagram
// itself needs.
void fit_kept_states() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    return;
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  size_t eighth = pages > 0 && page > 0 ? (size_t)pages * (size_t)page / 8 : 0;
  alg_keep_states(std::min({eighth, size_t(2) << 30, (size_t)limit.rlim_cur / 8}));
}

} // namespace

void limits_before_display() {
  const long timeout = seconds_from("QUOREL_DISPLAY_TIMEOUT", 10);
  if (timeout <= 0)
    return;
  const char *name = getenv("DISPLAY");
  snprintf(display_message, sizeof display_message,
           "quorel: no answer from the display %s within %ld seconds\n",
           name != nullptr ? name : "(DISPLAY is not set)", timeout);
  signal(SIGALRM, display_timed_out);
  alarm((unsigned)std::min(timeout, 86400L));
}

void limits_after_start(XtAppContext app) {
  alarm(0);
  signal(SIGALRM, SIG_DFL);
  app_context = app;
  XtGetApplicationResources(top_widget, &limit_resources, limit_table, XtNumber(limit_table),
                            nullptr, 0);
  // A viewer started for a visitor takes resources from the visitor's own
  // X server too: there they may lower the limits, never lift them.
  if (confine_directory() != nullptr) {
    const limit_values most = {7200, 16000000};
    if (limit_resources.idle_timeout <= 0 || limit_resources.idle_timeout > most.idle_timeout)
      limit_resources.idle_timeout = most.idle_timeout;
    if (limit_resources.export_pixel_limit <= 0 ||
        limit_resources.export_pixel_limit > most.export_pixel_limit)
      limit_resources.export_pixel_limit = most.export_pixel_limit;
  }
  started = last_input = time(nullptr);
  lifetime_limit = seconds_from("QUOREL_LIFETIME_LIMIT", 0);
  watch_clock(nullptr, nullptr);

  toolkit_error_handler = XSetErrorHandler(on_x_error);
  XtAddEventHandler(simple_widget, StructureNotifyMask, False, area_destroyed, nullptr);

  fit_kept_states();

  const char *fd_text = getenv("WEBSPAWN_READY_FD");
  if (fd_text != nullptr) {
    char *end;
    long fd = strtol(fd_text, &end, 10);
    if (*fd_text != '\0' && *end == '\0' && fd > STDERR_FILENO && fd < INT_MAX &&
        fcntl((int)fd, F_SETFD, FD_CLOEXEC) == 0)
      ready_fd = (int)fd;
    unsetenv("WEBSPAWN_READY_FD");
  }
  if (ready_fd >= 0) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(XtDisplay(top_widget), XtWindow(top_widget), &attributes) &&
        attributes.map_state != IsUnmapped)
      say_ready();
    else
      XtAddEventHandler(top_widget, StructureNotifyMask, False, main_window_mapped, nullptr);
  }
}

void limits_saw_event(const XEvent &event) {
  switch (event.type) {
  case KeyPress:
  case ButtonPress:
  case MotionNotify:
    last_input = time(nullptr);
    break;
  default:
    break;
  }
}

long export_pixel_limit() {
  return limit_resources.export_pixel_limit;
}
