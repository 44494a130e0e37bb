// Reversibility: whatever path the sweep takes to a position, the engine's
// state there is the state a fresh engine reaches by moving straight to it
// from the same side, and going back to the start leaves nothing applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "alg_internal.h"
#include "families.h"
#include "predicates.h"
#include "record_lists.h"
#include "sweep_support.h"
#include "tree_internal.h"

namespace {
// A walk over the sweep range that mixes plain positions with positions
// exactly at events and a hair either side of them, repeats, and long jumps
// both ways.
std::vector<double> walk(const std::vector<double> &events, int steps, unsigned seed) {
  std::mt19937 rng(seed);
  double end = events.empty() ? 1.0 : std::max(1.0, events.back()) + 0.05;
  std::uniform_real_distribution<double> anywhere(-0.05, end);
  std::uniform_int_distribution<size_t> pick(0, events.empty() ? 0 : events.size() - 1);
  std::vector<double> positions;
  for (int i = 0; i < steps; i++) {
    int kind = rng() % 6;
    if (events.empty() || kind == 0) {
      positions.push_back(anywhere(rng));
    } else if (kind == 1 && !positions.empty()) {
      positions.push_back(positions.back());
    } else if (kind == 2) {
      positions.push_back(std::nextafter(events[pick(rng)], -1.0));
    } else if (kind == 3) {
      positions.push_back(std::nextafter(events[pick(rng)], 2.0));
    } else if (kind == 4) {
      positions.push_back(end);
    } else {
      positions.push_back(events[pick(rng)]);
    }
  }
  return positions;
}

// Walks the sweep over the sites, keeping the state after every move, then
// compares each with a fresh engine's. Reports the first difference only:
// later ones follow from it.
void expect_reversible(const std::vector<point> &sites, int steps, unsigned seed) {
  load_sites(sites);
  std::vector<double> events = event_positions();
  std::vector<double> positions = walk(events, steps, seed);
  positions.push_back(0.0);

  load_sites(sites);
  std::vector<std::vector<std::string>> states;
  std::vector<bool> arrived_forwards;
  bool forwards = false;
  for (double position : positions) {
    if (position != alg_get_sweep())
      forwards = position > alg_get_sweep();
    alg_set_sweep(position);
    if (!alg_is_valid(1, true)) {
      ADD_FAILURE() << "broken after the move to " << position;
      return;
    }
    states.push_back(engine_state());
    arrived_forwards.push_back(forwards);
  }
  EXPECT_EQ(applied_remains(), "") << "back at the start";

  for (size_t i = 0; i < positions.size(); i++) {
    std::string difference =
        state_difference(states[i], fresh_state(sites, positions[i], arrived_forwards[i]));
    if (!difference.empty()) {
      ADD_FAILURE() << "move " << i << " to " << positions[i]
                    << (arrived_forwards[i] ? " forwards" : " backwards") << ", differs at "
                    << difference;
      return;
    }
  }
}
} // namespace

TEST(SweepReversibility, RandomSetsOnRandomWalks) {
  const struct {
    int count;
    unsigned seed;
    int steps;
  } cases[] = {{10, 11, 60}, {30, 12, 50}, {100, 13, 40}, {300, 14, 25}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " sites, seed " << c.seed);
    expect_reversible(random_sites(c.count, c.seed), c.steps, c.seed);
  }
  alg_reset();
}

TEST(SweepReversibility, DegenerateFamiliesOnRandomWalks) {
  unsigned seed = 100;
  for (const auto &family : degenerate_families()) {
    SCOPED_TRACE(family.first);
    expect_reversible(family.second, 40, seed++);
  }
  alg_reset();
}

