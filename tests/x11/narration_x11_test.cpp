// What the viewer says a step did, seen on the screen: every event of a step
// that applies several at one x, the Info menu's Event Log that lists them,
// what a step back undid, and what undo, redo, Random Points and Reset did;
// and how a class is paced through it: Play's speed, its wait at each
// event, the Examples menu's sets and the Export dialog's whole label.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

testing::Environment *const server = register_server();

const char status_font[] = "6x13";
// The Event Log's font.
const char panel_font[] = "6x13";
// The toolkit's default font, which the dialog's label has.
const char default_font[] = "-*-*-*-R-*-*-*-120-*-*-*-*-ISO8859-*";

class Narration : public ViewerFixture {
protected:
  Narration() : ViewerFixture(QUOREL_PATH, "narration") {}

  Window view_button = 0, info_button = 0, previous_button = 0, examples_button = 0;

  // Of the form's eight buttons in a row the second is View, the third
  // Info, the fifth Previous, the last Examples.
  void start(std::vector<std::string> args = {}) {
    ASSERT_NO_FATAL_FAILURE(ViewerFixture::start(args));
    ASSERT_EQ(buttons.size(), 8u);
    view_button = buttons[1];
    info_button = buttons[2];
    previous_button = buttons[4];
    examples_button = buttons[7];
  }

  void keys(const std::string &what) {
    pointer_to(simple, 275, 200);
    ASSERT_EQ(sh("xdotool key --delay 5 " + what), 0);
  }
  void load(const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name) << text;
    keys("ctrl+l");
    type_in_dialog(name);
  }
  void says(const std::string &text, const char *what) {
    wait_for(
        status, [&](const image &i) { return shows_text(i, status_font, text); }, what);
  }
  // Saves the sites through the Save dialog and counts the file's sites.
  int saved_sites(const std::string &name) {
    keys("ctrl+s");
    Window input = find_toplevel("input", 10s);
    EXPECT_NE(input, 0u) << "dialog did not pop up";
    sh("xdotool type --delay 5 '" + name + "'");
    sh("xdotool key Return");
    EXPECT_TRUE(wait_until([&] { return input == 0 || !viewable(input); }, 10s));
    says("saved to " + name, "the save");
    std::ifstream in(dir + "/" + name);
    int sites = 0;
    for (std::string line; std::getline(in, line);)
      sites += !line.empty() && line[0] != '#';
    return sites;
  }
};

// Rows of the View menu and where its pacing entries are: seven switches,
// a separator of no height, Faster, Slower and Stop at Events.
constexpr int view_rows = 10, faster_row = 7, slower_row = 8;

// A 3 x 3 grid: its first Next applies three site events at once, more
// than the status line holds.
const char *grid = "0.3 0.25\n0.3 0.45\n0.3 0.65\n0.5 0.25\n0.5 0.45\n0.5 0.65\n"
                   "0.7 0.25\n0.7 0.45\n0.7 0.65\n";

TEST_F(Narration, AStepOfThreeEventsIsCountedAndTheEventLogListsThem) {
  start();
  load("grid.txt", grid);
  keys("Right");
  says("3 events applied (Info, Event Log lists them)", "the step counted");
  choose(info_button, 3, 5);
  Window shell = find_toplevel("eventLog_shell", 10s);
  ASSERT_NE(shell, 0u);
  std::vector<Window> form = children(shell);
  ASSERT_EQ(form.size(), 1u);
  Window text = tallest(children(form[0]));
  ASSERT_NE(text, 0u);
  wait_for(
      text,
      [](const image &i) {
        return shows_text(i, panel_font, ">    1. p3 at (0.300, 0.650): site event,") &&
               shows_text(i, panel_font, ">    3. p1 at (0.300, 0.250): site event,");
      },
      "the three site events, marked");
  // The log follows the next step: the three older events lose their mark.
  keys("Right");
  wait_for(
      text,
      [](const image &i) {
        return shows_text(i, panel_font, "     1. p3 at (0.300, 0.650): site event,") &&
               shows_text(i, panel_font,
                          ">    4. p6 at (0.500, 0.650): site event, splits the arc of p3");
      },
      "the log after the second step");
}

