// Presentation mode's side of the renderer: the projector palette's
// contrast and hues, and the legend naming only what a picture draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "render.h"
#include "render_labels.h"

namespace {

double luminance(const render_rgb &c) {
  auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double hue(const render_rgb &c) {
  const double hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  if (hi == lo)
    return 0.0;
  double h = hi == c.r   ? (c.g - c.b) / (hi - lo)
             : hi == c.g ? 2.0 + (c.b - c.r) / (hi - lo)
                         : 4.0 + (c.r - c.g) / (hi - lo);
  return std::fmod(h * 60.0 + 360.0, 360.0);
}

double hue_apart(const render_rgb &a, const render_rgb &b) {
  const double d = std::fabs(hue(a) - hue(b));
  return std::min(d, 360.0 - d);
}

// A colour washed out by a projector still stands off white.
TEST(PresentationPalette, EveryColourHasThreeToOneContrastOnWhite) {
  const render_colors &c = render_presentation_colors;
  const struct {
    const char *name;
    render_rgb rgb;
  } colours[] = {{"edge", c.edge},  {"front", c.pfront}, {"circle", c.circle}, {"sweep", c.sweep},
                 {"site", c.point}, {"event", c.event},  {"dual", c.delaunay}, {"next", c.next}};
  for (const auto &k : colours)
    EXPECT_GE(1.05 / (luminance(k.rgb) + 0.05), 3.0) << k.name;
}

// The event's mark and the dual were once two magentas; in both palettes
// they now lie at least a third of the colour wheel apart.
TEST(PresentationPalette, EventAndDualHaveDifferentHuesInBothPalettes) {
  EXPECT_GE(hue_apart(render_default_colors.event, render_default_colors.delaunay), 120.0);
  EXPECT_GE(hue_apart(render_presentation_colors.event, render_presentation_colors.delaunay),
            120.0);
}

std::vector<std::string> legend_names(const render_options &o) {
  legend_row rows[legend_most_rows];
  const int n = render_legend_rows(o, rows);
  std::vector<std::string> names;
  for (int i = 0; i < n; i++)
    names.push_back(rows[i].name);
  return names;
}

TEST(PresentationLegend, NamesOnlyWhatThePictureDraws) {
  const render_segment dual[1] = {{0, 0, 1, 1}};
  const struct {
    const char *name;
    bool edges, front, circles, queue, highlight, delaunay;
    std::vector<std::string> want;
  } cases[] = {
      {"everything",
       true,
       true,
       true,
       true,
       true,
       true,
       {"site", "Voronoi edge", "front", "pending circle", "sweep line", "last event", "Delaunay",
        "queue"}},
      {"the View menu's defaults",
       true,
       true,
       true,
       false,
       true,
       false,
       {"site", "Voronoi edge", "front", "pending circle", "sweep line", "last event"}},
      {"all switched off", false, false, false, false, false, false, {"site", "sweep line"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    render_options o;
    o.edges = c.edges;
    o.front = c.front;
    o.circles = c.circles;
    o.queue = c.queue;
    o.highlight = c.highlight;
    o.delaunay = c.delaunay;
    o.dual = dual;
    o.dual_count = 1;
    EXPECT_EQ(legend_names(o), c.want);
  }
  // The dual asked for but with no segments to draw is not named.
  render_options o;
  o.delaunay = true;
  const std::vector<std::string> names = legend_names(o);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Delaunay"), 0);
}

// Line widths, sites and letters grow with the square; the base widths
// stay the least.
TEST(PresentationStyle, GrowsWithTheSquareAndNeverThinsBelowTheBase) {
  render_options big, small;
  render_presentation_style(big, 1080.0);
  render_presentation_style(small, 200.0);
  EXPECT_DOUBLE_EQ(big.line_weight, 3.0);
  EXPECT_DOUBLE_EQ(big.site_weight, 2.0);
  EXPECT_GE(big.text_size * 0.7, 20.0) << "cap height at 1080";
  EXPECT_DOUBLE_EQ(small.line_weight, 1.0);
  EXPECT_DOUBLE_EQ(small.site_weight, 1.0);
  EXPECT_TRUE(big.labels && big.legend);
}

} // namespace
