// Input that arrives while the idle work has the engine away from the
// viewer's state is handled as if there were no idle work: a key or a
// click dispatched by the toolkit, after some slices of the work or after
// all of them, leaves the same picture and the same engine state as in a
// viewer that does no idle work.
#include <gtest/gtest.h>

#include <X11/Intrinsic.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <signal.h>
#include <sys/wait.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "alg.h"
#include "private_xvfb.h"
#include "quorel_idle.h"
#include "quorel_state.h"
#include "site_labels.h"
#include "sweep_support.h"

namespace {

pid_t server = -1;

class IdleWork : public testing::Test {
protected:
  static void SetUpTestSuite() {
    std::string name = start_private_xvfb(XVFB_PATH, server);
    ASSERT_FALSE(name.empty()) << "Xvfb did not start";
    setenv("DISPLAY", name.c_str(), 1);
    static char program[] = "quorel";
    static char *argv[] = {program, nullptr};
    quorel_start(1, argv);
  }
  static void TearDownTestSuite() {
    if (server > 0) {
      kill(server, SIGTERM);
      waitpid(server, nullptr, 0);
    }
  }
  void TearDown() override { idle_enabled = true; }

  // Enough random sites that the work has something to do (the schedule
  // holds more than 20,000 records), the sweep at the left border.
  static void load(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> x(0.0, (double)wfac),
        y(0.0, (double)height / (double)bigdim);
    std::vector<double> xy;
    for (int i = 0; i < 25000; i++) {
      xy.push_back(x(random));
      xy.push_back(y(random));
    }
    load(xy);
  }

  static void load(const std::vector<double> &xy) {
    idle_stop();
    alg_reset();
    labels_reset();
    labels_add_sites(xy.data(), (long)xy.size() / 2, nullptr, nullptr);
    sites_changed();
    sweep = 0.0f;
    update();
  }

  static std::vector<char> pixels() {
    XSync(display, False);
    XImage *image = XGetImage(display, pixmap, 0, 0, width, height, AllPlanes, ZPixmap);
    std::vector<char> out(image->data, image->data + (size_t)image->bytes_per_line * height);
    XDestroyImage(image);
    return out;
  }
};

// An input event as the server would deliver it to the drawing area,
// dispatched the way the main loop dispatches every event.
void dispatch_key(KeySym key) {
  XEvent e{};
  e.xkey.type = KeyPress;
  e.xkey.display = display;
  e.xkey.window = window;
  e.xkey.root = DefaultRootWindow(display);
  e.xkey.keycode = XKeysymToKeycode(display, key);
  e.xkey.same_screen = True;
  XtDispatchEvent(&e);
  e.xkey.type = KeyRelease;
  XtDispatchEvent(&e);
}

void dispatch_click(int x, int y) {
  XEvent e{};
  e.xbutton.type = ButtonPress;
  e.xbutton.display = display;
  e.xbutton.window = window;
  e.xbutton.root = DefaultRootWindow(display);
  e.xbutton.button = Button1;
  e.xbutton.x = x;
  e.xbutton.y = y;
  e.xbutton.same_screen = True;
  XtDispatchEvent(&e);
  e.xbutton.type = ButtonRelease;
  e.xbutton.state = Button1Mask;
  XtDispatchEvent(&e);
}

struct input {
  const char *what;
  void (*send)();
};

TEST_F(IdleWork, InputWhileTheEngineIsAwayEndsAsWithoutTheWork) {
  const input inputs[] = {
      {"End", [] { dispatch_key(XK_End); }},
      {"Right", [] { dispatch_key(XK_Right); }},
      {"End, then Home",
       [] {
         dispatch_key(XK_End);
         dispatch_key(XK_Home);
       }},
      {"a click ahead of the sweep", [] { dispatch_click(300, 150); }},
  };
  // After the first slice (the engine just left), part way (a slice replays
  // 15,000 records at most, the work here ten times that), and after the
  // last (the engine back, the copies made).
  const int slices[] = {1, 3, INT_MAX};
  for (const input &in : inputs) {
    SCOPED_TRACE(in.what);
    load(20261217);
    idle_enabled = false;
    in.send();
    const std::vector<char> want_pixels = pixels();
    const std::vector<std::string> want_state = engine_state();
    for (int n : slices) {
      SCOPED_TRACE("after " + std::to_string(n) + " slices");
      load(20261217);
      idle_enabled = true;
      int ran = idle_run(n);
      if (n != INT_MAX) {
        ASSERT_EQ(ran, n);
        ASSERT_TRUE(idle_away()) << "the engine should stand where the work took it";
      } else {
        EXPECT_FALSE(idle_away());
        EXPECT_GE(alg_get_kept().states, 2);
      }
      in.send();
      EXPECT_FALSE(idle_away());
      EXPECT_EQ(state_difference(engine_state(), want_state), "");
      EXPECT_TRUE(pixels() == want_pixels) << "the picture differs";
    }
  }
}

// A square grid in the left third: its circles are small, so every event
// lies left of the scrollbar's end, and the move there passes the last
// record well before it. The work still ends, and End finds its copy.
TEST_F(IdleWork, EndsWhenEveryEventLiesBeforeTheScrollbarsEnd) {
  std::vector<double> xy;
  for (int i = 0; i < 150; i++)
    for (int j = 0; j < 150; j++) {
      xy.push_back(0.01 + 0.002 * i);
      xy.push_back(0.2 + 0.002 * j);
    }
  load(xy);
  idle_enabled = false;
  dispatch_key(XK_End);
  const std::vector<char> want_pixels = pixels();
  const std::vector<std::string> want_state = engine_state();
  load(xy);
  idle_enabled = true;
  const int most = 100000;
  EXPECT_LT(idle_run(most), most);
  EXPECT_FALSE(idle_away());
  long restores = alg_get_kept().restores;
  dispatch_key(XK_End);
  EXPECT_GT(alg_get_kept().restores, restores);
  EXPECT_EQ(state_difference(engine_state(), want_state), "");
  EXPECT_TRUE(pixels() == want_pixels) << "the picture differs";
}

} // namespace
