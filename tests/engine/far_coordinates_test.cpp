// The sweep on coordinates far from the unit square, out to the ends of the
// doubles' range: where a square, a cube or a difference of coordinates
// leaves the range, the engine must still meet every Voronoi vertex of the
// exact diagram (CGAL's), draw the same front inside the square as without
// the far site, and give every edge finite ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <string>
#include <vector>

#include "exact_oracle.h"
#include "geom.h"
#include "predicates.h"
#include "queries.h"

namespace {
const double tiny = 4.9406564584124654e-324;

// Every vertex the sweep makes, met event by event from before the
// farthest site on the left.
std::vector<point> swept_vertices() {
  std::vector<point> vertices;
  alg_set_sweep(-HUGE_VAL);
  for (;;) {
    node *next = alg_get_last_event() ? alg_get_last_event()->next : alg_get_sched();
    if (!next)
      break;
    alg_set_sweep(next->x);
    for (node *n = next; n; n = n->next) {
      if (n->type == CIRCDONE)
        vertices.emplace_back(alg_effect_of(n).vertex_x, n->y);
      if (n->type == SITE && n->link && n->link->type == PBREAK) {
        // Where the site landed on a breakpoint, unless that is the centre
        // of a circle beyond the range, which the edges cannot start at.
        const node *l = n->link->prev, *u = n->link->next;
        const edge *e = l->edge;
        double cx, cy, r, event_x, error;
        pred_circle(l->x, l->y, u->x, u->y, n->x, n->y, cx, cy, r, event_x, error);
        if (std::isfinite(cx) && std::isfinite(cy))
          vertices.emplace_back(e->x0, e->y0);
      }
      if (n == alg_get_last_event())
        break;
    }
  }
  return vertices;
}

// As load_sites, with the sweep before every site, so that sites left of
// the square are kept too.
std::vector<point> load_anywhere(const std::vector<point> &sites) {
  alg_reset();
  alg_set_sweep(-HUGE_VAL);
  for (const point &p : sites)
    alg_add_site(p.first, p.second);
  std::vector<point> kept;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      kept.emplace_back(n->x, n->y);
  return kept;
}

bool finite(point p) {
  return std::isfinite(p.first) && std::isfinite(p.second);
}

// Vertices of `from` within the doubles' range that have no partner in
// `in`, relative to their size.
std::vector<point> without_partner(const std::vector<point> &from, const std::vector<point> &in) {
  std::vector<point> missing;
  for (const point &v : from) {
    if (!finite(v))
      continue;
    double tolerance = 1e-7 * std::max({1.0, std::fabs(v.first), std::fabs(v.second)});
    bool found = std::any_of(in.begin(), in.end(), [&](const point &w) {
      return std::fabs(w.first - v.first) <= tolerance &&
             std::fabs(w.second - v.second) <= tolerance;
    });
    if (!found)
      missing.push_back(v);
  }
  return missing;
}

std::string edge_text(const edge *e) {
  return format("edge %d from (%g, %g) to (%g, %g), line (%g, %g, %g)", e->kind, e->x0, e->y0,
                e->x1, e->y1, e->a, e->b, e->c);
}

void expect_finite_edges(const std::string &where) {
  for (const edge *e = alg_get_edges(); e; e = e->next)
    for (double v : {e->x0, e->y0, e->x1, e->y1, e->a, e->b})
      if (!std::isfinite(v)) {
        ADD_FAILURE() << where << ": " << edge_text(e);
        return;
      }
}

std::vector<point> scaled(std::vector<point> sites, double by) {
  for (point &p : sites)
    p = {p.first * by, p.second * by};
  return sites;
}

// Sites in the square whose diagram has vertices on both sides of it.
const std::vector<point> near_sites = {{0.3, 0.4},  {0.6, 0.7}, {0.5, 0.2},
                                       {0.8, 0.45}, {0.2, 0.8}, {0.7, 0.9}};

struct far_case {
  const char *name;
  std::vector<point> sites;
};

std::vector<far_case> far_cases() {
  std::vector<far_case> cases = {
      // The circle's terms square coordinates beyond the range.
      {"overflowing triple", {{0, 0}, {5e154, 1e155}, {1e155, 0}}},
      // Centres more than 1.3e154 from the newcomer, right and left of it.
      {"centre far below", {{0, 0}, {2, 0}, {1, 1e-160}}},
      {"centre far left", {{0, 0}, {0, 2}, {1e-160, 1}}},
      {"centre far left, beyond the range", {{0, 0}, {0, 2}, {tiny, 1}, {0.5, 3}}},
      // The rightmost point beyond the range: the event comes at DBL_MAX.
      {"rightmost point beyond the range", {{0, 0}, {0, 2}, {-4e-309, 1}}},
      {"site beyond 1e206 on the left", near_sites},
      {"site beyond 1e206 above", near_sites},
      {"site at -DBL_MAX", near_sites},
      {"sites at both ends of the range", near_sites},
  };
  cases[5].sites.emplace_back(-1e206, 0.5);
  cases[6].sites.emplace_back(0.4, 1e250);
  cases[7].sites.emplace_back(-DBL_MAX, 0.6);
  cases[8].sites.emplace_back(-DBL_MAX, -DBL_MAX);
  cases[8].sites.emplace_back(DBL_MAX, DBL_MAX);
  for (double magnitude : {1e100, 1e154, 1e200, 1e300, 5e307})
    cases.push_back({"near sites times a magnitude", scaled(near_sites, magnitude)});
  // A centre within the range, left, and a radius beyond it: no double
  // radius takes the event's x back to the centre.
  cases.push_back({"radius beyond the range, centre left",
                   {{0, -1.6155494421403512e308}, {0, 1.6155494421403512e308}, {0.9e308, 1e307}}});
  // Differences of coordinates that overflow themselves.
  cases.push_back(
      {"near sites spread over the whole range",
       scaled({{-0.9, -0.8}, {0.9, 0.9}, {0.1, -0.95}, {-0.7, 0.6}, {0.95, -0.3}}, DBL_MAX)});
  return cases;
}
} // namespace

