// The Event Queue's text and the next step's events against the engine's
// schedule: the events listed in the order the sweep meets them, the marked
// ones exactly those the viewer's next step applies, and a long queue cut
// to a bounded window with the rest counted.
#include "event_queue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "labelled_sites.h"
#include "queries.h"
#include "site_labels.h"

namespace {

// The viewer's Next: to the first float at or after the next event's x.
bool viewer_step() {
  const node *next = alg_next_event();
  if (!next)
    return false;
  float to = (float)next->x;
  if ((double)to < next->x)
    to = std::nextafter(to, INFINITY);
  alg_set_sweep((double)to);
  return true;
}

std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The events still pending, walked from the schedule itself.
std::vector<const node *> schedule_ahead() {
  std::vector<const node *> ahead;
  const node *last = alg_get_last_event();
  for (const node *n = last ? last->next : alg_get_sched(); n; n = n->next)
    if (n->type == SITE || n->type == CIRCLE)
      ahead.push_back(n);
  return ahead;
}

TEST(EventQueueText, NamesEachPendingEventInOrderAndMarksTheNextStep) {
  // The circle through the three sites, worked out here: its centre is the
  // vertex the circle event will make.
  const double ax = 0.1, ay = 0.5, bx = 0.3, by = 0.2, cx = 0.4, cy = 0.8;
  const double d = 2 * (ax * (by - cy) + bx * (cy - ay) + cx * (ay - by));
  const double ux = ((ax * ax + ay * ay) * (by - cy) + (bx * bx + by * by) * (cy - ay) +
                     (cx * cx + cy * cy) * (ay - by)) /
                    d;
  const double uy = ((ax * ax + ay * ay) * (cx - bx) + (bx * bx + by * by) * (ax - cx) +
                     (cx * cx + cy * cy) * (bx - ax)) /
                    d;
  const double r = std::hypot(ax - ux, ay - uy);
  char circle_x[16];
  std::snprintf(circle_x, sizeof circle_x, "%.3f", ux + r);

  load({{ax, ay}, {bx, by}, {cx, cy}});
  EXPECT_EQ(event_queue_text(),
            "Events to come, in the order the sweep line meets them; > marks the next step:\n"
            ">   1. x = 0.100  p1 at (0.100, 0.500): site event\n"
            "    2. x = 0.300  p2 at (0.300, 0.200): site event\n"
            "    3. x = 0.400  p3 at (0.400, 0.800): site event\n");
  alg_set_sweep(0.35);
  EXPECT_EQ(lines_of(event_queue_text())[1], ">   1. x = 0.400  p3 at (0.400, 0.800): site event");
  alg_set_sweep(0.41);
  EXPECT_EQ(event_queue_text(),
            "Events to come, in the order the sweep line meets them; > marks the next step:\n"
            ">   1. x = " +
                std::string(circle_x) + "  circle event of p2, p1, p3: the arc of p1 vanishes\n");
  alg_set_sweep(2.0);
  EXPECT_EQ(event_queue_text(),
            "No event pending: the sweep line has passed every site and circle event.\n");
  alg_reset();
}

// Sets whose steps apply several events at one x: before each step the
// marked lines are the events it then applies, the lines follow the
// schedule, and the preview's circle events are the marked circle events.
TEST(EventQueueText, TheMarkedEventsAreThoseTheNextStepApplies) {
  const std::vector<std::pair<const char *, points>> sets = {
      {"3x3 grid",
       {{0.3, 0.25},
        {0.3, 0.45},
        {0.3, 0.65},
        {0.5, 0.25},
        {0.5, 0.45},
        {0.5, 0.65},
        {0.7, 0.25},
        {0.7, 0.45},
        {0.7, 0.65}}},
      {"diamond", {{0.25, 0.5}, {0.5, 0.25}, {0.5, 0.75}, {0.75, 0.5}}},
      {"eight on a circle",
       {{0.65625, 0.5},
        {0.625, 0.59375},
        {0.5, 0.65625},
        {0.40625, 0.625},
        {0.34375, 0.5},
        {0.375, 0.40625},
        {0.5, 0.34375},
        {0.59375, 0.375}}},
      {"random", {{0.12, 0.7}, {0.33, 0.31}, {0.41, 0.9}, {0.58, 0.52}, {0.77, 0.18}}},
  };
  for (const auto &[name, sites] : sets) {
    SCOPED_TRACE(name);
    load(sites);
    int steps = 0;
    do {
      SCOPED_TRACE("before step " + std::to_string(++steps));
      const std::vector<const node *> ahead = schedule_ahead();
      const std::vector<std::string> lines = lines_of(event_queue_text());
      ASSERT_EQ(lines.size(), ahead.size() + 1);
      const std::vector<const node *> step = next_step_events();
      size_t marked = 0;
      for (size_t i = 0; i < ahead.size(); i++) {
        char x[32];
        std::snprintf(x, sizeof x, "x = %.3f  ", ahead[i]->x);
        EXPECT_NE(lines[i + 1].find(x), std::string::npos) << lines[i + 1];
        marked += lines[i + 1][0] == '>';
        if (i < step.size()) {
          EXPECT_EQ(step[i], ahead[i]);
        }
      }
      EXPECT_EQ(marked, step.size());
      std::vector<const node *> circles;
      for (const node *n : step)
        if (n->type == CIRCLE)
          circles.push_back(n);
      EXPECT_EQ(next_step_circles(), circles);
      // The step applies marked events and no other, and takes every marked
      // one: applied, or withdrawn by an earlier event of the step
      // (cocircular sites). Later circle events it withdraws (false alarms)
      // are taken without a mark.
      viewer_step();
      std::set<const node *> taken(ahead.begin(), ahead.end());
      for (const node *n : schedule_ahead())
        taken.erase(n);
      const std::set<const node *> marked_set(step.begin(), step.end());
      for (const node *n : marked_set)
        EXPECT_EQ(taken.count(n), 1u) << "a marked event still pending";
      for (const node *n : taken) {
        if (n->type != CIRCDEAD) {
          EXPECT_EQ(marked_set.count(n), 1u) << "an event applied without a mark";
        }
      }
    } while (alg_next_event() != nullptr);
  }
  alg_reset();
}

// A queue of thousands lists a bounded window and counts the rest by kind.
TEST(EventQueueText, ALongQueueListsTheFirstEventsAndCountsTheRest) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  points sites;
  for (int i = 0; i < 3000; i++)
    sites.push_back({u(random), u(random)});
  load(sites);
  for (double sweep : {0.0, 0.5}) {
    SCOPED_TRACE(sweep);
    alg_set_sweep(sweep);
    const std::vector<const node *> ahead = schedule_ahead();
    size_t circles = 0;
    for (size_t i = 200; i < ahead.size(); i++)
      circles += ahead[i]->type == CIRCLE;
    const std::vector<std::string> lines = lines_of(event_queue_text(200));
    ASSERT_EQ(lines.size(), 202u);
    EXPECT_EQ(lines[200].substr(0, 7), "  200. ");
    EXPECT_EQ(lines[201], "... and " + std::to_string(ahead.size() - 200) + " more (" +
                              std::to_string(ahead.size() - 200 - circles) + " site events, " +
                              std::to_string(circles) + " circle events)");
  }
  alg_reset();
}

} // namespace