// A circle event whose computed x rounds to the x of sites that come later,
// while its exact x lies just before them: it must sort before them as it
// would had they been there from the start, whether they come ahead of the
// sweep or at it (a case the sweep fuzzer found).
TEST(SweepReversibility, SitesComingAtAnEventsRoundedXKeepAFreshSchedule) {
  const std::vector<point> sites{{0, 0.1},
                                 {0.1, -0.0},
                                 {4.9406564584124654e-324, 0.25},
                                 {0.33102464332036319, -0.0},
                                 {0.10000000000000002, 0.875}};
  const double x = 0.46002951378107693; // the event's x, rounded up
  auto add_late = [&] {
    ASSERT_EQ(alg_add_site(x, 0.5), 0);
    ASSERT_EQ(alg_add_site(x, -0.0), 0);
  };
  auto expect_fresh = [](double position, bool forwards) {
    std::vector<std::string> state = engine_state();
    EXPECT_EQ(state_difference(state, fresh_state(sites_for_replay(), position, forwards)), "")
        << "at " << position << (forwards ? " forwards" : " backwards");
    alg_set_sweep(-1.0);
    alg_set_sweep(position);
  };

  // Ahead of the sweep, after the event was scheduled.
  load_sites(sites);
  alg_set_sweep(0.4);
  add_late();
  alg_set_sweep(2.0);
  expect_fresh(2.0, true);
  alg_set_sweep(0.4);
  expect_fresh(0.4, true);

  // At the sweep, which stands at the event's rounded x.
  load_sites(sites);
  alg_set_sweep(2.0);
  alg_set_sweep(x);
  add_late();
  alg_set_sweep(2.0);
  expect_fresh(2.0, true);
  alg_reset();
}

// The same for a site that comes and goes while the event is pending, with
// three sites whose event's computed x lies past its exact x, and a fourth
// site exactly at the computed x.
TEST(SweepReversibility, ASiteComingAndGoingAtAnEventsRoundedXKeepsAFreshSchedule) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<point> triple;
  double event_x = 0;
  for (int tries = 0; tries < 1000 && triple.empty(); tries++) {
    std::vector<point> t{
        {0.1 * unit(rng), unit(rng)}, {0.3 * unit(rng), unit(rng)}, {0.5, unit(rng)}};
    double cx, cy, r, error;
    if (pred_orientation(t[0].first, t[0].second, t[1].first, t[1].second, t[2].first,
                         t[2].second) != 0 &&
        pred_circle(t[0].first, t[0].second, t[1].first, t[1].second, t[2].first, t[2].second, cx,
                    cy, r, event_x, error) == 0 &&
        event_x > 0.5 && event_x < 1 &&
        pred_event_side(t[0].first, t[0].second, t[1].first, t[1].second, t[2].first, t[2].second,
                        event_x) > 0)
      triple = t;
  }
  ASSERT_FALSE(triple.empty());
  std::vector<point> with_site = triple;
  with_site.emplace_back(event_x, 2.0);
  double pending = (0.5 + event_x) / 2;

  for (bool start_with_site : {false, true}) {
    SCOPED_TRACE(start_with_site ? "the site goes" : "the site comes");
    load_sites(start_with_site ? with_site : triple);
    alg_set_sweep(pending);
    ASSERT_FALSE(schedule_nodes_of(CIRCLE).empty());
    if (start_with_site)
      ASSERT_EQ(alg_delete_site(alg::site_at(event_x, 2.0)), 0);
    else
      ASSERT_EQ(alg_add_site(event_x, 2.0), 0);
    std::vector<std::string> state = engine_state();
    EXPECT_EQ(
        state_difference(state, fresh_state(start_with_site ? triple : with_site, pending, true)),
        "");
  }
  alg_reset();
}

// Each family at a small size, swept to the end, back to the middle and
// back to the start: every state is a fresh engine's arriving the same way,
// and nothing applied remains at the start.
TEST(SweepReversibility, ScaleFamiliesSweptToTheEndAndBack) {
  for (const site_family &family : scale_families()) {
    SCOPED_TRACE(family.name);
    load_sites(family.make(150));
    std::vector<point> sites = sites_for_replay();
    double end = sweep_to_end();
    ASSERT_TRUE(alg_is_valid(1, true));
    std::vector<std::string> at_end = engine_state();
    std::vector<double> events = event_positions();
    double middle = events[events.size() / 2];
    alg_set_sweep(middle);
    ASSERT_TRUE(alg_is_valid(1, true));
    std::vector<std::string> at_middle = engine_state();
    alg_set_sweep(-1.0);
    ASSERT_TRUE(alg_is_valid(1, true));
    EXPECT_EQ(applied_remains(), "");
    std::vector<std::string> at_start = engine_state();

    EXPECT_EQ(state_difference(at_end, fresh_state(sites, end, true)), "") << "at the end";
    EXPECT_EQ(state_difference(at_middle, fresh_state(sites, middle, false)), "")
        << "back at " << middle;
    EXPECT_EQ(state_difference(at_start, fresh_state(sites, -1.0, false)), "") << "at the start";
  }
  alg_reset();
}

