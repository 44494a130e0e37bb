// The Delaunay dual of the edges traced so far: at the end of the sweep it
// is the Delaunay triangulation, compared with the dual of
// Boost.Polygon's Voronoi diagram of the same sites.
#include <gtest/gtest.h>

#include <boost/polygon/voronoi.hpp>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "alg.h"
#include "dual.h"
#include "render_check.h"
#include "replay.h"

namespace {

using pair_set = std::set<std::pair<site, site>>;

std::pair<site, site> ordered(site a, site b) {
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

pair_set boost_delaunay(const std::vector<site> &sites) {
  std::vector<boost::polygon::point_data<int>> points;
  for (const site &s : sites)
    points.emplace_back((int)(s.first * 1048576.0), (int)(s.second * 1048576.0));
  boost::polygon::voronoi_diagram<double> vd;
  boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
  pair_set out;
  for (const auto &e : vd.edges()) {
    const site a = sites[e.cell()->source_index()], b = sites[e.twin()->cell()->source_index()];
    out.insert(ordered(a, b));
  }
  return out;
}

pair_set engine_dual(const std::vector<site> &sites) {
  load_engine(sites);
  replay_to_end();
  pair_set out;
  for (const render_segment &s : dual_of_edges())
    out.insert(ordered({s.x0, s.y0}, {s.x1, s.y1}));
  return out;
}

} // namespace

TEST(RenderDual, AtTheEndItIsTheDelaunayTriangulation) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    for (int count : {3, 10, 60, 200}) {
      std::vector<site> sites = random_sites(count, seed);
      std::sort(sites.begin(), sites.end());
      sites.erase(std::unique(sites.begin(), sites.end()), sites.end());
      EXPECT_EQ(engine_dual(sites), boost_delaunay(sites)) << count << " sites, seed " << seed;
    }
  }
}

TEST(RenderDual, MidSweepItHoldsOnlyPairsWhoseEdgeHasStarted) {
  // Before the second site is reached there is no edge and so no pair.
  const std::vector<site> sites{{0.2, 0.5}, {0.6, 0.3}, {0.7, 0.8}};
  load_engine(sites);
  replay_next_event();
  EXPECT_TRUE(dual_of_edges().empty());
  replay_next_event();
  EXPECT_EQ(dual_of_edges().size(), 1u);
}

// Where four or more sites are cocircular the sweep makes edges of no
// length between the vertices it puts at one place; their sites are joined
// by no edge of the diagram, so the dual has no segment for them: it is
// Boost.Polygon's dual of the edges that have a length.
TEST(RenderDual, CocircularSitesGetNoSegmentForAnEdgeOfNoLength) {
  const struct {
    const char *name;
    std::vector<std::pair<int, int>> points; // in 32nds around the middle
    size_t segments;
  } cases[] = {
      {"four cocircular", {{-8, -8}, {8, -8}, {-8, 8}, {8, 8}}, 4},
      {"diamond", {{-8, 0}, {0, -8}, {0, 8}, {8, 0}}, 4},
      {"3x3 grid",
       {{-8, -8}, {-8, 0}, {-8, 8}, {0, -8}, {0, 0}, {0, 8}, {8, -8}, {8, 0}, {8, 8}},
       12},
      {"eight on a circle",
       {{5, 0}, {4, 3}, {0, 5}, {-3, 4}, {-5, 0}, {-4, -3}, {0, -5}, {3, -4}},
       8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<site> sites;
    std::vector<boost::polygon::point_data<int>> points;
    for (auto [x, y] : c.points) {
      sites.push_back({0.5 + x / 32.0, 0.5 + y / 32.0});
      points.emplace_back(x, y);
    }
    boost::polygon::voronoi_diagram<double> vd;
    boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
    pair_set boost_pairs;
    for (const auto &e : vd.edges())
      if (e.is_primary())
        boost_pairs.insert(
            ordered(sites[e.cell()->source_index()], sites[e.twin()->cell()->source_index()]));
    EXPECT_EQ(boost_pairs.size(), c.segments);
    load_engine(sites);
    replay_to_end();
    EXPECT_EQ(dual_of_edges().size(), c.segments);
    pair_set engine_pairs;
    for (const render_segment &s : dual_of_edges())
      engine_pairs.insert(ordered({s.x0, s.y0}, {s.x1, s.y1}));
    EXPECT_EQ(engine_pairs, boost_pairs);
  }
}
