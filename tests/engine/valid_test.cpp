// The engine's self-check: each broken invariant planted in a swept state is
// found, by the cheap level where it is cheap to find and by the full walk
// otherwise; the kept sizes agree with walks along any path of the sweep;
// and the entry points refuse a caller's mistake in debug builds.
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>

#include "alg_internal.h"
#include "queries.h"
#include "record_lists.h"
#include "sweep_support.h"

namespace {
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

class SelfCheck : public testing::Test {
protected:
  void SetUp() override {
    load_sites(random_sites(60, 11));
    alg_set_sweep(0.5);
    ASSERT_TRUE(alg_is_valid(1, true));
    ASSERT_FALSE(schedule_nodes_of(CIRCLE).empty());
  }
  void TearDown() override { alg_reset(); }
};

node *an_arc_with_an_event() {
  for (node *a : front_arcs())
    if (a->link)
      return a;
  return nullptr;
}

// Each fault is planted, checked at both levels and taken back.
TEST_F(SelfCheck, FindsEachPlantedFaultAtTheLevelThatLooks) {
  struct Case {
    const char *fault;
    bool cheap; // found by level 0 too
    std::function<void()> plant, undo;
  };
  node *arc = an_arc_with_an_event();
  ASSERT_NE(arc, nullptr);
  node *event = arc->link;
  node *first = alg_get_sched();
  edge *e = alg_get_edges();
  node *second = first->next;
  double second_key = second->key;
  double sweep = alg::sweep;
  Case cases[] = {
      {"the schedule's first record has a predecessor", true, [&] { first->prev = second; },
       [&] { first->prev = nullptr; }},
      {"the sweep behind the last applied event", true,
       [&] { alg::sweep = alg_get_last_event()->x - 0.01; }, [&] { alg::sweep = sweep; }},
      {"a schedule record out of order", false, [&] { second->key = second->x = -1.0; },
       [&] { second->key = second->x = second_key; }},
      {"an arc not linked back from its event", false, [&] { event->link = nullptr; },
       [&] { event->link = arc; }},
      {"an edge's reference count off by one", false, [&] { e->refs++; }, [&] { e->refs--; }},
      {"a kept front size off by one", false, [&] { alg::front_size++; },
       [&] { alg::front_size--; }},
      {"a kept pending count off by one", false, [&] { alg::pending_size--; },
       [&] { alg::pending_size++; }},
      {"a kept edge count off by one", false, [&] { alg::edge_size++; }, [&] { alg::edge_size--; }},
      {"a withdrawn event left in the schedule", false, [&] { event->type = CIRCDEAD; },
       [&] { event->type = CIRCLE; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fault);
    c.plant();
    EXPECT_EQ(alg_is_valid(0), !c.cheap);
    CaptureStderr();
    EXPECT_FALSE(alg_is_valid(1, true));
    std::string said = GetCapturedStderr();
    c.undo();
    EXPECT_EQ(said.rfind("alg_is_valid: ", 0), 0u) << said;
    EXPECT_TRUE(alg_is_valid(1));
  }
  alg::edge_size++;
  CaptureStderr();
  EXPECT_FALSE(alg_is_valid(1));
  alg::edge_size--;
  EXPECT_EQ(GetCapturedStderr(), "") << "quiet unless verbose";
}

// The status line reads the kept sizes; the links that undoing leaves
// behind must not make them drift from what the lists hold.
TEST(KeptSizes, AgreeWithTheListsAtEveryEventBothWays) {
  struct Set {
    const char *what;
    int count;
    bool grid;
  };
  for (const Set &set :
       {Set{"random sites", 300, false}, Set{"a grid with shared x and y", 64, true}}) {
    SCOPED_TRACE(set.what);
    alg_reset();
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 1.0);
    for (int i = 0; i < set.count; i++)
      if (set.grid)
        ASSERT_EQ(alg_add_site(0.1 + 0.1 * (i % 8), 0.1 + 0.1 * (i / 8)), 0);
      else
        ASSERT_EQ(alg_add_site(coordinate(random), coordinate(random)), 0);
    // Forwards over every event, then back over them in one jump and forwards
    // again in halves.
    std::vector<double> positions;
    for (const node *n = alg_get_sched(); n; n = n->next)
      positions.push_back(n->x);
    positions.push_back(3.0);
    for (int pass = 0; pass < 2; pass++) {
      for (size_t i = pass; i < positions.size(); i += 1 + pass) {
        alg_set_sweep(positions[i]);
        alg_counts counts = alg_get_counts();
        ASSERT_EQ(counts.arcs, static_cast<int>(front_arcs().size())) << "at " << positions[i];
        ASSERT_EQ(counts.pending_circles, static_cast<int>(schedule_nodes_of(CIRCLE).size()))
            << "at " << positions[i];
        ASSERT_EQ(counts.edges, static_cast<int>(edge_list().size())) << "at " << positions[i];
      }
      alg_set_sweep(0.0);
    }
  }
  alg_reset();
  alg_counts none = alg_get_counts();
  EXPECT_EQ(none.arcs + none.pending_circles + none.edges, 0);
}

#ifdef NDEBUG
const bool preconditions_checked = false;
#else
const bool preconditions_checked = true;
#endif

// A caller's mistake ends the program where it is made, not records later.
TEST(PreconditionsDeathTest, AMistakenCallFailsAtTheEntryPoint) {
  if (!preconditions_checked)
    GTEST_SKIP() << "precondition checks are compiled only without NDEBUG";
  load_sites({{0.2, 0.3}, {0.6, 0.7}});
  double d;
  node *deleted = alg_closest_site(0.6, 0.7, &d);
  ASSERT_EQ(alg_delete_site(deleted), 0);
  node stranger{};
  stranger.type = SITE;
  struct Case {
    const char *message;
    std::function<void()> call;
  } cases[] = {
      {"alg_delete_site expects a site of the schedule", [&] { alg_delete_site(deleted); }},
      {"alg_delete_site expects a site of the schedule", [&] { alg_delete_site(&stranger); }},
      {"alg_move_site expects a site of the schedule", [&] { alg_move_site(deleted, 0.5, 0.5); }},
      {"alg_closest_site expects somewhere to put the distance",
       [&] { alg_closest_site(0.5, 0.5, nullptr); }},
      {"alg_add_sites expects the sites' coordinates",
       [&] { alg_add_sites(nullptr, 2, nullptr, nullptr); }},
      {"alg_edge_dual expects an edge and somewhere to put its dual",
       [&] { alg_edge_dual(nullptr, &d, &d, &d, &d); }},
      {"alg_effect_of expects a record of the schedule or null", [&] { alg_effect_of(&stranger); }},
  };
  for (const Case &c : cases)
    EXPECT_EXIT(c.call(), testing::KilledBySignal(SIGABRT),
                std::string("<\\{sanity check: ") + c.message + "\\}>")
        << c.message;
  alg_reset();
}
} // namespace
