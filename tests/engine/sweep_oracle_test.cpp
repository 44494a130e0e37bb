// The finished diagram against Boost.Polygon's Voronoi builder.
#include <gtest/gtest.h>

#include "sweep_support.h"

namespace {
// Gives the builder the set that load_sites returns, not the input, reports each vertex found on
// one side only, and resets the engine so the next set starts from nothing.
void expect_same_vertices(const std::vector<point> &sites) {
  std::vector<point> kept = load_sites(sites);
  std::vector<point> ours = engine_vertices();
  std::vector<point> theirs = boost_vertices(kept);
  // Matching runs both ways: extra catches vertices only the engine made, and missing catches
  // those it failed to make.
  std::vector<point> extra = unmatched(ours, theirs);
  std::vector<point> missing = unmatched(theirs, ours);
  for (const point &v : extra)
    ADD_FAILURE() << "vertex the builder lacks: (" << v.first << ", " << v.second << ")";
  for (const point &v : missing)
    ADD_FAILURE() << "vertex the engine lacks: (" << v.first << ", " << v.second << ")";
  alg_reset();
}
} // namespace

TEST(SweepOracle, RandomSetsMatchTheBuilder) {
  const struct {
    int count;
    unsigned seed;
  } cases[] = {{10, 1},  {10, 2},  {25, 3},   {50, 4},  {100, 5},
               {150, 6}, {300, 7}, {1000, 8}, {2000, 9}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " sites, seed " << c.seed);
    expect_same_vertices(random_sites(c.count, c.seed));
  }
}

TEST(SweepOracle, DegenerateFamiliesMatchTheBuilder) {
  // SCOPED_TRACE names the family in any failure that expect_same_vertices reports.
  for (const auto &family : degenerate_families()) {
    SCOPED_TRACE(family.first);
    expect_same_vertices(family.second);
  }
}
