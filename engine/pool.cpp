// Record pools (see pool.h). Under AddressSanitizer the records given back
// and the unused rest of a block are poisoned, so that a use after an undo
// gave a record back is still reported.
#include "pool.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

#include "error.h"

#if defined(__SANITIZE_ADDRESS__)
#define QUOREL_POOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOREL_POOL_ASAN 1
#endif
#endif

#ifdef QUOREL_POOL_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace {
// Blocks double from 32 kB, so a small diagram stays small, up to 4 MB.
// Blocks of 2 MB and more are aligned to and ask for the processor's large
// pages: a full sweep touches its records all over memory, and a page
// table entry (and a page fault) per 2 MB instead of per 4 kB saves a good
// part of its time.
const size_t first_block_bytes = size_t(1) << 15;
const size_t largest_block_bytes = size_t(1) << 22;
const size_t large_page = size_t(1) << 21;
// Each block starts with the previous block and its own size, padded to a
// cache line, and blocks are aligned to cache lines: a record of a multiple
// of 64 bytes (a node) then starts a line, and the fields a search reads
// first share one.
struct block_start {
  void *previous;
  size_t bytes;
};
const size_t cache_line = 64;
const size_t block_header = cache_line;
// What a release keeps at most: a sweep of 10,000 sites fits.
const size_t spare_bytes = size_t(16) << 20;
bool grow(record_pool &pool) {
  // aligned_alloc wants a multiple of the alignment.
  size_t single = (block_header + pool.record_size + cache_line - 1) / cache_line * cache_line;
  size_t first = pool.first_block_single ? single : first_block_bytes;
  size_t bytes = pool.block_bytes ? pool.block_bytes * 2 : first;
  if (bytes > largest_block_bytes)
    bytes = largest_block_bytes;
  char *block;
  if (pool.spare) {
    block = static_cast<char *>(pool.spare);
    block_start start = *reinterpret_cast<block_start *>(block);
    pool.spare = start.previous;
    bytes = start.bytes;
  } else if (bytes >= large_page) {
    // A pool whose first block held one record doubles from a size that is
    // no power of two: rounded up to whole large pages, as aligned_alloc
    // wants.
    bytes = (bytes + large_page - 1) / large_page * large_page;
    block = static_cast<char *>(aligned_alloc(large_page, bytes));
#ifdef MADV_HUGEPAGE
    if (block)
      madvise(block, bytes, MADV_HUGEPAGE);
#endif
  } else {
    block = static_cast<char *>(aligned_alloc(cache_line, bytes));
  }
  if (!block)
    return false;
  *reinterpret_cast<block_start *>(block) = {pool.blocks, bytes};
  pool.blocks = block;
  pool.block_bytes = bytes;
  pool.cursor = block + block_header;
  size_t records = (bytes - block_header) / pool.record_size;
  pool.end = pool.cursor + records * pool.record_size;
  POISON(pool.cursor, records * pool.record_size);
  return true;
}
} // namespace

void *pool_take(record_pool &pool) {
  void *record = pool_try_take(pool);
  if (!record)
    error_fatal("malloc returned zero");
  return record;
}

void *pool_try_take(record_pool &pool) {
  void *record;
  if (pool.free_list) {
    record = pool.free_list;
    UNPOISON(record, pool.record_size);
    pool.free_list = *static_cast<void **>(record);
  } else {
    if (pool.cursor == pool.end && !grow(pool))
      return nullptr;
    record = pool.cursor;
    pool.cursor += pool.record_size;
    UNPOISON(record, pool.record_size);
  }
  memset(record, 0, pool.record_size);
  return record;
}

void pool_give(record_pool &pool, void *record) {
  *static_cast<void **>(record) = pool.free_list;
  pool.free_list = record;
  POISON(record, pool.record_size);
}

void pool_release(record_pool &pool, bool keep_spare) {
  // Every block, oldest first: those in use (taken from the spare ones
  // first, so older and smaller), then the spare ones left. The chain is
  // turned round in place: a release must work with no memory left.
  void *oldest_first = pool.spare;
  for (void *b = pool.blocks; b;) {
    block_start *start = static_cast<block_start *>(b);
    void *newer_to_older = start->previous;
    start->previous = oldest_first;
    oldest_first = b;
    b = newer_to_older;
  }
  pool.spare = nullptr;
  void **tail = &pool.spare;
  size_t kept_bytes = 0;
  for (void *b = oldest_first; b;) {
    block_start *start = static_cast<block_start *>(b);
    void *next = start->previous;
    if (keep_spare && !pool.first_block_single && kept_bytes + start->bytes <= spare_bytes) {
      kept_bytes += start->bytes;
      *tail = b;
      tail = &start->previous;
      start->previous = nullptr;
      POISON(static_cast<char *>(b) + block_header, start->bytes - block_header);
    } else {
      UNPOISON(b, start->bytes);
      free(b);
    }
    b = next;
  }
  pool.blocks = nullptr;
  pool.free_list = nullptr;
  pool.cursor = pool.end = nullptr;
  pool.block_bytes = 0;
}

