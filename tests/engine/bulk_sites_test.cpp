// Adding a batch of sites at once against adding the same sites one by one,
// the reference: the same refusals with the same reasons and echoes, the
// same schedule (types, keys, subkeys, places), the same engine state where
// the sweep stands, and the same diagram after a full sweep and back.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "alg.h"
#include "alg_internal.h"
#include "error.h"
#include "memory.h"
#include "sweep_support.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::vector<std::string> schedule_walk() {
  std::vector<std::string> walk;
  for (const node *n = alg_get_sched(); n; n = n->next)
    walk.push_back(
        format("type %d key %a subkey %d x %a y %a", n->type, n->key, n->subkey, n->x, n->y));
  return walk;
}

// What a batch left behind, compared whole between the two ways.
struct outcome {
  std::vector<std::string> refusals; // "index: reason"
  std::string echoed;                // on standard error
  std::vector<std::string> schedule, state_there, state_at_end, state_back;
  bool valid;
};

void note_refusal(long index, void *context) {
  static_cast<std::vector<std::string> *>(context)->push_back(
      format("%ld: %s", index, error_get()));
  error_clear();
}

struct batch_case {
  const char *name;
  std::vector<point> before; // added one by one before the batch
  std::vector<point> batch;
};

outcome add_batch(const batch_case &c, double position, bool at_once) {
  alg_reset();
  for (const point &p : c.before)
    alg_add_site(p.first, p.second);
  alg_set_sweep(position);
  error_clear();
  outcome o;
  CaptureStderr();
  if (at_once) {
    std::vector<double> xy;
    for (const point &p : c.batch) {
      xy.push_back(p.first);
      xy.push_back(p.second);
    }
    long refused =
        alg_add_sites(xy.data(), static_cast<long>(c.batch.size()), note_refusal, &o.refusals);
    EXPECT_EQ(refused, static_cast<long>(o.refusals.size()));
  } else {
    for (size_t i = 0; i < c.batch.size(); i++)
      if (alg_add_site(c.batch[i].first, c.batch[i].second) != 0)
        note_refusal(static_cast<long>(i), &o.refusals);
  }
  o.echoed = GetCapturedStderr();
  o.schedule = schedule_walk();
  o.valid = alg_is_valid(1, true);
  o.state_there = engine_state();
  sweep_to_end();
  o.state_at_end = engine_state();
  alg_set_sweep(position);
  o.state_back = engine_state();
  alg_reset();
  return o;
}

std::vector<point> uniform(int count, unsigned seed, double low = 0.0, double high = 1.0) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> coordinate(low, high);
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double x = coordinate(rng);
    sites.emplace_back(x, coordinate(rng));
  }
  return sites;
}

std::vector<point> grid(int side) {
  std::vector<point> sites;
  for (int i = 0; i < side; i++)
    for (int j = 0; j < side; j++)
      sites.emplace_back(i / (side - 1.0), j / (side - 1.0));
  return sites;
}

std::vector<point> shuffled(std::vector<point> sites, unsigned seed) {
  std::shuffle(sites.begin(), sites.end(), std::mt19937(seed));
  return sites;
}

std::vector<point> first_of(std::vector<point> sites, size_t count) {
  sites.resize(count);
  return sites;
}

std::vector<point> joined(std::vector<point> a, const std::vector<point> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each site again, exactly and less than a step away in x and y, and then
// a chain whose third link is close to the refused second but not to the
// kept first.
std::vector<point> near_copies(const std::vector<point> &sites) {
  std::vector<point> copies;
  for (const point &p : sites) {
    copies.push_back(p);
    copies.emplace_back(p.first, p.second + 0.6e-5);
    copies.emplace_back(p.first, p.second + 1.1e-5);
    copies.emplace_back(p.first + 0.4e-5, p.second - 0.9e-5);
    copies.emplace_back(p.first - 0.4e-5, p.second - 1e-5);
    copies.emplace_back(std::nextafter(p.first, 2.0), std::nextafter(p.second, -1.0));
  }
  return copies;
}

// Pairs on either side of a step of x, one ulp and a hair apart, close in y.
std::vector<point> across_steps() {
  std::vector<point> sites;
  for (int k = 1; k < 60; k++) {
    double x = k * 1.7e-2 - std::fmod(k * 1.7e-2, 1e-5);
    double y = k / 61.0;
    sites.emplace_back(x, y);
    sites.emplace_back(std::nextafter(x, -1.0), y + 0.3e-5);
    sites.emplace_back(std::nextafter(x, 2.0), y - 0.3e-5);
    sites.emplace_back(x + 0.99e-5, y + 0.5e-5);
    sites.emplace_back(x - 0.99e-5, y - 0.5e-5);
  }
  return sites;
}

// A column at x = 0.5 and its neighbours one ulp either side: ties of x
// that only the subkeys order.
std::vector<point> ulp_column(int count, double first_y) {
  std::vector<point> sites;
  double x = 0.5;
  for (int i = 0; i < count; i++) {
    double y = first_y + i * 0.037;
    double at = i % 3 == 0 ? x : i % 3 == 1 ? std::nextafter(x, 1.0) : std::nextafter(x, 0.0);
    sites.emplace_back(at, y);
  }
  return sites;
}

std::vector<point> with_no_numbers(std::vector<point> sites) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const point odd[] = {{nan, 0.5}, {0.5, nan}, {inf, 0.2}, {0.3, -inf}, {-inf, inf}, {nan, nan}};
  for (size_t i = 0; i < std::size(odd); i++)
    sites.insert(sites.begin() + static_cast<long>(i * sites.size() / std::size(odd)), odd[i]);
  return sites;
}

