// Kept states change how long a move takes, never where it arrives: a run
// of moves and site changes gives the same state after every step with
// copies kept and put back at every chance as with none.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "alg.h"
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

std::vector<std::vector<std::string>> run(const std::vector<point> &sites,
                                          const std::vector<step> &steps) {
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
    EXPECT_TRUE(alg_is_valid(1, true));
    states.push_back(engine_state());
  }
  alg_set_sweep(-1.0);
  states.push_back({applied_remains()});
  return states;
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

} // namespace
