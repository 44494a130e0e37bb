// The site set: adding (refusal, duplicates, order), the nearest site,
// deleting, reset, and sites added at the position of the last event.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alg.h"
#include "error.h"
#include "memory.h"
#include "predicates.h"
#include "record_lists.h"
#include "stk.h"
#include "sweep_support.h"
#include "tree.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

node *site_at(double x, double y) {
  for (node *n : schedule_nodes_of(SITE))
    if (n->x == x && n->y == y)
      return n;
  return nullptr;
}

// After a move, the schedule is applied exactly up to the sweep: a node at
// the sweep's x is applied when the sweep arrived there forwards and not when
// it arrived backwards.
void expect_applied_up_to_sweep(bool forwards) {
  double sweep = alg_get_sweep();
  auto due = [&](const node *n) { return n->x < sweep || (forwards && n->x == sweep); };
  for (node *n : schedule_nodes_of(SITE))
    EXPECT_EQ(n->link != nullptr, due(n)) << "site " << n->x << "," << n->y << " sweep " << sweep;
  node *last = alg_get_last_event();
  if (last) {
    EXPECT_TRUE(due(last)) << "last event at " << last->x << " sweep " << sweep;
  }
  node *next = last ? last->next : alg_get_sched();
  if (next) {
    EXPECT_FALSE(due(next)) << "next event at " << next->x << " sweep " << sweep;
  }
}

class SitesTest : public testing::Test {
protected:
  void SetUp() override { alg_reset(); }
  void TearDown() override { alg_reset(); }

  // Three sites whose middle arc gets a circle event ahead of the sweep at
  // 0.46; returns that pending event.
  static node *pending_circle() {
    alg_add_site(0.2, 0.5);
    alg_add_site(0.4, 0.25);
    alg_add_site(0.45, 0.8);
    alg_set_sweep(0.46);
    node *circle = nullptr;
    for (node *n : schedule_nodes())
      if (n->type == CIRCLE)
        circle = n;
    return circle;
  }
};

using SitesDeathTest = SitesTest;

TEST_F(SitesTest, AnAddedSiteIsAPendingSiteNode) {
  ASSERT_EQ(alg_add_site(0.123456789, 0.25), 0);
  node *n = alg_get_sched();
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->type, SITE);
  EXPECT_EQ(n->x, 0.123456789);
  EXPECT_EQ(n->y, 0.25);
  EXPECT_EQ(n->key, 0.123456789) << "the schedule keeps exact x";
  EXPECT_EQ(n->link, nullptr);
  EXPECT_EQ(n->prev, nullptr);
  EXPECT_EQ(n->next, nullptr);
  EXPECT_EQ(alg_get_pfront(), nullptr);
  EXPECT_EQ(alg_get_edges(), nullptr);
}

TEST_F(SitesTest, SitesBehindTheSweepAreRefused) {
  alg_add_site(0.7, 0.7);
  alg_set_sweep(0.5);
  std::vector<node *> before = schedule_nodes();
  CaptureStderr();
  EXPECT_EQ(alg_add_site(0.4999999, 0.5), -1);
  EXPECT_EQ(GetCapturedStderr(), "<{can't add sites behind sweep line}>\n");
  EXPECT_STREQ(error_get(), "can't add sites behind sweep line");
  EXPECT_EQ(error, 1);
  EXPECT_EQ(schedule_nodes(), before);
  // Exactly at the sweep is fine, and the site waits for the sweep to move.
  error_clear();
  EXPECT_EQ(alg_add_site(0.5, 0.5), 0);
  EXPECT_EQ(error, 0);
  node *at = site_at(0.5, 0.5);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->link, nullptr);
}

TEST_F(SitesTest, SitesAtCoordinatesThatAreNotNumbersAreRefused) {
  const double nan = std::nan(""), inf = HUGE_VAL;
  for (auto [x, y] :
       {std::pair(nan, 0.5), std::pair(0.5, nan), std::pair(inf, 0.5), std::pair(0.5, -inf)}) {
    CaptureStderr();
    EXPECT_EQ(alg_add_site(x, y), -1);
    EXPECT_NE(GetCapturedStderr().find("can't add a site at"), std::string::npos);
  }
  EXPECT_EQ(alg_get_sched(), nullptr);
  alg_set_sweep(2.0);
}