// Three sites and their circle event: stepping back says what it undid.
TEST_F(Narration, PreviousSaysWhatItUndid) {
  start();
  load("three.txt", "0.1 0.5\n0.3 0.2\n0.4 0.8\n");
  keys("Right Right Right Right");
  says("circle event of p2, p1, p3: the arc of p1 vanishes;", "the circle event");
  keys("Left");
  says("undone: circle event of p2, p1, p3", "the circle event undone");
  keys("Left");
  says("undone: site event of p3", "the site event undone");
}

TEST_F(Narration, UndoRedoRandomPointsAndResetSayWhatTheyDid) {
  start();
  load("three.txt", "0.1 0.5\n0.3 0.2\n0.4 0.8\n");
  keys("ctrl+p");
  says("Random Points:", "Random Points counted");
  keys("ctrl+z");
  says(" sites removed, 3 sites now", "the undo");
  keys("ctrl+y");
  says("redo:", "the redo");
  keys("ctrl+z ctrl+z");
  says("undo: 3 sites removed, 0 sites now", "the load undone");
  keys("ctrl+z");
  says("nothing to undo", "nothing left to undo");
  keys("ctrl+y");
  says("redo: 3 sites added, 3 sites now", "the load redone");
  keys("ctrl+r");
  says("Reset: every site cleared, the sweep line back at the left", "the reset");
  keys("ctrl+z");
  says("undo: 3 sites added, 3 sites now", "the reset undone");
}

// Quitting asks only when the sites changed since the last load or save:
// Escape goes on, Enter quits; a set just saved quits at once.
TEST_F(Narration, QuittingAsksOnlyWhenTheSitesChangedSinceTheLastLoadOrSave) {
  start();
  load("three.txt", "0.1 0.5\n0.3 0.2\n0.4 0.8\n");
  says("loaded 3 sites from three.txt", "the load");
  keys("ctrl+p");
  says("Random Points:", "the change");
  keys("q");
  Window ask = find_toplevel("quitConfirm", 10s);
  ASSERT_NE(ask, 0u);
  ASSERT_EQ(sh("xdotool key Escape"), 0);
  ASSERT_TRUE(wait_until([&] { return !viewable(ask); }, 10s));
  EXPECT_TRUE(proc.running());
  // Saved, the set quits at once.
  keys("ctrl+s");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  ASSERT_EQ(sh("xdotool type --delay 5 'saved.txt'"), 0);
  ASSERT_EQ(sh("xdotool key Return"), 0);
  ASSERT_TRUE(wait_until([&] { return access((dir + "/saved.txt").c_str(), R_OK) == 0; }));
  says("saved to saved.txt", "the save");
  keys("ctrl+c");
  EXPECT_EQ(proc.wait_exit(20s), 0);
}

TEST_F(Narration, EnterConfirmsQuittingAChangedSet) {
  start();
  keys("ctrl+p");
  says("Random Points:", "the change");
  keys("ctrl+c");
  ASSERT_NE(find_toplevel("quitConfirm", 10s), 0u);
  ASSERT_EQ(sh("xdotool key Return"), 0);
  EXPECT_EQ(proc.wait_exit(20s), 0);
}

// Three sites whose circle event lies at x = 2.3, its vertex at x = 1.375,
// right of the square: once the last site is passed nothing is left to see
// happen, and Play shows the finished diagram instead of sweeping on for
// another 1.8 crossings (15 s at this speed).
TEST_F(Narration, PlayStopsWhenNothingIsLeftToHappenInTheSquare) {
  start();
  load("wide.txt", "0.5 0.1\n0.45 0.4\n0.5 0.7\n");
  says("loaded 3 sites from wide.txt", "the load");
  keys("space");
  auto started = std::chrono::steady_clock::now();
  says("circle event of p1, p2, p3: the arc of p2 vanishes;", "the far circle event applied");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 12s);
  image end = grab(simple);
  EXPECT_EQ(end.count(red), 0) << "no front left in view";
}

