// Kept states change how long a move takes, never where it arrives: a run
// of moves and site changes gives the same state after every step with
// copies kept and put back at every chance as with none.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "alg.h"
#include "pool.h"
#include "sweep_support.h"

namespace {

struct step {
  enum { jump, add, remove, move } what;
  double x, y;
  int site; // which site, in schedule order, for remove and move
};

node *nth_site(int k) {
  int count = 0;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && count++ == k)
      return n;
  return nullptr;
}

// Jumps to every event's x, one ulp either side of it, the borders and past
// the square, mixed with a few sites added, removed and moved.
std::vector<step> steps_for(const std::vector<point> &sites, unsigned seed) {
  load_sites(sites);
  sweep_to_end();
  std::vector<double> places = {-0.1, 0.0, 1.0, 1.5, 3.0};
  for (node *n = alg_get_sched(); n; n = n->next)
    for (double x : {n->x, std::nextafter(n->x, -1.0), std::nextafter(n->x, 2.0)})
      places.push_back(x);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<step> steps;
  for (int i = 0; i < 120; i++) {
    int pick = (int)(random() % 20);
    int site = (int)(random() % sites.size());
    double x = on_grid(unit(random)), y = on_grid(unit(random));
    if (pick == 0)
      steps.push_back({step::add, x, y, 0});
    else if (pick == 1)
      steps.push_back({step::remove, 0, 0, site});
    else if (pick == 2)
      steps.push_back({step::move, x, y, site});
    else
      steps.push_back({step::jump, places[random() % places.size()], 0, 0});
  }
  return steps;
}

// The state after each step; `between` runs after each step (and before
// its state is taken).
std::vector<std::vector<std::string>> run(const std::vector<point> &sites,
                                          const std::vector<step> &steps,
                                          const std::function<void()> &between = nullptr) {
  load_sites(sites);
  std::vector<std::vector<std::string>> states;
  for (const step &s : steps) {
    if (s.what == step::jump) {
      alg_set_sweep(s.x);
    } else if (s.what == step::add) {
      alg_add_site(s.x, s.y);
    } else if (node *site = nth_site(s.site)) {
      if (s.what == step::remove)
        alg_delete_site(site);
      else
        alg_move_site(site, s.x, s.y);
    }
    if (between)
      between();
    EXPECT_TRUE(alg_is_valid(1, true));
    states.push_back(engine_state());
  }
  alg_set_sweep(-1.0);
  states.push_back({applied_remains()});
  return states;
}

// What the viewer does while it is idle: keeps a copy of its state, pinned,
// moves the engine elsewhere keeping copies there, and puts its state back,
// byte for byte.
void idle_work(std::mt19937 &random) {
  long home = alg_state_copy();
  if (home == 0)
    home = alg_keep_state_now(true, true);
  ASSERT_NE(home, 0);
  alg_pin_state(home, true);
  const std::vector<std::string> before = engine_state();
  std::uniform_real_distribution<double> place(-0.1, 1.5);
  for (int i = 0; i < 3; i++) {
    alg_set_sweep(place(random));
    alg_keep_state_now(random() % 2 == 0);
  }
  ASSERT_TRUE(alg_put_back_state(home));
  alg_pin_state(home, false);
  ASSERT_EQ(state_difference(engine_state(), before), "");
}

// A budget left set would keep states in every later test.
class KeptStates : public testing::Test {
protected:
  void TearDown() override {
    alg_keep_states(0);
    alg_reset();
  }
};

TEST_F(KeptStates, MovesArriveWhereTheyWouldWithoutThem) {
  auto families = degenerate_families();
  families.emplace_back("random 300", random_sites(300, 7));
  for (const auto &family : families) {
    SCOPED_TRACE(family.first);
    long restores_before = alg_get_kept().restores;
    std::vector<step> steps = steps_for(family.second, 20261216);
    alg_keep_states(0);
    auto expected = run(family.second, steps);
    alg_keep_states(size_t(1) << 30, 1);
    auto got = run(family.second, steps);
    alg_keep_states(0);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); i++)
      ASSERT_EQ(expected[i], got[i]) << "after step " << i;
    // Without restores the comparison shows nothing.
    EXPECT_GE(alg_get_kept().restores - restores_before, 10);
  }
}

// Copies made away from the viewer's position, between its moves, are put
// back by later moves as any copy is; every move still ends where a fresh
// engine's does.
TEST_F(KeptStates, CopiesMadeWhileIdleLeaveEveryMoveWhereAFreshEnginePutsIt) {
  auto families = degenerate_families();
  families.emplace_back("random 300", random_sites(300, 5));
  for (const auto &family : families) {
    SCOPED_TRACE(family.first);
    std::vector<step> steps = steps_for(family.second, 20261217);
    alg_keep_states(0);
    auto expected = run(family.second, steps);
    alg_keep_states(size_t(1) << 30, 1);
    long restores_before = alg_get_kept().restores;
    std::mt19937 random(17);
    auto got = run(family.second, steps, [&] { idle_work(random); });
    alg_keep_states(0);
    ASSERT_EQ(expected.size(), got.size());
    for (size_t i = 0; i < expected.size(); i++)
      ASSERT_EQ(state_difference(got[i], expected[i]), "") << "after step " << i;
    EXPECT_GE(alg_get_kept().restores - restores_before, 10);
  }
}