namespace {
block_start *start_of(void *block) {
  return static_cast<block_start *>(block);
}

// Copies read and write records given back and blocks kept spare, which
// AddressSanitizer builds poison: the copies lift that for their time and
// poison what is unused again afterwards.
void unpoison_blocks(const record_pool &pool) {
  for (void *first : {pool.blocks, pool.spare})
    for (void *b = first; b; b = start_of(b)->previous)
      UNPOISON(b, start_of(b)->bytes);
}

void poison_unused(const record_pool &pool) {
#ifdef QUOREL_POOL_ASAN
  for (void *b = pool.spare; b; b = start_of(b)->previous)
    POISON(static_cast<char *>(b) + block_header, start_of(b)->bytes - block_header);
  if (pool.blocks)
    POISON(pool.cursor, static_cast<char *>(pool.blocks) + pool.block_bytes - pool.cursor);
  for (void *r = pool.free_list; r;) {
    void *next = *static_cast<void **>(r);
    POISON(r, pool.record_size);
    r = next;
  }
#else
  (void)pool;
#endif
}

// The part of a block in use that holds records taken: all of an older
// one, up to the cursor of the newest.
size_t used_bytes(const record_pool &pool, void *block) {
  return block == pool.blocks ? size_t(pool.cursor - static_cast<char *>(block))
                              : start_of(block)->bytes;
}

bool copy_names(const pool_copy &copy, const void *block) {
  for (const char *b : copy.blocks)
    if (b == block)
      return true;
  return false;
}
} // namespace

size_t pool_bytes_in_use(const record_pool &pool) {
  size_t bytes = 0;
  for (void *b = pool.blocks; b; b = start_of(b)->previous)
    bytes += used_bytes(pool, b);
  for (void *b = pool.spare; b; b = start_of(b)->previous)
    bytes += sizeof(block_start);
  return bytes;
}

bool pool_save(const record_pool &pool, pool_copy &copy) {
  copy = pool_copy{};
  copy.header = pool;
  try {
    size_t total = 0;
    for (void *b = pool.blocks; b; b = start_of(b)->previous) {
      size_t used = used_bytes(pool, b);
      copy.blocks.push_back(static_cast<char *>(b));
      copy.lengths.push_back(used);
      total += used;
    }
    for (void *b = pool.spare; b; b = start_of(b)->previous) {
      copy.blocks.push_back(static_cast<char *>(b));
      copy.lengths.push_back(sizeof(block_start));
      total += sizeof(block_start);
    }
    copy.bytes.reset(new char[total]);
  } catch (const std::bad_alloc &) {
    copy = pool_copy{};
    return false;
  }
  unpoison_blocks(pool);
  char *to = copy.bytes.get();
  for (size_t i = 0; i < copy.blocks.size(); i++) {
    memcpy(to, copy.blocks[i], copy.lengths[i]);
    to += copy.lengths[i];
  }
  poison_unused(pool);
  return true;
}

void pool_load(record_pool &pool, const pool_copy &copy) {
  unpoison_blocks(pool);
  // The blocks taken since the copy, chained through their starts.
  void *taken_since = nullptr;
  for (void *first : {pool.blocks, pool.spare})
    for (void *b = first; b;) {
      void *older = start_of(b)->previous;
      if (!copy_names(copy, b)) {
        start_of(b)->previous = taken_since;
        taken_since = b;
      }
      b = older;
    }
  const char *from = copy.bytes.get();
  for (size_t i = 0; i < copy.blocks.size(); i++) {
    memcpy(copy.blocks[i], from, copy.lengths[i]);
    from += copy.lengths[i];
  }
  pool = copy.header;
  void **tail = &pool.spare;
  while (*tail)
    tail = &start_of(*tail)->previous;
  *tail = taken_since;
  poison_unused(pool);
}
