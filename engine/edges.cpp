// The Voronoi edge list: newest first, and used as a stack, since events are
// undone in the reverse order of their application.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "alg_internal.h"
#include "error.h"
#include "geom.h"
#include "pool.h"
#include "tolerances.h"

using alg::edge_pool;
using alg::edges;

record_pool alg::edge_pool = {sizeof(edge), nullptr, nullptr, nullptr, nullptr, 0, false, nullptr};

namespace {
// A coordinate of an edge's start beyond the doubles' range (its vertex or
// its first breakpoint lies there) is replaced by one just outside the
// square on the same side, as for the level edges that come from beyond
// the left border: the edge runs on from there, and an edge never inside
// the square is marked by its ends lying outside it.
double just_outside(double v) {
  return v < 0 ? left_of_square : 1 - left_of_square;
}
} // namespace

namespace alg {
void start_edge(const node *lower, const node *upper, double ax, double ay, node *owner) {
  if (lower->x == upper->x) {
    add_edge(LHORIZ, std::isfinite(ax) ? ax : just_outside(ax), geom_midpoint(lower->y, upper->y),
             0.0, owner);
  } else if (lower->y == upper->y) {
    add_edge(LVERT, geom_midpoint(lower->x, upper->x), std::isfinite(ay) ? ay : just_outside(ay),
             0.0, owner);
  } else {
    double a, b, c;
    geom_bisector(lower->x, lower->y, upper->x, upper->y, a, b, c);
    if (!std::isfinite(ax) || !std::isfinite(ay)) {
      // The point of the bisector just outside the square on the start's
      // side: by its x when the start's x lies beyond the range, else by
      // its y; the sites' midpoint where neither is a double.
      double x = std::isfinite(ax) ? a + (just_outside(ay) - b) / c : just_outside(ax);
      double y = std::isfinite(ax) ? just_outside(ay) : b + c * (x - a);
      if (!std::isfinite(x) || !std::isfinite(y))
        x = a, y = b;
      ax = x;
      ay = y;
    }
    add_edge(LSLOPE, ax, ay, c, owner);
  }
  keep_sites(owner, lower, upper);
}

void keep_sites(node *owner, const node *lower, const node *upper) {
  edge *e = owner->edge;
  e->lower_x = lower->x;
  e->lower_y = lower->y;
  e->upper_x = upper->x;
  e->upper_y = upper->y;
}
} // namespace alg

int add_edge(int kind, double a, double b, double c, node *arc) {
  edge *e = static_cast<edge *>(pool_take(edge_pool));
  e->kind = static_cast<int16_t>(kind);
  e->a = a;
  e->b = b;
  e->c = c;
  e->x0 = e->x1 = a;
  e->y0 = e->y1 = b;
  if (arc->edge) {
    warn("  add_edge: 0x%016lx already has an edge\n",
         static_cast<unsigned long>(reinterpret_cast<uintptr_t>(arc)));
    pool_give(edge_pool, e);
    abort();
  }
  arc->edge = e;
  e->refs = 1;
  e->next = edges;
  edges = e;
  alg::edge_size++;
  return 0;
}

void unadd_edge(node *arc) {
  edge *e = arc->edge;
  if (--e->refs == 0) {
    if (!edges || edges != e) {
      error_set("sanity check: unadd'ing edge 0x%016lx - not next!",
                static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e)));
      abort();
    }
    edges = e->next;
    alg::edge_size--;
    pool_give(edge_pool, e);
  }
  arc->edge = nullptr;
}

void reset_edges(bool keep_spare) {
  edges = nullptr;
  alg::edge_size = 0;
  pool_release(edge_pool, keep_spare);
}

void print_edges() {
  warn("edges");
  for (edge *e = edges; e; e = e->next)
    warn("->0x%016lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(e)));
  warn("->0\n");
}
