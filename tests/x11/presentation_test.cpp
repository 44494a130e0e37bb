// Presentation mode in the real viewer on a private Xvfb large enough for a
// 1920x1080 drawing area: where the square lands at every window shape,
// where a click lands, the drawn front against the true beach line, the
// labels and the legend, and Export against the window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "text.h"
#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

testing::Environment *const server = register_server("2100x1400x24");

// The projector palette under the fallback resources.
constexpr rgb site_blue{0, 0, 255}, front_red{205, 0, 0}, sweep_orange{205, 102, 0};

bool near(rgb a, rgb b, int slack) {
  return std::abs(a.r - b.r) <= slack && std::abs(a.g - b.g) <= slack &&
         std::abs(a.b - b.b) <= slack;
}

int count_near(const image &img, rgb c, int slack, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(img.h, y1); y++)
    for (int x = std::max(0, x0); x < std::min(img.w, x1); x++)
      n += near(img.at(x, y), c, slack);
  return n;
}

// The square's place in a drawing area w x h: scaled to the shorter side,
// centred along the longer one.
struct transform {
  double side, ox, oy;
  transform(int w, int h)
      : side(std::min(w, h)), ox((w - std::min(w, h)) / 2), oy((h - std::min(w, h)) / 2) {}
  double X(double x) const { return ox + x * side; }
  double Y(double y) const { return oy + y * side; }
};

// A site's disc: pure blue at its centre pixel.
bool disc_at(const image &img, double x, double y) {
  return count_near(img, site_blue, 40, (int)x - 1, (int)y - 1, (int)x + 2, (int)y + 2) >= 4;
}

class Presentation : public ViewerFixture {
protected:
  Presentation() : ViewerFixture(QUOREL_PATH, "presentation") {}

  int area_w = 0, area_h = 0;

  void start(int w, int h, std::vector<std::string> args = {"-presentation"}) {
    args.push_back("-xrm");
    args.push_back("*simple.width: " + std::to_string(w));
    args.push_back("-xrm");
    args.push_back("*simple.height: " + std::to_string(h));
    ASSERT_NO_FATAL_FAILURE(ViewerFixture::start(args));
    int x, y;
    geometry(simple, x, y, area_w, area_h);
    ASSERT_EQ(area_w, w);
    ASSERT_EQ(area_h, h);
  }

  void keys(const std::string &what) {
    pointer_to(simple, 5, 5);
    ASSERT_EQ(sh("xdotool key --delay 5 " + what), 0);
  }

  // The file-name dialog of Ctrl-l, Ctrl-s or Ctrl-e, answered.
  void dialog(const std::string &key, const std::string &name) {
    keys(key);
    type_in_dialog(name);
  }

  void load(const std::string &name, const std::string &text) {
    std::ofstream(dir + "/" + name) << text;
    dialog("ctrl+l", name);
  }

  std::vector<std::pair<double, double>> saved_sites() {
    dialog("ctrl+s", "saved.txt");
    EXPECT_TRUE(wait_until([&] { return access((dir + "/saved.txt").c_str(), R_OK) == 0; }));
    std::vector<std::pair<double, double>> out;
    std::ifstream in(dir + "/saved.txt");
    std::string line;
    while (std::getline(in, line)) {
      double x, y;
      if (line.empty() || line[0] == '#' || std::sscanf(line.c_str(), "%lf %lf", &x, &y) != 2)
        continue;
      out.push_back({x, y});
    }
    return out;
  }
};

const char *corners = "0.02 0.02\n0.98 0.02\n0.02 0.98\n0.98 0.98\n";

struct area_size {
  int w, h;
};

class PresentationSizes : public Presentation, public testing::WithParamInterface<area_size> {};

// The four corner sites land where the transform puts them, whatever the
// window's shape, and a click adds a site at the world point under the
// pointer.
TEST_P(PresentationSizes, CornerSitesLandOnTheTransformAndAClickWhereThePointerIs) {
  const area_size s = GetParam();
  start(s.w, s.h);
  const transform t(s.w, s.h);
  load("corners.txt", corners);
  wait_for(
      simple,
      [&](const image &i) {
        for (double x : {0.02, 0.98})
          for (double y : {0.02, 0.98})
            if (!disc_at(i, t.X(x), t.Y(y)))
              return false;
        return true;
      },
      "the four corner sites");
  const int px = (int)t.X(0.6), py = (int)t.Y(0.4);
  pointer_to(simple, px, py);
  ASSERT_EQ(sh("xdotool click 1"), 0);
  wait_for(
      simple, [&](const image &i) { return disc_at(i, px + 0.5, py + 0.5); }, "the clicked site");
  bool found = false;
  for (auto [x, y] : saved_sites())
    if (std::fabs(t.X(x) - (px + 0.5)) <= 1.0 && std::fabs(t.Y(y) - (py + 0.5)) <= 1.0)
      found = true;
  EXPECT_TRUE(found) << "no site under the pointer's pixel";
}

