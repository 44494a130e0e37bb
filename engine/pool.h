// Pools for the records the engine makes by the million (sites, arcs,
// circle events, edges): taken from large blocks instead of one allocation
// each, reused through a free list when an undo gives them back, and all
// released at once by the reset.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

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

// A file in memory (memfd) that holds the large blocks of a copy; closed
// with the copy.
struct pool_file {
  int fd = -1;
  pool_file() = default;
  pool_file(const pool_file &) = delete;
  pool_file &operator=(const pool_file &) = delete;
  pool_file(pool_file &&other) noexcept : fd(other.fd) { other.fd = -1; }
  pool_file &operator=(pool_file &&other) noexcept;
  ~pool_file();
};

// The bytes of a pool at one moment, to put it back exactly as it was: its
// header, and the used part of every block it holds (of a spare block only
// the start that chains it). The large blocks, whole pages of memory of
// their own, go into a file in memory when there are many of them (see
// pool_map_back_bytes): putting one back maps the file's pages privately
// over the block, a change of the page tables whose pages are copied only
// when written, and the copy stays as it was for the next time. The rest
// are copied into `bytes`.
struct pool_copy {
  record_pool header;
  std::vector<char *> blocks;
  std::vector<size_t> lengths;
  // Where each block lies in `file`: SIZE_MAX for one copied into `bytes`.
  std::vector<size_t> offsets;
  std::unique_ptr<char[]> bytes;
  pool_file file;
  long id = 0; // the file's number, which its blocks' starts carry
};
// A copy with at least this many bytes of large blocks keeps them in a
// file and maps them back; a smaller one copies them as the small blocks.
// Mapping changes only page tables, but each page the sweep then touches
// costs a fault, and only the pages written since are read back the next
// time; copying writes every byte at once. So a copy of a large diagram,
// which a repeated jump puts back again and again, is mapped, and a
// smaller one copied. Tests lower it.
extern size_t pool_map_back_bytes;
// The bytes of every pool's large blocks, which are mapped apart from the heap.
size_t pool_mapped_bytes();
// The bytes pool_save copies.
size_t pool_bytes_in_use(const record_pool &pool);
// Copies the pool into `copy`; false, with `copy` emptied, when no memory is
// left for it.
bool pool_save(const record_pool &pool, pool_copy &copy);
// Puts the pool back as `copy` saw it, without allocating. Every block the
// copy names must still belong to the pool, so no release may come between
// the two; blocks the pool has grown by since become spare ones.
void pool_load(record_pool &pool, const pool_copy &copy);
