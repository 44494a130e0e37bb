// The real viewer in a real (virtual) X server, checked the way a user sees
// it: pixels of screenshots, files written, bells rung and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "text.h"
#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

testing::Environment *const server = register_server();

// Rows of the View menu: the seven switches, then (after a separator of no
// height) Faster, Slower and Stop at Events.
constexpr int view_rows = 10;

// Site disc: a 7 x 7 filled circle centred on the site's pixel.
bool disc_at(const image &img, int x, int y) {
  return img.count(blue, x - 3, y - 3, x + 4, y + 4) >= 20;
}
bool no_disc_at(const image &img, int x, int y) {
  return img.count(blue, x - 3, y - 3, x + 4, y + 4) == 0;
}

class Viewer : public ViewerFixture {
protected:
  Viewer() : ViewerFixture(QUOREL_PATH, "x11") {}

  Window file_button = 0, view_button = 0, info_button = 0, reset_button = 0;
  Window previous_button = 0, next_button = 0, play_button = 0;

  // The main window's form holds eight buttons in a row (File, View, Info,
  // Reset, Previous, Next, Play, Examples), the drawing area, the scrollbar
  // and the status line under it.
  void start(std::vector<std::string> args = {}) {
    ASSERT_NO_FATAL_FAILURE(ViewerFixture::start(args));
    ASSERT_EQ(widgets.size(), 11u);
    ASSERT_EQ(buttons.size(), 8u);
    file_button = buttons[0];
    view_button = buttons[1];
    info_button = buttons[2];
    reset_button = buttons[3];
    previous_button = buttons[4];
    next_button = buttons[5];
    play_button = buttons[6];
    ASSERT_NE(scrollbar, 0u);
    ASSERT_NE(status, simple);
  }

  bool pointer_over(Window w) {
    int px, py, rx, ry, x, y, wd, ht;
    pointer_position(px, py);
    root_position(w, rx, ry);
    geometry(w, x, y, wd, ht);
    return px >= rx && px < rx + wd && py >= ry && py < ry + ht;
  }

  void click(Window w, int x, int y, int button = 1, int repeat = 1) {
    pointer_to(w, x, y);
    ASSERT_EQ(sh("xdotool click --repeat " + std::to_string(repeat) + " --delay 1 " +
                 std::to_string(button)),
              0);
  }

  // Keys typed with the pointer over the drawing area.
  void keys(const std::string &what) {
    pointer_to(simple, 275, 200);
    ASSERT_EQ(sh("xdotool key --delay 5 " + what), 0);
  }

  void type(const std::string &text) { ASSERT_EQ(sh("xdotool type --delay 5 '" + text + "'"), 0); }

  static int button_width(Window button) {
    int x, y, w, h;
    geometry(button, x, y, w, h);
    return w;
  }

  int width() {
    int x, y, w, h;
    geometry(simple, x, y, w, h);
    return w;
  }

  // The sweep line: the one column with orange over most of its height.
  static int sweep_column(const image &img) {
    std::vector<int> cols = img.columns_with(orange, img.h / 2);
    return cols.size() == 1 ? cols[0] : -1;
  }

  void write(const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name) << text;
  }

  // Answers the file-name dialog (already up) with a name and Return.
  void answer_dialog(const std::string &name) {
    Window input = find_toplevel("input", 10s);
    ASSERT_NE(input, 0u) << "dialog did not pop up";
    // The pointer goes to a corner of the drawing area that the dialog does
    // not cover: the keys must still reach the dialog's text field.
    pointer_to(simple, 10, 390);
    ASSERT_FALSE(pointer_over(input));
    type(name);
    ASSERT_EQ(sh("xdotool key Return"), 0);
    ASSERT_TRUE(wait_until([&] { return !viewable(input); }, 10s));
  }

  void save_as(const std::string &name) {
    keys("ctrl+s");
    answer_dialog(name);
    ASSERT_TRUE(wait_until([&] { return access((dir + "/" + name).c_str(), R_OK) == 0; }));
  }

  void load(const std::string &name) {
    keys("ctrl+l");
    answer_dialog(name);
  }

  // Moves the sweep with a button-2 drag of the scrollbar thumb to about
  // `fraction` of its length.
  void drag_sweep(double fraction) {
    int x, y, w, h;
    geometry(scrollbar, x, y, w, h);
    pointer_to(scrollbar, 2, h / 2);
    ASSERT_EQ(sh("xdotool mousedown 2"), 0);
    pointer_to(scrollbar, (int)(fraction * w), h / 2);
    ASSERT_EQ(sh("xdotool mouseup 2"), 0);
  }

  // Puts the sweep line on pixel column `column`: a drag to a little before
  // it, then single steps (button 3 released on the scrollbar: one pixel
  // forwards), each waited for; a drag that lands past it is made again
  // further back.
  void sweep_to(int column) {
    int s = -1;
    for (int back = 5; back <= 45; back += 10) {
      drag_sweep((column - back) / 550.0);
      s = sweep_column(wait_for(
          simple, [](const image &i) { return sweep_column(i) >= 0; }, "a sweep line"));
      if (s <= column)
        break;
    }
    int x, y, w, h;
    geometry(scrollbar, x, y, w, h);
    for (int tries = 0; s < column && tries < 100; tries++) {
      click(scrollbar, w / 2, h / 2, 3);
      int before = s;
      s = sweep_column(wait_for(
          simple, [&](const image &i) { return sweep_column(i) != before; }, "a sweep step"));
    }
    ASSERT_EQ(s, column);
  }

  static std::vector<std::string> site_lines(const std::string &text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find('\n', start);
      std::string line = text.substr(start, end - start);
      if (!line.empty() && line[0] != '#')
        out.push_back(line);
      if (end == std::string::npos)
        break;
      start = end + 1;
    }
    return out;
  }
};

// Six sites: with the sweep in the middle there are edges, front arcs and a
// pending circle in the picture.
const char *scene = "0.20 0.20\n0.25 0.55\n0.40 0.35\n0.45 0.10\n0.50 0.60\n0.80 0.30\n";

std::string arguments_name(const testing::TestParamInfo<std::vector<std::string>> &info) {
  return info.param.empty() ? "NoArgument" : "Foo";
}

