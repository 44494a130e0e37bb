// The three undo stacks of the sweep engine.
#pragma once

#include <cstddef>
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

// A record's pointer and a few bits in one entry, for the engine's most
// frequent pushes: records are aligned to at least eight bytes, so the
// lowest bits of their addresses are free. `bits` is below stk_tag_limit.
const int stk_tag_limit = 4;
void edge_push_tagged(edge *e, int bits);
edge *edge_pop_tagged(int &bits);
void node_push_tagged(node *n, int bits);
node *node_pop_tagged(int &bits);
// The record of an entry of either pointer stack, tagged or not.
edge *stk_edge_of(edge *entry);
// Empties the stacks and frees their memory, which stk_reset keeps.
void stk_release();
// The bytes of the stacks that lie outside the heap: a large stack has a
// mapping of its own.
size_t stk_mapped_bytes();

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
