// The engine on inputs whose decisions floating point gets wrong: its
// vertices against the exact ones from a Delaunay triangulation, the drawn
// front never doubled over itself, and fixtures for the faults such inputs
// found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "exact_oracle.h"
#include "predicates.h"

namespace {
double tolerance_at(double x, double y) {
  return 1e-7 * std::max(1.0, std::hypot(x, y));
}

template <class From, class In>
std::vector<const From *> without_partner(const std::vector<From> &from,
                                          const std::vector<In> &in) {
  std::vector<const From *> missing;
  for (const From &v : from) {
    double tolerance = tolerance_at(v.x, v.y);
    bool found = std::any_of(in.begin(), in.end(), [&](const In &w) {
      return std::fabs(w.x - v.x) <= tolerance && std::fabs(w.y - v.y) <= tolerance;
    });
    if (!found)
      missing.push_back(&v);
  }
  return missing;
}

// Both ways, with no cut-off for far vertices; a vertex the sweep met
// is met where the exact circle says.
void expect_exact_vertices(const std::vector<point> &sites) {
  std::vector<point> kept = load_sites(sites);
  std::vector<engine_vertex> ours = engine_vertices_with_events();
  std::vector<exact_vertex> theirs = delaunay_vertices(kept);
  int reported = 0;
  for (const engine_vertex *v : without_partner(ours, theirs))
    if (reported++ < 5)
      ADD_FAILURE() << "vertex the triangulation lacks: (" << v->x << ", " << v->y << ")";
  for (const exact_vertex *v : without_partner(theirs, ours))
    if (reported++ < 5)
      ADD_FAILURE() << "vertex the engine lacks: (" << v->x << ", " << v->y << ")";
  for (const engine_vertex &v : ours) {
    const exact_vertex *nearest = nullptr;
    for (const exact_vertex &w : theirs)
      if (!nearest ||
          std::hypot(w.x - v.x, w.y - v.y) < std::hypot(nearest->x - v.x, nearest->y - v.y))
        nearest = &w;
    if (nearest &&
        !(std::fabs(nearest->event_x - v.event_x) <= 1e-12 * std::max(1.0, std::fabs(v.event_x))) &&
        reported++ < 5)
      ADD_FAILURE() << "vertex (" << v.x << ", " << v.y << ") met at " << v.event_x
                    << ", its circle's right end is at " << nearest->event_x;
  }
  alg_reset();
}

// The drawn parts of the arcs, in front order, climb without overlapping.
void expect_no_overlap(double position) {
  double top = -HUGE_VAL;
  const node *below = nullptr;
  for (const node *a = alg_get_pfront(); a; a = a->next) {
    if (a->loy == a->hiy)
      continue;
    EXPECT_LE(a->loy, a->hiy) << "sweep " << position << ": arc of (" << a->x << ", " << a->y
                              << ") drawn upside down";
    if (below && !(a->loy >= top - 1e-9)) {
      ADD_FAILURE() << "sweep " << position << ": arc of (" << a->x << ", " << a->y
                    << ") drawn from " << a->loy << " overlaps the arc of (" << below->x << ", "
                    << below->y << ") drawn up to " << top;
      return;
    }
    top = std::max(top, a->hiy);
    below = a;
  }
}

// At every event, a unit in the last place either side, and past the right
// end of the square.
void expect_no_overlap_anywhere(const std::vector<point> &sites) {
  load_sites(sites);
  std::vector<double> positions = event_positions();
  std::vector<double> events = positions;
  for (double x : events) {
    positions.push_back(std::nextafter(x, -HUGE_VAL));
    positions.push_back(std::nextafter(x, HUGE_VAL));
  }
  for (double x = 1.0; x <= 3.0; x += 0.05)
    positions.push_back(x);
  std::sort(positions.begin(), positions.end());
  load_sites(sites);
  for (double position : positions) {
    alg_set_sweep(position);
    expect_no_overlap(position);
    if (testing::Test::HasFailure())
      break;
  }
  alg_reset();
}

// Every position reached along a walk over events, a unit in the last
// place either side of them and past the square gives the state a fresh
// engine reaches by moving straight there from the same side.
void expect_reversible(const std::vector<point> &sites, unsigned seed) {
  load_sites(sites);
  std::vector<double> events = event_positions();
  std::mt19937 rng(seed);
  std::vector<double> positions;
  for (int i = 0; i < 12 && !events.empty(); i++) {
    double x = events[rng() % events.size()];
    int kind = static_cast<int>(rng() % 4);
    positions.push_back(kind == 0   ? std::nextafter(x, -HUGE_VAL)
                        : kind == 1 ? std::nextafter(x, HUGE_VAL)
                        : kind == 2 ? x
                                    : 1.0 + (rng() % 200) / 100.0);
  }
  positions.push_back(0.0);
  load_sites(sites);
  std::vector<std::vector<std::string>> walked;
  std::vector<bool> forwards;
  bool arriving_forwards = false;
  for (double position : positions) {
    // Standing still keeps the side it arrived from.
    if (position != alg_get_sweep())
      arriving_forwards = position > alg_get_sweep();
    forwards.push_back(arriving_forwards);
    alg_set_sweep(position);
    walked.push_back(engine_state());
  }
  for (size_t i = 0; i < positions.size(); i++) {
    std::vector<std::string> fresh = fresh_state(sites, positions[i], forwards[i]);
    std::string difference = state_difference(walked[i], fresh);
    if (!difference.empty()) {
      ADD_FAILURE() << "move " << i << " to " << positions[i]
                    << (forwards[i] ? " forwards" : " backwards") << ": " << difference;
      break;
    }
  }
  alg_reset();
}

int edges_parked_left_of_the_square() {
  int count = 0;
  for (const edge *e = alg_get_edges(); e; e = e->next)
    if (e->x0 == -0.1 && e->x1 == -0.1 && e->y0 == e->y1)
      count++;
  return count;
}
} // namespace

