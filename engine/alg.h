// The sweep engine: records, type codes and the operations the viewer and
// the tests call.
#pragma once

#include <cstdint>

// Schedule node types.
enum { SITE = 1, CIRCLE = 2, CIRCDONE = 3, CIRCDEAD = 4 };
// Front arc types (code 4 means PFIRST in the front, CIRCDEAD in the schedule).
enum { PFIRST = 4, PSAMEX = 5, PBREAK = 6, PSPLIT = 7, PLOSPLIT = 8 };
// Edge line forms.
enum { LVERT = 1, LHORIZ = 2, LSLOPE = 3 };

struct edge;

struct node {
  int16_t type;
  int8_t flag;
  int8_t circmask;
  double key;
  int32_t subkey;
  double radius;
  double x, y;
  double hix, hiy;
  double lox, loy;
  struct edge *edge;
  node *link;
  node *left, *right;
  node *prev, *next;
};

struct edge {
  int16_t kind;
  int16_t refs;
  double x0, y0;
  double x1, y1;
  double a, b;
  double c;
  edge *next;
};

// Site set and list heads.
node *alg_get_sched();
node *alg_get_pfront();
edge *alg_get_edges();
void alg_reset();
int alg_add_site(double x, double y);
node *alg_closest_site(double x, double y, double *distance);
int alg_delete_site(node *site);

// Sweep driver.
void alg_set_sweep(double position);

// Introspection for tests and tools: the current sweep position and the last
// applied schedule node.
double alg_get_sweep();
node *alg_get_last_event();

// Front recomputation at the current sweep position.
void recalc();

// Edge list (owned by the engine; exposed for tests).
int add_edge(int kind, double a, double b, double c, node *arc);
void unadd_edge(node *arc);
void reset_edges();
void print_edges();