TEST_F(SitesTest, DuplicatesShareAQuantisationStepOfXAndLieWithinOneHundredThousandthInY) {
  const double x = 0.5, y = 0.25;
  struct Case {
    double x, y;
    bool duplicate;
  } cases[] = {
      {x, y, true},
      {x, y + 0.9e-5, true},
      {x, y - 0.9e-5, true},
      {0.500009, y, true},
      {0.50001, y + 0.5e-5, true}, // 0.50001 still truncates to 0.50000
      {x, y + 1e-5, false},
      {x, y - 2e-5, false},
      {0.50002, y, false},
      {0.49999, y, false},
      {0.7, y, false},
  };
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // The table's own premises.
    ASSERT_EQ(tree_quantise(c.x) == tree_quantise(x) && std::fabs(c.y - y) < 1e-5, c.duplicate);
    alg_reset();
    ASSERT_EQ(alg_add_site(x, y), 0);
    CaptureStderr();
    EXPECT_EQ(alg_add_site(c.x, c.y), 0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(schedule_nodes_of(SITE).size(), c.duplicate ? 1u : 2u);
  }
}

// Among several sites of one step, a duplicate of any of them is found,
// whatever its place in the schedule.
TEST_F(SitesTest, DuplicateOfAnySiteInTheStep) {
  alg_add_site(0.500001, 0.3);
  alg_add_site(0.500008, 0.6);
  alg_add_site(0.500005, 0.9);
  alg_add_site(0.49999, 0.6);
  alg_add_site(0.50002, 0.6);
  ASSERT_EQ(schedule_nodes_of(SITE).size(), 5u);
  for (double y : {0.3, 0.6, 0.9}) {
    EXPECT_EQ(alg_add_site(0.500003, y + 0.000004), 0);
    EXPECT_EQ(schedule_nodes_of(SITE).size(), 5u) << y;
  }
}

// Pending circle events in the same step of x are no sites: a site at a
// circle event's position is a new site.
TEST_F(SitesTest, CircleEventsAreNoDuplicates) {
  node *circle = pending_circle();
  ASSERT_NE(circle, nullptr) << "the three sites should converge";
  ASSERT_GT(circle->x, 0.46);
  double x = circle->x, y = circle->y;
  EXPECT_EQ(alg_add_site(x, y), 0);
  EXPECT_EQ(schedule_nodes_of(SITE).size(), 4u);
  EXPECT_NE(site_at(x, y), nullptr);
  EXPECT_EQ(alg_add_site(x, y + 0.000005), 0); // but the new site is one
  EXPECT_EQ(schedule_nodes_of(SITE).size(), 4u);
}

TEST_F(SitesTest, ScheduleFollowsExactXAndTheNewestComesFirstAmongEqualX) {
  alg_add_site(0.500004, 0.1);
  alg_add_site(0.5, 0.2);
  alg_add_site(0.500001, 0.3);
  alg_add_site(0.5, 0.4);
  alg_add_site(0.3, 0.5);
  std::vector<node *> order = schedule_nodes_of(SITE);
  ASSERT_EQ(order.size(), 5u);
  std::vector<std::pair<double, double>> got;
  for (node *n : order)
    got.push_back({n->x, n->y});
  EXPECT_EQ(got, (std::vector<std::pair<double, double>>{
                     {0.3, 0.5}, {0.5, 0.4}, {0.5, 0.2}, {0.500001, 0.3}, {0.500004, 0.1}}));
  EXPECT_EQ(alg_get_sched(), order.front());
}

TEST_F(SitesTest, ClosestSite) {
  double distance = -1;
  EXPECT_EQ(alg_closest_site(0.5, 0.5, &distance), nullptr);
  EXPECT_EQ(distance, 2.0);
  alg_add_site(0.2, 0.2);
  alg_add_site(0.6, 0.5);
  alg_add_site(0.9, 0.9);
  EXPECT_EQ(alg_closest_site(0.5, 0.5, &distance), site_at(0.6, 0.5));
  EXPECT_DOUBLE_EQ(distance, 0.1);
  EXPECT_EQ(alg_closest_site(0.0, 0.0, &distance), site_at(0.2, 0.2));
  EXPECT_DOUBLE_EQ(distance, std::sqrt(0.08));
  // Nothing within 2.0.
  EXPECT_EQ(alg_closest_site(3.0, 3.0, &distance), nullptr);
  EXPECT_EQ(distance, 2.0);
  // Applied sites count as well.
  alg_set_sweep(0.7);
  EXPECT_EQ(alg_closest_site(0.21, 0.2, &distance), site_at(0.2, 0.2));
  EXPECT_NEAR(distance, 0.01, 1e-15);
}