class Starts : public Viewer, public testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(Starts, ShowsEmptyDrawingWithSweepAtLeftBorder) {
  start(GetParam());
  image img = wait_for(
      simple, [](const image &i) { return i.w == 550 && i.h == 400 && sweep_column(i) == 0; },
      "a 550 x 400 drawing area with the sweep line in column 0");
  EXPECT_EQ(img.count(white), 550 * 400 - img.count(orange));
  EXPECT_TRUE(proc.running());
  // No toolkit warnings either (a missing "menu12" bitmap would show here).
  EXPECT_EQ(proc.err(), "");
}

INSTANTIATE_TEST_SUITE_P(Arguments, Starts,
                         testing::Values(std::vector<std::string>{},
                                         std::vector<std::string>{"-foo"}),
                         arguments_name);

TEST_F(Viewer, UnknownArgumentSaysGakWithStatus255) {
  proc = spawn({QUOREL_PATH, "-bar"}, dir);
  EXPECT_EQ(proc.wait_exit(20s), 255);
  EXPECT_EQ(proc.err(), "Gak!\n");
}

TEST_F(Viewer, ButtonOneAddsSiteAndButtonTwoNearItRemovesIt) {
  start();
  click(simple, 120, 150, 1);
  click(simple, 300, 220, 3);
  image img = wait_for(
      simple, [](const image &i) { return disc_at(i, 120, 150) && disc_at(i, 300, 220); },
      "discs at the two clicked pixels");
  EXPECT_EQ(img.at(120, 150), blue);
  EXPECT_EQ(img.at(300, 220), blue);

  click(simple, 123, 150, 2); // 3 pixels away: removed
  click(simple, 304, 220, 2); // 4 pixels away: kept
  img = wait_for(
      simple, [](const image &i) { return no_disc_at(i, 120, 150); }, "the first disc gone");
  EXPECT_TRUE(disc_at(img, 300, 220));
}

TEST_F(Viewer, ButtonTwoOnSweptSiteRingsBellAndKeepsIt) {
  start();
  click(simple, 200, 100, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 200, 100); }, "the site's disc");
  sweep_to(201);

  bells_reset();
  click(simple, 202, 100, 2); // ahead of the sweep, 2 pixels from the applied site
  EXPECT_TRUE(wait_bell()) << "no bell for an applied site";
  EXPECT_NE(proc.err().find("<{"), std::string::npos) << "no message from the engine";
  bells_reset();
  click(simple, 100, 300, 1); // behind the sweep
  EXPECT_TRUE(wait_bell()) << "no bell for a click behind the sweep";
  image img = grab(simple);
  EXPECT_GE(img.count(blue, 196, 96, 201, 105), 10) << "the swept site was removed";
  EXPECT_TRUE(no_disc_at(img, 100, 300));
  EXPECT_TRUE(proc.running());
}

TEST_F(Viewer, CtrlPAddsNineToFifteenRandomSites) {
  start();
  keys("ctrl+p");
  wait_for(
      simple, [](const image &i) { return i.count(blue) > 0; }, "random sites");
  save_as("random.txt");
  std::vector<std::string> sites = site_lines(read_file(dir + "/random.txt"));
  EXPECT_GE(sites.size(), 9u);
  EXPECT_LE(sites.size(), 15u);
  image img = grab(simple);
  for (const std::string &line : sites) {
    double sx, sy;
    ASSERT_EQ(std::sscanf(line.c_str(), "%lf %lf", &sx, &sy), 2);
    EXPECT_LT(sx * 550, 540.0);
    EXPECT_LT(sy * 550, 400.0);
    int px = (int)(sx * 550 + 0.5), py = (int)(sy * 550 + 0.5);
    EXPECT_GE(img.count(blue, px - 3, py - 3, px + 4, py + 4), 10) << line;
  }
}

TEST_F(Viewer, ScrollbarMovesSweepAndDrawsFrontAndEdges) {
  start();
  write("scene.txt", scene);
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110) && disc_at(i, 440, 165); },
      "the loaded sites");
  drag_sweep(0.6);
  image img = wait_for(
      simple,
      [](const image &i) {
        int s = sweep_column(i);
        return s > 250 && s < 400 && i.count(red) > 100 && i.count(black) > 100;
      },
      "sweep line moved, red front and black edges");
  // The front lies behind the sweep line.
  int s = sweep_column(img);
  EXPECT_EQ(img.count(red, s + 1, 0), 0);

  // Back to the start: no front, no edges.
  drag_sweep(0.0);
  wait_for(
      simple,
      [](const image &i) {
        return sweep_column(i) >= 0 && sweep_column(i) < 10 && i.count(red) == 0 &&
               i.count(black) == 0;
      },
      "sweep back at the left, nothing but sites");
}

TEST_F(Viewer, ViewTogglesHideAndShowEdgesFrontAndCircles) {
  start();
  write("scene.txt", scene);
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110); }, "the loaded sites");
  drag_sweep(0.5);
  wait_for(
      simple,
      [](const image &i) {
        return i.count(black) > 50 && i.count(red) > 50 && i.count(seagreen2) > 50;
      },
      "edges, front and a pending circle");
  const rgb colours[3] = {black, red, seagreen2};
  const char *names[3] = {"edges", "front", "circles"};
  for (int row = 0; row < 3; row++) {
    rgb c = colours[row];
    choose(view_button, row, view_rows);
    wait_for(
        simple, [&](const image &i) { return i.count(c) == 0; }, names[row]);
    choose(view_button, row, view_rows);
    wait_for(
        simple, [&](const image &i) { return i.count(c) > 50; }, names[row]);
  }
}

TEST_F(Viewer, CtrlLLoadsPointFileAndDrawsItsSites) {
  start();
  write("points.txt", "# three sites\n0.2 0.3\n\n  0.5 0.5 trailing words\n0.9;0.1\n0.7 0.1\n");
  load("points.txt");
  image img = wait_for(
      simple,
      [](const image &i) {
        return disc_at(i, 110, 165) && disc_at(i, 275, 275) && disc_at(i, 385, 55);
      },
      "the three sites of the file");
  EXPECT_TRUE(no_disc_at(img, 495, 55));
}

