// Record pools (see pool.h). Under AddressSanitizer the records given back
// and the unused rest of a block are poisoned, so that a use after an undo
// gave a record back is still reported.
#include "pool.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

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
// After it, in a large block, where the block's pages were last mapped
// from: the copy's file and the offset there (0, 0 for none). The file's
// own bytes carry these, so a block mapped from it says so itself.
struct block_mapping {
  long copy;
  size_t offset;
};
const size_t cache_line = 64;
const size_t block_header = cache_line;
static_assert(sizeof(block_start) + sizeof(block_mapping) <= block_header, "the start's room");
// What a release keeps at most: a sweep of 10,000 sites fits.
const size_t spare_bytes = size_t(16) << 20;
// The bytes of the large blocks mapped now, for measurements.
size_t large_blocks_mapped = 0;
// A mapping of `bytes` (whole large pages) aligned to a large page, or
// null.
char *map_large_block(size_t bytes) {
  void *area =
      mmap(nullptr, bytes + large_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (area == MAP_FAILED)
    return nullptr;
  char *start = static_cast<char *>(area);
  char *aligned = reinterpret_cast<char *>((reinterpret_cast<uintptr_t>(start) + large_page - 1) /
                                           large_page * large_page);
  if (aligned != start)
    munmap(start, (size_t)(aligned - start));
  if (size_t tail = (size_t)(start + bytes + large_page - (aligned + bytes)))
    munmap(aligned + bytes, tail);
#ifdef MADV_HUGEPAGE
  madvise(aligned, bytes, MADV_HUGEPAGE);
#endif
  large_blocks_mapped += bytes;
  return aligned;
}

// Large blocks are mapped, the others come from the heap.
void free_block(void *block, size_t bytes) {
  if (bytes >= large_page) {
    munmap(block, bytes);
    large_blocks_mapped -= bytes;
  } else
    free(block);
}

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
    // no power of two: rounded up to whole large pages. The large blocks
    // are mappings of their own, so that a kept copy can be mapped over one.
    bytes = (bytes + large_page - 1) / large_page * large_page;
    block = map_large_block(bytes);
  } else {
    block = static_cast<char *>(aligned_alloc(cache_line, bytes));
  }
  if (!block)
    return false;
  *reinterpret_cast<block_start *>(block) = {pool.blocks, bytes};
  *reinterpret_cast<block_mapping *>(block + sizeof(block_start)) = {0, 0};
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
      free_block(b, start->bytes);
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

// Whether a block goes into the copy's file: a large one, a mapping of its
// own in whole pages.
bool in_file(const void *block) {
  return start_of(const_cast<void *>(block))->bytes >= large_page;
}

// Writes `length` bytes at `from` into the file at `offset`.
bool write_all(int fd, const char *from, size_t length, size_t offset) {
  while (length > 0) {
    ssize_t n = pwrite(fd, from, length, (off_t)offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    from += n;
    offset += (size_t)n;
    length -= (size_t)n;
  }
  return true;
}

bool read_all(int fd, char *to, size_t length, size_t offset) {
  while (length > 0) {
    ssize_t n = pread(fd, to, length, (off_t)offset);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    to += n;
    offset += (size_t)n;
    length -= (size_t)n;
  }
  return true;
}

long files_made = 0;
} // namespace

size_t pool_map_back_bytes = size_t(256) << 20;

namespace {

// A block mapped from the copy's file before, and not mapped since from
// another, has the file's pages where it was not written and pages of the
// process's own where it was (a private mapping copies a page on its first
// write). Those pages alone are read back from the file; mapping the whole
// block again would throw its page tables away and fault every page in
// anew. False when the block is not such a one, or when most of it was
// written.
bool restore_written_pages(const pool_copy &copy, size_t i) {
  char *block = copy.blocks[i];
  const block_mapping *m = reinterpret_cast<const block_mapping *>(block + sizeof(block_start));
  if (m->copy != copy.id || m->offset != copy.offsets[i])
    return false;
  static int pagemap = -2;
  if (pagemap == -2)
    pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0)
    return false;
  const size_t page = 4096, pages = start_of(block)->bytes / page;
  static std::vector<uint64_t> entries;
  try {
    entries.resize(pages);
  } catch (const std::bad_alloc &) {
    return false;
  }
  if (!read_all(pagemap, reinterpret_cast<char *>(entries.data()), pages * sizeof(uint64_t),
                reinterpret_cast<uintptr_t>(block) / page * sizeof(uint64_t)))
    return false;
  // Present (bit 63) and not a page of a file (bit 61): written.
  auto written = [&](size_t k) { return (entries[k] >> 63 & 1) && !(entries[k] >> 61 & 1); };
  size_t count = 0;
  for (size_t k = 0; k < pages; k++)
    count += written(k);
  if (count > pages / 4)
    return false;
  for (size_t k = 0; k < pages;) {
    if (!written(k)) {
      k++;
      continue;
    }
    size_t run = k;
    while (run < pages && written(run))
      run++;
    if (!read_all(copy.file.fd, block + k * page, (run - k) * page, copy.offsets[i] + k * page))
      return false;
    k = run;
  }
  return true;
}

