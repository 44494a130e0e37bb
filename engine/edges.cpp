// The Voronoi edge list: newest first, and used as a stack, since events are
// undone in the reverse order of their application.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "alg_internal.h"
#include "error.h"
#include "geom.h"
#include "pool.h"

using alg::edge_pool;
using alg::edges;

record_pool alg::edge_pool = {sizeof(edge), nullptr, nullptr, nullptr, nullptr, 0, false, nullptr};

namespace alg {
void start_edge(const node *lower, const node *upper, double ax, double ay, node *owner) {
  if (lower->x == upper->x) {
    add_edge(LHORIZ, ax, geom_midpoint(lower->y, upper->y), 0.0, owner);
  } else if (lower->y == upper->y) {
    add_edge(LVERT, geom_midpoint(lower->x, upper->x), ay, 0.0, owner);
  } else {
    double a, b, c;
    geom_bisector(lower->x, lower->y, upper->x, upper->y, a, b, c);
    if (std::isfinite(ax) && std::isfinite(ay)) {
      add_edge(LSLOPE, ax, ay, c, owner);
    } else {
      // A start beyond the doubles' range (sites a few ulps apart in x):
      // the line keeps the sites' midpoint, the edge its start.
      add_edge(LSLOPE, a, b, c, owner);
      edge *e = owner->edge;
      e->x0 = e->x1 = ax;
      e->y0 = e->y1 = ay;
    }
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
