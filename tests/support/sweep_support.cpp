// Point sets, engine runs, Voronoi vertices and state snapshots for the
// sweep tests (see sweep_support.h).
#include "sweep_support.h"

#include <algorithm>
#include <boost/polygon/voronoi.hpp>
#include <cstdarg>
#include <cstdio>
#include <unordered_map>

#include "stk.h"

// alg_reset first clears any earlier run. The kept list is read back from the schedule's SITE
// nodes, so it is in schedule order and leaves out any site the engine did not keep.
std::vector<point> load_sites(const std::vector<point> &sites) {
  alg_reset();
  for (const point &p : sites)
    alg_add_site(p.first, p.second);
  std::vector<point> kept;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      kept.emplace_back(n->x, n->y);
  return kept;
}

// Each step at least doubles the position and passes the next event's x by 1. With the next event
// at 5.2, the sweep goes from 1.0 to 6.2. The jumps grow, so circle events far to the right are
// reached in few moves.
double sweep_to_end() {
  double position = 1.0;
  for (;;) {
    alg_set_sweep(position);
    // The next event is the one after the last applied one, or the schedule's head when nothing
    // has been applied.
    node *next = alg_get_last_event() ? alg_get_last_event()->next : alg_get_sched();
    if (!next)
      return position;
    position = std::max(position * 2, next->x + 1);
  }
}

namespace {
// A linear scan, quadratic over all vertices. A point within 1e-9 of an earlier one in both
// coordinates is dropped, so the first of a group is the one kept.
void add_merged(std::vector<point> &vertices, double x, double y) {
  for (const point &v : vertices)
    if (std::fabs(v.first - x) <= 1e-9 && std::fabs(v.second - y) <= 1e-9)
      return;
  vertices.emplace_back(x, y);
}
} // namespace

// One move can apply several events that share an x. The inner walk therefore runs from next up to
// the new last event and records vertices from each of them.
std::vector<engine_vertex> engine_vertices_with_events() {
  std::vector<engine_vertex> vertices;
  // From left of the square, so that sites on its left border are met too.
  alg_set_sweep(-1.0);
  for (;;) {
    node *next = alg_get_last_event() ? alg_get_last_event()->next : alg_get_sched();
    if (!next)
      break;
    alg_set_sweep(next->x);
    // Everything up to the new last event was applied by this move.
    for (node *n = next; n; n = n->next) {
      // A done circle's x is its circle's rightmost point, so the centre is x - radius at the same
      // y. With centre (1,1) and radius about 1.414, x is about 2.414 and the vertex is at x 1.
      if (n->type == CIRCDONE)
        vertices.push_back({n->x - n->radius, n->y, n->x});
      // A site whose arc link is a PBREAK landed on a breakpoint. The vertex is taken from the
      // start point of the edge held by the arc before that breakpoint.
      if (n->type == SITE && n->link && n->link->type == PBREAK) {
        const edge *e = n->link->prev->edge;
        vertices.push_back({e->x0, e->y0, n->x});
      }
      if (n == alg_get_last_event())
        break;
    }
  }
  return vertices;
}

std::vector<point> engine_vertices() {
  std::vector<point> vertices;
  for (const engine_vertex &v : engine_vertices_with_events())
    add_merged(vertices, v.x, v.y);
  return vertices;
}

// Multiplies by 2^30 and rounds to an int. This is exact for on_grid values, and coordinates up to
// 1 give at most 2^30, which fits in an int.
std::vector<boost::polygon::point_data<int>> boost_points(const std::vector<point> &sites) {
  std::vector<boost::polygon::point_data<int>> points;
  for (const point &p : sites)
    points.emplace_back(static_cast<int>(std::lround(p.first * grid_scale)),
                        static_cast<int>(std::lround(p.second * grid_scale)));
  return points;
}

// Boost works on integer coordinates, so its vertices are scaled back by grid_scale to compare in
// unit-square terms. All of them are listed, unmerged.
std::vector<point> boost_vertices(const std::vector<point> &sites) {
  using boost::polygon::voronoi_diagram;
  std::vector<boost::polygon::point_data<int>> points = boost_points(sites);
  voronoi_diagram<double> vd;
  boost::polygon::construct_voronoi(points.begin(), points.end(), &vd);
  std::vector<point> vertices;
  for (const auto &v : vd.vertices())
    vertices.emplace_back(v.x() / grid_scale, v.y() / grid_scale);
  return vertices;
}

