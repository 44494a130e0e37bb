// The fallback resource list must hold exactly the expected lines, in order:
// fallback_lines.txt beside this file holds them one per line, with the
// translation lines' backslash-n pairs as the two characters they are.
#include "fallbacks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "color_defaults.h"

namespace {

std::vector<std::string> expected_lines() {
  std::ifstream in(FALLBACK_LINES_FILE);
  EXPECT_TRUE(in.good()) << "cannot read " << FALLBACK_LINES_FILE;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

TEST(Fallbacks, HoldTheExpectedLinesInOrderAndEndInNull) {
  const std::vector<std::string> want = expected_lines();
  ASSERT_EQ(want.size(), size_t(fallbacks_count));
  for (int i = 0; i < fallbacks_count; ++i) {
    ASSERT_NE(fallbacks[i], nullptr) << "list ends early at line " << i + 1;
    EXPECT_EQ(fallbacks[i], want[i]) << "line " << i + 1;
  }
  EXPECT_EQ(fallbacks[fallbacks_count], nullptr);
}

TEST(Fallbacks, TranslationLinesKeepBackslashNAsTwoCharacters) {
  int translations = 0;
  for (int i = 0; i < fallbacks_count; ++i) {
    const char *line = fallbacks[i];
    EXPECT_EQ(strchr(line, '\n'), nullptr) << "real line break in line " << i + 1;
    if (!strstr(line, ":#override"))
      continue;
    ++translations;
    // Each binding after the first follows a backslash, an n and one blank.
    EXPECT_NE(strstr(line, "#override\\n "), nullptr) << line;
  }
  EXPECT_EQ(translations, 14);
}

TEST(Fallbacks, GlobalKeysAndDrawingBindingsAreThere) {
  const std::string base = fallbacks[32], simple = fallbacks[16];
  EXPECT_EQ(base.rfind("*baseTranslations:", 0), 0u) << base;
  EXPECT_NE(base.find("\\n <Key>q: do-quit()"), std::string::npos);
  EXPECT_EQ(simple.rfind("*simple.Translations:", 0), 0u) << simple;
  EXPECT_NE(simple.find("\\n <ConfigureNotify>:do-resize()\\n"), std::string::npos);
}

// The colour lines come from the colour tables the renderer also draws
// with (the window's and presentation mode's): each row once, and no
// colour resource that is not a row.
TEST(Fallbacks, ColourLinesAreTheColourTablesRows) {
  const color_default *tables[2] = {color_defaults, presentation_color_defaults};
  std::vector<int> seen(2 * COLOR_ROLES);
  for (int i = 0; i < fallbacks_count; ++i) {
    const std::string line = fallbacks[i];
    const size_t colon = line.find(':');
    if (colon == std::string::npos || colon < 6 || line.compare(colon - 5, 5, "Color") != 0)
      continue;
    int row = -1;
    for (int table = 0; table < 2; table++)
      for (int role = 0; role < COLOR_ROLES; role++)
        if (line ==
            std::string("*") + tables[table][role].resource + ": " + tables[table][role].color)
          row = table * COLOR_ROLES + role;
    ASSERT_GE(row, 0) << "line " << i + 1 << " is no row of the colour tables: " << line;
    seen[row]++;
  }
  EXPECT_EQ(seen, std::vector<int>(2 * COLOR_ROLES, 1));
}

} // namespace