TEST_F(Viewer, CtrlSWritesHeaderAndSitesInSweepOrderAndTypedQNeverQuits) {
  start();
  click(simple, 300, 200, 1);
  click(simple, 100, 100, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 300, 200) && disc_at(i, 100, 100); },
      "two sites");
  // The pointer stays over the drawing area while the name, with its "q",
  // is typed.
  save_as("quorel-q.txt");
  EXPECT_EQ(read_file(dir + "/quorel-q.txt"),
            "#\n#\tquorel pointset (generated)\n#\n0.181818 0.181818\n0.545455 0.363636\n");
  EXPECT_TRUE(proc.running());
}

TEST_F(Viewer, GlobalKeysSwitchTheDialogFromItsTextField) {
  start();
  write("points.txt", "0.3 0.3\n");
  keys("ctrl+s");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  // Ctrl-l typed into the Save dialog turns it into the Load dialog.
  ASSERT_EQ(sh("xdotool key ctrl+l"), 0);
  type("points.txt");
  ASSERT_EQ(sh("xdotool key Return"), 0);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 165, 165); }, "the loaded site");
  EXPECT_EQ(read_file(dir + "/points.txt"), "0.3 0.3\n");

  // And Ctrl-s typed into the Load dialog turns it back into Save, instead
  // of starting the text field's search.
  keys("ctrl+l");
  input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  ASSERT_EQ(sh("xdotool key ctrl+s"), 0);
  type("saved.txt");
  ASSERT_EQ(sh("xdotool key Return"), 0);
  EXPECT_TRUE(wait_until([&] { return access((dir + "/saved.txt").c_str(), R_OK) == 0; }));
  EXPECT_TRUE(wait_until([&] { return !viewable(input); }));
}

// The File entry that opened the dialog is greyed out until the dialog
// closes; switching Load to Save hands that over to the Save entry, and the
// Load entry stays greyed out.
TEST_F(Viewer, DialogEntriesAreGreyedWhileTheirDialogIsUp) {
  start();
  keys("ctrl+l");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  ASSERT_EQ(sh("xdotool key ctrl+s"), 0);
  ASSERT_EQ(sh("xdotool key ctrl+c"), 0);
  ASSERT_TRUE(wait_until([&] { return !viewable(input); }));

  choose(file_button, 0, 5); // "Load": still greyed, nothing happens
  click(simple, 50, 50, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 50, 50); }, "a site");
  EXPECT_FALSE(viewable(input));

  choose(file_button, 1, 5); // "Save": sensitive again
  EXPECT_NE(find_toplevel("input", 10s), 0u);
}

TEST_F(Viewer, ResetButtonClearsSitesAndSweep) {
  start();
  click(simple, 100, 100, 1);
  click(simple, 200, 250, 1);
  sweep_to(30);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 200, 250) && disc_at(i, 100, 100); },
      "two sites");
  click(reset_button, 10, 8, 1);
  image img = wait_for(
      simple, [](const image &i) { return i.count(blue) == 0 && sweep_column(i) == 0; },
      "an empty drawing with the sweep at the left border");
  EXPECT_EQ(img.count(white), 550 * 400 - img.count(orange));
}

enum class ending { key_q, ctrl_c, quit_entry, wm_close, destroyed_by_another_client };

std::string ending_name(const testing::TestParamInfo<ending> &info) {
  static const char *const names[] = {"KeyQ", "CtrlC", "QuitEntry", "WmClose",
                                      "DestroyedByAnotherClient"};
  return names[(int)info.param];
}

class Ends : public Viewer, public testing::WithParamInterface<ending> {};

TEST_P(Ends, WithStatusZero) {
  start();
  click(simple, 100, 100, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 100, 100); }, "a site");
  switch (GetParam()) {
  case ending::key_q:
    keys("q");
    break;
  case ending::ctrl_c:
    keys("ctrl+c");
    break;
  case ending::quit_entry:
    choose(file_button, 4, 5);
    break;
  case ending::wm_close:
    EXPECT_TRUE(has_wm_delete(top));
    send_wm_delete(top);
    break;
  case ending::destroyed_by_another_client:
    // Not through the window manager: the window is simply gone, and the
    // process must not stay behind without it.
    destroy_window(top);
    break;
  }
  // The site is not saved: every way but the window's destruction asks
  // first, and Enter answers.
  if (GetParam() != ending::destroyed_by_another_client) {
    ASSERT_NE(find_toplevel("quitConfirm", 10s), 0u);
    ASSERT_EQ(sh("xdotool key Return"), 0);
  }
  EXPECT_EQ(proc.wait_exit(20s), 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, Ends,
                         testing::Values(ending::key_q, ending::ctrl_c, ending::quit_entry,
                                         ending::wm_close, ending::destroyed_by_another_client),
                         ending_name);

// While the file dialog is up, keys are the dialog's wherever the pointer
// is: a "q" typed as part of a name, or a Ctrl-c meant to cancel, once
// ended the viewer when the pointer was over an information panel.
TEST_F(Viewer, DialogKeysHoldWhereverThePointerIs) {
  start();
  choose(info_button, 0, 5);
  Window about = find_toplevel("about_shell", 10s);
  ASSERT_NE(about, 0u);

  struct place {
    const char *what;
    std::function<void(Window input)> go;
  };
  const place places[] = {
      {"an information panel",
       [&](Window input) {
         // A corner of the panel that the dialog does not cover.
         int x, y, w, h;
         geometry(about, x, y, w, h);
         for (auto [px, py] : {std::pair{5, 5}, {w - 5, 5}, {5, h - 5}, {w - 5, h - 5}}) {
           pointer_to(about, px, py);
           if (!pointer_over(input))
             return;
         }
         FAIL() << "the dialog covers the whole panel";
       }},
      {"the dialog's Accept button",
       [&](Window input) {
         // The dialog's buttons are its lowest children; Accept is the left one.
         std::vector<Window> kids = children(children(input).at(0));
         std::vector<std::tuple<int, int, Window>> by_place;
         for (Window k : kids) {
           int x, y, w, h;
           geometry(k, x, y, w, h);
           by_place.emplace_back(-y, x, k);
         }
         std::sort(by_place.begin(), by_place.end());
         pointer_to(std::get<2>(by_place.at(0)), 5, 5);
       }},
      {"the File menu button", [&](Window) { pointer_to(file_button, 10, 8); }},
  };
  int n = 0;
  for (const place &p : places) {
    SCOPED_TRACE(p.what);
    keys("ctrl+s");
    Window input = find_toplevel("input", 10s);
    ASSERT_NE(input, 0u);
    p.go(input);
    const std::string name = "quiet-q" + std::to_string(++n) + ".txt";
    type(name);
    ASSERT_EQ(sh("xdotool key Return"), 0);
    EXPECT_TRUE(wait_until([&] { return access((dir + "/" + name).c_str(), R_OK) == 0; }))
        << "the typed name did not reach the dialog";
    ASSERT_TRUE(proc.running()) << "a typed q ended the viewer";

    keys("ctrl+l");
    input = find_toplevel("input", 10s);
    ASSERT_NE(input, 0u);
    p.go(input);
    ASSERT_EQ(sh("xdotool key ctrl+c"), 0);
    EXPECT_TRUE(wait_until([&] { return !viewable(input); })) << "Ctrl-c did not cancel";
    ASSERT_TRUE(proc.running()) << "Ctrl-c in the dialog ended the viewer";
  }
  EXPECT_TRUE(viewable(about));
}

