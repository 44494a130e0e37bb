// The three undo stacks: LIFO order, growth by 32 entries, reuse after a
// reset, independence, large stacks in mappings of their own, entries that
// carry bits beside a record, and the fatal message when memory runs out.
#include "stk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "memory.h"

namespace {

// One stack seen through integers, so that the three can share the tests.
// Pointer values are never dereferenced by the stacks, so made-up addresses
// serve as entries.
struct Stack {
  const char *name;
  void (*push)(intptr_t);
  intptr_t (*pop)();
  intptr_t (*at)(int);
  const void *(*array)();
  int *capacity;
  int *depth;
};

const Stack stacks[] = {
    {"int", [](intptr_t v) { int_push(static_cast<int32_t>(v)); },
     [] { return intptr_t(int_pop()); }, [](int i) { return intptr_t(istk[i]); },
     [] { return static_cast<const void *>(istk); }, &istksz, &istkcur},
    {"edge", [](intptr_t v) { edge_push(reinterpret_cast<edge *>(v)); },
     [] { return reinterpret_cast<intptr_t>(edge_pop()); },
     [](int i) { return reinterpret_cast<intptr_t>(estk[i]); },
     [] { return static_cast<const void *>(estk); }, &estksz, &estkcur},
    {"node", [](intptr_t v) { node_push(reinterpret_cast<node *>(v)); },
     [] { return reinterpret_cast<intptr_t>(node_pop()); },
     [](int i) { return reinterpret_cast<intptr_t>(nstk[i]); },
     [] { return static_cast<const void *>(nstk); }, &nstksz, &nstkcur},
};

void PrintTo(const Stack &s, std::ostream *out) {
  *out << s.name;
}

intptr_t value(int i) {
  return 16 * (i + 1);
}

class StkTest : public testing::TestWithParam<Stack> {
protected:
  void SetUp() override { stk_reset(); }
  void TearDown() override { stk_reset(); }
};

TEST_P(StkTest, GrowsBy32WhenFullAndKeepsEveryValueInOrder) {
  const Stack &s = GetParam();
  int start = *s.capacity;
  EXPECT_EQ(start % 32, 0);
  // Fill past at least one growth, watching the capacity at every push.
  int count = (start > 0 ? start : 32) + 33;
  for (int i = 0; i < count; i++) {
    int before = *s.capacity;
    s.push(value(i));
    int expected = i < before ? before : before + 32;
    ASSERT_EQ(*s.capacity, expected) << "push " << i + 1;
    ASSERT_EQ(*s.depth, i + 1);
  }
  for (int i = 0; i < count; i++)
    ASSERT_EQ(s.at(i), value(i)) << "entry " << i;
  for (int i = count - 1; i >= 0; i--)
    ASSERT_EQ(s.pop(), value(i));
  EXPECT_EQ(*s.depth, 0);
}

TEST_P(StkTest, PopOnEmptyGivesZeroAndTheNextPushGoesToTheBottom) {
  const Stack &s = GetParam();
  EXPECT_EQ(s.pop(), 0);
  EXPECT_EQ(s.pop(), 0);
  EXPECT_EQ(*s.depth, 0);
  s.push(value(7));
  EXPECT_EQ(*s.depth, 1);
  EXPECT_EQ(s.at(0), value(7));
  EXPECT_EQ(s.pop(), value(7));
  EXPECT_EQ(s.pop(), 0);
}

TEST_P(StkTest, ResetKeepsTheArrayForReuse) {
  const Stack &s = GetParam();
  for (int i = 0; i < 40; i++)
    s.push(value(i));
  const void *array = s.array();
  int capacity = *s.capacity;
  stk_reset();
  EXPECT_EQ(*s.depth, 0);
  EXPECT_EQ(*s.capacity, capacity);
  EXPECT_EQ(s.pop(), 0);
  for (int i = 0; i < capacity; i++) {
    s.push(value(100 + i));
    ASSERT_EQ(s.array(), array) << "push " << i + 1 << " reallocated";
  }
  EXPECT_EQ(s.at(0), value(100));
  s.push(value(0));
  EXPECT_EQ(*s.capacity, capacity + 32);
  EXPECT_EQ(s.at(0), value(100));
  EXPECT_EQ(s.at(capacity - 1), value(100 + capacity - 1));
}

TEST_P(StkTest, PushAndPopLeaveTheOtherStacksAlone) {
  const Stack &s = GetParam();
  for (const Stack &other : stacks)
    if (other.depth != s.depth)
      other.push(value(1));
  std::vector<int> depths;
  for (const Stack &other : stacks)
    depths.push_back(*other.depth);
  for (int i = 0; i < 50; i++)
    s.push(value(i));
  for (int i = 0; i < 20; i++)
    s.pop();
  for (size_t k = 0; k < 3; k++)
    if (stacks[k].depth != s.depth) {
      EXPECT_EQ(*stacks[k].depth, depths[k]) << stacks[k].name;
    }
  for (const Stack &other : stacks)
    if (other.depth != s.depth) {
      EXPECT_EQ(other.pop(), value(1)) << other.name;
    }
}

// A stack past a megabyte moves out of the heap into a mapping of its own
// and grows there: its entries survive the move and every growth, the
// capacity still rises by 32, a reset keeps the mapping and a release
// gives it back.
TEST_P(StkTest, AStackPastAMegabyteKeepsItsEntriesInItsOwnMapping) {
  const Stack &s = GetParam();
  stk_release();
  const int count = 600000; // 2.4 MB of integers, 4.8 MB of pointers
  for (int i = 0; i < count; i++)
    s.push(value(i));
  EXPECT_EQ(*s.capacity, (count + 31) / 32 * 32);
  EXPECT_GE(stk_mapped_bytes(), static_cast<size_t>(count) * 4);
  for (int i = 0; i < count; i += 997)
    ASSERT_EQ(s.at(i), value(i)) << "entry " << i;
  stk_copy copy;
  ASSERT_TRUE(stk_save(copy));
  for (int i = count - 1; i >= count / 2; i--)
    ASSERT_EQ(s.pop(), value(i));
  ASSERT_TRUE(stk_load(copy));
  EXPECT_EQ(*s.depth, count);
  EXPECT_EQ(s.at(count - 1), value(count - 1));
  stk_reset();
  const void *array = s.array();
  for (int i = 0; i < count; i++)
    s.push(value(count - i));
  EXPECT_EQ(s.array(), array);
  EXPECT_EQ(s.pop(), value(1));
  stk_release();
  EXPECT_EQ(*s.capacity, 0);
  EXPECT_EQ(stk_mapped_bytes(), 0u);
  s.push(value(5));
  EXPECT_EQ(s.pop(), value(5));
}

// The engine's most frequent entries carry a few bits in a record
// pointer's lowest bits: each comes back with its record, and the
// self-check reads an edge entry's record alike, tagged or not.
TEST(StkTagged, EntriesGiveBackTheirRecordAndTheirBits) {
  stk_reset();
  alignas(64) static char records[4][128];
  for (int bits = 0; bits < stk_tag_limit; bits++) {
    edge_push_tagged(reinterpret_cast<edge *>(records[bits]), bits);
    node_push_tagged(reinterpret_cast<node *>(records[bits]), stk_tag_limit - 1 - bits);
  }
  edge_push(reinterpret_cast<edge *>(records[0]));
  EXPECT_EQ(stk_edge_of(estk[estkcur - 1]), reinterpret_cast<edge *>(records[0]));
  edge_pop();
  for (int bits = stk_tag_limit - 1; bits >= 0; bits--) {
    EXPECT_EQ(stk_edge_of(estk[estkcur - 1]), reinterpret_cast<edge *>(records[bits]));
    int got;
    EXPECT_EQ(edge_pop_tagged(got), reinterpret_cast<edge *>(records[bits]));
    EXPECT_EQ(got, bits);
    EXPECT_EQ(node_pop_tagged(got), reinterpret_cast<node *>(records[bits]));
    EXPECT_EQ(got, stk_tag_limit - 1 - bits);
  }
  EXPECT_EQ(estkcur + nstkcur, 0);
}

TEST(StkReset, EmptiesAllThreeStacks) {
  for (const Stack &s : stacks)
    s.push(value(3));
  stk_reset();
  for (const Stack &s : stacks) {
    EXPECT_EQ(*s.depth, 0) << s.name;
    EXPECT_EQ(s.pop(), 0) << s.name;
  }
}

// Growth that cannot get memory ends the program with status 1 and the
// message, without a newline.
TEST_P(StkTest, GrowthWithoutMemoryIsFatal) {
  if (!low_memory_supported())
    GTEST_SKIP() << "needs an address-space limit, not usable under the sanitizers";
  const Stack &s = GetParam();
  EXPECT_EXIT(
      {
        stk_reset();
        int capacity = *s.capacity;
        if (capacity == 0) {
          s.push(value(0));
          capacity = *s.capacity;
        }
        while (*s.depth < capacity)
          s.push(value(*s.depth));
        exhaust_memory();
        s.push(value(0));
        std::fprintf(stderr, "push succeeded");
        std::exit(0);
      },
      testing::ExitedWithCode(1), "^malloc returned zero$");
}

INSTANTIATE_TEST_SUITE_P(Stacks, StkTest, testing::ValuesIn(stacks),
                         [](const testing::TestParamInfo<Stack> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
