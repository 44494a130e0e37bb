// The three undo stacks: LIFO order, growth by 32 entries or an eighth of
// the stack, reuse after a reset, independence, and the fatal message when
// memory runs out.
#include "stk.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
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

// The capacity a full stack of `capacity` entries grows to.
int grown(int capacity) {
  return capacity + std::max(32, capacity / 8);
}

class StkTest : public testing::TestWithParam<Stack> {
protected:
  void SetUp() override { stk_reset(); }
  void TearDown() override { stk_reset(); }
};

TEST_P(StkTest, GrowsWhenFullAndKeepsEveryValueInOrder) {
  const Stack &s = GetParam();
  int start = *s.capacity;
  // Fill past growths by 32 and by an eighth, watching the capacity at
  // every push.
  int count = std::max(start, 600) + 33;
  for (int i = 0; i < count; i++) {
    int before = *s.capacity;
    s.push(value(i));
    int expected = i < before ? before : grown(before);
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
  EXPECT_EQ(*s.capacity, grown(capacity));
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