// Random Points draws its sites from the square, whatever the window's
// shape: none beside it, none refused for lying outside it.
TEST_P(PresentationSizes, RandomPointsFallInTheSquare) {
  const area_size s = GetParam();
  start(s.w, s.h);
  keys("ctrl+p");
  const transform t(s.w, s.h);
  wait_for(
      simple, [&](const image &i) { return count_near(i, site_blue, 40, 0, 0, i.w, i.h) > 0; },
      "random sites");
  const std::vector<std::pair<double, double>> sites = saved_sites();
  EXPECT_GE(sites.size(), 9u);
  EXPECT_LE(sites.size(), 15u);
  for (auto [x, y] : sites) {
    EXPECT_TRUE(x >= 0.0 && x < 1.0 && y >= 0.0 && y < 1.0) << x << " " << y;
    EXPECT_LT(t.X(x), s.w - 10.0) << "in the right margin";
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, PresentationSizes,
                         testing::Values(area_size{1920, 1080}, area_size{1024, 768},
                                         area_size{600, 900}),
                         [](const testing::TestParamInfo<area_size> &info) {
                           return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

// F11 switches the mode on a window already open: the corners below the
// specified mode's view come into sight, and go again.
TEST_F(Presentation, F11SwitchesTheScaleBothWays) {
  start(550, 400, {});
  load("corners.txt", corners);
  const transform on(550, 400);
  wait_for(
      simple, [&](const image &i) { return disc_at(i, 0.02 * 550, 0.02 * 550); },
      "the top left site at the specified scale");
  keys("F11");
  wait_for(
      simple, [&](const image &i) { return disc_at(i, on.X(0.02), on.Y(0.98)); },
      "the bottom left site in presentation mode");
  keys("F11");
  wait_for(
      simple, [&](const image &i) { return disc_at(i, 0.98 * 550 + 0.5, 0.02 * 550 + 0.5); },
      "the specified scale back");
}

// The parabolic x of the beach line at height y: the largest of the
// parabolas of the sites behind the sweep.
double beach_x(const std::vector<std::pair<double, double>> &sites, double s, double y) {
  double best = -INFINITY;
  for (auto [fx, fy] : sites)
    if (fx < s)
      best = std::max(best, (fx + s) / 2 - (y - fy) * (y - fy) / (2 * (s - fx)));
  return best;
}

// At a circle event whose place is exact in binary ((0.5, 0.5), radius
// 0.25: the sweep at 0.75), every red pixel of the drawn front lies within
// the stroke's half width and 1.5 pixels of the true beach line, and the
// beach line is drawn along its length.
TEST_F(Presentation, TheDrawnFrontStaysOnTheTrueBeachLine) {
  start(1920, 1080);
  const transform t(1920, 1080);
  const std::vector<std::pair<double, double>> sites = {{0.25, 0.5}, {0.5, 0.25}, {0.5, 0.75}};
  load("three.txt", "0.25 0.5\n0.5 0.25\n0.5 0.75\n0.9375 0.6\n");
  wait_for(
      simple, [&](const image &i) { return disc_at(i, t.X(0.25), t.Y(0.5)); }, "the sites");
  const int want = (int)t.X(0.75);
  auto on_sweep = [&](const image &i) {
    return count_near(i, sweep_orange, 30, want, 0, want + 1, i.h) > i.h / 2;
  };
  // Each step shows a new picture; a step past the event fails below.
  for (int step = 0; step < 4 && !on_sweep(grab(simple)); step++) {
    const image before = grab(simple);
    keys("Right");
    wait_for(
        simple, [&](const image &i) { return i.data != before.data; }, "a step");
  }
  image img = wait_for(simple, on_sweep, "the sweep at the circle event");
  const double s = 0.75;
  // The true curve, sampled finely in y.
  std::vector<std::pair<double, double>> curve;
  for (double py = 0; py <= img.h; py += 0.05) {
    const double x = t.X(beach_x(sites, s, (py - t.oy) / t.side));
    if (x >= t.ox && x < img.w)
      curve.push_back({x, py});
  }
  ASSERT_GT(curve.size(), 1000u);
  const double half_width = 1.25 * 3.0 / 2.0;
  auto is_red = [](rgb c) { return c.r > 120 && c.g < 60 && c.b < 60; };
  int red = 0;
  double worst = 0.0;
  for (int y = 0; y < img.h; y++)
    for (int x = (int)t.ox; x < img.w; x++) {
      if (!is_red(img.at(x, y)))
        continue;
      red++;
      double best = INFINITY;
      for (const auto &p : curve)
        if (std::fabs(p.second - (y + 0.5)) < 8.0)
          best = std::min(best, std::hypot(p.first - (x + 0.5), p.second - (y + 0.5)));
      worst = std::max(worst, best);
    }
  EXPECT_GT(red, 1000);
  EXPECT_LE(worst, half_width + 1.5);
  // Along the curve: red within 1.5 pixels nearly everywhere (sites, their
  // labels and the sweep line are drawn over it in places) above the
  // caption's band along the bottom edge.
  int covered = 0, shown = 0;
  for (const auto &p : curve) {
    if (p.second > 0.9 * img.h)
      continue;
    shown++;
    covered += count_near(img, front_red, 60, (int)(p.first - 1.5), (int)(p.second - 1.5),
                          (int)(p.first + 2.5), (int)(p.second + 2.5)) > 0;
  }
  EXPECT_GE(covered, (int)(0.95 * shown));
}

// The labels stand beside their sites and move with a dragged site; the
// legend names only what the View menu shows.
TEST_F(Presentation, LabelsFollowADragAndTheLegendFollowsTheViewMenu) {
  start(1024, 768);
  const transform t(1024, 768);
  load("two.txt", "0.5 0.5\n0.8 0.2\n");
  auto label_near = [&](const image &i, double x, double y) {
    // Blue beside the disc (radius under 4 pixels here), up and to the right.
    return count_near(i, site_blue, 60, (int)x + 5, (int)y - 30, (int)x + 45, (int)y - 3) > 20;
  };
  wait_for(
      simple,
      [&](const image &i) {
        return disc_at(i, t.X(0.5), t.Y(0.5)) && label_near(i, t.X(0.5), t.Y(0.5));
      },
      "the site and its label");
  pointer_to(simple, (int)t.X(0.5), (int)t.Y(0.5));
  ASSERT_EQ(sh("xdotool mousedown 1"), 0);
  pointer_to(simple, (int)t.X(0.4), (int)t.Y(0.6));
  pointer_to(simple, (int)t.X(0.3), (int)t.Y(0.7));
  ASSERT_EQ(sh("xdotool mouseup 1"), 0);
  wait_for(
      simple,
      [&](const image &i) {
        return label_near(i, t.X(0.3), t.Y(0.7)) && !label_near(i, t.X(0.5), t.Y(0.5));
      },
      "the label beside the dragged site");

  // The legend's box in the top left corner: its front row is red.
  auto legend_red = [&](const image &i) { return count_near(i, front_red, 40, 0, 0, 120, 200); };
  EXPECT_GT(legend_red(grab(simple)), 20);
  keys("f");
  wait_for(
      simple, [&](const image &i) { return legend_red(i) == 0; }, "no front row without the front");
  keys("f");
  wait_for(
      simple, [&](const image &i) { return legend_red(i) > 20; }, "the front row back");
}

// Export in presentation mode writes the window's picture: same size, the
// same scale, labels, legend and palette.
TEST_F(Presentation, ExportMatchesTheWindow) {
  start(1024, 768);
  load("scene.txt", "0.20 0.20\n0.25 0.55\n0.40 0.35\n0.45 0.10\n0.50 0.60\n0.80 0.30\n");
  const transform t(1024, 768);
  wait_for(
      simple, [&](const image &i) { return disc_at(i, t.X(0.8), t.Y(0.3)); }, "the scene");
  for (int i = 0; i < 4; i++)
    keys("Right");
  keys("d");
  image window = wait_for(
      simple,
      [&](const image &i) {
        return count_near(i, {0, 139, 139}, 30, 0, 0, i.w, i.h) > 200;
      },
      "the dual");
  dialog("ctrl+e", "view.png");
  ASSERT_TRUE(wait_until([&] { return access((dir + "/view.png").c_str(), R_OK) == 0; }));
  window = grab(simple);
  image file = read_picture(dir + "/view.png");
  ASSERT_EQ(file.w, window.w);
  ASSERT_EQ(file.h, window.h);
  int differ = 0;
  for (int y = 0; y < file.h; y++)
    for (int x = 0; x < file.w; x++)
      differ += !near(file.at(x, y), window.at(x, y), 64);
  EXPECT_LT(differ, file.w * file.h / 200) << "pixels that differ much";
}

// Export in the specified mode draws with the window's pixel widths, not
// the renderer's own: the sites and the sweep line cover as many pixels in
// the file as in the window, with thin lines and with Thick Lines.
TEST_F(Presentation, SpecifiedModeExportHasTheWindowsWidths) {
  start(550, 400, {});
  load("scene.txt", "0.20 0.20\n0.30 0.50\n0.50 0.30\n0.60 0.60\n");
  for (int i = 0; i < 3; i++)
    keys("Right");
  // No circles: the window draws them over the sites, the renderer under.
  keys("c");
  const rgb sweep{255, 165, 0};
  struct Case {
    const char *what, *key, *file;
    int sweep_pixels; // the sweep line's pixels in the window at least
  };
  for (Case c : {Case{"thin lines", nullptr, "thin.png", 300},
                 Case{"Thick Lines", "t", "thick.png", 1000}}) {
    SCOPED_TRACE(c.what);
    if (c.key != nullptr)
      keys(c.key);
    image window = wait_for(
        simple,
        [&](const image &i) { return count_near(i, sweep, 60, 0, 0, i.w, i.h) >= c.sweep_pixels; },
        "the sweep line");
    dialog("ctrl+e", c.file);
    ASSERT_TRUE(wait_until([&] { return access((dir + "/" + c.file).c_str(), R_OK) == 0; }));
    window = grab(simple);
    const image file = read_picture(dir + "/" + c.file);
    ASSERT_EQ(file.w, window.w);
    ASSERT_EQ(file.h, window.h);
    const double sites_window = count_near(window, blue, 120, 0, 0, window.w, window.h);
    ASSERT_GT(sites_window, 0.0);
    EXPECT_NEAR(count_near(file, blue, 120, 0, 0, file.w, file.h) / sites_window, 1.0, 0.18)
        << "the sites' pixels";
    // The sweep line's ink across a strip round it: an anti-aliased line
    // shares its pixels with its neighbours, so its pixels are not counted
    // but summed by how far they are from white.
    int column = 0, most = 0;
    for (int x = 0; x < window.w; x++) {
      const int n = count_near(window, sweep, 60, x, 0, x + 1, window.h);
      if (n > most) {
        most = n;
        column = x;
      }
    }
    auto ink = [&](const image &i) {
      double sum = 0.0;
      for (int y = 10; y < i.h - 10; y++)
        for (int x = std::max(0, column - 6); x < std::min(i.w, column + 7); x++)
          if (i.at(x, y).r > 200)
            sum += (255.0 - i.at(x, y).b) / 255.0;
      return sum;
    };
    EXPECT_NEAR(ink(file) / ink(window), 1.0, 0.18) << "the sweep line's ink";
  }
}

// The buttons above the drawing area, row by row, and the lowest other
// widget of the form (the status line).
struct button {
  int y, x, w, h;
  bool operator<(const button &o) const { return std::tie(y, x) < std::tie(o.y, o.x); }
};

const char *const button_labels[] = {"File",     "View", "Info", "Reset",
                                     "Previous", "Next", "Play", "Examples"};

// Each button as wide as its label in a font of 12-pixel letters, inside the
// form's width and above the drawing area; the buttons in as many rows as
// `rows`, in the order of their labels.
std::vector<button> buttons_above(Window form, Window simple, Window scrollbar, Window *status) {
  int sx, sy, sw, sh;
  geometry(simple, sx, sy, sw, sh);
  std::vector<button> buttons;
  int lowest = -1;
  for (Window c : children(form)) {
    button b;
    geometry(c, b.x, b.y, b.w, b.h);
    if (b.y < sy)
      buttons.push_back(b);
    else if (c != simple && c != scrollbar && b.y > lowest) {
      lowest = b.y;
      *status = c;
    }
  }
  std::sort(buttons.begin(), buttons.end());
  return buttons;
}

size_t rows_of(const std::vector<button> &buttons) {
  size_t rows = buttons.empty() ? 0 : 1;
  for (size_t i = 1; i < buttons.size(); i++)
    rows += buttons[i].y != buttons[i - 1].y;
  return rows;
}

void expect_button_rows(Window form, Window simple, Window scrollbar, size_t rows, Window *status) {
  int fx, fy, fw, fh, sx, sy, sw, sh;
  geometry(form, fx, fy, fw, fh);
  geometry(simple, sx, sy, sw, sh);
  // The viewer fits the buttons to their labels a moment after the window
  // appears.
  std::vector<button> buttons;
  wait_until([&] {
    buttons = buttons_above(form, simple, scrollbar, status);
    return buttons.size() == std::size(button_labels) && rows_of(buttons) == rows &&
           buttons.back().w >= 12 * (int)std::strlen(button_labels[buttons.size() - 1]);
  });
  geometry(simple, sx, sy, sw, sh);
  ASSERT_EQ(buttons.size(), std::size(button_labels));
  EXPECT_EQ(rows_of(buttons), rows);
  for (size_t i = 0; i < buttons.size(); i++) {
    const button &b = buttons[i];
    const char *label = button_labels[i];
    EXPECT_GE(b.w, 12 * (int)std::strlen(label) + 4) << label << " is cut";
    EXPECT_LE(b.x + b.w, fw) << label << " reaches past the window's edge";
    EXPECT_LT(b.y + b.h, sy) << label << " runs into the drawing area";
    if (i > 0 && b.y != buttons[i - 1].y) {
      EXPECT_GE(b.y, buttons[i - 1].y + buttons[i - 1].h)
          << label << "'s row overlaps the one above";
    }
  }
}

// A large font from the resources cuts no button label: at 800 pixels the
// eight buttons (about 670 pixels in this font) stay in one row. The status
// line grows to the drawing area's width and breaks its text to the font's
// letters instead of cutting it at its edge; in presentation mode at the
// same width the caption in the picture stays inside it too.
TEST_F(Presentation, LargeFontsCutNoLabelOrStatusText) {
  const std::string font = "12x24";
  start(800, 400, {"-xrm", "*font: " + font, "-xrm", "*status.font: " + font});
  int sx, sy, sw, sh;
  geometry(simple, sx, sy, sw, sh);
  Window status = 0;
  expect_button_rows(children(top).at(0), simple, scrollbar, 1, &status);
  ASSERT_NE(status, 0u);
  int x, y, w, h;
  // The viewer widens the status line a moment after the window appears.
  wait_until([&] {
    geometry(status, x, y, w, h);
    return w >= sw;
  });
  EXPECT_GE(w, sw) << "the status line is narrower than the drawing area";

  // A circle event's narration, longer than a line at this width.
  load("three.txt", "0.25 0.5\n0.5 0.25\n0.5 0.75\n");
  for (int i = 0; i < 4; i++)
    keys("Right");
  auto dark_at_right = [](const image &i, int from_y) {
    return count_near(i, black, 80, i.w - 3, from_y, i.w, i.h);
  };
  image line = wait_for(
      status, [&](const image &i) { return shows_text(i, font, "circle event of"); },
      "the circle event's narration");
  EXPECT_EQ(dark_at_right(line, 0), 0) << "the status text runs into the edge";

  keys("F11");
  const transform t(800, 400);
  image picture = wait_for(
      simple, [&](const image &i) { return disc_at(i, t.X(0.25), t.Y(0.5)); }, "presentation mode");
  // The caption's band along the bottom edge.
  EXPECT_EQ(dark_at_right(picture, picture.h - 80), 0) << "the caption runs into the edge";
}

// Where the row of buttons in a large font is wider than the drawing area,
// the buttons that would reach past its edge go in a second row over it,
// the window as much taller, and the drawing area keeps its size.
TEST_F(Presentation, LargeFontButtonsWrapIntoASecondRowOverTheDrawingArea) {
  start(560, 400, {"-xrm", "*font: 12x24"});
  Window lowest = 0;
  expect_button_rows(children(top).at(0), simple, scrollbar, 2, &lowest);
  // The scrollbar and the status line stay in the window, under the
  // drawing area.
  int fx, fy, fw, fh, sx, sy, sw, sh, x, y, w, h;
  geometry(children(top).at(0), fx, fy, fw, fh);
  geometry(simple, sx, sy, sw, sh);
  geometry(scrollbar, x, y, w, h);
  EXPECT_GE(y, sy + sh) << "the scrollbar overlaps the drawing area";
  geometry(lowest, x, y, w, h);
  EXPECT_LE(y + h, fh) << "the status line is pushed out of the window";
}

} // namespace
