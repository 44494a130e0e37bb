// The Info panels' texts: fixed-width blocks of the promised size, and the
// parts a reader is told to expect.
#include "panels.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> split(const char *text) {
  std::vector<std::string> lines;
  std::string s = text;
  for (size_t at = 0; at < s.size();) {
    const size_t nl = s.find('\n', at);
    if (nl == std::string::npos) {
      lines.push_back(s.substr(at) + "<no newline>");
      break;
    }
    lines.push_back(s.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

TEST(Panels, EachTextIsABlockOfFixedWidthLines) {
  struct Case {
    const char *name, *text;
    int lines, width;
  };
  const Case cases[] = {
      {"about", about_str, 46, 63}, {"explain", explain_str, 75, 76}, {"pcode", pcode_str, 30, 76}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = split(c.text);
    EXPECT_EQ(int(lines.size()), c.lines);
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(int(lines[i].size()), c.width) << "line " << i + 1 << ": " << lines[i];
      EXPECT_EQ(lines[i].find('\t'), std::string::npos) << "tab in line " << i + 1;
    }
  }
  EXPECT_EQ(about_lines, 46);
  EXPECT_EQ(about_width, 63);
  EXPECT_EQ(explain_lines, 75);
  EXPECT_EQ(explain_width, 76);
  EXPECT_EQ(pcode_lines, 30);
  EXPECT_EQ(pcode_width, 76);
}

TEST(Panels, AboutKeepsTheThreeUsageLines) {
  const std::vector<std::string> lines = split(about_str);
  ASSERT_EQ(int(lines.size()), about_lines);
  const char *usage[] = {"   This is a sweep-line algorithm.  You control the sweep line",
                         "   with the scroll bar at the bottom.  Left or right mouse",
                         "   button clicks add points, middle mouse clicks clear them."};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(lines[6 + i].rfind(usage[i], 0), 0u) << lines[6 + i];
  EXPECT_EQ(lines[1].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[5].find_first_not_of(' '), std::string::npos);
}

TEST(Panels, ExplainHasItsSectionsInOrder) {
  const std::vector<std::string> lines = split(explain_str);
  const std::vector<std::string> want = {"Voronoi Diagrams",    "The Cone Method", "The Sweep Line",
                                         "The Parabolic Front", "Site Events",     "Circle Events",
                                         "Complexity",          "References"};
  std::vector<std::string> headings;
  for (const std::string &l : lines) {
    const std::string t = l.substr(0, l.find_last_not_of(' ') + 1);
    for (const std::string &w : want)
      if (t == w)
        headings.push_back(t);
  }
  EXPECT_EQ(headings, want);
}

TEST(Panels, PseudocodeOpensWithItsTitleComment) {
  const std::vector<std::string> lines = split(pcode_str);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0].rfind("(* Fortune's Algorithm *)", 0), 0u);
}

// A student coding from the pseudocode must not create events for three
// sites whose circle lies behind the front: both circle tests of each
// branch, site event and circle event, ask whether the breakpoints converge.
TEST(Panels, PseudocodeEventsTestThatTheBreakpointsConverge) {
  const std::vector<std::string> lines = split(pcode_str);
  int branch = -1, converge[2] = {0, 0};
  for (const std::string &l : lines) {
    if (l.find("if it is a site event") != std::string::npos)
      branch = 0;
    else if (l.find("end else begin") != std::string::npos)
      branch = 1;
    if (branch >= 0 && l.find("breakpoints") != std::string::npos &&
        l.find("converge") != std::string::npos)
      ++converge[branch];
    EXPECT_EQ(l.find("extends beyond"), std::string::npos) << l;
  }
  EXPECT_EQ(converge[0], 2);
  EXPECT_EQ(converge[1], 2);
}

// No placeholder is left in a panel, and About ends with a whole sentence
// and names the resources of the highlight and the preview, whatever colour
// they are given.
TEST(Panels, NoPlaceholdersAndAboutEndsWithASentence) {
  for (const char *text : {about_str, explain_str, pcode_str})
    EXPECT_EQ(std::string(text).find("??"), std::string::npos);
  const std::vector<std::string> lines = split(about_str);
  const std::string last = lines.back().substr(0, lines.back().find_last_not_of(' ') + 1);
  EXPECT_EQ(last.back(), '.');
  EXPECT_NE(std::string(about_str).find("eventColor"), std::string::npos);
  EXPECT_NE(std::string(about_str).find("nextColor"), std::string::npos);
  EXPECT_EQ(std::string(about_str).find("Purple"), std::string::npos);
}

} // namespace