TEST(FarCoordinates, EveryExactVertexIsMetAndEveryEdgeEndIsFinite) {
  for (const far_case &k : far_cases()) {
    SCOPED_TRACE(format("%s (first site %g, %g)", k.name, k.sites[0].first, k.sites[0].second));
    std::vector<point> kept = load_anywhere(k.sites);
    ASSERT_EQ(kept.size(), k.sites.size());
    std::vector<point> ours = swept_vertices();
    std::vector<point> theirs;
    for (const exact_vertex &v : delaunay_vertices(kept))
      theirs.emplace_back(v.x, v.y);
    int reported = 0;
    for (const point &v : without_partner(ours, theirs))
      if (reported++ < 5)
        ADD_FAILURE() << "vertex the triangulation lacks: (" << v.first << ", " << v.second << ")";
    for (const point &v : without_partner(theirs, ours))
      if (reported++ < 5)
        ADD_FAILURE() << "vertex the engine lacks: (" << v.first << ", " << v.second << ")";
    expect_finite_edges("at the end");
    alg_reset();
  }
}

// A site far away changes nothing inside the square: its arc and the
// breakpoints beside it lie far outside. Before, breakpoints beside it
// were not numbers, and the front in the square was not drawn.
TEST(FarCoordinates, AFarSiteLeavesTheFrontInTheSquareAsItWas) {
  for (point far : std::vector<point>{{-1e206, 0.5},
                                      {-1e300, 0.3},
                                      {-DBL_MAX, -DBL_MAX},
                                      {0.4, 1e250},
                                      {0.5, -DBL_MAX},
                                      {-1e200, 1e300}}) {
    SCOPED_TRACE(format("far site (%g, %g)", far.first, far.second));
    std::vector<point> with_far = near_sites;
    with_far.push_back(far);
    for (double position = 0.05; position < 1.5; position += 0.05) {
      load_anywhere(near_sites);
      alg_set_sweep(position);
      std::vector<std::vector<double>> want;
      for (const node *a = alg_get_pfront(); a; a = a->next)
        if (a->loy != a->hiy)
          want.push_back({a->lox, a->loy, a->hix, a->hiy});
      load_anywhere(with_far);
      alg_set_sweep(position);
      std::vector<std::vector<double>> got;
      double below = -HUGE_VAL;
      for (const node *a = alg_get_pfront(); a; a = a->next) {
        if (a->loy != a->hiy)
          got.push_back({a->lox, a->loy, a->hix, a->hiy});
        if (!a->next)
          continue;
        double bx, by;
        geom_breakpoint(position, a->x, a->y, a->next->x, a->next->y, bx, by);
        EXPECT_FALSE(std::isnan(bx) || std::isnan(by))
            << "sweep " << position << ": breakpoint above the arc of (" << a->x << ", " << a->y
            << ")";
        EXPECT_GE(by, below) << "sweep " << position << ": breakpoints out of order at the arc of ("
                             << a->x << ", " << a->y << ")";
        below = by;
      }
      ASSERT_EQ(got.size(), want.size()) << "sweep " << position;
      for (size_t i = 0; i < got.size(); i++)
        for (int j = 0; j < 4; j++)
          EXPECT_NEAR(got[i][j], want[i][j], 1e-9) << "sweep " << position << ", part " << i;
      expect_finite_edges(format("sweep %g", position));
      if (testing::Test::HasFailure())
        break;
    }
  }
  alg_reset();
}

// Sites a denormal apart in x: the edge between them starts where the
// split arc meets the new site's height, beyond the doubles' range; it
// starts just left of the square instead, on its line.
TEST(FarCoordinates, EdgesOfSitesADenormalApartHaveFiniteEnds) {
  const std::vector<point> cases[] = {
      {{0, 0.95941176470588241}, {tiny, 0}, {tiny, 0.8}, {0.5, 0.875}},
      {{0, 0.3}, {tiny, 0.7}, {0.6, 0.5}},
      {{0.25, 0.3}, {0.25 + 2 * tiny, 0.7}, {0.25 + 4 * tiny, 0.1}},
  };
  for (const std::vector<point> &sites : cases) {
    SCOPED_TRACE(format("first site (%g, %g)", sites[0].first, sites[0].second));
    load_anywhere(sites);
    for (double position : {tiny, 0.1, 0.26, 0.4125, 0.6, 1.5, 1e10}) {
      alg_set_sweep(position);
      expect_finite_edges(format("sweep %g", position));
      // A sloped edge's start lies on its line.
      for (const edge *e = alg_get_edges(); e; e = e->next)
        if (e->kind == LSLOPE) {
          double a, b, c;
          geom_bisector(e->lower_x, e->lower_y, e->upper_x, e->upper_y, a, b, c);
          EXPECT_NEAR(e->b, b + c * (e->a - a), 1e-9) << edge_text(e);
        }
    }
    alg_reset();
  }
}
