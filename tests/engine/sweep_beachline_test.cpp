// The front the student is shown: wherever it lies in the square, the arc
// drawn at a height is the one whose parabola is rightmost there among the
// parabolas of the sites the sweep has passed, and nothing is drawn where
// the front lies left of the square.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "parabola_x.h"
#include "sweep_support.h"

namespace {
// Heights this close to an end of a visible part are left out: ends are
// snapped to 1e-5 steps where breakpoints meet.
const double near_end = 3e-5;
// A parabola this close to its site is drawn as nothing at all.
const double thin = 1e-5;
const double tolerance = 1e-9;

struct envelope_point {
  double x;       // largest x of the passed sites' parabolas at the height
  bool thin_arc;  // it belongs to a site the sweep has only just passed
  bool exact_tie; // a site exactly on the sweep line at this very height
};

envelope_point upper_envelope(const std::vector<point> &passed, double sweep, double y) {
  envelope_point best{-HUGE_VAL, false, false};
  for (const point &p : passed) {
    if (p.first == sweep) {
      best.exact_tie |= p.second == y;
      continue;
    }
    double x = parabola_x(sweep, p.first, p.second, y);
    if (x > best.x)
      best = {x, sweep - p.first < thin, best.exact_tie};
  }
  return best;
}

void expect_front_on_envelope(double sweep, int heights) {
  std::vector<point> passed;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && n->link)
      passed.emplace_back(n->x, n->y);
  std::vector<const node *> drawn;
  for (const node *a = alg_get_pfront(); a; a = a->next)
    if (a->loy != a->hiy)
      drawn.push_back(a);

  int failures = 0;
  for (int k = 0; k < heights && failures < 5; k++) {
    double y = (k + 0.5) / heights + 1e-7 * std::sqrt(2.0);
    bool at_end = false;
    for (const node *a : drawn)
      at_end |= std::fabs(y - a->loy) < near_end || std::fabs(y - a->hiy) < near_end;
    if (at_end)
      continue;
    envelope_point front = upper_envelope(passed, sweep, y);
    if (front.thin_arc || front.exact_tie || !(front.x > tolerance))
      continue;
    int covering = 0;
    for (const node *a : drawn) {
      if (y < a->loy || y > a->hiy)
        continue;
      covering++;
      double x = parabola_x(sweep, a->x, a->y, y);
      if (!(std::fabs(x - front.x) <= tolerance)) {
        ADD_FAILURE() << "sweep " << sweep << ", height " << y << ": arc of (" << a->x << ", "
                      << a->y << ") drawn at x " << x << ", front at x " << front.x;
        failures++;
      }
    }
    if (covering == 0) {
      ADD_FAILURE() << "sweep " << sweep << ", height " << y << ": no arc drawn, front at x "
                    << front.x;
      failures++;
    }
  }
}

// Positions inside the square: random ones, and events inside it, exactly
// and a hair either side.
std::vector<double> positions_inside(const std::vector<point> &sites, int count, unsigned seed) {
  load_sites(sites);
  std::vector<double> events = event_positions();
  events.erase(
      std::remove_if(events.begin(), events.end(), [](double x) { return !(x > 0.0 && x < 1.0); }),
      events.end());
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> positions;
  for (int i = 0; i < count; i++) {
    if (events.empty() || i % 2 == 0) {
      positions.push_back(unit(rng));
      continue;
    }
    double x = events[rng() % events.size()];
    int side = static_cast<int>(rng() % 3) - 1;
    positions.push_back(side ? std::nextafter(x, x + side) : x);
  }
  return positions;
}

void expect_beach_line(const std::vector<point> &sites, unsigned seed) {
  std::vector<double> positions = positions_inside(sites, 30, seed);
  load_sites(sites);
  for (double position : positions) {
    alg_set_sweep(position);
    expect_front_on_envelope(position, 800);
  }
  alg_reset();
}
} // namespace

TEST(SweepBeachLine, RandomSetsShowTheUpperEnvelope) {
  const struct {
    int count;
    unsigned seed;
  } cases[] = {{3, 31}, {10, 32}, {50, 33}, {200, 34}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " sites, seed " << c.seed);
    expect_beach_line(random_sites(c.count, c.seed), c.seed);
  }
}

TEST(SweepBeachLine, DegenerateFamiliesShowTheUpperEnvelope) {
  unsigned seed = 200;
  for (const auto &family : degenerate_families()) {
    SCOPED_TRACE(family.first);
    expect_beach_line(family.second, seed++);
  }
}
