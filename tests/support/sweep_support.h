// Helpers for the sweep tests: point sets, engine runs, and Voronoi vertices
// from the engine and from Boost.Polygon's builder.
#pragma once

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <boost/polygon/point_data.hpp>

#include "alg.h"

using point = std::pair<double, double>;

// Coordinates on a 2^-30 grid: exact as doubles and as Boost's integers.
const double grid_scale = 1073741824.0;

inline double on_grid(double v) {
  return std::round(v * grid_scale) / grid_scale;
}

inline std::vector<point> random_sites(int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<point> sites;
  for (int i = 0; i < count; i++) {
    double x = unit(rng), y = unit(rng);
    sites.emplace_back(on_grid(x), on_grid(y));
  }
  return sites;
}

// Resets the engine and adds the sites; returns the sites it kept.
std::vector<point> load_sites(const std::vector<point> &sites);

// The x beyond every scheduled event, found by sweeping until none is left.
double sweep_to_end();

// A Voronoi vertex the sweep made, and the sweep position of the event that
// made it.
struct engine_vertex {
  double x, y, event_x;
};

// Sweeps forwards one event at a time from left of the square to the end
// and collects every vertex as it is made: centres of applied circle events
// and the points where a site landed on a breakpoint.
std::vector<engine_vertex> engine_vertices_with_events();

// The same vertices without their events, merged within 1e-9.
std::vector<point> engine_vertices();

// The sites on Boost.Polygon's integer grid (see grid_scale).
std::vector<boost::polygon::point_data<int>> boost_points(const std::vector<point> &sites);

std::vector<point> boost_vertices(const std::vector<point> &sites);

// Vertices of one set that have no partner in the other within 1e-6
// (relative to the distance from the origin beyond 1). Vertices beyond
// far_away are left out.
const double far_away = 1e4;
std::vector<point> unmatched(const std::vector<point> &from, const std::vector<point> &in);

// Named degenerate classroom sets.
std::vector<std::pair<const char *, std::vector<point>>> degenerate_families();

// printf into a string, for lines of state and traces.
std::string format(const char *pattern, ...) __attribute__((format(printf, 1, 2)));

// The engine's whole observable state, one line per record, with every
// double written exactly (%a): the schedule with types, x and undo records,
// the front with types, keys (but the highest arc's) and visible parts, the
// edges with their ends and sites, the undo stack depths and the replay position.
std::vector<std::string> engine_state();

// What shows that the sweep has applied something and not undone it (a
// front, an edge, an undo record, a circle event, a site's arc); "" when
// nothing is applied, as after a reset or a sweep back before every site.
std::string applied_remains();

// The first line where two states differ, or "" when they are equal.
std::string state_difference(const std::vector<std::string> &got,
                             const std::vector<std::string> &want);

// The x of every schedule node a full forward sweep meets (sites and every
// circle event ever scheduled), sorted; leaves the engine swept to the end.
std::vector<double> event_positions();

// The engine's sites in an order that re-adding reproduces the schedule:
// newest first among equal x, so the reverse of the schedule's order.
std::vector<point> sites_for_replay();

// The state reached by resetting, re-adding the sites and moving to the
// position from below (forwards) or from beyond every event (backwards).
std::vector<std::string> fresh_state(const std::vector<point> &sites, double position,
                                     bool forwards);