TEST_F(Viewer, WindowManagerCloseOfPopupsPopsThemDown) {
  start();
  keys("ctrl+l");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  EXPECT_TRUE(has_wm_delete(input));
  send_wm_delete(input);
  EXPECT_TRUE(wait_until([&] { return !viewable(input); }));

  choose(info_button, 0, 5);
  Window about = find_toplevel("about_shell", 10s);
  ASSERT_NE(about, 0u);
  EXPECT_TRUE(has_wm_delete(about));
  send_wm_delete(about);
  EXPECT_TRUE(wait_until([&] { return !viewable(about); }));
  EXPECT_TRUE(proc.running());

  // The entries are sensitive again: the panel opens a second time.
  choose(info_button, 0, 5);
  EXPECT_NE(find_toplevel("about_shell", 10s), 0u);
}

// Each panel shows its longest line whole: no text pixel reaches into the
// text's right margin.
TEST_F(Viewer, PanelsAreWideEnoughForTheirLines) {
  start();
  const char *shells[3] = {"about_shell", "explain_shell", "pcode_shell"};
  const int columns[3] = {63, 76, 76};
  for (int row = 0; row < 3; row++) {
    choose(info_button, row, 5);
    Window shell = find_toplevel(shells[row], 10s);
    ASSERT_NE(shell, 0u) << shells[row];
    std::vector<Window> form = children(shell);
    ASSERT_EQ(form.size(), 1u);
    // The text: 130 pixels high, or taller for About, which shows whole.
    Window text = 0;
    for (Window w : children(form[0])) {
      int x, y, wd, ht;
      geometry(w, x, y, wd, ht);
      if (ht == 130 || (row == 0 && ht > 130))
        text = w;
    }
    ASSERT_NE(text, 0u);
    image img = wait_for(
        text, [](const image &i) { return i.count(black) > 200; }, "panel text");
    EXPECT_GE(img.w, columns[row] * 6) << shells[row];
    EXPECT_EQ(img.count(black, img.w - 6, 1, img.w - 1, img.h - 1), 0) << shells[row];
    send_wm_delete(shell);
    ASSERT_TRUE(wait_until([&] { return !viewable(shell); }));
  }
}