// Each test may switch the predicates to rationals and leaves the engine
// loaded; the next test, in whatever order, starts from neither.
class SweepExact : public testing::Test {
protected:
  void TearDown() override {
    pred_rationals_only = false;
    alg_reset();
  }
};

TEST_F(SweepExact, FamiliesMatchTheExactVertices) {
  for (const auto &family : exact_families()) {
    SCOPED_TRACE(family.first);
    expect_exact_vertices(family.second);
  }
}

TEST_F(SweepExact, FamiliesNeverDrawArcsOverEachOther) {
  for (const auto &family : exact_families()) {
    SCOPED_TRACE(family.first);
    expect_no_overlap_anywhere(family.second);
  }
}

TEST_F(SweepExact, FamiliesAreReversible) {
  unsigned seed = 300;
  for (const auto &family : exact_families()) {
    SCOPED_TRACE(family.first);
    expect_reversible(family.second, seed++);
  }
}

// The fixed-width integer fallbacks decide exactly as the rational ones:
// a whole sweep of each family ends in the same state to the bit.
TEST_F(SweepExact, FamiliesEndTheSameWithIntegerOrRationalFallbacks) {
  for (const auto &family : exact_families()) {
    SCOPED_TRACE(family.first);
    std::vector<std::string> states[2];
    for (bool rationals : {false, true}) {
      pred_rationals_only = rationals;
      load_sites(family.second);
      sweep_to_end();
      states[rationals] = engine_state();
      alg_reset();
    }
    pred_rationals_only = false;
    EXPECT_EQ(state_difference(states[0], states[1]), "");
  }
}

// Sites on one vertical line but for a millionth in x: the sliver arc of
// the middle site must vanish at y = 0.35, where the real edge runs.
TEST_F(SweepExact, SliverArcOfANearlyVerticalLineVanishes) {
  load_sites({{0.5, 0.2}, {0.5, 0.5}, {0.499999, 0.8}});
  alg_set_sweep(0.8);
  expect_no_overlap(0.8);
  alg_reset();
  expect_exact_vertices({{0.5, 0.2}, {0.5, 0.5}, {0.499999, 0.8}});
  expect_exact_vertices({{0.5, 0.2}, {0.5, 0.5}, {0.49999999999999994, 0.8}});
}

