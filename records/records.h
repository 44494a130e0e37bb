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
