// The record pools' blocks: every block is asked of aligned_alloc with a
// size that is a multiple of its alignment (glibc forgives any other size,
// the sanitizers' allocator does not), however the pool's first block was
// sized.
#include "pool.h"

#include <gtest/gtest.h>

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

} // namespace