// Sites a denormal apart in x: the circle of the arc squeezed between two
// of them has its centre beyond the doubles' range, yet its event is real
// and comes at once. Missing it left the front out of order, so that where
// a later site landed depended on the shape of the tree.
TEST_F(SweepExact, ArcBetweenSitesADenormalApartVanishes) {
  const double tiny = 4.9406564584124654e-324;
  load_sites({{0, 0.95941176470588241}, {tiny, 0}, {tiny, 0.8}, {0.5, 0.875}});
  for (double position : {tiny, 0.1, 0.4125, 0.6}) {
    alg_set_sweep(position);
    // Every height lies above the breakpoints of some first arcs and below
    // the rest.
    for (double y : {0.05, 0.2, 0.45, 0.6, 0.85, 0.9}) {
      int last = 1;
      for (const node *a = alg_get_pfront(); a && a->next; a = a->next) {
        int side = pred_breakpoint_side(a->x, a->y, a->next->x, a->next->y, position, y);
        EXPECT_LE(side, last) << "sweep " << position << ", height " << y
                              << ": the front is out of order at the arc of (" << a->x << ", "
                              << a->y << ")";
        last = side;
      }
    }
    // Edges that start beyond the doubles' range start just outside the
    // square instead.
    for (const edge *e = alg_get_edges(); e; e = e->next)
      for (double v : {e->x0, e->y0, e->x1, e->y1, e->a, e->b})
        EXPECT_TRUE(std::isfinite(v)) << "sweep " << position << ": an edge end is not finite";
  }
  alg_reset();
}

// A pair a millionth apart, kept as two sites, with a far third site: their
// circle is huge but its vertex (0.3, 0.3) is real.
TEST_F(SweepExact, NearDuplicatePairKeepsItsVertex) {
  expect_exact_vertices({{0.299999, 0.9}, {0.3, 0.9}, {0.819615, 0}});
}

// Past the right end of the square an arc whose breakpoint lies right of
// x = 1 is drawn only where it is the front.
TEST_F(SweepExact, ArcEndingRightOfTheSquareIsNotDrawnWhole) {
  load_sites({{0.96, 0.5}, {0.98, 0.45}});
  for (double position : {1.05, 1.2, 2.0, 3.0}) {
    alg_set_sweep(position);
    expect_no_overlap(position);
  }
  alg_reset();
}

// A shuffled column of sites on the left border: each same-x arc that gets
// a new neighbour leaves no dead edge behind.
TEST_F(SweepExact, ShuffledFirstColumnLeavesNoParkedEdges) {
  std::vector<point> column;
  for (int i = 0; i < 200; i++)
    column.emplace_back(0.0, (i + 0.5) / 200);
  std::shuffle(column.begin(), column.end(), std::mt19937(5));
  load_sites(column);
  alg_set_sweep(0.5);
  EXPECT_EQ(edges_parked_left_of_the_square(), 0);
  alg_set_sweep(0.0);
  alg_set_sweep(0.5);
  EXPECT_EQ(edges_parked_left_of_the_square(), 0);
  alg_reset();
}

// How often the predicates needed exact arithmetic on the families.
TEST_F(SweepExact, PredicatesRarelyNeedExactArithmetic) {
  pred_reset_counts();
  load_sites(random_sites(2000, 77));
  sweep_to_end();
  alg_reset();
  const char *names[] = {"orientation", "breakpoint", "event", "circle", "event_order"};
  for (int k = 0; k < PRED_KINDS; k++) {
    RecordProperty(std::string(names[k]) + "_calls", std::to_string(pred_counts[k].calls));
    RecordProperty(std::string(names[k]) + "_exact", std::to_string(pred_counts[k].exact));
    // Random sites almost never need it.
    EXPECT_LE(pred_counts[k].exact * 100, pred_counts[k].calls + 100) << names[k];
  }
}