namespace {
// The records the trees visit while the sweep goes to the end of a set of
// sites and while it comes back to the start.
struct sweep_visits {
  long forwards, backwards;
};

sweep_visits visits_there_and_back(const std::vector<point> &sites) {
  load_sites(sites);
  double end = sweep_to_end();
  load_sites(sites);
  long start = tree_visits;
  alg_set_sweep(end);
  long there = tree_visits;
  alg_set_sweep(-1.0);
  return {there - start, tree_visits - there};
}
} // namespace

// Undoing an event costs what applying it did, so coming back from the end
// costs about what going there did (the way back makes the withdrawn
// events again, which the way there made and withdrew: a tenth more at
// most), and it grows with the number of sites as n log n does, not as n
// squared. On a long front (a circle) putting a
// removed arc back by key renumbered the whole run of arcs that shared its
// stale key; on a lattice the events a sweep back removes lay ever deeper
// in the schedule's tree, which removals never splayed.
TEST(UndoCost, ComingBackFromTheEndCostsWhatGoingThereDid) {
  const struct {
    const char *family;
    int small, large;
  } cases[] = {{"circle", 1000, 2000}, {"hexagonal_lattice", 4000, 8000}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.family);
    const site_family &family = scale_family(c.family);
    sweep_visits small = visits_there_and_back(family.make(c.small));
    sweep_visits large = visits_there_and_back(family.make(c.large));
    EXPECT_LE(large.backwards, 1.1 * large.forwards)
        << "forwards " << large.forwards << ", backwards " << large.backwards;
    EXPECT_LE(large.backwards, 2.5 * small.backwards)
        << c.small << " sites: " << small.backwards << ", " << c.large << ": " << large.backwards;
  }
  alg_reset();
}

namespace {
// Exact event-side decisions a circle computed, over a full sweep.
double event_sides_per_circle(const std::vector<point> &sites) {
  load_sites(sites);
  pred_reset_counts();
  sweep_to_end();
  return static_cast<double>(pred_counts[PRED_EVENT].calls) /
         static_cast<double>(std::max(1L, pred_counts[PRED_CIRCLE].calls));
}
} // namespace

// A lattice written in full doubles puts many events within rounding of a
// column of sites of one x. The sites of one x sort alike against an event,
// so it judges each such x once: the decisions an event takes stay bounded
// as the columns grow, where judging every site made them grow with the
// column's length.
TEST(ExactCost, AnEventJudgesEachColumnOfSitesNearItOnce) {
  const site_family &lattice = scale_family("hexagonal_lattice_doubles");
  double small = event_sides_per_circle(lattice.make(400));
  double large = event_sides_per_circle(lattice.make(3600));
  alg_reset();
  EXPECT_LE(large, small + 0.01) << "400 sites: " << small << ", 3,600: " << large;
}

namespace {
// Event-order comparisons and their exact fallbacks per site, over a full
// sweep.
struct order_cost {
  double comparisons, exact;
};
order_cost event_orders_per_site(const std::vector<point> &sites) {
  load_sites(sites);
  pred_reset_counts();
  sweep_to_end();
  double count = static_cast<double>(sites.size());
  return {static_cast<double>(pred_counts[PRED_EVENT_ORDER].calls) / count,
          static_cast<double>(pred_counts[PRED_EVENT_ORDER].exact) / count};
}
} // namespace

// A column of a lattice in full doubles holds a pending event a row, all
// within an ulp of each other. A new event used to pass them one exact
// comparison at a time, as many as the column is long; it now finds its
// place in a number of comparisons that grows with the logarithm of the
// column, and ties of rows that repeat one shape need no exact arithmetic.
TEST(ExactCost, AnEventFindsItsPlaceAmongAColumnsEventsInFewComparisons) {
  const site_family &lattice = scale_family("hexagonal_lattice_doubles");
  order_cost small = event_orders_per_site(lattice.make(900));
  order_cost large = event_orders_per_site(lattice.make(14400));
  alg_reset();
  // Columns four times as long: a walk past the tied events made 3.5 times
  // the comparisons a site, doubling and halving 1.7 times.
  EXPECT_LE(large.comparisons, 2 * small.comparisons)
      << "900 sites: " << small.comparisons << ", 14,400: " << large.comparisons;
  // Nearly all of them once needed the exact path.
  EXPECT_LE(large.exact, 0.25 * large.comparisons)
      << large.exact << " exact of " << large.comparisons << " a site";
}
