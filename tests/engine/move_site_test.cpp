// Moving a site with alg_move_site, ahead of the sweep or behind it: the
// engine's state afterwards is a fresh engine's with the moved set at the
// same position, replaying the moved set either way stays exact, and moving
// the site back restores the state before the move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "sweep_support.h"

namespace {
node *site_node(const point &p) {
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && n->x == p.first && n->y == p.second)
      return n;
  return nullptr;
}

// The set as a fresh engine must get it: a moved site is inserted anew,
// which puts it first among sites of equal x, as the last one added is.
std::vector<point> moved_set(std::vector<point> sites, size_t which, point to) {
  sites.erase(sites.begin() + (long)which);
  sites.push_back(to);
  return sites;
}

struct move_case {
  const char *name;
  bool from_behind, to_behind; // which side of the sweep, before and after
};

const move_case moves[] = {
    {"ahead to ahead", false, false},
    {"ahead to behind", false, true},
    {"behind to ahead", true, false},
    {"behind to behind", true, true},
};

// Moves one site of `sites` across or along the sweep at `position` and
// checks the state against fresh engines, then replays and moves it back.
void expect_move_exact(const std::vector<point> &sites, double position, const move_case &c,
                       std::mt19937 &rng) {
  // In the reverse of the schedule's order, so that adding them again gives
  // sites of equal x the same order.
  std::vector<point> kept = load_sites(sites);
  std::reverse(kept.begin(), kept.end());
  std::vector<size_t> candidates;
  for (size_t i = 0; i < kept.size(); i++)
    if ((kept[i].first <= position) == c.from_behind)
      candidates.push_back(i);
  if (candidates.empty())
    return;
  size_t which = candidates[rng() % candidates.size()];
  std::uniform_real_distribution<double> behind(0.0, position), ahead(position, 1.0),
      anywhere(0.0, 1.0);
  point to{on_grid(c.to_behind ? behind(rng) : ahead(rng)), on_grid(anywhere(rng))};
  if (to.first == position)
    return;
  std::vector<point> moved = moved_set(kept, which, to);
  SCOPED_TRACE(testing::Message() << c.name << " at " << position << ": (" << kept[which].first
                                  << ", " << kept[which].second << ") to (" << to.first << ", "
                                  << to.second << ")");

  alg_set_sweep(position);
  node *site = site_node(kept[which]);
  ASSERT_NE(site, nullptr);
  ASSERT_EQ(alg_move_site(site, to.first, to.second), 0);
  EXPECT_EQ(alg_get_sweep(), position);
  std::vector<std::string> after = engine_state();

  // Replay the moved set to the end and back to the start, then return.
  alg_set_sweep(sweep_to_end());
  std::vector<std::string> at_end = engine_state();
  alg_set_sweep(-1.0);
  EXPECT_EQ(applied_remains(), "") << "back at the start after the move";
  alg_set_sweep(position);
  std::vector<std::string> again = engine_state();
  ASSERT_EQ(alg_move_site(site, kept[which].first, kept[which].second), 0);
  std::vector<std::string> restored = engine_state();

  EXPECT_EQ(state_difference(after, fresh_state(moved, position, true)), "") << "after the move";
  EXPECT_EQ(state_difference(at_end, fresh_state(moved, sweep_to_end(), true)), "")
      << "the moved set swept to the end";
  EXPECT_EQ(state_difference(again, after), "") << "the moved set swept back and forth";
  // The site returns to the front of its equal-x peers, as it was only if it
  // was added last among them; compare with a fresh engine in that order.
  EXPECT_EQ(
      state_difference(restored, fresh_state(moved_set(kept, which, kept[which]), position, true)),
      "")
      << "moved back";
  alg_reset();
}
} // namespace

TEST(MoveSite, RandomSetsMatchAFreshEngineWithTheMovedSet) {
  std::mt19937 rng(21);
  const struct {
    int count;
    unsigned seed;
  } sets[] = {{5, 31}, {20, 32}, {60, 33}, {200, 34}};
  for (const auto &s : sets)
    for (double position : {0.2, 0.5, 0.8})
      for (const move_case &c : moves) {
        SCOPED_TRACE(testing::Message() << s.count << " sites, seed " << s.seed);
        expect_move_exact(random_sites(s.count, s.seed), position, c, rng);
      }
}

