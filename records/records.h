// The engine's two record kinds, `node` and `edge`, and their type codes.
// They sit below both the geometry and the engine so that either can use
// them without depending on the other.
#pragma once

#include <cstdint>

// Schedule node types.
enum { SITE = 1, CIRCLE = 2, CIRCDONE = 3, CIRCDEAD = 4 };
// Front arc types (code 4 means PFIRST in the front, CIRCDEAD in the schedule).
enum { PFIRST = 4, PSAMEX = 5, PBREAK = 6, PSPLIT = 7, PLOSPLIT = 8 };
// Edge line forms.
enum { LVERT = 1, LHORIZ = 2, LSLOPE = 3 };

struct edge;

// One record kind for the schedule (site events and circle events) and for
// the front (arcs), so both can use the same tree and the same undo stack.
// Per field: what it holds for a site event / a circle event / a front arc.
struct node {
  // Site: SITE. Circle event: CIRCLE, CIRCDONE or CIRCDEAD. Arc: PFIRST to
  // PLOSPLIT, as its site event placed it.
  int16_t type;
  // Site: while applied, how its event placed the arc (bits placed_above_top,
  // relinked_lower, engine/sites.cpp). Circle event: 1 when it is the second
  // event its maker made, else 0 (events of one position keep the order of
  // their making; an arc's event is never superseded, only cancelled). Arc:
  // which end of its edge its upper breakpoint moves: 0 (x0, y0), 1 (x1, y1).
  int8_t flag;
  // Site and circle event: while applied, the circle events it made and the
  // pending events it cancelled (bits made_upper, made_lower,
  // cancelled_upper, cancelled_lower, engine/alg_internal.h). Arc: unused.
  int8_t circmask;
  // All: tie-break among equal keys, kept by the tree.
  int32_t subkey;
  // Site: its x, exactly. Circle event: its position (centre x plus radius),
  // exactly. Arc: the y of its upper breakpoint, quantised (tree_quantise);
  // the highest arc keeps top_arc_key unless the arc below reaches it.
  double key;
  // All: tree children.
  node *left, *right;
  // All: tree parent, null at the root.
  node *up;
  // All: list neighbours in (key, subkey) order; for an arc `next` is the
  // arc above (greater y).
  node *prev, *next;
  // Site: the site. Circle event: x its position (centre x plus radius),
  // y the centre's y. Arc: its site.
  // (What a search of the trees and a walk of the lists read comes first,
  // so that it shares the first cache line of a record the pools align.)
  double x, y;
  // Circle event: the circle's radius. Site and arc: unused.
  double radius;
  // Arc: the upper and the lower end of the part of it in the unit square
  // at the current sweep; loy == hiy when none of it is. Circle event: the
  // first and the third site of its circle, in the order it was computed
  // from (the newcomer, the arc's own site, the other neighbour), so that it
  // can be computed again alike. Site: unused.
  double hix, hiy;
  double lox, loy;
  union {
    // Arc: the edge its upper breakpoint traces (null for the highest arc).
    // Site: unused.
    struct edge *edge;
    // Circle event: the event whose application scheduled it.
    node *made_by;
  };
  // Site: its arc while applied, else null. Circle event: the arc it
  // removes, kept after it is applied. Arc: its pending circle event or null.
  node *link;
};

// A Voronoi edge: a line, and two ends on it that breakpoints move until no
// arc traces the edge any more.
struct edge {
  // LVERT: the line x = a. LHORIZ: the line y = b. LSLOPE: the line through
  // (a, b) with slope c.
  int16_t kind;
  // How many arcs trace it: 1, or 2 for the edge a split arc's two pieces
  // share. The edge is freed when the last one gives it back.
  int16_t refs;
  // The ends: one fixed (a vertex, or where the edge started) and one moved
  // by a breakpoint, or both moved by the two pieces of a split arc.
  double x0, y0;
  double x1, y1;
  // Where the edge started, which is also the point of its line. LSLOPE:
  // that point. LHORIZ: a the start's x (left_of_square for an edge between
  // two sites on the sweep line at once), b the line's y. LVERT: a the
  // line's x, b the start's y.
  double a, b;
  // LSLOPE: the slope (change of y per unit of x). Others: 0.
  double c;
  // The two sites the edge separates, those of the arcs below and above the
  // breakpoint that started it: the segment between them is the edge's dual,
  // an edge of the Delaunay triangulation. Written when it starts, and again
  // when a level edge moves to a new neighbour.
  double lower_x, lower_y;
  double upper_x, upper_y;
  // The next older edge of the edge list.
  edge *next;
};
