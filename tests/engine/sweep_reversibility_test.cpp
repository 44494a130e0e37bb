// Reversibility: whatever path the sweep takes to a position, the engine's
// state there is the state a fresh engine reaches by moving straight to it
// from the same side, and going back to the start leaves nothing applied.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "sweep_support.h"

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
