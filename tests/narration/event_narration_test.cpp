// Event narration against the engine's own schedule, on small sets where
// several events fall on one x: every step names every event it applied,
// in order, and the circle events it scheduled and withdrew.
#include "event_narration.h"

#include <gtest/gtest.h>

#include <boost/polygon/voronoi.hpp>

#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "edge_counts.h"
#include "labelled_sites.h"
#include "queries.h"
#include "site_labels.h"

namespace {

// One step as the viewer's Next makes it: to the next event's x, which
// applies every event there.
bool step() {
  const node *next = alg_next_event();
  if (!next)
    return false;
  if (next->x <= alg_get_sweep())
    alg_set_sweep(std::nextafter(next->x, -INFINITY));
  alg_set_sweep(next->x);
  return true;
}

// Sets in 32nds around the middle of the square, so that Boost.Polygon
// sees the same points as integers and cocircular sites stay exactly so.
using grid_points = std::vector<std::pair<int, int>>;

points world(const grid_points &g) {
  points p;
  for (auto [x, y] : g)
    p.push_back({0.5 + x / 32.0, 0.5 + y / 32.0});
  return p;
}

struct Set {
  const char *name;
  grid_points sites;
  std::vector<size_t> per_step; // events each Next applies
};

// Every set has steps that apply several events at one x.
std::vector<Set> sets_with_simultaneous_events() {
  return {
      {"3x3 grid",
       {{-8, -8}, {-8, 0}, {-8, 8}, {0, -8}, {0, 0}, {0, 8}, {8, -8}, {8, 0}, {8, 8}},
       {3, 3, 4, 3, 4}},
      {"diamond", {{-8, 0}, {0, -8}, {0, 8}, {8, 0}}, {1, 2, 2}},
      {"eight on a circle",
       {{5, 0}, {4, 3}, {0, 5}, {-3, 4}, {-5, 0}, {-4, -3}, {0, -5}, {3, -4}},
       {1, 1, 1, 2, 1, 1, 6}},
      {"three cocircular groups",
       {{-12, -12},
        {-4, -12},
        {-12, -4},
        {-4, -4},
        {6, -10},
        {10, -6},
        {6, -2},
        {2, -6},
        {5, 8},
        {8, 5},
        {5, 2},
        {-1, 8}},
       {}},
      {"collinear", {{-12, 0}, {-4, 0}, {4, 0}, {12, 0}}, {1, 1, 1, 1}},
      {"collinear on the sweep line", {{0, -12}, {0, -4}, {0, 4}, {0, 12}}, {4}},
  };
}

// Boost.Polygon's Voronoi vertices of the set, as the narration writes them.
std::set<std::string> boost_vertices(const grid_points &g) {
  std::vector<boost::polygon::point_data<int>> pts;
  for (auto [x, y] : g)
    pts.emplace_back(x, y);
  boost::polygon::voronoi_diagram<double> vd;
  boost::polygon::construct_voronoi(pts.begin(), pts.end(), &vd);
  std::set<std::string> out;
  for (const auto &v : vd.vertices()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", 0.5 + v.x() / 32.0, 0.5 + v.y() / 32.0);
    out.insert(buf);
  }
  return out;
}

// The schedule's applied events after `from` up to the last applied node,
// read straight from the records.
std::vector<const node *> applied_after(const node *from) {
  std::vector<const node *> out;
  const node *last = alg_get_last_event();
  for (const node *n = from ? from->next : alg_get_sched(); n; n = n->next) {
    if (n->type == SITE || n->type == CIRCDONE)
      out.push_back(n);
    if (n == last)
      break;
  }
  return out;
}

bool starts_with(const std::string &s, const std::string &prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

TEST(EventNarration, EveryStepNamesEveryEventItApplied) {
  for (const Set &s : sets_with_simultaneous_events()) {
    SCOPED_TRACE(s.name);
    load(world(s.sites));
    std::vector<size_t> per_step;
    std::set<std::string> vertices, sites_named;
    for (;;) {
      step_mark mark = narration_mark();
      if (!step())
        break;
      step_story story = narrate_since(mark);
      std::vector<const node *> engine = applied_after(mark.last);
      per_step.push_back(story.applied.size());
      ASSERT_EQ(story.applied.size(), engine.size());
      for (size_t i = 0; i < engine.size(); i++) {
        const std::string &text = story.applied[i];
        const node *e = engine[i];
        if (e->type == SITE) {
          char head[96];
          std::snprintf(head, sizeof head, "%s at (%.3f, %.3f): site event, ",
                        label_name(e).c_str(), e->x, e->y);
          EXPECT_TRUE(starts_with(text, head)) << text;
          EXPECT_TRUE(sites_named.insert(label_name(e)).second) << text;
        } else {
          EXPECT_TRUE(starts_with(text, "circle event of ")) << text;
          EXPECT_NE(text.find("Voronoi vertex at "), std::string::npos) << text;
        }
        // A circle event makes a vertex, and so does a site landing where
        // two arcs meet.
        size_t at = text.find("Voronoi vertex at ");
        if (at != std::string::npos)
          vertices.insert(text.substr(at + 18, text.find(')', at) + 1 - at - 18));
      }
      // A line wide enough names them all; a narrow one says how many.
      std::string all = story_line(story, 100000);
      for (const std::string &item : story_items(story))
        EXPECT_NE(all.find(item), std::string::npos);
      if (story.applied.size() > 1) {
        EXPECT_TRUE(starts_with(story_line(story, 40),
                                std::to_string(story.applied.size()) + " events applied"));
      }
    }
    EXPECT_EQ(sites_named.size(), s.sites.size());
    EXPECT_EQ(vertices, boost_vertices(s.sites));
    if (!s.per_step.empty()) {
      EXPECT_EQ(per_step, s.per_step);
    }
  }
  alg_reset();
}

// Withdrawn events are those pending before the step that a new neighbour
// or a vanished arc took back; scheduled ones were made by the step.
TEST(EventNarration, ADiamondsLastStepSaysWhatItScheduledAndWithdrew) {
  load(world({{-8, 0}, {0, -8}, {0, 8}, {8, 0}}));
  step();
  step();
  step_mark mark = narration_mark();
  ASSERT_EQ(mark.pending.size(), 1u);
  step();
  step_story story = narrate_since(mark);
  // p4 lands where the arc of p1 has shrunk to nothing: p1 was still its
  // neighbour then, though the circle event after it took p1 away.
  ASSERT_EQ(story.applied.size(), 2u);
  EXPECT_EQ(story.applied[0], "p4 at (0.750, 0.500): site event, lands between the arcs of p2 "
                              "and p1; Voronoi vertex at (0.500, 0.500)");
  EXPECT_EQ(story.applied[1], "circle event of p3, p1, p4: the arc of p1 vanishes; Voronoi "
                              "vertex at (0.500, 0.500), radius 0.250");
  EXPECT_EQ(story.scheduled,
            std::vector<std::string>{"new circle event for p3, p1, p4 at x = 0.750"});
  EXPECT_EQ(story.withdrawn, std::vector<std::string>{"withdrawn: p2, p1, p3 (false alarm)"});
}

TEST(EventNarration, SteppingBackSaysWhatWasUndoneNewestFirst) {
  load(world({{-8, 0}, {0, -8}, {0, 8}, {8, 0}}));
  step();
  step();
  const node *keep = alg_get_last_event();
  step();
  step_story story = narrate_undo_to(keep);
  EXPECT_EQ(story.undone, (std::vector<std::string>{"undone: circle event of p3, p1, p4",
                                                    "undone: site event of p4"}));
  EXPECT_EQ(story_line(story, 200), "undone: circle event of p3, p1, p4; undone: site event of p4");
}

// The log repeats what each step said: asked afresh, the first site's arc
// has neighbours now and would read as "a new arc beside" one.
TEST(EventNarration, TheLogKeepsWhatEachEventDidAtItsMoment) {
  load(world({{-8, 0}, {0, -8}, {0, 8}, {8, 0}}));
  std::vector<std::string> said;
  for (step_mark mark = narration_mark(); step(); mark = narration_mark())
    for (const std::string &text : narrate_since(mark).applied)
      said.push_back(text);
  std::vector<std::string> log;
  for (const node *event : narration_applied_events())
    log.push_back(narration_told(event));
  EXPECT_EQ(log, said);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.front(), "p1 at (0.250, 0.500): site event, the first arc of the front");
  // A change of the site set makes the words of every event new.
  labels_tidy();
  EXPECT_NE(narration_told(narration_applied_events().front()), log.front());
}

// Boost.Polygon's Voronoi edges of integer points: it joins the vertices of
// cocircular sites into one, so it has no edge without length.
int boost_edges(const std::vector<std::pair<int, int>> &grid) {
  std::vector<boost::polygon::point_data<int>> points;
  for (auto [x, y] : grid)
    points.emplace_back(x, y);
  boost::polygon::voronoi_diagram<double> vd;
  boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
  int edges = 0;
  for (const auto &e : vd.edges())
    edges += e.is_primary() ? 1 : 0;
  return edges / 2;
}

TEST(EdgeCounts, CocircularSitesMakeNoEdgesWithoutLength) {
  struct Case {
    const char *name;
    std::vector<std::pair<int, int>> points; // in 32nds around the middle
    int edges;
  };
  const Case cases[] = {
      {"3x3 grid",
       {{-8, -8}, {-8, 0}, {-8, 8}, {0, -8}, {0, 0}, {0, 8}, {8, -8}, {8, 0}, {8, 8}},
       12},
      {"four cocircular", {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}, 4},
      {"eight on a circle",
       {{5, 0}, {4, 3}, {0, 5}, {-3, 4}, {-5, 0}, {-4, -3}, {0, -5}, {3, -4}},
       8},
      {"4x4 grid",
       {{-9, -9},
        {-9, -3},
        {-9, 3},
        {-9, 9},
        {-3, -9},
        {-3, -3},
        {-3, 3},
        {-3, 9},
        {3, -9},
        {3, -3},
        {3, 3},
        {3, 9},
        {9, -9},
        {9, -3},
        {9, 3},
        {9, 9}},
       24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    load(world(c.points));
    while (step()) {
    }
    alg_set_sweep(10.0);
    EXPECT_EQ(boost_edges(c.points), c.edges);
    EXPECT_EQ(visible_counts().edges, c.edges);
    int drawn = 0;
    for (const edge *e = alg_get_edges(); e; e = e->next)
      drawn += edge_is_point(e) ? 0 : 1;
    EXPECT_EQ(drawn, c.edges);
  }
  alg_reset();
}

} // namespace