// The speed steps x0.5, x1, x2 and x4, from the keys (and the keypad's)
// and the View entries, never beyond either end.
TEST_F(Narration, SpeedStepsFromHalfToFourTimesAndNoFurther) {
  start();
  says("speed x1", "the normal speed");
  struct Step {
    const char *keys; // or null: the View entry of `row`
    int row;
    const char *shown;
  };
  const Step steps[] = {
      {"plus", 0, "speed x2"},
      {"KP_Add plus", 0, "speed x4"}, // the second press is one too many
      {nullptr, slower_row, "speed x2"},
      {"KP_Subtract minus minus", 0, "speed x0.5"}, // again one too many
      {nullptr, faster_row, "speed x1"},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.keys ? s.keys : "View entry");
    if (s.keys)
      keys(s.keys);
    else
      choose(view_button, s.row, view_rows);
    says(s.shown, s.shown);
  }
}

// With Stop at Events, Play waits at each event with its narration shown
// before it goes on to the next.
TEST_F(Narration, StopAtEventsWaitsAtEachEventWithItsNarration) {
  start({"-xrm", "*eventPause: 2"});
  load("three.txt", "0.1 0.5\n0.3 0.2\n0.4 0.8\n");
  says("loaded 3 sites from three.txt", "the load");
  keys("s");
  says("Stop at Events: Play waits 2 s at each event", "the switch");
  keys("space");
  says("p1 at (0.100, 0.500): site event, the first arc of the front", "the first event");
  const auto seen = std::chrono::steady_clock::now();
  // Without the wait the sweep would move on within the next frame.
  EXPECT_TRUE(
      wait_until([&] { return !shows_text(grab(status), status_font, "sweep x = 0.100"); }));
  EXPECT_GE(std::chrono::steady_clock::now() - seen, 1s) << "the sweep went on without waiting";
  says("p2 at (0.300, 0.200): site event, splits the arc of p1", "the next event");
}

// Each Examples entry puts its set in place of the sites there were, as
// one change that undo takes back; a set just chosen quits without asking.
TEST_F(Narration, EachExampleReplacesTheSitesWithItsSet) {
  start();
  keys("ctrl+p");
  says("Random Points:", "sites to be replaced");
  struct Example {
    const char *title;
    int sites;
  };
  const Example examples[] = {
      {"6 random sites", 6},
      {"20 random sites", 20},
      {"1,000 random sites", 1000},
      {"4 x 4 grid (16 sites)", 16},
      {"12 sites on a circle", 12},
      {"8 collinear sites", 8},
      {"three cocircular groups (12 sites)", 12},
  };
  const int rows = (int)std::size(examples);
  for (int row = 0; row < rows; row++) {
    SCOPED_TRACE(examples[row].title);
    choose(examples_button, row, rows);
    says(std::string("Example loaded: ") + examples[row].title, "the example");
    EXPECT_EQ(saved_sites("example" + std::to_string(row) + ".txt"), examples[row].sites);
  }
  keys("ctrl+z");
  says("8 sites now", "the last example undone");
  choose(examples_button, 3, rows);
  says("Example loaded: 4 x 4 grid (16 sites)", "the grid");
  keys("q");
  EXPECT_EQ(proc.wait_exit(20s), 0);
}

// The Export dialog's label is longer than Load's and Save's; all of it shows.
TEST_F(Narration, ExportDialogShowsItsWholeLabel) {
  start();
  keys("ctrl+e");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  std::vector<Window> dialog = children(input);
  ASSERT_EQ(dialog.size(), 1u);
  // The label is the dialog's top child.
  Window label = 0;
  int top_y = 1 << 20;
  for (Window w : children(dialog[0])) {
    int x, y, wd, ht;
    geometry(w, x, y, wd, ht);
    if (y < top_y) {
      top_y = y;
      label = w;
    }
  }
  ASSERT_NE(label, 0u);
  wait_for(
      label,
      [](const image &i) {
        return shows_text(i, default_font, "Export to file (.svg, .pdf, .png):");
      },
      "the whole label");
}

} // namespace