// The viewer's own state, pinned while the engine is away from it, stays
// through copies that would push it out, and a change of the site set
// drops it with the rest.
TEST_F(KeptStates, APinnedCopyOutlastsTheCopiesMadeAfterIt) {
  load_sites(random_sites(2000, 3));
  alg_set_sweep(0.5);
  alg_keep_states(size_t(1) << 30, 1);
  long home = alg_keep_state_now(true, true);
  ASSERT_NE(home, 0);
  size_t one = alg_get_kept().bytes;
  // Room for the pinned copy and about one more.
  alg_keep_states(one * 5 / 2, 1);
  home = alg_keep_state_now(true, true);
  const std::vector<std::string> at_home = engine_state();
  for (double x : {0.7, 0.9, 1.2, 0.8, 1.5}) {
    alg_set_sweep(x);
    alg_keep_state_now(true);
    EXPECT_LE(alg_get_kept().bytes, one * 5 / 2);
  }
  // Without room to make, a copy that does not fit is not kept.
  EXPECT_EQ(alg_keep_state_now(false), 0);
  ASSERT_TRUE(alg_put_back_state(home));
  EXPECT_EQ(state_difference(engine_state(), at_home), "");
  alg_add_site(0.95, 0.5);
  EXPECT_FALSE(alg_put_back_state(home));
}

TEST_F(KeptStates, StayWithinTheirBudgetAndGoWithTheSiteSet) {
  std::vector<point> sites = random_sites(2000, 3);
  load_sites(sites);
  alg_keep_states(0);
  alg_set_sweep(1.0);
  EXPECT_EQ(alg_get_kept().states, 0);

  alg_keep_states(size_t(1) << 30, 1);
  alg_set_sweep(0.2);
  long at_02 = alg_get_kept().standing_on;
  EXPECT_NE(at_02, 0);
  EXPECT_EQ(alg_get_kept().started_from, 0);
  alg_set_sweep(0.9);
  EXPECT_GT(alg_get_kept().standing_on, at_02);
  // Back past 0.2 and forwards to it again: both start from its copy, and
  // only the second stands on it.
  alg_set_sweep(0.1);
  EXPECT_EQ(alg_get_kept().started_from, at_02);
  EXPECT_NE(alg_get_kept().standing_on, at_02);
  alg_set_sweep(0.0);
  alg_set_sweep(0.2);
  EXPECT_EQ(alg_get_kept().started_from, alg_get_kept().standing_on);
  for (double x : {0.5, 1.0, 0.0, 0.7})
    alg_set_sweep(x);
  alg_kept_info all = alg_get_kept();
  EXPECT_EQ(all.states, 4);

  // Room for about two copies of the whole diagram.
  size_t budget = all.bytes * 2 / 3;
  alg_keep_states(budget, 1);
  for (double x : {0.2, 0.9, 0.5, 1.0, 0.0, 0.7}) {
    alg_set_sweep(x);
    EXPECT_LE(alg_get_kept().bytes, budget);
  }
  EXPECT_GE(alg_get_kept().states, 1);

  alg_add_site(0.5, 0.123456);
  EXPECT_EQ(alg_get_kept().states, 0);
  alg_set_sweep(1.0);
  alg_set_sweep(0.0);
  EXPECT_GE(alg_get_kept().states, 1);
  alg_reset();
  EXPECT_EQ(alg_get_kept().states, 0);
  alg_keep_states(0);
}

// Copies of a diagram whose records fill blocks of megabytes keep those
// blocks in files in memory and map them back, or read back only the pages
// written since: jumps to and fro between the same copies, with steps
// that write a few pages between them, end where a fresh engine's moves do.
// With a threshold between the sizes of the copies, the same blocks go
// back mapped from one copy and copied from another in turn.
TEST_F(KeptStates, RepeatedJumpsBetweenCopiesOfLargeBlocksEndAsFreshMoves) {
  const size_t map_back = pool_map_back_bytes;
  const std::vector<point> sites = random_sites(8000, 11);
  const double places[] = {0.9, 0.1, 0.9, 0.1, 0.9005, 0.5, 0.9, 0.0995, 0.5, 0.9, 0.3, 0.9};
  load_sites(sites);
  alg_keep_states(0);
  std::vector<std::vector<std::string>> fresh;
  for (double x : places) {
    alg_reset();
    load_sites(sites);
    alg_set_sweep(x);
    fresh.push_back(engine_state());
  }
  for (size_t threshold : {size_t(0), size_t(5) << 20}) {
    SCOPED_TRACE(testing::Message() << "files from " << threshold << " bytes");
    pool_map_back_bytes = threshold;
    alg_reset();
    load_sites(sites);
    alg_keep_states(size_t(1) << 30, 1000);
    long restores = alg_get_kept().restores;
    for (size_t i = 0; i < std::size(places); i++) {
      alg_set_sweep(places[i]);
      EXPECT_EQ(state_difference(engine_state(), fresh[i]), "") << "after jump " << i;
    }
    EXPECT_GE(alg_get_kept().restores - restores, 5);
  }
  pool_map_back_bytes = map_back;
}

} // namespace
