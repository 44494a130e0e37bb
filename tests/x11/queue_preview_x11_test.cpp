// The Event Queue panel, the preview of the next step's circle event and the
// Delaunay view without duals of edges of no length, seen in the real
// viewer: the panel lists what is pending and follows Next, Previous and
// new sites; the next colour marks the circle and the arc of a circle event
// before it happens and nothing before a site event.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

testing::Environment *const server = register_server();

// The colours under the fallback resources: nextColor Chartreuse4 and
// delaunayColor DarkCyan.
constexpr rgb next_colour{69, 139, 0}, dark_cyan{0, 139, 139};
// The drawing area is 550 pixels wide: a world unit is 550 pixels.
constexpr double unit = 550.0;

// Three sites whose one circle event comes after the last site: its circle
// has centre (0.41, 0.49) and radius 0.310, so it happens at x = 0.720.
const char *three = "0.1 0.5\n0.3 0.2\n0.4 0.8\n";

class QueueAndPreview : public ViewerFixture {
protected:
  QueueAndPreview() : ViewerFixture(QUOREL_PATH, "queue") {}

  Window info_button = 0;

  // Of the form's eight buttons in a row the third is Info.
  void start() {
    ASSERT_NO_FATAL_FAILURE(ViewerFixture::start());
    ASSERT_EQ(buttons.size(), 8u);
    info_button = buttons[2];
  }
  void keys(const std::string &what) {
    pointer_to(simple, 500, 380);
    ASSERT_EQ(sh("xdotool key --delay 5 " + what), 0);
  }
  void load(const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name) << text;
    keys("ctrl+l");
    type_in_dialog(name);
  }
  // The Info menu's fifth entry, Event Queue; its text widget, the tallest
  // child of the panel's form.
  Window open_queue() {
    pointer_to(info_button, 10, 8);
    EXPECT_EQ(sh("xdotool mousedown 1"), 0);
    Window menu = wait_menu(10s);
    EXPECT_NE(menu, 0u) << "menu did not pop up";
    if (menu == 0)
      return 0;
    int x, y, w, h;
    geometry(menu, x, y, w, h);
    pointer_to(menu, w / 2, h * 9 / 10);
    EXPECT_EQ(sh("xdotool mouseup 1"), 0);
    Window shell = find_toplevel("eventQueue_shell", 10s);
    EXPECT_NE(shell, 0u);
    if (shell == 0)
      return 0;
    std::vector<Window> form = children(shell);
    return tallest(form.empty() ? form : children(form[0]));
  }
  void lists(Window text, const std::vector<std::string> &lines, const char *what) {
    wait_for(
        text,
        [&](const image &i) {
          for (const std::string &line : lines)
            if (!shows_text(i, "6x13", line))
              return false;
          return true;
        },
        what);
  }
  // Pixels of colour c within 3 pixels of the world point (x, y).
  static int near_point(const image &i, rgb c, double x, double y) {
    const int px = (int)std::lround(x * unit), py = (int)std::lround(y * unit);
    return i.count(c, std::max(px - 3, 0), std::max(py - 3, 0), std::min(px + 4, i.w),
                   std::min(py + 4, i.h));
  }
};

TEST_F(QueueAndPreview, TheEventQueueListsThePendingEventsAndFollowsTheSweepAndTheSites) {
  start();
  load("three.txt", three);
  Window text = open_queue();
  ASSERT_NE(text, 0u);
  lists(text,
        {">   1. x = 0.100  p1 at (0.100, 0.500): site event",
         "    2. x = 0.300  p2 at (0.300, 0.200): site event",
         "    3. x = 0.400  p3 at (0.400, 0.800): site event"},
        "the three sites, the first marked");
  keys("Right");
  lists(text, {">   1. x = 0.300  p2 at (0.300, 0.200): site event"}, "the queue after Next");
  keys("Right Right");
  lists(text, {">   1. x = 0.720  circle event of p2, p1, p3: the arc of p1 vanishes"},
        "the circle event, once the last site is passed");
  keys("Right");
  lists(text, {"No event pending: the sweep line has passed every site and circle event."},
        "nothing left");
  keys("Left");
  lists(text, {">   1. x = 0.720  circle event of p2, p1, p3:"}, "the queue after Previous");
  // New sites join the queue (the panel covers the drawing area, so
  // Random Points adds them).
  keys("Home ctrl+p");
  lists(text, {"    4. x =", " p4 at"}, "the random sites");
}

TEST_F(QueueAndPreview, TheNextCircleEventsArcAndCircleShowInTheNextColourBeforeItHappens) {
  start();
  load("three.txt", three);
  // Two sites applied, a site event next: nothing in the next colour.
  keys("Right Right");
  image before_site = grab(simple);
  EXPECT_EQ(before_site.count(next_colour), 0);
  // The last site applied, the circle event next: its circle's top
  // (0.41, 0.18) and the arc of p1, at y = 0.49 x = 0.250 with the sweep
  // at 0.4, in the next colour.
  keys("Right");
  image before_circle = wait_for(
      simple, [](const image &i) { return i.count(next_colour) > 100; }, "the preview");
  EXPECT_GT(near_point(before_circle, next_colour, 0.41, 0.49 - 0.3101), 0) << "circle top";
  EXPECT_GT(near_point(before_circle, next_colour, 0.2498, 0.49), 0) << "the arc of p1";
  // The circle event applied, none pending: the preview is gone.
  keys("Right");
  wait_for(
      simple, [](const image &i) { return i.count(next_colour) == 0; }, "no preview at the end");
}

// Four cocircular sites: the sweep makes an edge of no length between the
// two vertices it puts at the square's centre, whose dual would be a
// diagonal. The Delaunay view shows the four sides and no diagonal.
TEST_F(QueueAndPreview, TheDelaunayViewDrawsNoDualOfAnEdgeOfNoLength) {
  start();
  load("square.txt", "0.2 0.2\n0.5 0.2\n0.2 0.5\n0.5 0.5\n");
  keys("End d");
  image view = wait_for(
      simple, [](const image &i) { return i.count(dark_cyan) > 200; }, "the dual");
  for (auto [x, y] : {std::pair{0.3, 0.2}, {0.2, 0.3}, {0.5, 0.4}, {0.4, 0.5}})
    EXPECT_GT(near_point(view, dark_cyan, x, y), 0) << "side at (" << x << ", " << y << ")";
  for (auto [x, y] : {std::pair{0.275, 0.275}, {0.425, 0.425}, {0.425, 0.275}, {0.275, 0.425}})
    EXPECT_EQ(near_point(view, dark_cyan, x, y), 0) << "diagonal at (" << x << ", " << y << ")";
}

} // namespace