// Each vertex of from is matched on its own, so one vertex of in can serve several. The tolerance
// grows with distance: 1e-6 near the origin, 5e-5 at (30, 40), where the distance is 50.
std::vector<point> unmatched(const std::vector<point> &from, const std::vector<point> &in) {
  std::vector<point> sorted(in);
  std::sort(sorted.begin(), sorted.end());
  std::vector<point> missing;
  for (const point &v : from) {
    // Triples collinear to within a millionth of their size give no circle
    // in the engine; the builder places their vertex that far away.
    if (std::hypot(v.first, v.second) > far_away)
      continue;
    double tolerance = 1e-6 * std::max(1.0, std::hypot(v.first, v.second));
    // A y of -1e300 makes the key sort before every point at that x, so the scan starts at the
    // first candidate within the window.
    auto lo = std::lower_bound(sorted.begin(), sorted.end(), point(v.first - tolerance, -1e300));
    bool found = false;
    for (auto it = lo; it != sorted.end() && it->first <= v.first + tolerance; ++it)
      if (std::fabs(it->second - v.second) <= tolerance) {
        found = true;
        break;
      }
    if (!found)
      missing.push_back(v);
  }
  return missing;
}

// Lattice, polygon and line coordinates go through on_grid, so Boost receives them exactly. The
// hand-written sets are used as written.
std::vector<std::pair<const char *, std::vector<point>>> degenerate_families() {
  std::vector<std::pair<const char *, std::vector<point>>> families;
  auto lattice = [](int n, double lo, double hi) {
    std::vector<point> sites;
    for (int i = 0; i < n; i++)
      for (int j = 0; j < n; j++)
        sites.emplace_back(on_grid(lo + (hi - lo) * i / (n - 1)),
                           on_grid(lo + (hi - lo) * j / (n - 1)));
    return sites;
  };
  auto polygon = [](int n, bool centre) {
    std::vector<point> sites;
    for (int i = 0; i < n; i++) {
      double t = 2 * M_PI * i / n;
      sites.emplace_back(on_grid(0.5 + 0.4 * std::cos(t)), on_grid(0.5 + 0.4 * std::sin(t)));
    }
    if (centre)
      sites.emplace_back(0.5, 0.5);
    return sites;
  };
  auto line = [](int n, double x0, double y0, double dx, double dy) {
    std::vector<point> sites;
    for (int i = 0; i < n; i++)
      sites.emplace_back(on_grid(x0 + dx * i), on_grid(y0 + dy * i));
    return sites;
  };
  families.emplace_back("grid 5x5", lattice(5, 0.1, 0.9));
  families.emplace_back("grid 10x10", lattice(10, 0.05, 0.95));
  families.emplace_back("grid 4x4 on the border", lattice(4, 0.0, 1.0));
  // Seven sites at x 0.5, from y 0.1 in steps of 0.125 up to 0.85.
  families.emplace_back("vertical line", line(7, 0.5, 0.1, 0.0, 0.125));
  families.emplace_back("horizontal line", line(7, 0.1, 0.5, 0.125, 0.0));
  families.emplace_back("diagonal line", line(7, 0.1, 0.1, 0.125, 0.125));
  families.emplace_back("octagon", polygon(8, false));
  families.emplace_back("octagon with centre", polygon(8, true));
  families.emplace_back("12-gon with centre", polygon(12, true));
  families.emplace_back("pentagon", polygon(5, false));
  std::vector<point> shuffled = lattice(6, 0.1, 0.9);
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
  families.emplace_back("shuffled 6x6 grid", shuffled);
  families.emplace_back(
      "equal x and y",
      std::vector<point>{{0.2, 0.2}, {0.2, 0.7}, {0.6, 0.2}, {0.6, 0.5}, {0.4, 0.5}, {0.4, 0.9}});
  families.emplace_back("square corners",
                        std::vector<point>{{0.0, 0.0}, {0.0, 1.0}, {1.0, 0.0}, {1.0, 1.0}});
  // (0.3, 0.3) and (0.7, 0.6) each appear twice, and (0.3, 0.300001) lies 1e-6 above the first of
  // them.
  families.emplace_back(
      "duplicates",
      std::vector<point>{
          {0.3, 0.3}, {0.3, 0.3}, {0.7, 0.6}, {0.3, 0.300001}, {0.5, 0.9}, {0.7, 0.6}});
  return families;
}

// vsnprintf cuts output past 511 characters and still ends the buffer with a null.
std::string format(const char *pattern, ...) {
  char buffer[512];
  va_list args;
  va_start(args, pattern);
  vsnprintf(buffer, sizeof buffer, pattern, args);
  va_end(args);
  return buffer;
}