// Three almost collinear sites give a pending circle of radius about 121
// world units, whose box leaves the 16 bits of the X protocol: drawn, it would
// wrap around into the window. Only its true course, through the sites near
// row 165, may show.
TEST_F(Viewer, HugeCircleDrawsNothingThatWraps) {
  start();
  write("flat.txt", "0.1 0.3\n0.5 0.30066\n0.9 0.3\n");
  load("flat.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 495, 165); }, "the three sites");
  drag_sweep(0.97);
  image img = wait_for(
      simple, [](const image &i) { return sweep_column(i) > 500 && i.count(red) > 50; },
      "the sweep past the sites");
  EXPECT_EQ(img.count(seagreen2) - img.count(seagreen2, 0, 160, img.w, 172), 0);
}

// With the sweep past every position it may draw, Random Points still ends:
// nothing added, a bell, and the viewer goes on.
TEST_F(Viewer, RandomPointsBehindTheSweepEndsWithBell) {
  start();
  drag_sweep(1.0);
  wait_for(
      simple, [](const image &i) { return sweep_column(i) < 0; },
      "the sweep line beyond the right border");
  bells_reset();
  keys("ctrl+p");
  EXPECT_TRUE(wait_bell()) << "Random Points did not end with a bell";
  EXPECT_EQ(grab(simple).count(blue), 0);
  EXPECT_TRUE(proc.running());
}

TEST_F(Viewer, ResizeKeepsTheScaleRule) {
  start();
  write("points.txt", "0.2 0.5\n0.5 0.2\n");
  load("points.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 275) && disc_at(i, 275, 110); },
      "sites at the 550-pixel scale");
  sweep_to(220); // world x 0.4
  // The thumb's top stands for sweep / wfac along the scrollbar.
  auto thumb = [](const image &i) {
    std::vector<int> cols = i.columns_with(black, i.h / 2);
    return cols.empty() ? -1 : cols.front();
  };
  EXPECT_NEAR(thumb(grab(scrollbar)), 0.4 * 552, 3);
  int x, y, w, h;
  geometry(top, x, y, w, h);
  // 250 narrower and 100 taller: the drawing area becomes 300 x 500, so
  // one world unit is its height, 500 pixels.
  ASSERT_EQ(sh("xdotool windowsize " + std::to_string(top) + " " + std::to_string(w - 250) + " " +
               std::to_string(h + 100)),
            0);
  image img = wait_for(
      simple,
      [](const image &i) {
        return i.w == 300 && i.h == 500 && disc_at(i, 100, 250) && disc_at(i, 250, 100);
      },
      "sites at the 500-pixel scale");
  EXPECT_TRUE(no_disc_at(img, 110, 275));
  // The sweep keeps its world position; the thumb moves to 0.4 / 0.6 of the
  // narrower scrollbar.
  EXPECT_EQ(sweep_column(img), 200);
  image bar = grab(scrollbar);
  EXPECT_EQ(bar.w, 302);
  EXPECT_NEAR(thumb(bar), 0.4 / 0.6 * 302, 3);
}

// The status line's two lines, as the viewer's font draws them.
const char status_font[] = "6x13";
std::string dot = " \xb7 ";

// Each line of a narration that the status line breaks in two.
bool shows_lines(const image &img, const std::string &lines) {
  size_t from = 0;
  for (;;) {
    size_t end = lines.find('\n', from);
    if (!shows_text(img, status_font, lines.substr(from, end - from)))
      return false;
    if (end == std::string::npos)
      return true;
    from = end + 1;
  }
}

// The worked example: three sites, each splitting the arc of the first, and
// the circle event in which the first site's middle arc vanishes, in the
// sites' labels: p1, p2, p3 in the file's order.
const char *three = "0.1 0.5\n0.3 0.2\n0.4 0.8\n";

TEST_F(Viewer, NextLandsOnEachEventsColumnAndNarratesIt) {
  start();
  write("three.txt", three);
  load("three.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 55, 275) && disc_at(i, 165, 110); },
      "the sites");
  struct step {
    int column;
    std::string event, state;
  };
  const step steps[] = {
      {55, "p1 at (0.100, 0.500): site event, the first arc of the front",
       "sweep x = 0.100" + dot + "1 arc, 0 circle events pending, 0 edges"},
      {165, "p2 at (0.300, 0.200): site event, splits the arc of p1",
       "sweep x = 0.300" + dot + "3 arcs, 0 circle events pending, 1 edge"},
      {220,
       "p3 at (0.400, 0.800): site event, splits the arc of p1;\n"
       "new circle event for p2, p1, p3 at x = 0.720",
       "sweep x = 0.400" + dot + "5 arcs, 1 circle event pending, 2 edges"},
      {396,
       "circle event of p2, p1, p3: the arc of p1 vanishes;\n"
       "Voronoi vertex at (0.410, 0.490), radius 0.310",
       "sweep x = 0.720" + dot + "4 arcs, 0 circle events pending, 3 edges"},
  };
  image before = grab(status);
  for (const step &s : steps) {
    SCOPED_TRACE(s.event);
    keys("Right");
    wait_for(
        simple, [&](const image &i) { return sweep_column(i) == s.column; },
        "the sweep on the event's column");
    image line = wait_for(
        status,
        [&](const image &i) {
          return shows_lines(i, s.event) && shows_text(i, status_font, s.state);
        },
        "the event narrated");
    EXPECT_NE(line.data, before.data);
    before = line;
  }
  // The Next button after the last event changes nothing.
  click(next_button, 10, 8);
  click(simple, 500, 100, 1); // a site ahead, to see that the click was handled
  wait_for(
      simple, [](const image &i) { return disc_at(i, 500, 100); }, "the new site");
  EXPECT_EQ(sweep_column(grab(simple)), 396);
}

// Previous undoes exactly one event: the picture is the one before the
// step, whichever event it was.
TEST_F(Viewer, PreviousRestoresThePictureBeforeEachStep) {
  start();
  write("scene.txt", scene);
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110) && disc_at(i, 440, 165); },
      "the loaded sites");
  std::vector<image> pictures{grab(simple)};
  for (int step = 0; step < 9; step++) {
    int before = sweep_column(pictures.back());
    click(next_button, 10, 8);
    pictures.push_back(wait_for(
        simple,
        [&](const image &i) { return sweep_column(i) != before && i.data != pictures.back().data; },
        "the next event"));
  }
  for (int step = 9; step > 0; step--) {
    SCOPED_TRACE(step);
    keys("Left");
    wait_for(
        simple, [&](const image &i) { return i.data == pictures[step - 1].data; },
        "the picture before the step");
  }
}