TEST(MoveSite, DegenerateSetsMatchAFreshEngineWithTheMovedSet) {
  std::mt19937 rng(22);
  for (const auto &family : degenerate_families())
    for (double position : {0.3, 0.5, 0.95})
      for (const move_case &c : moves) {
        SCOPED_TRACE(family.first);
        expect_move_exact(family.second, position, c, rng);
      }
}

TEST(MoveSite, PositionsExactlyAtEventsMatchAFreshEngine) {
  std::mt19937 rng(23);
  std::vector<point> sites = random_sites(40, 35);
  load_sites(sites);
  std::vector<double> events = event_positions();
  for (size_t i = 0; i < events.size(); i += 7)
    for (const move_case &c : moves)
      expect_move_exact(sites, events[i], c, rng);
}

TEST(MoveSite, OntoAnotherSiteIsRefusedAndChangesNothing) {
  // The last two are no duplicates of each other, but a place between them
  // is of both: moving the one found first there is still a move onto the
  // other.
  load_sites({{0.2, 0.3}, {0.6, 0.7}, {0.4, 0.9}, {0.3, 0.4999873}, {0.3, 0.5}});
  alg_set_sweep(0.5);
  std::vector<std::string> before = engine_state();
  EXPECT_EQ(alg_move_site(site_node({0.2, 0.3}), 0.6, 0.7), -1);
  EXPECT_EQ(alg_move_site(site_node({0.6, 0.7}), 0.2, 0.3 + 1e-6), -1);
  EXPECT_EQ(alg_move_site(site_node({0.6, 0.7}), NAN, 0.5), -1);
  EXPECT_EQ(alg_move_site(site_node({0.3, 0.5}), 0.3, 0.499995), -1);
  EXPECT_EQ(alg_move_site(site_node({0.3, 0.4999873}), 0.3, 0.499995), -1);
  EXPECT_EQ(state_difference(engine_state(), before), "");
  alg_reset();
}

// Two circle events of exactly equal x (a cocircular quadruple), the later
// made one computed at that x and the earlier made one an ulp beyond it. A
// site one ulp right of them pulls the second back to their x, where a
// fresh sweep, making the events in turn, puts it before the other: the
// change that brings the site must put it there too, or the schedule
// narrates the two the other way and the diagram made after them differs.
TEST(MoveSite, EventsTiedByASiteAnUlpRightOfThemKeepAFreshSweepsOrder) {
  const std::vector<point> sites{{0.375, 0}, {0.375, 0.25},  {0.25, 0}, {0.25, 0.625},
                                 {0.125, 0}, {0.125, 0.375}, {0, 0},    {0, 0.5}};
  const double tied_x = 0x1.8a62c1d6d2da9p-2; // centre (0.25, 0.1875), through (0.125, 0)
  const point newcomer{std::nextafter(tied_x, 1.0), 0.0625};
  std::vector<point> with_newcomer = sites;
  with_newcomer.push_back(newcomer);
  const struct {
    const char *how;
    double position;
  } cases[] = {{"moved from behind the sweep", 0.61},
               {"moved ahead of the sweep", 0.38},
               {"added ahead of the sweep", 0.38}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.how);
    std::vector<point> before = sites;
    bool add = c.how[0] == 'a';
    if (!add)
      before.push_back({0.5, 0.625});
    load_sites(before);
    alg_set_sweep(c.position);
    if (add)
      ASSERT_EQ(alg_add_site(newcomer.first, newcomer.second), 0);
    else
      ASSERT_EQ(alg_move_site(site_node({0.5, 0.625}), newcomer.first, newcomer.second), 0);
    ASSERT_TRUE(alg_is_valid(1, true));
    std::vector<std::string> after = engine_state();
    EXPECT_EQ(state_difference(after, fresh_state(with_newcomer, c.position, true)), "");
  }
  alg_reset();
}