// Puts a block of the copy's file back: its pages mapped privately over
// the block, or, should the mapping fail, read into it.
void load_from_file(const pool_copy &copy, size_t i) {
  char *block = copy.blocks[i];
  if (restore_written_pages(copy, i))
    return;
  // The whole block was in the file, its unused end as zeros.
  const size_t bytes = start_of(block)->bytes;
  void *mapped = mmap(block, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, copy.file.fd,
                      (off_t)copy.offsets[i]);
  if (mapped == block)
    return;
  mapped =
      mmap(block, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0);
  if (mapped != block || !read_all(copy.file.fd, block, copy.lengths[i], copy.offsets[i]))
    error_fatal("malloc returned zero");
  // Read, not mapped: its pages are the process's own, and none of them
  // tells whether it was written since.
  *reinterpret_cast<block_mapping *>(block + sizeof(block_start)) = {0, 0};
}

// Copies a block's bytes back into it. A large block mapped from a copy's
// file before becomes plain memory again first: writing into the file's
// pages would copy each on its own fault. Either way the block then holds
// pages of the process's own, which its start says (whatever start the
// bytes had).
void copy_into(char *block, const char *from, size_t length) {
  const size_t bytes = start_of(block)->bytes;
  block_mapping *m = reinterpret_cast<block_mapping *>(block + sizeof(block_start));
  if (bytes < large_page || length <= sizeof(block_start)) {
    memcpy(block, from, length);
    return;
  }
  if (m->copy != 0 && mmap(block, bytes, PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_FIXED | MAP_ANONYMOUS, -1, 0) == block) {
#ifdef MADV_HUGEPAGE
    madvise(block, bytes, MADV_HUGEPAGE);
#endif
  }
  memcpy(block, from, length);
  *m = {0, 0};
}

bool copy_names(const pool_copy &copy, const void *block) {
  for (const char *b : copy.blocks)
    if (b == block)
      return true;
  return false;
}
} // namespace

size_t pool_mapped_bytes() {
  return large_blocks_mapped;
}

size_t pool_bytes_in_use(const record_pool &pool) {
  size_t bytes = 0;
  for (void *b = pool.blocks; b; b = start_of(b)->previous)
    bytes += used_bytes(pool, b);
  for (void *b = pool.spare; b; b = start_of(b)->previous)
    bytes += sizeof(block_start);
  return bytes;
}

pool_file &pool_file::operator=(pool_file &&other) noexcept {
  if (this != &other) {
    if (fd >= 0)
      close(fd);
    fd = other.fd;
    other.fd = -1;
  }
  return *this;
}

pool_file::~pool_file() {
  if (fd >= 0)
    close(fd);
}

bool pool_save(const record_pool &pool, pool_copy &copy) {
  copy = pool_copy{};
  copy.header = pool;
  size_t file_bytes = 0;
  try {
    size_t total = 0;
    for (void *b = pool.blocks; b; b = start_of(b)->previous) {
      size_t used = used_bytes(pool, b);
      copy.blocks.push_back(static_cast<char *>(b));
      copy.lengths.push_back(used);
      if (in_file(b)) {
        copy.offsets.push_back(file_bytes);
        file_bytes += start_of(b)->bytes;
      } else {
        copy.offsets.push_back(SIZE_MAX);
        total += used;
      }
    }
    for (void *b = pool.spare; b; b = start_of(b)->previous) {
      copy.blocks.push_back(static_cast<char *>(b));
      copy.lengths.push_back(sizeof(block_start));
      copy.offsets.push_back(SIZE_MAX);
      total += sizeof(block_start);
    }
    if (file_bytes > 0) {
      copy.id = ++files_made;
      if (file_bytes >= pool_map_back_bytes)
        copy.file.fd = memfd_create("quorel-kept-state", MFD_CLOEXEC);
      // Without a file in memory (or for a small copy) the large blocks are
      // copied as the others.
      if (copy.file.fd < 0 || ftruncate(copy.file.fd, (off_t)file_bytes) != 0) {
        copy.file = pool_file{};
        for (size_t i = 0; i < copy.blocks.size(); i++)
          if (copy.offsets[i] != SIZE_MAX) {
            copy.offsets[i] = SIZE_MAX;
            total += copy.lengths[i];
          }
      }
    }
    copy.bytes.reset(new char[total]);
  } catch (const std::bad_alloc &) {
    copy = pool_copy{};
    return false;
  }
  unpoison_blocks(pool);
  char *to = copy.bytes.get();
  bool written = true;
  for (size_t i = 0; i < copy.blocks.size(); i++) {
    if (copy.offsets[i] != SIZE_MAX) {
      // The file's start of the block names the file and the place.
      const block_mapping m = {copy.id, copy.offsets[i]};
      written = written &&
                write_all(copy.file.fd, copy.blocks[i], copy.lengths[i], copy.offsets[i]) &&
                write_all(copy.file.fd, reinterpret_cast<const char *>(&m), sizeof m,
                          copy.offsets[i] + sizeof(block_start));
      continue;
    }
    memcpy(to, copy.blocks[i], copy.lengths[i]);
    to += copy.lengths[i];
  }
  poison_unused(pool);
  if (!written) {
    // No memory left for the file's pages.
    copy = pool_copy{};
    return false;
  }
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
    if (copy.offsets[i] != SIZE_MAX) {
      load_from_file(copy, i);
      continue;
    }
    copy_into(copy.blocks[i], from, copy.lengths[i]);
    from += copy.lengths[i];
  }
  pool = copy.header;
  void **tail = &pool.spare;
  while (*tail)
    tail = &start_of(*tail)->previous;
  *tail = taken_since;
  poison_unused(pool);
}
