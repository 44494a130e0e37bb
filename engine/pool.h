// Pools for the records the engine makes by the million (sites, arcs,
// circle events, edges): taken from large blocks instead of one allocation
// each, reused through a free list when an undo gives them back, and all
// released at once by the reset.
#pragma once

#include <cstddef>

struct record_pool {
  size_t record_size;
  void *free_list;    // records given back, chained through their first bytes
  char *cursor, *end; // the unused rest of the newest block
  void *blocks;       // the newest block; each starts with the previous one
  size_t block_bytes; // of the newest block
  // Whether the first block holds a single record: the blocks then double
  // from there, so that a pool which cannot grow has no room to spare.
  bool first_block_single;
  // Blocks a release kept, oldest (smallest) first, taken again before any
  // new one: a diagram built again after a reset finds its first megabytes
  // mapped, instead of faulting every page in again.
  void *spare;
};

// A zeroed record; fatal when no memory is left.
void *pool_take(record_pool &pool);
// A zeroed record, or null when no memory is left.
void *pool_try_take(record_pool &pool);
void pool_give(record_pool &pool, void *record);
// Every record taken since the last release goes. With `keep_spare`, the
// oldest blocks, up to a few megabytes, are kept for the pool to use again,
// except in a pool whose first block holds a single record; the rest are
// freed.
void pool_release(record_pool &pool, bool keep_spare);
