// quorel-render's handouts read back as a student gets them: the text of
// every page (pdftotext) against the narration library's story of each
// step, the range of steps --first and --last choose, the title, the last
// page's counts against Boost.Polygon, every word inside its page, and a PNG
// frame's caption under an unchanged picture.
#include <gtest/gtest.h>

#include <boost/polygon/voronoi.hpp>

#include <cmath>
#include <cstdio>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "alg.h"
#include "event_narration.h"
#include "render_check.h"
#include "replay.h"
#include "site_labels.h"

namespace {

bool have_pdftotext() {
  return PDFTOTEXT[0] != '\0';
}

// Whitespace runs as one blank: pdftotext breaks lines where the page did.
std::string squeezed(const std::string &text) {
  std::istringstream in(text);
  std::string word, out;
  while (in >> word)
    out += (out.empty() ? "" : " ") + word;
  return out;
}

std::string page_text(const std::string &pdf, int page) {
  const std::string n = std::to_string(page);
  return squeezed(run({PDFTOTEXT, "-f", n, "-l", n, pdf, "-"}).out);
}

// Every word of every page lies inside its page: nothing was clipped.
void expect_words_on_their_pages(const std::string &pdf) {
  const std::string html = run({PDFTOTEXT, "-bbox", pdf, "-"}).out;
  const std::regex page_re(R"re(<page width="([0-9.]+)" height="([0-9.]+)">)re");
  const std::regex word_re(
      R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
  double w = 0.0, h = 0.0;
  int page = 0, words = 0;
  std::istringstream in(html);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    if (std::regex_search(line, m, page_re)) {
      page++;
      w = std::stod(m[1]);
      h = std::stod(m[2]);
    } else if (std::regex_search(line, m, word_re)) {
      words++;
      EXPECT_TRUE(std::stod(m[1]) >= 0.0 && std::stod(m[2]) >= 0.0 && std::stod(m[3]) <= w &&
                  std::stod(m[4]) <= h)
          << "page " << page << ": '" << m[5] << "' leaves the page";
    }
  }
  EXPECT_GT(words, 0);
}

// The sweep's steps as the viewer narrates them, from the engine loaded as
// quorel-render loads a file: heading and every item, one string a step.
std::vector<std::string> narrated_steps(const std::vector<site> &sites) {
  std::vector<double> xy;
  for (const site &s : sites) {
    xy.push_back(s.first);
    xy.push_back(s.second);
  }
  alg_reset();
  labels_reset();
  labels_add_sites(xy.data(), (long)sites.size(), nullptr, nullptr);
  std::vector<std::string> steps;
  for (;;) {
    const step_mark mark = narration_mark();
    if (!replay_next_event())
      break;
    std::string text;
    for (const std::string &item : story_items(narrate_since(mark)))
      text += " " + item;
    char sweep[32];
    snprintf(sweep, sizeof sweep, "%.3f", alg_get_sweep());
    steps.push_back(std::string(": sweep at x = ") + sweep + text);
  }
  for (size_t i = 0; i < steps.size(); i++)
    steps[i] = "step " + std::to_string(i + 1) + " of " + std::to_string(steps.size()) + steps[i];
  return steps;
}

// Points on a grid of 32nds around the middle, exact in binary, and the
// integer points Boost.Polygon reads.
using grid_points = std::vector<std::pair<int, int>>;
std::vector<site> on_grid(const grid_points &g) {
  std::vector<site> out;
  for (auto [x, y] : g)
    out.emplace_back(0.5 + x / 32.0, 0.5 + y / 32.0);
  return out;
}

grid_points four_by_four() {
  grid_points g;
  for (int x : {-9, -3, 3, 9})
    for (int y : {-9, -3, 3, 9})
      g.emplace_back(x, y);
  return g;
}

// What the last page says, with Boost.Polygon's counts: it joins the
// vertices of cocircular sites into one and has no edge without length.
std::string boost_finished(const grid_points &g) {
  std::vector<boost::polygon::point_data<int>> points;
  for (auto [x, y] : g)
    points.emplace_back(x, y);
  boost::polygon::voronoi_diagram<double> vd;
  boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
  std::set<std::pair<long, long>> vertices;
  for (const auto &v : vd.vertices())
    vertices.emplace(std::lround(v.x() * 1e6), std::lround(v.y() * 1e6));
  long edges = 0;
  for (const auto &e : vd.edges())
    edges += e.is_primary() ? 1 : 0;
  edges /= 2;
  auto count = [](long n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  return "finished diagram: " + count((long)g.size(), "site", "sites") + ", " +
         count((long)vertices.size(), "Voronoi vertex", "Voronoi vertices") + ", " +
         count(edges, "edge", "edges");
}

grid_points random_grid(int n, unsigned seed) {
  grid_points g;
  std::set<std::pair<int, int>> seen;
  srand(seed);
  while ((int)g.size() < n) {
    std::pair<int, int> p(rand() % 31 - 15, rand() % 31 - 15);
    if (seen.insert(p).second)
      g.push_back(p);
  }
  return g;
}

} // namespace

TEST(Handout, EachPageTellsItsStepAndItsNumberAndTheLastTheFinishedDiagram) {
  if (!have_pdftotext())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  struct Case {
    const char *name;
    grid_points points;
    std::vector<std::string> args;
    int first, last;   // the steps expected; last 0: the sweep's last
    const char *title; // expected on page 1 only
  };
  const Case cases[] = {
      {"every step", random_grid(10, 3), {}, 1, 0, nullptr},
      {"a range", random_grid(10, 3), {"--first", "3", "--last", "5"}, 3, 5, nullptr},
      {"from a step to the end", random_grid(10, 3), {"--first", "9"}, 9, 0, nullptr},
      {"only the first, titled",
       random_grid(10, 3),
       {"--last", "1", "--title", "Week 3: %s%n & <b>"},
       1,
       1,
       "Week 3: %s%n & <b>"},
      // Many events in one step on a small page: the caption shrinks and
      // grows, but every word is there.
      {"4x4 grid, small page", four_by_four(), {"--size", "160"}, 1, 0, nullptr},
      {"four cocircular sites", {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}, {}, 1, 0, nullptr},
      {"collinear sites", {{-12, 0}, {-4, 0}, {4, 0}, {12, 0}}, {}, 1, 0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<site> sites = on_grid(c.points);
    const std::vector<std::string> steps = narrated_steps(sites);
    const int last = c.last ? c.last : (int)steps.size();
    ASSERT_LE(c.first, last);
    ASSERT_LE(last, (int)steps.size());
    const int pages = last - c.first + 2;
    scratch_dir dir;
    write_points(dir.file("s.txt"), sites);
    std::vector<std::string> args{"--events"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back(dir.file("s.txt"));
    args.push_back(dir.file("h.pdf"));
    const run_result r = run_render(args);
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(pdf_pages(dir.file("h.pdf")), pages);
    for (int page = 1; page < pages; page++) {
      const std::string title = page == 1 && c.title ? std::string(c.title) + " " : "";
      EXPECT_EQ(page_text(dir.file("h.pdf"), page), title + steps[c.first + page - 2] + " page " +
                                                        std::to_string(page) + " of " +
                                                        std::to_string(pages));
    }
    EXPECT_EQ(page_text(dir.file("h.pdf"), pages), boost_finished(c.points) + " page " +
                                                       std::to_string(pages) + " of " +
                                                       std::to_string(pages));
    expect_words_on_their_pages(dir.file("h.pdf"));
    if (c.title) {
      EXPECT_NE(run({PDFINFO, dir.file("h.pdf")}).out.find(c.title), std::string::npos);
    }
  }
}

// cairo refuses text that is not UTF-8: a title typed in another encoding
// must still make its handout, with the letters it can show.
TEST(Handout, ATitleInAnotherEncodingStillMakesTheHandout) {
  if (!have_pdftotext())
    GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
  scratch_dir dir;
  write_points(dir.file("s.txt"), on_grid(random_grid(5, 1)));
  const run_result r = run_render({"--events", "--last", "1", "--title", "Caf\xe9 %n\tnotes",
                                   dir.file("s.txt"), dir.file("h.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string first = page_text(dir.file("h.pdf"), 1);
  EXPECT_EQ(first.rfind("Caf", 0), 0u) << first;
  EXPECT_NE(first.find("%n notes step 1 of"), std::string::npos) << first;
}

// A frame is the same picture as without its caption, at the same scale
// and place, with the sites' labels the caption names them by, and the
// caption in a band under it.
TEST(Handout, APngFrameKeepsItsPictureAndAddsTheCaptionUnderIt) {
  const std::vector<site> sites = random_sites(10, 5);
  scratch_dir dir;
  write_points(dir.file("s.txt"), sites);
  ASSERT_EQ(run_render({"--events", "--size", "400", "--first", "2", "--last", "3",
                        dir.file("s.txt"), dir.file("f-%d.png")})
                .status,
            0);
  ASSERT_EQ(run_render({"--events", "--size", "400", "--no-captions", "--first", "2", "--last", "3",
                        dir.file("s.txt"), dir.file("bare-%d.png")})
                .status,
            0);
  EXPECT_EQ(dir.names(),
            (std::vector<std::string>{"bare-2.png", "bare-3.png", "f-2.png", "f-3.png", "s.txt"}));
  // Where a label may go: beside its site, on either side.
  auto near_a_site = [&](int x, int y) {
    for (const site &s : sites)
      if (std::abs(x - s.first * 400) < 30 && std::abs(y - s.second * 400) < 20)
        return true;
    return false;
  };
  for (int step : {2, 3}) {
    SCOPED_TRACE("step " + std::to_string(step));
    const picture framed = read_png(dir.file("f-" + std::to_string(step) + ".png"));
    const picture bare = read_png(dir.file("bare-" + std::to_string(step) + ".png"));
    ASSERT_EQ(bare.w, 400);
    ASSERT_EQ(bare.h, 400);
    ASSERT_EQ(framed.w, 400);
    ASSERT_GT(framed.h, 460);
    // The rule between picture and caption touches the picture's last row.
    int differ = 0, labels = 0;
    for (int y = 0; y < 399; y++)
      for (int x = 0; x < 400; x++) {
        const bool same = framed.at(x, y) == bare.at(x, y);
        if (near_a_site(x, y))
          labels += !same;
        else
          differ += !same;
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(labels, 10 * 20) << "no site labels";
    int ink = 0;
    for (int y = 402; y < framed.h; y++)
      for (int x = 0; x < 400; x++)
        ink += near_color(framed.at(x, y), 0x000000, 100);
    EXPECT_GT(ink, 400) << "no caption under the picture";
  }
}
