// The record pools' blocks: every block is asked of aligned_alloc (or, a
// large one, mapped) with a size that is a multiple of its alignment (glibc
// forgives any other size, the sanitizers' allocator does not), however
// the pool's first block was sized. A copy of a pool, large blocks mapped
// back from a file in memory, puts it back as it was, again and again.
#include "pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Grows a pool block by block, up to its largest blocks, noting the size
// of each block it took.
void grow_to_largest(size_t record_size, bool first_block_single, std::vector<size_t> &sizes) {
  record_pool pool = {record_size,        nullptr, nullptr, nullptr, nullptr, 0,
                      first_block_single, nullptr};
  while (sizes.size() < 20 && (sizes.empty() || sizes.back() < (size_t(4) << 20))) {
    ASSERT_NE(pool_take(pool), nullptr);
    if (sizes.empty() || pool.block_bytes != sizes.back())
      sizes.push_back(pool.block_bytes);
  }
  pool_release(pool, false);
}

TEST(RecordPool, EveryBlockIsAWholeNumberOfItsAlignment) {
  // The engine's site pool starts with a single record of a node's size;
  // the others start at 32 kB. Record sizes that are not powers of two
  // give first blocks that are not either.
  struct Case {
    size_t record_size;
    bool first_block_single;
  } cases[] = {{128, true}, {72, true}, {200, true}, {128, false}, {48, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "records of " << c.record_size << " bytes"
                                    << (c.first_block_single ? ", single first" : ""));
    std::vector<size_t> sizes;
    grow_to_largest(c.record_size, c.first_block_single, sizes);
    ASSERT_FALSE(sizes.empty());
    ASSERT_GE(sizes.back(), size_t(2) << 20) << "the pool never reached the large blocks";
    for (size_t bytes : sizes) {
      const size_t alignment = bytes >= (size_t(2) << 20) ? size_t(2) << 20 : 64;
      EXPECT_EQ(bytes % alignment, 0u) << "a block of " << bytes << " bytes";
    }
  }
}

// Records of 128 bytes, each filled with one byte value.
struct filled_pool {
  record_pool pool = {128, nullptr, nullptr, nullptr, nullptr, 0, false, nullptr};
  std::vector<unsigned char *> records;
  ~filled_pool() { pool_release(pool, false); }
  void take(size_t count, unsigned char fill) {
    for (size_t i = 0; i < count; i++) {
      records.push_back(static_cast<unsigned char *>(pool_take(pool)));
      memset(records.back() + sizeof(void *), fill, 128 - sizeof(void *));
    }
  }
};

// Large blocks kept in a file and mapped back (and then only their written
// pages read back), or copied as the small ones.
class PutBack : public testing::TestWithParam<size_t> {
protected:
  void SetUp() override {
    saved = pool_map_back_bytes;
    pool_map_back_bytes = GetParam();
  }
  void TearDown() override { pool_map_back_bytes = saved; }
  size_t saved = 0;
};

INSTANTIATE_TEST_SUITE_P(RecordPool, PutBack, testing::Values(size_t(0), SIZE_MAX),
                         [](const testing::TestParamInfo<size_t> &info) {
                           return info.param == 0 ? "Mapped" : "Copied";
                         });

TEST_P(PutBack, ACopyPutBackAgainAndAgainRestoresEveryRecord) {
  filled_pool p;
  // 12 MB of records: blocks from 32 kB to 4 MB, the large ones mapped.
  p.take(100000, 0);
  for (size_t i = 0; i < p.records.size(); i++)
    memset(p.records[i] + sizeof(void *), (int)(i % 251), 128 - sizeof(void *));
  const size_t kept = p.records.size();
  pool_copy copy;
  ASSERT_TRUE(pool_save(p.pool, copy));
  size_t in_file = 0;
  for (size_t offset : copy.offsets)
    in_file += offset != SIZE_MAX;
  if (GetParam() == 0)
    EXPECT_GE(in_file, 2u) << "no large block went into the copy's file";
  else
    EXPECT_EQ(in_file, 0u) << "a small copy went into a file";
  for (int round = 0; round < 3; round++) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    // Records written over, given back, and new blocks taken after the copy:
    // every page of the blocks written, then a page in a few dozen (which
    // are read back alone), then one in a few hundred.
    const size_t apart = round == 0 ? 3 : round == 1 ? 997 : 7919;
    for (size_t i = 0; i < kept; i += apart)
      memset(p.records[i] + sizeof(void *), 0xee, 128 - sizeof(void *));
    for (size_t i = 1; i < kept; i += 2 * apart + 1)
      pool_give(p.pool, p.records[i]);
    p.take(30000 + 10000 * (size_t)round, 0xdd);
    pool_load(p.pool, copy);
    p.records.resize(kept);
    for (size_t i = 0; i < kept; i++)
      for (size_t b = sizeof(void *); b < 128; b++)
        ASSERT_EQ(p.records[i][b], (unsigned char)(i % 251)) << "record " << i << " byte " << b;
    // The pool hands out what it would have after the copy: new records,
    // zeroed, none of them one in use.
    unsigned char *next = static_cast<unsigned char *>(pool_take(p.pool));
    for (size_t b = 0; b < 128; b++)
      ASSERT_EQ(next[b], 0) << "byte " << b;
    p.records.push_back(next);
    p.take(40000, 0xcc);
    std::vector<unsigned char *> sorted(p.records);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << "a record handed out twice";
    pool_load(p.pool, copy);
    p.records.resize(kept);
  }
}

} // namespace
