/*
 * Gives the sweep tests an exact reference to compare against. Circumcircles are solved in GMP
 * rationals from the double inputs, so each centre and squared radius is exact. Only the rightmost
 * x, the centre plus the square root of the radius, is taken in 256-bit floats and rounded to a
 * double at the end. exact_event_x applies this to one triple, and delaunay_vertices applies it to
 * every finite face of a CGAL Delaunay triangulation, then sorts and merges the results. The rest
 * builds named point families from fixed seeds, so exact_families returns the same sets on every
 * call.
 */
#include "exact_oracle.h"

#include <CGAL/Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gmpxx.h>
#include <random>

namespace {
using kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using triangulation = CGAL::Delaunay_triangulation_2<kernel>;

// The centre in absolute coordinates and the squared radius. The radius is irrational in general,
// so only its square is kept exact.
struct exact_circle {
  mpq_class cx, cy, r2;
};

// Circumcentre relative to a, in rationals; false for collinear points.
bool circumcircle(point a, point b, point c, exact_circle &out) {
  // mpq_class takes a double exactly, so these differences are the true differences of the inputs.
  // Working relative to a keeps the products small.
  mpq_class ax = mpq_class(b.first) - a.first, ay = mpq_class(b.second) - a.second;
  mpq_class bx = mpq_class(c.first) - a.first, by = mpq_class(c.second) - a.second;
  // d is twice the cross product of the two offsets. It is exactly zero when the points are
  // collinear or two of them coincide, with no tolerance.
  mpq_class d = 2 * (ax * by - ay * bx);
  if (sgn(d) == 0)
    return false;
  mpq_class a2 = ax * ax + ay * ay, b2 = bx * bx + by * by;
  // For a=(0,0), b=(2,0), c=(0,2): ax=2, ay=0, bx=0, by=2, d=8, a2=b2=4, so ux=(2*4-0)/8=1 and
  // uy=(2*4-0)/8=1. The circle has centre (1,1) and r2=2.
  mpq_class ux = (by * a2 - ay * b2) / d, uy = (ax * b2 - bx * a2) / d;
  out.cx = ux + a.first;
  out.cy = uy + a.second;
  out.r2 = ux * ux + uy * uy;
  return true;
}

// Computes cx + sqrt(r2) at 256 bits of mantissa and converts to a double only at the end. For the
// circle with centre (1,1) and r2=2 this gives about 2.414.
double rightmost(const exact_circle &c) {
  mpf_class cx(c.cx, 256), r2(c.r2, 256), r(0, 256);
  r = sqrt(r2);
  mpf_class e(0, 256);
  e = cx + r;
  return e.get_d();
}
} // namespace

// A collinear triple has no circle and so no event at any finite x, hence HUGE_VAL.
double exact_event_x(point a, point b, point c) {
  exact_circle circle;
  if (!circumcircle(a, b, c, circle))
    return HUGE_VAL;
  return rightmost(circle);
}