// Three sites whose circle event lies at x = 2.3, far right of the square:
// End traces the edges to the window's border; the scrollbar's own end
// (x = 1) does not.
TEST_F(Viewer, EndShowsTheFinishedDiagramBeyondTheSquare) {
  start();
  write("wide.txt", "0.5 0.1\n0.45 0.4\n0.5 0.7\n");
  load("wide.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 248, 220); }, "the sites");
  // Where the two bisectors leave the window's right side (rows about 185
  // and 255).
  auto edges_reach_border = [](const image &i) {
    return i.count(black, 546, 180, 550, 190) > 0 && i.count(black, 546, 250, 550, 260) > 0;
  };
  drag_sweep(1.0);
  image unfinished = wait_for(
      simple, [](const image &i) { return sweep_column(i) < 0 && i.count(red) > 50; },
      "the sweep at the scrollbar's end, with front");
  EXPECT_FALSE(edges_reach_border(unfinished));
  keys("End");
  image end = wait_for(
      simple, [&](const image &i) { return i.count(red) == 0 && edges_reach_border(i); },
      "the edges traced to the border and no front in view");
  EXPECT_EQ(sweep_column(end), -1);
  wait_for(
      status,
      [](const image &i) {
        return shows_lines(i, "circle event of p1, p2, p3: the arc of p2 vanishes;\n"
                              "Voronoi vertex at (1.375, 0.400), radius 0.925");
      },
      "the circle event right of the square narrated");
  // Every edge pixel lies on a bisector: as near to one site as to another.
  const double sites[3][2] = {{275, 55}, {247.5, 220}, {275, 385}};
  for (int y = 0; y < end.h; y++)
    for (int x = 0; x < end.w; x++) {
      if (!(end.at(x, y) == black))
        continue;
      double d[3];
      for (int k = 0; k < 3; k++)
        d[k] = std::hypot(x - sites[k][0], y - sites[k][1]);
      std::sort(d, d + 3);
      ASSERT_LT(d[1] - d[0], 2.5) << "edge pixel " << x << "," << y << " on no bisector";
    }
  // Home goes back before every event.
  keys("Home");
  wait_for(
      simple, [](const image &i) { return sweep_column(i) == 0 && i.count(black) == 0; },
      "the sweep at 0 with nothing applied");
}

TEST_F(Viewer, PlayMovesTheSweepAndStopsAtTheEnd) {
  // Slow enough that a screenshot catches it on its way on a loaded machine.
  start({"-xrm", "*playSeconds: 6"});
  const int play_width = button_width(play_button);
  write("three.txt", three);
  load("three.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 55, 275); }, "the sites");
  keys("End");
  image end = wait_for(
      simple, [](const image &i) { return sweep_column(i) < 0 && i.count(red) == 0; },
      "the finished diagram");
  keys("Home");
  wait_for(
      simple, [](const image &i) { return sweep_column(i) == 0; }, "the sweep at 0");
  keys("space");
  wait_for(
      simple, [](const image &i) { return sweep_column(i) > 100 && sweep_column(i) < 500; },
      "the sweep on its way");
  wait_for(
      simple, [&](const image &i) { return i.data == end.data; }, "play stopped at the end");
  // The button says "Play" again: as wide as at the start.
  EXPECT_TRUE(wait_until([&] { return button_width(play_button) == play_width; }));
  // Play at the end starts again from the left; any other move pauses it.
  click(play_button, 10, 8);
  wait_for(
      simple,
      [](const image &i) {
        int s = sweep_column(i);
        return s > 0 && s < 400;
      },
      "playing again from the left");
  EXPECT_NE(button_width(play_button), play_width);
  keys("Left");
  ASSERT_TRUE(wait_until([&] { return button_width(play_button) == play_width; }));
  image a = grab(simple);
  click(simple, 540, 10, 1); // ahead of the sweep: a site, and a redraw to wait for
  image b = wait_for(
      simple, [](const image &i) { return disc_at(i, 540, 10); }, "the new site");
  EXPECT_EQ(sweep_column(a), sweep_column(b));
}

// Button 1 on the thumb drags it; on the trough it steps toward the press,
// an event at a time; button 3 keeps its one-pixel step forwards.
TEST_F(Viewer, ButtonOneDragsTheThumbAndStepsEventsOnTheTrough) {
  start();
  write("three.txt", three);
  load("three.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 55, 275); }, "the sites");
  int x, y, w, h;
  geometry(scrollbar, x, y, w, h);
  pointer_to(scrollbar, 1, h / 2);
  ASSERT_EQ(sh("xdotool mousedown 1"), 0);
  pointer_to(scrollbar, 200, h / 2);
  pointer_to(scrollbar, 300, h / 2);
  ASSERT_EQ(sh("xdotool mouseup 1"), 0);
  int s = sweep_column(wait_for(
      simple, [](const image &i) { return sweep_column(i) > 250; }, "the sweep dragged"));
  EXPECT_NEAR(s, 300 * 550 / 552.0, 2);
  click(scrollbar, 450, h / 2, 3);
  wait_for(
      simple, [&](const image &i) { return sweep_column(i) == s + 1; }, "one pixel forwards");
  // Left of the thumb: the last event applied (the third site's) undone,
  // as Previous does, then the one before; right of it: the next event.
  click(scrollbar, 100, h / 2, 1);
  wait_for(
      simple, [&](const image &i) { return sweep_column(i) == 165; }, "the third site undone");
  click(scrollbar, 10, h / 2, 1);
  wait_for(
      simple, [&](const image &i) { return sweep_column(i) == 55; }, "the second undone");
  click(scrollbar, 500, h / 2, 1);
  wait_for(
      simple, [&](const image &i) { return sweep_column(i) == 165; }, "the next event");
}

TEST_F(Viewer, ShiftButtonOneRemovesTheNearestSite) {
  start();
  click(simple, 120, 150, 1);
  click(simple, 300, 220, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 120, 150) && disc_at(i, 300, 220); },
      "two sites");
  pointer_to(simple, 123, 150); // 3 pixels away: removed
  ASSERT_EQ(sh("xdotool keydown shift click 1 keyup shift"), 0);
  pointer_to(simple, 304, 220); // 4 pixels away: kept, and no site added
  ASSERT_EQ(sh("xdotool keydown shift click 1 keyup shift"), 0);
  click(simple, 500, 50, 1);
  image img = wait_for(
      simple, [](const image &i) { return no_disc_at(i, 120, 150) && disc_at(i, 500, 50); },
      "the first site gone");
  EXPECT_TRUE(disc_at(img, 300, 220));
  EXPECT_EQ(img.count(blue, 304, 216, 310, 225), 0) << "Shift-button 1 added a site";
}

TEST_F(Viewer, StatusLineSaysWhyALoadFailed) {
  start();
  load("missing.txt");
  wait_for(
      status,
      [](const image &i) { return shows_text(i, status_font, "missing.txt: cannot open file"); },
      "the failure in the status line");
  write("mixed.txt", "0.2 0.2\nhello\n0.3 0.3\n");
  load("mixed.txt");
  wait_for(
      status,
      [](const image &i) {
        return shows_text(
            i, status_font,
            "loaded 2 sites from mixed.txt; 1 line skipped (line 2, not two numbers)");
      },
      "the load in the status line");
}

// View, Event Queue: pending events as ticks on the bottom edge, sites in
// blue and circle events in green, gone once applied. View, Thick Lines:
// a 3-pixel sweep line and larger sites.
TEST_F(Viewer, EventQueueTicksAndThickLines) {
  start();
  write("three.txt", three);
  load("three.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 55, 275); }, "the sites");
  auto tick = [](const image &i, int column, rgb c) {
    return i.count(c, column, i.h - 9, column + 1, i.h) >= 8;
  };
  choose(view_button, 3, view_rows);
  wait_for(
      simple,
      [&](const image &i) { return tick(i, 55, blue) && tick(i, 165, blue) && tick(i, 220, blue); },
      "a tick for each site");
  for (int step = 0; step < 3; step++)
    keys("Right");
  image img = wait_for(
      simple, [&](const image &i) { return tick(i, 396, seagreen2); },
      "a tick for the circle event");
  EXPECT_FALSE(tick(img, 55, blue) || tick(img, 165, blue) || tick(img, 220, blue));
  choose(view_button, 3, view_rows);
  wait_for(
      simple, [&](const image &i) { return !tick(i, 396, seagreen2); }, "the ticks hidden");

  int small = grab(simple).count(blue, 165 - 8, 110 - 8, 165 + 9, 110 + 9);
  choose(view_button, 4, view_rows);
  img = wait_for(
      simple, [](const image &i) { return i.columns_with(orange, i.h / 2).size() == 3; },
      "a 3-pixel sweep line");
  EXPECT_GT(img.count(blue, 165 - 8, 110 - 8, 165 + 9, 110 + 9), small + 30);
}

// The wheel scrolls an Info panel's text; About is tall enough to show its
// last line without a scrollbar.
TEST_F(Viewer, WheelScrollsPanelsAndAboutShowsWhole) {
  start();
  auto panel_text = [&](const char *shell_name) {
    Window shell = find_toplevel(shell_name, 10s);
    EXPECT_NE(shell, 0u) << shell_name;
    return tallest(children(children(shell).at(0)));
  };
  choose(info_button, 2, 5);
  Window pcode = panel_text("pcode_shell");
  EXPECT_FALSE(children(pcode).empty()) << "the pseudocode has no scrollbar";
  image top_of_text = wait_for(
      pcode, [](const image &i) { return i.count(black) > 200; }, "the pseudocode");
  pointer_to(pcode, 300, 60);
  ASSERT_EQ(sh("xdotool click 5"), 0);
  wait_for(
      pcode, [&](const image &i) { return i.data != top_of_text.data; }, "the text scrolled");
  ASSERT_EQ(sh("xdotool click 4"), 0);
  wait_for(
      pcode, [&](const image &i) { return i.data == top_of_text.data; }, "the text back");

  choose(info_button, 0, 5);
  Window about = panel_text("about_shell");
  int x, y, w, h;
  geometry(about, x, y, w, h);
  EXPECT_TRUE(children(about).empty()) << "About needs a scrollbar";
  EXPECT_GE(h, 27 * 13);
}

// The stepping keys are plain keys: in the file dialog's text field they
// edit the name instead of moving the sweep line.
TEST_F(Viewer, SteppingKeysEditTheFileNameInTheDialog) {
  start();
  click(simple, 200, 200, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 200, 200); }, "a site");
  keys("ctrl+s");
  Window input = find_toplevel("input", 10s);
  ASSERT_NE(input, 0u);
  type("b c.txt");
  ASSERT_EQ(sh("xdotool key --delay 5 Home a End Left Left Left Left Right Right Right Right"), 0);
  ASSERT_EQ(sh("xdotool key Return"), 0);
  EXPECT_TRUE(wait_until([&] { return access((dir + "/ab c.txt").c_str(), R_OK) == 0; }));
  EXPECT_EQ(sweep_column(grab(simple)), 0);
}

} // namespace

