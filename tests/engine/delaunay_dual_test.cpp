// The dual of the traced edges (the segment between the two sites of every
// edge) at the end of the sweep against CGAL's Delaunay triangulation, built
// with exact predicates.
#include <gtest/gtest.h>

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "sweep_support.h"

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using Triangulation = CGAL::Delaunay_triangulation_2<Kernel>;
using Point = Kernel::Point_2;
using segment = std::pair<point, point>;

segment ordered(point p, point q) {
  return p < q ? segment{p, q} : segment{q, p};
}

std::set<segment> engine_dual() {
  std::set<segment> dual;
  for (const edge *e = alg_get_edges(); e; e = e->next) {
    double x0, y0, x1, y1;
    alg_edge_dual(e, &x0, &y0, &x1, &y1);
    dual.insert(ordered({x0, y0}, {x1, y1}));
  }
  return dual;
}

point as_point(const Point &p) {
  return {p.x(), p.y()};
}

// An edge of the triangulation that another triangulation of the same sites
// may lack: its two triangles have all four corners on one circle, so the
// other diagonal is as good.
bool flippable(const Triangulation &dt, const Triangulation::Edge &e) {
  auto f = e.first;
  auto g = f->neighbor(e.second);
  if (dt.is_infinite(f) || dt.is_infinite(g))
    return false;
  const Point &opposite = g->vertex(dt.mirror_index(f, e.second))->point();
  return dt.side_of_oriented_circle(f, opposite) == CGAL::ON_ORIENTED_BOUNDARY;
}

// Two sites joined by some Delaunay triangulation: both lie on the empty
// circle of one of this triangulation's triangles.
bool on_one_empty_circle(const Triangulation &dt, const point &p, const point &q) {
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f)
    if (dt.side_of_oriented_circle(f, Point(p.first, p.second)) == CGAL::ON_ORIENTED_BOUNDARY &&
        dt.side_of_oriented_circle(f, Point(q.first, q.second)) == CGAL::ON_ORIENTED_BOUNDARY)
      return true;
  return false;
}

void expect_delaunay_dual(const std::vector<point> &sites) {
  std::vector<point> kept = load_sites(sites);
  sweep_to_end();
  std::set<segment> ours = engine_dual();
  alg_reset();

  Triangulation dt;
  for (const point &p : kept)
    dt.insert(Point(p.first, p.second));
  std::set<segment> theirs;
  for (auto e = dt.finite_edges_begin(); e != dt.finite_edges_end(); ++e) {
    segment s = ordered(as_point(e->first->vertex(dt.cw(e->second))->point()),
                        as_point(e->first->vertex(dt.ccw(e->second))->point()));
    theirs.insert(s);
    if (!ours.count(s) && !flippable(dt, *e))
      ADD_FAILURE() << "Delaunay edge the dual lacks: (" << s.first.first << ", " << s.first.second
                    << ") - (" << s.second.first << ", " << s.second.second << ")";
  }
  for (const segment &s : ours)
    if (!theirs.count(s) && !on_one_empty_circle(dt, s.first, s.second))
      ADD_FAILURE() << "dual segment that is no Delaunay edge: (" << s.first.first << ", "
                    << s.first.second << ") - (" << s.second.first << ", " << s.second.second
                    << ")";
}
} // namespace

TEST(DelaunayDual, RandomSetsGiveTheTriangulation) {
  const struct {
    int count;
    unsigned seed;
  } cases[] = {{3, 11}, {10, 12}, {50, 13}, {200, 14}, {1000, 15}};
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " sites, seed " << c.seed);
    expect_delaunay_dual(random_sites(c.count, c.seed));
  }
}

TEST(DelaunayDual, DegenerateSetsGiveTheEdgesEveryTriangulationHas) {
  for (const auto &family : degenerate_families()) {
    SCOPED_TRACE(family.first);
    expect_delaunay_dual(family.second);
  }
}