// CGAL's exact predicates fix which triangles exist. Each face's corners are read back as the
// doubles given in, so the rational circumcircle belongs to the input sites themselves.
std::vector<exact_vertex> delaunay_vertices(const std::vector<point> &sites) {
  triangulation dt;
  std::vector<kernel::Point_2> points;
  for (const point &p : sites)
    points.emplace_back(p.first, p.second);
  dt.insert(points.begin(), points.end());
  std::vector<exact_vertex> vertices;
  for (auto f = dt.finite_faces_begin(); f != dt.finite_faces_end(); ++f) {
    point p[3];
    for (int i = 0; i < 3; i++)
      p[i] = point(f->vertex(i)->point().x(), f->vertex(i)->point().y());
    exact_circle c;
    // The same collinear guard as in exact_event_x: such a face adds no vertex.
    if (!circumcircle(p[0], p[1], p[2], c))
      continue;
    // x and y are each rounded from the rational centre, while event_x comes from rightmost.
    vertices.push_back({c.cx.get_d(), c.cy.get_d(), rightmost(c)});
  }
  // std::unique merges only neighbours, so sorting by x and then y first brings equal centres
  // together. Cocircular quadruples, such as a grid square, give two triangles with the same
  // centre, and only one of them is kept.
  std::sort(vertices.begin(), vertices.end(), [](const exact_vertex &a, const exact_vertex &b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  vertices.erase(std::unique(vertices.begin(), vertices.end(),
                             [](const exact_vertex &a, const exact_vertex &b) {
                               return a.x == b.x && a.y == b.y;
                             }),
                 vertices.end());
  return vertices;
}

namespace {
// Places columns*rows sites evenly within 0.1..0.9, so three columns sit at x 0.1, 0.5 and 0.9.
// max(1, columns - 1) puts a single column at 0.1 instead of dividing by zero.
std::vector<point> jittered_columns(int columns, int rows, double jitter, bool in_ulps,
                                    unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<point> sites;
  for (int i = 0; i < columns; i++)
    for (int j = 0; j < rows; j++) {
      double x = 0.1 + 0.8 * i / std::max(1, columns - 1);
      double y = 0.1 + 0.8 * j / std::max(1, rows - 1);
      // side is -1, 0 or 1. Non-zero sides move x one ulp towards ±2, which means up or down
      // within the square, or by ±jitter; side 0 leaves x on its column.
      int side = static_cast<int>(rng() % 3) - 1;
      if (in_ulps)
        x = side ? std::nextafter(x, side * 2.0) : x;
      else
        x += side * jitter;
      sites.emplace_back(x, y);
    }
  // Shuffling with the same generator keeps the result a function of the seed alone, while
  // removing the grid's insertion order.
  std::shuffle(sites.begin(), sites.end(), rng);
  return sites;
}

// Points from cos and sin are rounded doubles, so they lie only nearly on the circle. turn rotates
// the first point in radians, and with centre set the centre is appended last.
std::vector<point> on_circle(int count, double cx, double cy, double r, double turn, bool centre) {
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double t = turn + 2 * M_PI * i / count;
    sites.emplace_back(cx + r * std::cos(t), cy + r * std::sin(t));
  }
  if (centre)
    sites.emplace_back(cx, cy);
  return sites;
}

// The centre, then rings*spokes points, with ring i at radius 0.45*i/rings. Points on one spoke
// share an angle and lie nearly collinear with the centre.
std::vector<point> polar_grid(int rings, int spokes) {
  std::vector<point> sites{{0.5, 0.5}};
  for (int i = 1; i <= rings; i++)
    for (int j = 0; j < spokes; j++) {
      double t = 2 * M_PI * j / spokes, r = 0.45 * i / rings;
      sites.emplace_back(0.5 + r * std::cos(t), 0.5 + r * std::sin(t));
    }
  return sites;
}

// Pairs that straddle a 1e-5 step of x, so that the site set keeps both.
std::vector<point> near_duplicates(int pairs, double gap, unsigned seed) {
  // x is a multiple of 1e-5 in 0.05..0.95, and the two sites sit gap/2 either side of it. With gap
  // 1e-6 and x 0.5 they are 0.4999995 and 0.5000005. Odd pairs share y; even pairs also differ by
  // gap in y.
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> steps(5000, 95000);
  std::uniform_real_distribution<double> unit(0.05, 0.95);
  std::vector<point> sites;
  for (int i = 0; i < pairs; i++) {
    double x = steps(rng) / 100000.0, y = unit(rng);
    sites.emplace_back(x - gap / 2, y);
    sites.emplace_back(x + gap / 2, i % 2 ? y : y + gap);
  }
  return sites;
}

// Each point is written as text with six decimals and parsed back, so the coordinates are what
// reading such a file yields. A draw of 1000000 folds to 0 under the modulus.
std::vector<point> six_decimals(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> digits(0, 1000000);
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    char text[64];
    snprintf(text, sizeof text, "0.%06d 0.%06d", digits(rng) % 1000000, digits(rng) % 1000000);
    double x, y;
    sscanf(text, "%lf %lf", &x, &y);
    sites.emplace_back(x, y);
  }
  return sites;
}
} // namespace

// Seeds are handed out in this fixed order: the jitter families take 1 to 18, the near-duplicate
// pairs 19 to 21 and the six-decimal set 22. Inserting a seeded family earlier changes the sites
// of every seeded family after it.
std::vector<std::pair<std::string, std::vector<point>>> exact_families() {
  std::vector<std::pair<std::string, std::vector<point>>> families;
  const struct {
    const char *name;
    double jitter;
    bool ulps;
  } jitters[] = {{"one ulp", 0, true},  {"1e-15", 1e-15, false}, {"1e-12", 1e-12, false},
                 {"1e-9", 1e-9, false}, {"1e-6", 1e-6, false},   {"1e-5", 1e-5, false}};
  unsigned seed = 1;
  for (const auto &j : jitters) {
    families.emplace_back(std::string("column, x jitter ") + j.name,
                          jittered_columns(1, 40, j.jitter, j.ulps, seed++));
    families.emplace_back(std::string("three columns, x jitter ") + j.name,
                          jittered_columns(3, 15, j.jitter, j.ulps, seed++));
    families.emplace_back(std::string("grid 8x8, x jitter ") + j.name,
                          jittered_columns(8, 8, j.jitter, j.ulps, seed++));
  }
  families.emplace_back("circle of 50", on_circle(50, 0.5, 0.5, 0.4, 0, false));
  families.emplace_back("circle of 50 with centre", on_circle(50, 0.5, 0.5, 0.4, 0, true));
  families.emplace_back("circle of 64 rotated", on_circle(64, 0.5, 0.5, 0.4, 0.3, false));
  families.emplace_back("circle of 500 with centre", on_circle(500, 0.5, 0.5, 0.45, 0, true));
  std::vector<point> concentric;
  for (int ring = 1; ring <= 4; ring++) {
    // Ring r has radius 0.1*r and starts at angle 0.1*r, so the rings' points do not line up on
    // shared spokes.
    std::vector<point> c = on_circle(24, 0.5, 0.5, 0.1 * ring, ring * 0.1, false);
    concentric.insert(concentric.end(), c.begin(), c.end());
  }
  families.emplace_back("four concentric circles", concentric);
  families.emplace_back("polar grid 5x16", polar_grid(5, 16));
  families.emplace_back("polar grid 8x12", polar_grid(8, 12));
  const double gaps[] = {1e-6, 1e-7, 1e-8};
  for (double gap : gaps)
    families.emplace_back("near-duplicate pairs " + std::to_string(gap),
                          near_duplicates(20, gap, seed++));
  families.emplace_back("six decimals", six_decimals(300, seed++));
  return families;
}