TEST_F(SitesTest, EqualDistancesGoToTheEarlierSiteInTheSchedule) {
  alg_add_site(0.6, 0.5);
  alg_add_site(0.4, 0.5);
  alg_add_site(0.5, 0.6);
  double distance;
  EXPECT_EQ(alg_closest_site(0.5, 0.5, &distance), site_at(0.4, 0.5));
  alg_reset();
  alg_add_site(0.5, 0.6);
  alg_add_site(0.5, 0.4); // same x: the newer comes first
  EXPECT_EQ(alg_closest_site(0.5, 0.5, &distance), site_at(0.5, 0.4));
}

TEST_F(SitesTest, DeletingSitesKeepsTheScheduleAndItsHead) {
  for (double x : {0.3, 0.1, 0.2, 0.4})
    alg_add_site(x, x);
  node *first = site_at(0.1, 0.1);
  ASSERT_EQ(alg_get_sched(), first);
  EXPECT_EQ(alg_delete_site(first), 0);
  EXPECT_EQ(alg_get_sched(), site_at(0.2, 0.2));
  EXPECT_EQ(alg_delete_site(site_at(0.3, 0.3)), 0);
  std::vector<node *> left = schedule_nodes_of(SITE);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0]->x, 0.2);
  EXPECT_EQ(left[1]->x, 0.4);
  EXPECT_EQ(left[0]->prev, nullptr);
  EXPECT_EQ(left[1]->prev, left[0]);
  // The deleted records are the engine's to free on reset (sanitizer build).
}

TEST_F(SitesTest, DeletingAnAppliedSiteIsRefusedAndChangesNothing) {
  alg_add_site(0.2, 0.5);
  alg_add_site(0.4, 0.3);
  alg_add_site(0.6, 0.6);
  alg_set_sweep(0.5);
  node *applied = site_at(0.4, 0.3);
  ASSERT_NE(applied->link, nullptr);
  node *arc = applied->link;
  std::vector<node *> before = schedule_nodes();
  int arcs = int(front_arcs().size());
  error_clear();
  CaptureStderr();
  EXPECT_EQ(alg_delete_site(applied), -1);
  std::string echoed = GetCapturedStderr();
  EXPECT_EQ(error, 1);
  EXPECT_GT(std::string(error_get()).size(), 0u);
  EXPECT_EQ(echoed, "<{" + std::string(error_get()) + "}>\n");
  EXPECT_EQ(schedule_nodes(), before);
  EXPECT_EQ(applied->link, arc);
  EXPECT_EQ(int(front_arcs().size()), arcs);
  // The pending one can go, and the sweep still runs both ways.
  EXPECT_EQ(alg_delete_site(site_at(0.6, 0.6)), 0);
  alg_set_sweep(1.0);
  alg_set_sweep(0.0);
  EXPECT_EQ(applied_remains(), "");
}

TEST_F(SitesTest, ResetEmptiesTheEngine) {
  std::mt19937 random(3);
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  for (int i = 0; i < 12; i++)
    alg_add_site(unit(random), unit(random));
  alg_set_sweep(0.6);
  // A deleted pending site and the records of applied circle events must be
  // freed too (the sanitizer build reports leaks).
  for (node *n : schedule_nodes_of(SITE))
    if (!n->link) {
      alg_delete_site(n);
      break;
    }
  alg_set_sweep(2.0);
  ASSERT_NE(alg_get_edges(), nullptr);
  error_set("something");
  alg_reset();
  EXPECT_EQ(alg_get_sched(), nullptr);
  EXPECT_EQ(alg_get_pfront(), nullptr);
  EXPECT_EQ(alg_get_edges(), nullptr);
  EXPECT_EQ(alg_get_last_event(), nullptr);
  EXPECT_EQ(alg_get_sweep(), 0.0);
  EXPECT_EQ(error, 0);
  EXPECT_STREQ(error_get(), "<no error>");
  EXPECT_EQ(istkcur, 0);
  EXPECT_EQ(estkcur, 0);
  EXPECT_EQ(nstkcur, 0);
  EXPECT_EQ(alg_add_site(0.0, 0.5), 0);
  EXPECT_EQ(schedule_nodes_of(SITE).size(), 1u);
}

