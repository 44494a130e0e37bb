// Colour names as X resources give them, without an X server; and the
// renderer's defaults are the viewer's fallback colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fallbacks.h"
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

TEST(RenderColors, EveryColourResourceOfTheFallbacksIsUnderstood) {
  int colour_lines = 0;
  for (char **line = fallbacks; *line; line++) {
    const char *colon = std::strchr(*line, ':');
    const std::string name(*line, colon ? colon - *line : 0);
    if (name.size() > 6 && name.compare(name.size() - 5, 5, "Color") == 0) {
      render_rgb c;
      EXPECT_EQ(render_color_parse(colon + 1, c), 0) << *line;
      colour_lines++;
    }
  }
  EXPECT_GE(colour_lines, 5);
}

TEST(RenderColors, DefaultsAreTheViewersFallbacks) {
  render_colors from_fallbacks = render_default_colors;
  from_fallbacks.edge = from_fallbacks.pfront = from_fallbacks.circle = {0.5, 0.5, 0.5};
  from_fallbacks.sweep = from_fallbacks.point = from_fallbacks.event = {0.5, 0.5, 0.5};
  render_colors_from_resources(fallbacks, from_fallbacks);
  EXPECT_EQ(rgb_of(from_fallbacks.edge), rgb_of(render_default_colors.edge));
  EXPECT_EQ(rgb_of(from_fallbacks.pfront), rgb_of(render_default_colors.pfront));
  EXPECT_EQ(rgb_of(from_fallbacks.circle), rgb_of(render_default_colors.circle));
  EXPECT_EQ(rgb_of(from_fallbacks.sweep), rgb_of(render_default_colors.sweep));
  EXPECT_EQ(rgb_of(from_fallbacks.point), rgb_of(render_default_colors.point));
  EXPECT_EQ(rgb_of(from_fallbacks.event), rgb_of(render_default_colors.event));
}