namespace {

bool near(rgb a, rgb b, int slack) {
  return std::abs(a.r - b.r) <= slack && std::abs(a.g - b.g) <= slack &&
         std::abs(a.b - b.b) <= slack;
}

int count_near(const image &img, rgb c, int slack) {
  int n = 0;
  for (int y = 0; y < img.h; y++)
    for (int x = 0; x < img.w; x++)
      n += near(img.at(x, y), c, slack);
  return n;
}

} // namespace

TEST_F(Viewer, CtrlEExportsTheViewAsShownAndRefusesAnUnknownType) {
  start();
  write("scene.txt", scene);
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110) && disc_at(i, 440, 165); },
      "the loaded sites");
  drag_sweep(0.6);
  const image screen = wait_for(
      simple, [](const image &i) { return sweep_column(i) > 250 && i.count(red) > 100; },
      "the sweep in the middle");
  const int s = sweep_column(screen);

  keys("ctrl+e");
  answer_dialog("view.png");
  wait_for(
      status,
      [](const image &i) {
        return shows_text(i, status_font, "exported the view to view.png (PNG, 550 x 400 pixels)");
      },
      "what was written, in the status line");
  const image png = read_picture(dir + "/view.png");
  ASSERT_EQ(png.w, 550);
  ASSERT_EQ(png.h, 400);
  // The scene's sites where the window has them, the sweep line in the same
  // column, and the front and edges in their colours.
  for (const auto &p : {std::make_pair(110, 110), std::make_pair(440, 165),
                        std::make_pair(220, 192), std::make_pair(275, 330)})
    EXPECT_TRUE(near(png.at(p.first, p.second), blue, 40)) << p.first << " " << p.second;
  // The window rounds the line to a pixel column, the file draws it 1.5
  // pixels wide where it is: one of the three columns around is mostly orange.
  int orange_rows = 0;
  for (int y = 0; y < png.h; y++)
    orange_rows += near(png.at(s - 1, y), orange, 90) || near(png.at(s, y), orange, 90) ||
                   near(png.at(s + 1, y), orange, 90);
  EXPECT_GT(orange_rows, png.h * 3 / 4) << "screen column " << s;
  EXPECT_GT(count_near(png, red, 60), 100);
  EXPECT_GT(count_near(png, black, 60), 100);

  // Without edges in the View menu, none in the file either.
  choose(view_button, 0, view_rows);
  wait_for(
      simple, [](const image &i) { return i.count(black) == 0; }, "edges hidden");
  keys("ctrl+e");
  answer_dialog("view.pdf");
  ASSERT_TRUE(wait_until([&] { return access((dir + "/view.pdf").c_str(), R_OK) == 0; }));
  EXPECT_EQ(read_file(dir + "/view.pdf").rfind("%PDF-", 0), 0u);
  const image pdf = read_picture(dir + "/view.pdf");
  ASSERT_EQ(pdf.w, 550);
  EXPECT_EQ(count_near(pdf, black, 60), 0);
  EXPECT_GT(count_near(pdf, red, 60), 100);

  // An unknown type: a clear message and no file, and the viewer goes on.
  keys("ctrl+e");
  answer_dialog("view.gif");
  wait_for(
      status,
      [](const image &i) {
        return shows_text(i, status_font, "view.gif: unknown file type (use .svg, .pdf or .png)");
      },
      "the refusal in the status line");
  EXPECT_NE(proc.err().find("view.gif: unknown file type"), std::string::npos);
  EXPECT_NE(access((dir + "/view.gif").c_str(), F_OK), 0);
  EXPECT_TRUE(proc.running());
}

namespace {
constexpr rgb darkcyan{0, 139, 139};

// The scene with one site left out, as a point file.
std::string scene_without(int left_out) {
  std::string out;
  size_t start = 0;
  for (int i = 0; start < std::strlen(scene); i++) {
    size_t end = std::string(scene).find('\n', start);
    if (i != left_out)
      out += std::string(scene).substr(start, end - start + 1);
    start = end + 1;
  }
  return out;
}
} // namespace

