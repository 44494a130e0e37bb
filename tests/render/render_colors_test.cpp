// Colour names as X resources give them, without an X server; and the
// renderer's defaults are the colours the colour table names.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "color_defaults.h"
#include "render_check.h"
#include "render_colors.h"

TEST(RenderColors, NamesAndNumbers) {
  const struct {
    const char *spec;
    uint32_t rgb;
  } cases[] = {
      {"Black", 0x000000},         {"SeaGreen2", 0x4eee94},   {"sea green 2", 0x4eee94},
      {"ORANGE", 0xffa500},        {"#00f", 0x0000ff},        {"#2e8b57", 0x2e8b57},
      {"#ffff00000000", 0xff0000}, {"rgb:ff/a5/0", 0xffa500}, {"LightGoldenrod3", 0xcdbe70},
  };
  for (const auto &c : cases) {
    render_rgb got{-1, -1, -1};
    ASSERT_EQ(render_color_parse(c.spec, got), 0) << c.spec;
    EXPECT_EQ(rgb_of(got), c.rgb) << c.spec;
  }
}

TEST(RenderColors, UnknownSpellingsLeaveTheColourAlone) {
  for (const char *spec : {"", "#12", "#xyzxyz", "rgb:1/2", "rgb:1/2/3/4", "NoSuchColour"}) {
    render_rgb got{0.25, 0.5, 0.75};
    EXPECT_EQ(render_color_parse(spec, got), -1) << spec;
    EXPECT_EQ(got.r, 0.25);
  }
}

// The defaults are made from the table's names through the built-in
// colours; reading the names as a user's resource would must give the same.
TEST(RenderColors, DefaultsAreTheColoursTheTableNames) {
  const render_rgb render_colors::*const field[COLOR_ROLES] = {
      &render_colors::edge,     &render_colors::pfront, &render_colors::circle,
      &render_colors::sweep,    &render_colors::point,  &render_colors::event,
      &render_colors::delaunay, &render_colors::next,
  };
  for (int role = 0; role < COLOR_ROLES; role++) {
    const color_default &d = color_defaults[role];
    SCOPED_TRACE(d.resource);
    render_rgb named{-1, -1, -1};
    ASSERT_EQ(render_color_parse(d.color, named), 0) << d.color;
    EXPECT_EQ(rgb_of(render_default_colors.*field[role]), rgb_of(named));
  }
  EXPECT_EQ(rgb_of(render_default_colors.background), 0xffffffu);
}
