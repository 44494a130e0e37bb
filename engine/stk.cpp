// The undo stacks: integers, edges and nodes that events change in place,
// pushed when applied and popped in the reverse order when undone.
#include "stk.h"

#include <cstdlib>

#include "error.h"

int32_t *istk = nullptr;
int istksz = 0, istkcur = 0;
edge **estk = nullptr;
int estksz = 0, estkcur = 0;
node **nstk = nullptr;
int nstksz = 0, nstkcur = 0;

namespace {
const int step = 32;

template <typename T> void push(T *&array, int &size, int &depth, T value) {
  if (depth >= size) {
    // realloc keeps the entries and can usually grow the block in place,
    // so a long first sweep does not copy the stack at every step.
    T *grown = static_cast<T *>(realloc(array, sizeof(T) * (size + step)));
    if (!grown)
      error_fatal("malloc returned zero");
    array = grown;
    size += step;
  }
  array[depth++] = value;
}

template <typename T> T pop(T *array, int &depth) {
  return depth > 0 ? array[--depth] : T();
}
} // namespace

void int_push(int32_t value) {
  push(istk, istksz, istkcur, value);
}
int32_t int_pop() {
  return pop(istk, istkcur);
}
void edge_push(edge *e) {
  push(estk, estksz, estkcur, e);
}
edge *edge_pop() {
  return pop(estk, estkcur);
}
void node_push(node *n) {
  push(nstk, nstksz, nstkcur, n);
}
node *node_pop() {
  return pop(nstk, nstkcur);
}

void stk_reset() {
  istkcur = estkcur = nstkcur = 0;
}

void stk_release() {
  stk_reset();
  free(istk);
  free(estk);
  free(nstk);
  istk = nullptr;
  estk = nullptr;
  nstk = nullptr;
  istksz = estksz = nstksz = 0;
}