// Records are first numbered by their position in their own list. Lines then refer to records by
// index, not by address, so equal structures print equally across runs. at gives -1 for null or
// for a pointer in no list.
std::vector<std::string> engine_state() {
  std::unordered_map<const void *, int> index;
  int i = 0;
  for (node *n = alg_get_sched(); n; n = n->next)
    index[n] = i++;
  i = 0;
  for (node *n = alg_get_pfront(); n; n = n->next)
    index[n] = i++;
  i = 0;
  for (edge *e = alg_get_edges(); e; e = e->next)
    index[e] = i++;
  auto at = [&](const void *p) { return p && index.count(p) ? index[p] : -1; };

  std::vector<std::string> lines;
  // %a writes each double exactly in hexadecimal, so two states match only when every bit agrees.
  lines.push_back(format("sweep %a, last event %d", alg_get_sweep(), at(alg_get_last_event())));
  lines.push_back(format("stacks: int %d, edge %d, node %d", istkcur, estkcur, nstkcur));
  i = 0;
  for (node *n = alg_get_sched(); n; n = n->next, i++) {
    // A site's link is its arc; a pending circle's is its arc in the front;
    // a done one's is the removed arc, outside the front.
    std::string link = "-";
    // A done circle's link is outside the front and has no index, so its coordinates are printed
    // instead.
    if (n->type == CIRCDONE && n->link)
      link = format("(%a, %a)", n->link->x, n->link->y);
    else if (n->link)
      link = format("arc %d", at(n->link));
    // A circle event made again after a withdrawal is made from what the
    // undo stack kept: its maker and its circle's sites show it was made
    // alike.
    std::string made;
    if (n->type != SITE)
      made = format(" made by %d from (%a, %a) (%a, %a)", at(n->made_by), n->hix, n->hiy, n->lox,
                    n->loy);
    lines.push_back(format("sched %d: type %d x %a y %a r %a flag %d mask %d link %s%s", i, n->type,
                           n->x, n->y, n->radius, n->flag, n->circmask, link.c_str(),
                           made.c_str()));
  }
  i = 0;
  for (node *n = alg_get_pfront(); n; n = n->next, i++) {
    // The highest arc has no next arc, and its key is not printed.
    std::string key = n->next ? format("%a", n->key) : "top";
    lines.push_back(format("arc %d: type %d site (%a, %a) key %s lo (%a, %a) hi (%a, %a) flag %d "
                           "edge %d circle %d",
                           i, n->type, n->x, n->y, key.c_str(), n->lox, n->loy, n->hix, n->hiy,
                           n->flag, at(n->edge), at(n->link)));
  }
  i = 0;
  for (edge *e = alg_get_edges(); e; e = e->next, i++)
    lines.push_back(format("edge %d: kind %d refs %d (%a, %a) (%a, %a) line (%a, %a) %a "
                           "sites (%a, %a) (%a, %a)",
                           i, e->kind, e->refs, e->x0, e->y0, e->x1, e->y1, e->a, e->b, e->c,
                           e->lower_x, e->lower_y, e->upper_x, e->upper_y));
  return lines;
}

// Checks in a fixed order and reports only the first thing found, so a front with undo records
// reports "a front". Any non-site node, or a site still linked to an arc, also counts.
std::string applied_remains() {
  if (alg_get_last_event())
    return "a last event";
  if (alg_get_pfront())
    return "a front";
  if (alg_get_edges())
    return "an edge";
  if (istkcur || estkcur || nstkcur)
    return format("undo records: int %d, edge %d, node %d", istkcur, estkcur, nstkcur);
  for (node *n = alg_get_sched(); n; n = n->next) {
    if (n->type != SITE)
      return format("a circle event at x %.17g", n->x);
    if (n->link)
      return format("the arc of the site (%.17g, %.17g)", n->x, n->y);
  }
  return "";
}

std::string state_difference(const std::vector<std::string> &got,
                             const std::vector<std::string> &want) {
  for (size_t i = 0; i < got.size() || i < want.size(); i++) {
    std::string g = i < got.size() ? got[i] : "(nothing)";
    std::string w = i < want.size() ? want[i] : "(nothing)";
    if (g != w)
      return "line " + std::to_string(i) + ":\n  got  " + g + "\n  want " + w;
  }
  return "";
}

// Sweeping to the end first lets every circle event be scheduled. Sorting then mixes sites and
// circles by x.
std::vector<double> event_positions() {
  sweep_to_end();
  std::vector<double> xs;
  for (node *n = alg_get_sched(); n; n = n->next)
    xs.push_back(n->x);
  std::sort(xs.begin(), xs.end());
  return xs;
}

// Reversing the whole schedule's site order puts the newest first among equal x.
std::vector<point> sites_for_replay() {
  std::vector<point> sites;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      sites.emplace_back(n->x, n->y);
  return std::vector<point>(sites.rbegin(), sites.rend());
}

std::vector<std::string> fresh_state(const std::vector<point> &sites, double position,
                                     bool forwards) {
  // load_sites resets the engine, so nothing from earlier runs carries over. Backwards,
  // sweep_to_end first sweeps forwards through every event before the jump past the end.
  load_sites(sites);
  // Strictly beyond the position on the side of arrival, so that the move
  // to it runs the pass even for an event exactly there.
  if (forwards)
    alg_set_sweep(std::min(-1.0, position - 1.0));
  else
    alg_set_sweep(std::max(sweep_to_end(), position) + 1.0);
  alg_set_sweep(position);
  return engine_state();
}