// Dragging a site gives the picture of the moved set: the same scene built
// afresh, with the site clicked at its new place, swept to the same column.
TEST_F(Viewer, DraggingASiteAheadOrBehindTheSweepGivesTheMovedSetsPicture) {
  const struct {
    const char *name;
    int site;           // line of the scene
    int from_x, from_y; // its pixel
    int to_x, to_y;     // where it is dropped
    int sweep;          // the sweep line's column
  } cases[] = {
      {"ahead of the sweep", 5, 440, 165, 480, 300, 300},
      {"behind the sweep", 2, 220, 193, 150, 330, 330},
      {"from behind to ahead", 0, 110, 110, 420, 60, 200},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    start();
    write("scene.txt", scene);
    write("rest.txt", scene_without(c.site));
    load("scene.txt");
    wait_for(
        simple, [&](const image &i) { return disc_at(i, c.from_x, c.from_y); }, "the scene");
    sweep_to(c.sweep);
    pointer_to(simple, c.from_x + 1, c.from_y);
    ASSERT_EQ(sh("xdotool mousedown 1"), 0);
    pointer_to(simple, (c.from_x + c.to_x) / 2, (c.from_y + c.to_y) / 2);
    pointer_to(simple, c.to_x, c.to_y);
    ASSERT_EQ(sh("xdotool mouseup 1"), 0);
    image dragged = wait_for(
        simple,
        [&](const image &i) {
          return disc_at(i, c.to_x, c.to_y) && no_disc_at(i, c.from_x, c.from_y) &&
                 sweep_column(i) == c.sweep;
        },
        "the site at its new place");

    keys("ctrl+r");
    load("rest.txt");
    wait_for(
        simple, [&](const image &i) { return no_disc_at(i, c.from_x, c.from_y); }, "the rest");
    click(simple, c.to_x, c.to_y, 3);
    sweep_to(c.sweep);
    image fresh = wait_for(
        simple, [&](const image &i) { return i.data == dragged.data; },
        "the same picture from the moved set");
    EXPECT_EQ(fresh.data, dragged.data);
    proc.kill_now();
  }
}

TEST_F(Viewer, PressOnASiteWithoutMovingStillAddsASite) {
  start();
  click(simple, 200, 200, 1);
  wait_for(
      simple, [](const image &i) { return disc_at(i, 200, 200); }, "the first site");
  click(simple, 202, 200, 1);
  save_as("two.txt");
  EXPECT_EQ(site_lines(read_file(dir + "/two.txt")).size(), 2u);
}

TEST_F(Viewer, DelaunayEntryDrawsTheDualInDarkCyanAndTakesItAway) {
  start();
  write("scene.txt", scene);
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110); }, "the scene");
  keys("End");
  wait_for(
      simple, [](const image &i) { return sweep_column(i) < 0 && i.count(black) > 100; },
      "the finished diagram");
  EXPECT_EQ(grab(simple).count(darkcyan), 0) << "the dual is off at start";
  choose(view_button, 5, view_rows);
  // (0.20, 0.20) and (0.45, 0.10) are Delaunay neighbours: a quarter of the
  // way between them (the middle is where their Voronoi edge crosses) the
  // segment is dark cyan.
  image on = wait_for(
      simple, [](const image &i) { return i.count(darkcyan) > 300; }, "the dual");
  EXPECT_GE(on.count(darkcyan, 143, 95, 146, 98), 2);
  // Export writes what the window shows, the dual with it: its smoothed
  // dark cyan lines.
  auto exported_dual = [&](const std::string &name) {
    keys("ctrl+e");
    answer_dialog(name);
    EXPECT_TRUE(wait_until([&] { return access((dir + "/" + name).c_str(), R_OK) == 0; }));
    return count_near(read_picture(dir + "/" + name), darkcyan, 60);
  };
  const int with_dual = exported_dual("dual.png");
  choose(view_button, 5, view_rows);
  wait_for(
      simple, [](const image &i) { return i.count(darkcyan) == 0; }, "the dual gone");
  EXPECT_GT(with_dual, exported_dual("no-dual.png") + 100);
}

// Each kind of change to the site set is undone by Ctrl-z and redone by
// Ctrl-y and by Ctrl-Shift-z, to the exact set (compared as saved files).
TEST_F(Viewer, UndoAndRedoRestoreTheSiteSetAfterEveryKindOfChange) {
  start();
  write("scene.txt", scene);
  write("more.txt", "0.9 0.05\n0.95 0.6\n");
  load("scene.txt");
  wait_for(
      simple, [](const image &i) { return disc_at(i, 110, 110); }, "the scene");
  sweep_to(240);
  int saves = 0;
  auto saved = [&] {
    std::string name = "set" + std::to_string(saves++) + ".txt";
    save_as(name);
    return read_file(dir + "/" + name);
  };
  const struct {
    const char *name;
    std::function<void()> change;
  } changes[] = {
      {"add", [&] { click(simple, 400, 300, 1); }},
      {"remove", [&] { click(simple, 440, 165, 2); }},
      {"move behind the sweep",
       [&] {
         pointer_to(simple, 220, 193);
         sh("xdotool mousedown 1");
         pointer_to(simple, 200, 250);
         pointer_to(simple, 180, 300);
         sh("xdotool mouseup 1");
       }},
      {"random points", [&] { keys("ctrl+p"); }},
      {"load", [&] { load("more.txt"); }},
      {"reset", [&] { keys("ctrl+r"); }},
  };
  for (const auto &c : changes) {
    SCOPED_TRACE(c.name);
    std::string before = saved();
    c.change();
    std::string after = saved();
    ASSERT_NE(after, before) << "the change changed nothing";
    keys("ctrl+z");
    EXPECT_EQ(saved(), before) << "undo";
    keys("ctrl+y");
    EXPECT_EQ(saved(), after) << "redo with Ctrl-y";
    keys("ctrl+z");
    EXPECT_EQ(saved(), before) << "undo again";
    keys("ctrl+shift+z");
    EXPECT_EQ(saved(), after) << "redo with Ctrl-Shift-z";
  }
  EXPECT_TRUE(proc.running());
}