std::vector<batch_case> cases() {
  std::vector<point> earlier = uniform(300, 11);
  return {
      {"random", {}, uniform(1500, 1)},
      {"random onto random", earlier, uniform(1500, 2)},
      {"grid", {}, grid(25)},
      {"grid onto its own half", first_of(grid(12), 72), grid(12)},
      {"shuffled columns", {}, shuffled(grid(20), 3)},
      {"every site twice", {}, joined(uniform(200, 4), shuffled(uniform(200, 4), 5))},
      {"near copies inside the batch", {}, near_copies(uniform(150, 6))},
      {"near copies of earlier sites", earlier, shuffled(near_copies(earlier), 7)},
      {"across steps of x", {}, across_steps()},
      {"x one ulp apart, onto the same column", ulp_column(9, 0.01), ulp_column(24, 0.02)},
      // Columns longer than the duplicate pass checks in one sort: the
      // sort finds a close pair, and the sites go one by one after all.
      {"near copies in a long column", {}, near_copies(first_of(grid(25), 25))},
      {"a long column onto the same a hair higher", first_of(grid(25), 25),
       near_copies(first_of(grid(25), 25))},
      {"a long column onto a far one of its step", ulp_column(30, 0.001), ulp_column(30, 0.0171)},
      {"coordinates that are not numbers", {}, with_no_numbers(uniform(400, 8))},
      {"empty batch", earlier, {}},
      {"beyond the square", {}, uniform(500, 9, 0.0, 5.0)},
      {"left of the square", {}, near_copies(uniform(60, 10, -0.2, 0.2))},
      {"far x", {}, joined(uniform(200, 12), {{2e4, 0.5}, {2e4, 0.500001}, {-3e4, 0.1}})},
      {"a small batch onto many sites", uniform(2000, 13),
       shuffled(near_copies(uniform(20, 13)), 14)},
  };
}

// Left of the square, at its left border (nothing applied yet), in the
// middle, and past every event.
const double positions[] = {-0.25, 0.0, 0.5, 7.0};

TEST(BulkSites, ABatchEndsAsTheSameSitesAddedOneByOne) {
  for (const batch_case &c : cases()) {
    for (double position : positions) {
      SCOPED_TRACE(format("%s, sweep at %g", c.name, position));
      outcome single = add_batch(c, position, false);
      outcome batch = add_batch(c, position, true);
      EXPECT_EQ(batch.refusals, single.refusals);
      EXPECT_EQ(batch.echoed, single.echoed);
      EXPECT_EQ(state_difference(batch.schedule, single.schedule), "");
      EXPECT_TRUE(batch.valid);
      EXPECT_EQ(state_difference(batch.state_there, single.state_there), "");
      EXPECT_EQ(state_difference(batch.state_at_end, single.state_at_end), "");
      EXPECT_EQ(state_difference(batch.state_back, single.state_back), "");
    }
  }
}

// The schedule built in one pass is a tree the later insertions, look-ups
// and deletions work on: sites added one by one, deleted and moved after a
// batch end as they would after the same sites added one by one.
TEST(BulkSites, TheScheduleAfterABatchTakesFurtherChanges) {
  std::vector<point> first = uniform(3000, 21), then = uniform(40, 22);
  std::vector<std::string> states[2];
  for (int at_once = 0; at_once < 2; at_once++) {
    alg_reset();
    if (at_once) {
      std::vector<double> xy;
      for (const point &p : first) {
        xy.push_back(p.first);
        xy.push_back(p.second);
      }
      ASSERT_EQ(alg_add_sites(xy.data(), static_cast<long>(first.size()), nullptr, nullptr), 0);
    } else {
      for (const point &p : first)
        ASSERT_EQ(alg_add_site(p.first, p.second), 0);
    }
    for (const point &p : then)
      ASSERT_EQ(alg_add_site(p.first, p.second), 0);
    for (int i = 0; i < 300; i++)
      ASSERT_EQ(alg_delete_site(alg::site_at(first[i].first, first[i].second)), 0);
    for (int i = 300; i < 400; i++)
      ASSERT_EQ(alg_move_site(alg::site_at(first[i].first, first[i].second), first[i].second,
                              first[i].first),
                0);
    alg_set_sweep(0.6);
    EXPECT_TRUE(alg_is_valid(1, true));
    states[at_once] = engine_state();
    for (const std::string &record : schedule_walk())
      states[at_once].push_back(record);
  }
  EXPECT_EQ(state_difference(states[1], states[0]), "");
  alg_reset();
}

const double two_sites[] = {0.5, 0.5, 0.6, 0.6};

TEST(BulkSitesDeathTest, NoMemoryRefusesEachSiteAsOneByOne) {
  if (!low_memory_supported())
    GTEST_SKIP() << "needs an address-space limit, not usable under the sanitizers";
  alg_reset();
  alg_add_site(0.3, 0.3);
  EXPECT_EXIT(
      {
        error_clear();
        node *head = alg_get_sched();
        exhaust_memory();
        long refused = alg_add_sites(two_sites, 2, nullptr, nullptr);
        // No std::string here: it would need memory.
        bool unchanged = alg_get_sched() == head && !head->next && error == 1 &&
                         std::strcmp(error_get(), "malloc returned zero") == 0;
        std::exit(refused == 2 && unchanged ? 0 : 2);
      },
      testing::ExitedWithCode(0), "^<\\{malloc returned zero\\}>\n<\\{malloc returned zero\\}>\n$");
}

} // namespace
