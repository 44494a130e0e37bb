// The three undo stacks of the sweep engine.
#pragma once

#include <cstdint>
#include <vector>

struct edge;
struct node;

extern int32_t *istk;
extern int istksz, istkcur;
extern edge **estk;
extern int estksz, estkcur;
extern node **nstk;
extern int nstksz, nstkcur;

void int_push(int32_t value);
int32_t int_pop();
void edge_push(edge *e);
edge *edge_pop();
void node_push(node *n);
node *node_pop();
void stk_reset();
// Empties the stacks and frees their memory, which stk_reset keeps.
void stk_release();

// The entries of the three stacks at one moment.
struct stk_copy {
  std::vector<int32_t> ints;
  std::vector<edge *> edges;
  std::vector<node *> nodes;
};
// Copies the stacks; false when no memory is left for it.
bool stk_save(stk_copy &copy);
// Puts the copied entries back; false, with the stacks unchanged, when no
// memory is left for them.
bool stk_load(const stk_copy &copy);