// A reset keeps a few megabytes of record memory for the next diagram, at
// most, and the next diagram is built in it alike; releasing gives all of
// it back.
TEST_F(SitesTest, ResetKeepsAFewMegabytesAndReleaseGivesThemBack) {
  auto heap = [] {
    struct mallinfo2 info = mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
  };
  std::vector<point> sites = random_sites(20000, 8);
  alg_release_memory();
  double empty = heap();
  // The state is kept as a digest: its text alone would fill megabytes.
  auto digest = [] {
    std::hash<std::string> hash;
    size_t value = 0;
    for (const std::string &line : engine_state())
      value = value * 31 + hash(line);
    return value;
  };
  load_sites(sites);
  sweep_to_end();
  size_t first = digest();
  alg_reset();
  // Up to 16 MB a pool of records, and the undo stacks. (The sanitizers'
  // allocator keeps no figures of glibc's heap: there only the diagram
  // built in the kept memory is compared.)
  bool heap_figures = low_memory_supported();
  double kept = heap() - empty;
  if (heap_figures) {
    EXPECT_GT(kept, 4.0 * (1 << 20));
    EXPECT_LE(kept, 3 * 16.0 * (1 << 20) + 2 * (1 << 20));
  }
  load_sites(sites);
  sweep_to_end();
  EXPECT_EQ(digest(), first);
  alg_release_memory();
  if (heap_figures) {
    EXPECT_LE(heap() - empty, 64 * 1024);
  }
}

// A site added at the x of the last applied event must wait for the sweep
// like any site ahead of it, not slip in among the applied ones.
TEST_F(SitesTest, ASiteAtTheLastEventsXStaysPendingAndReplays) {
  alg_add_site(0.2, 0.4);
  alg_add_site(0.5, 0.5);
  alg_add_site(0.8, 0.6);
  alg_set_sweep(0.5);
  node *last = alg_get_last_event();
  ASSERT_NE(last, nullptr);
  ASSERT_EQ(last, site_at(0.5, 0.5));
  ASSERT_EQ(alg_get_sweep(), 0.5);

  ASSERT_EQ(alg_add_site(0.5, 0.2), 0);      // exactly at the sweep and at last_event
  ASSERT_EQ(alg_add_site(0.5, 0.9), 0);      // a second one
  ASSERT_EQ(alg_add_site(0.500004, 0.7), 0); // same step, a little ahead
  EXPECT_EQ(alg_get_last_event(), last);
  for (node *n : {site_at(0.5, 0.2), site_at(0.5, 0.9), site_at(0.500004, 0.7)}) {
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->link, nullptr);
    // After the last event in the schedule.
    bool after = false;
    for (node *m = last->next; m; m = m->next)
      after |= m == n;
    EXPECT_TRUE(after) << n->x << "," << n->y;
  }

  double at = alg_get_sweep();
  for (double position : {0.6, 0.4, 0.5, 1.0, 0.5, 0.45, 2.0, 0.0}) {
    SCOPED_TRACE(position);
    alg_set_sweep(position);
    EXPECT_EQ(alg_get_sweep(), position);
    expect_applied_up_to_sweep(position > at);
    at = position;
  }
  EXPECT_EQ(applied_remains(), "");
  EXPECT_EQ(schedule_nodes_of(SITE).size(), 6u);
}

// Not when the last event is a circle event: a site at its x, outside its
// circle, puts it an ulp before the site, where a fresh sweep of the new
// set has it, so the event is undone, placed again and applied again, and
// the sweep, having arrived forwards, applies the site too.
TEST_F(SitesTest, ASiteAtACircleEventsXPutsTheEventAnUlpBeforeAndReplays) {
  node *circle = pending_circle();
  ASSERT_NE(circle, nullptr);
  double x = circle->x;
  alg_set_sweep(x);
  ASSERT_EQ(alg_get_last_event(), circle);
  ASSERT_EQ(circle->type, CIRCDONE);
  ASSERT_EQ(alg_add_site(x, 0.1), 0);
  node *site = site_at(x, 0.1);
  ASSERT_NE(site, nullptr);
  EXPECT_EQ(circle->type, CIRCDONE);
  EXPECT_EQ(circle->x, std::nextafter(x, 0.0));
  EXPECT_EQ(site->prev, circle);
  EXPECT_EQ(alg_get_last_event(), site);
  EXPECT_TRUE(alg_is_valid(1, true));
  double at = x;
  for (double position : {x + 0.01, x - 0.01, x, 1.5, 0.0}) {
    SCOPED_TRACE(position);
    alg_set_sweep(position);
    expect_applied_up_to_sweep(position > at);
    at = position;
  }
  EXPECT_EQ(applied_remains(), "");
}

