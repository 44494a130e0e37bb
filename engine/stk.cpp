// The undo stacks: integers, edges and nodes that events change in place,
// pushed when applied and popped in the reverse order when undone.
#include "stk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "error.h"
#include "records.h"

static_assert(alignof(node) >= stk_tag_limit && alignof(edge) >= stk_tag_limit,
              "the tag bits of a stack entry lie below the records' alignment");

int32_t *istk = nullptr;
int istksz = 0, istkcur = 0;
edge **estk = nullptr;
int estksz = 0, estkcur = 0;
node **nstk = nullptr;
int nstksz = 0, nstkcur = 0;

namespace {
const int step = 32;

// Arrays of a megabyte and more live in mappings of their own, grown with
// mremap, which moves the pages instead of copying them. In the heap, a
// stack that outgrew its place left its old copy behind as resident free
// memory each time: over a full sweep of a million sites, tens of
// megabytes of them.
const size_t mapped_from = size_t(1) << 20;

size_t mapping_of(size_t bytes) {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return (bytes + page - 1) / page * page;
}

// The array of `entries` entries of T that `array` (of `held` entries)
// becomes, its entries kept; null, with `array` unchanged, when no memory
// is left.
template <typename T> T *resized(T *array, size_t held, size_t entries) {
  size_t bytes = entries * sizeof(T), held_bytes = held * sizeof(T);
  if (bytes < mapped_from)
    return static_cast<T *>(realloc(array, bytes));
  if (held_bytes < mapped_from) {
    void *mapped = mmap(nullptr, mapping_of(bytes), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
      return nullptr;
    if (array)
      memcpy(mapped, array, held_bytes);
    free(array);
    return static_cast<T *>(mapped);
  }
  if (mapping_of(bytes) == mapping_of(held_bytes))
    return array;
  void *moved = mremap(array, mapping_of(held_bytes), mapping_of(bytes), MREMAP_MAYMOVE);
  return moved == MAP_FAILED ? nullptr : static_cast<T *>(moved);
}

template <typename T> void release(T *&array, int &size) {
  if (size * sizeof(T) >= mapped_from)
    munmap(array, mapping_of(size * sizeof(T)));
  else
    free(array);
  array = nullptr;
  size = 0;
}

template <typename T> void push(T *&array, int &size, int &depth, T value) {
  if (depth >= size) {
    // The heap's realloc can usually grow the block in place, and mremap
    // moves pages, so a long first sweep does not copy the stack at every
    // step.
    T *grown = resized(array, size, size + step);
    if (!grown)
      error_fatal("malloc returned zero");
    array = grown;
    size += step;
  }
  array[depth++] = value;
}

template <typename T> bool make_room(T *&array, int &size, size_t entries) {
  if ((size_t)size >= entries)
    return true;
  T *grown = resized(array, size, entries);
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

namespace {
template <typename T> T *tagged(T *record, int bits) {
  return reinterpret_cast<T *>(reinterpret_cast<uintptr_t>(record) | uintptr_t(bits));
}
template <typename T> T *untagged(T *entry, int &bits) {
  uintptr_t value = reinterpret_cast<uintptr_t>(entry);
  bits = static_cast<int>(value & (stk_tag_limit - 1));
  return reinterpret_cast<T *>(value & ~uintptr_t(stk_tag_limit - 1));
}
} // namespace

void edge_push_tagged(edge *e, int bits) {
  edge_push(tagged(e, bits));
}
edge *edge_pop_tagged(int &bits) {
  return untagged(edge_pop(), bits);
}
void node_push_tagged(node *n, int bits) {
  node_push(tagged(n, bits));
}
node *node_pop_tagged(int &bits) {
  return untagged(node_pop(), bits);
}
edge *stk_edge_of(edge *entry) {
  int bits;
  return untagged(entry, bits);
}

void stk_reset() {
  istkcur = estkcur = nstkcur = 0;
}

void stk_release() {
  stk_reset();
  release(istk, istksz);
  release(estk, estksz);
  release(nstk, nstksz);
}

size_t stk_mapped_bytes() {
  size_t bytes = 0;
  for (size_t held : {istksz * sizeof(int32_t), estksz * sizeof(edge *), nstksz * sizeof(node *)})
    if (held >= mapped_from)
      bytes += mapping_of(held);
  return bytes;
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
