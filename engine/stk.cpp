// The undo stacks: integers, edges and nodes that events change in place,
// pushed when applied and popped in the reverse order when undone.
#include "stk.h"

#include <algorithm>
#include <cstdlib>
#include <new>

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
    // realloc keeps the entries and can often grow the block in place; when
    // it cannot (the viewer allocates between the steps) it copies the
    // stack, so the stack grows by an eighth of itself: a copy of tens of
    // megabytes every few steps, not at every one.
    const int more = std::max(step, size / 8);
    T *grown = static_cast<T *>(realloc(array, sizeof(T) * ((size_t)size + (size_t)more)));
    if (!grown)
      error_fatal("malloc returned zero");
    array = grown;
    size += more;
  }
  array[depth++] = value;
}

template <typename T> bool make_room(T *&array, int &size, size_t entries) {
  if ((size_t)size >= entries)
    return true;
  T *grown = static_cast<T *>(realloc(array, sizeof(T) * entries));
  if (!grown)
    return false;
  array = grown;
  size = (int)entries;
  return true;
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

bool stk_save(stk_copy &copy) {
  try {
    copy.ints.assign(istk, istk + istkcur);
    copy.edges.assign(estk, estk + estkcur);
    copy.nodes.assign(nstk, nstk + nstkcur);
  } catch (const std::bad_alloc &) {
    copy = stk_copy{};
    return false;
  }
  return true;
}

bool stk_load(const stk_copy &copy) {
  if (!make_room(istk, istksz, copy.ints.size()) || !make_room(estk, estksz, copy.edges.size()) ||
      !make_room(nstk, nstksz, copy.nodes.size()))
    return false;
  std::copy(copy.ints.begin(), copy.ints.end(), istk);
  std::copy(copy.edges.begin(), copy.edges.end(), estk);
  std::copy(copy.nodes.begin(), copy.nodes.end(), nstk);
  istkcur = (int)copy.ints.size();
  estkcur = (int)copy.edges.size();
  nstkcur = (int)copy.nodes.size();
  return true;
}