// A circle event whose position is rounded down from its exact x, applied
// with the sweep at that position (where Next puts it); a site added there
// at the circle's height lies inside the circle. It sorts before the event,
// which no longer holds: the sweep is taken back before the event and comes
// again, as a fresh sweep of the new set arriving there, so the site is
// applied and the event withdrawn, and the diagram has no vertex whose
// circle holds a site.
TEST_F(SitesTest, ASiteInsideAnAppliedEventsCircleAtItsXWithdrawsTheEvent) {
  const std::vector<point> sites{{0.005518011748790741, 0.83132783975452185},
                                 {0.10912106838077307, 0.97944499738514423},
                                 {0.5, 0.089821034111082582}};
  load_sites(sites);
  alg_set_sweep(0.5);
  std::vector<node *> circles = schedule_nodes_of(CIRCLE);
  ASSERT_EQ(circles.size(), 1u);
  node *circle = circles[0];
  double x = circle->x, y = circle->y, radius = circle->radius;
  ASSERT_LT(pred_event_side(circle->hix, circle->hiy, circle->link->x, circle->link->y, circle->lox,
                            circle->loy, x),
            0)
      << "the exact x lies beyond the position";
  alg_set_sweep(x);
  ASSERT_EQ(circle->type, CIRCDONE);

  ASSERT_EQ(alg_add_site(x, y), 0);
  EXPECT_TRUE(alg_is_valid(1, true));
  for (const node *n = alg_get_sched(); n; n = n->next)
    EXPECT_FALSE(n->type != SITE && n->y == y && n->radius == radius)
        << "the event is not withdrawn";
  node *site = site_at(x, y);
  ASSERT_NE(site, nullptr);
  EXPECT_NE(site->link, nullptr) << "applied, as a sweep arriving at its x applies it";
  std::vector<point> with_site = sites;
  with_site.emplace_back(x, y);
  std::vector<std::string> state = engine_state();
  EXPECT_EQ(state_difference(state, fresh_state(with_site, x, true)), "");
}

// A site left of the square (possible while the sweep stands below 0) has
// arcs that lie wholly outside it; the sweep goes on over it both ways.
TEST_F(SitesTest, SitesLeftOfTheSquareDoNotStopTheSweep) {
  alg_set_sweep(-0.3);
  ASSERT_EQ(alg_add_site(-0.25, 0.5), 0);
  ASSERT_EQ(alg_add_site(-0.05, 0.2), 0);
  ASSERT_EQ(alg_add_site(0.3, 0.7), 0);
  ASSERT_EQ(alg_add_site(0.6, 0.4), 0);
  double at = -0.3;
  for (double position : {-0.2, -0.1, -0.01, 0.0, 0.2, 0.5, 1.0, 0.1, -0.06, -0.3}) {
    SCOPED_TRACE(position);
    alg_set_sweep(position);
    expect_applied_up_to_sweep(position > at);
    at = position;
    for (node *arc = alg_get_pfront(); arc; arc = arc->next)
      for (double v : {arc->lox, arc->loy, arc->hix, arc->hiy})
        EXPECT_FALSE(std::isnan(v)) << "arc of " << arc->x << "," << arc->y;
  }
  EXPECT_EQ(applied_remains(), "");
}

// Random sites, the sweep moved forwards and backwards in uneven steps:
// every move leaves the sites up to the sweep applied, and going back to the
// start undoes everything.
TEST_F(SitesTest, SweepingForwardAndBackLeavesNothingBehind) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0.02, 0.98);
  for (int i = 0; i < 25; i++)
    alg_add_site(unit(random), unit(random));
  for (int round = 0; round < 3; round++) {
    for (double position = 0.0; position <= 1.5; position += 0.0625 + 0.01 * round) {
      alg_set_sweep(position);
      expect_applied_up_to_sweep(true);
    }
    alg_set_sweep(0.3 + 0.1 * round);
    expect_applied_up_to_sweep(false);
    alg_set_sweep(1.5);
    alg_set_sweep(0.0);
    EXPECT_EQ(applied_remains(), "");
  }
}

TEST_F(SitesDeathTest, NoMemoryForASiteIsARefusal) {
  if (!low_memory_supported())
    GTEST_SKIP() << "needs an address-space limit, not usable under the sanitizers";
  alg_add_site(0.3, 0.3);
  EXPECT_EXIT(
      {
        error_clear();
        node *head = alg_get_sched();
        exhaust_memory();
        int result = alg_add_site(0.5, 0.5);
        // No std::string here: it would need memory.
        bool unchanged = alg_get_sched() == head && !head->next && error == 1 &&
                         std::strcmp(error_get(), "malloc returned zero") == 0;
        std::exit(result == -1 && unchanged ? 0 : 2);
      },
      testing::ExitedWithCode(0), "^<\\{malloc returned zero\\}>\n$");
}

} // namespace
