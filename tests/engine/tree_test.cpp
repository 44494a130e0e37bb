// The ordered tree: insertion rules and sub-keys, quantisation, find, put,
// delete, reset, the path stack, the debug dumps and the fatal checks.
#include "tree_internal.h"

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "error.h"
#include "memory.h"
#include "text.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Recursive in-order walk over the left and right children, so the result follows the tree's shape
// alone and can be compared with the prev/next list that the tree keeps alongside it; an empty
// subtree adds nothing.
void in_order(node *n, std::vector<node *> &out) {
  if (!n)
    return;
  in_order(n->left, out);
  out.push_back(n);
  in_order(n->right, out);
}

// Checks the tree and its list against each other and the order, and gives
// the records in order.
std::vector<node *> check(node *root) {
  // The leftmost record is the first in order, so it is the head of the list that tree_order_fault
  // checks against the tree; an empty tree gives a null head.
  const node *head = root;
  while (head && head->left)
    head = head->left;
  const node *at = nullptr;
  const char *fault = tree_order_fault(root, head, &at);
  // gtest builds the streamed message only when the expectation fails, so at is read only when a
  // fault was reported.
  EXPECT_EQ(fault, nullptr) << fault << " key " << at->key << " subkey " << at->subkey;
  std::vector<node *> records;
  in_order(root, records);
  // type 77 and a self-pointing link are set by make; finding them unchanged shows that no tree
  // operation wrote into a record's own fields.
  for (node *n : records) {
    EXPECT_EQ(n->type, 77);
    EXPECT_EQ(n->link, n);
  }
  return records;
}

// Sub-keys in the order of the given list, so a whole run can be compared in one expectation.
std::vector<int32_t> subkeys(const std::vector<node *> &list) {
  std::vector<int32_t> out;
  for (node *n : list)
    out.push_back(n->subkey);
  return out;
}

// Each test starts with an empty tree, and list_check is the mode that insert and remove pass on,
// so a parameterised subclass can rerun the same steps under another mode.
class TreeTest : public testing::Test {
protected:
  node *root = nullptr;
  // Every record the test made: the tree frees none, as the engine's come
  // from pools.
  std::vector<std::unique_ptr<node>> records;

  // How much of the list each insertion and deletion of the fixture checks.
  tree_check list_check = tree_check::whole_list;

  // The returned pointer stays owned by records, so tests compare records by identity and can
  // rewrite a record's key or sub-key in place.
  node *make(double key, int32_t subkey = 0) {
    records.push_back(std::make_unique<node>());
    node *n = records.back().get();
    n->key = key;
    n->subkey = subkey;
    // Fields the tree must never touch.
    n->type = 77;
    n->x = -3.5;
    n->y = 9.25;
    n->link = n;
    return n;
  }
  // pos follows the rules the tests below pin down: +1 places the record after equal keys, -1
  // before them, and 0 by the sub-key it carries.
  node *insert(double key, int pos, int32_t subkey = 0) {
    node *n = make(key, subkey);
    tree_insert(&root, n, pos, list_check);
    return n;
  }
  // A deletion that fails, by returning nonzero, is reported here rather than at every call site.
  void remove(node *n) { EXPECT_EQ(tree_delete(&root, n, list_check), 0); }
};

using TreeDeathTest = TreeTest;

// Links preset to the record itself and a sub-key of 42 show that insertion into an empty tree
// overwrites both, whatever pos is; the reset empties the tree again before the next pos.
TEST_F(TreeTest, FirstRecordBecomesALoneRootWithSubkeyZero) {
  for (int pos : {-1, 0, 1}) {
    SCOPED_TRACE(pos);
    node *n = make(0.5, 42);
    n->left = n->right = n->prev = n->next = n;
    tree_insert(&root, n, pos);
    EXPECT_EQ(root, n);
    EXPECT_EQ(n->subkey, 0);
    EXPECT_EQ(n->left, nullptr);
    EXPECT_EQ(n->right, nullptr);
    EXPECT_EQ(n->prev, nullptr);
    EXPECT_EQ(n->next, nullptr);
    tree_reset(&root);
  }
}

// Worked order: a is the first 0.5 and gets 0, b and c with +1 get 1 and 2, and d with -1 gets one
// below the run's smallest, -1. The 0.2 and 0.9 records keep 0 and bracket the run, and the last
// record inserted ends up as the root.
TEST_F(TreeTest, EqualKeysGoAfterWithPlusOneAndBeforeWithMinusOne) {
  insert(0.2, 1);
  node *a = insert(0.5, 1);
  insert(0.9, -1);
  node *b = insert(0.5, 1);
  node *c = insert(0.5, 1);
  node *d = insert(0.5, -1);
  auto list = check(root);
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(std::vector<node *>(list.begin() + 1, list.end() - 1),
            (std::vector<node *>{d, a, b, c}));
  EXPECT_EQ(subkeys(list), (std::vector<int32_t>{0, -1, 0, 1, 2, 0}));
  EXPECT_EQ(root, d);
}

// Each -1 takes one below the current smallest of the run: 0, then -1, then -2, so the list reads
// newest first.
TEST_F(TreeTest, RepeatedMinusOneGivesReverseInsertionOrder) {
  node *a = insert(0.3, -1);
  node *b = insert(0.3, -1);
  node *c = insert(0.3, -1);
  auto list = check(root);
  EXPECT_EQ(list, (std::vector<node *>{c, b, a}));
  EXPECT_EQ(subkeys(list), (std::vector<int32_t>{-2, -1, 0}));
}

// Within key 0.4 the order follows the sub-keys -7, 0, 2 and 5, not the order of insertion. e
// keeps 13 although its key is new, so position 0 resets a sub-key only in an empty tree.
TEST_F(TreeTest, PositionZeroPlacesByOwnSubkey) {
  node *a = insert(0.4, 0, 99); // alone: sub-key 0 whatever it was
  node *b = insert(0.4, 0, 5);
  node *c = insert(0.4, 0, -7);
  node *d = insert(0.4, 0, 2);
  node *e = insert(0.1, 0, 13);
  auto list = check(root);
  EXPECT_EQ(list, (std::vector<node *>{e, c, a, d, b}));
  EXPECT_EQ(subkeys(list), (std::vector<int32_t>{13, -7, 0, 2, 5}));
}

// Steps are key times 100000, truncated toward zero and clamped to the int32 range. For example,
// 0.29 times 100000 falls just short of 29000 in doubles and truncates to 28999, and 1e10 clamps
// to 2147483647.
TEST(TreeQuantise, TruncatesTowardZeroToStepsOfOneHundredThousandth) {
  struct Case {
    double key;
    int32_t steps;
  } cases[] = {
      {0.123456789, 12345}, {0.29, 28999},      {-0.123456789, -12345},
      {0.5, 50000},         {1.1, 110000},      {0.0000099, 0},
      {-0.0000099, 0},      {1e10, 2147483647}, {-1e10, -2147483647 - 1},
  };
  // Compared exactly, so the quantised key must be the very double steps / 100000.0.
  for (Case c : cases)
    EXPECT_EQ(tree_quantise(c.key), c.steps / 100000.0) << c.key;
}

// Find quantises its probe as insertion quantised the key: 0.1234599 and 0.12345 both give 12345
// steps and find b, while 0.12346 gives 12346 and finds nothing.
TEST_F(TreeTest, InsertStoresTheQuantisedKeyAndFindUsesTheSameRule) {
  node *a = insert(0.29, 1);
  node *b = insert(0.123456, -1);
  EXPECT_EQ(a->key, 28999 / 100000.0);
  EXPECT_EQ(b->key, 12345 / 100000.0);
  node *top = root;
  EXPECT_EQ(tree_find(root, 0.29), a);
  EXPECT_EQ(tree_find(root, 0.1234599), b);
  EXPECT_EQ(tree_find(root, 0.12345), b);
  EXPECT_EQ(tree_find(root, 0.12346), nullptr);
  EXPECT_EQ(tree_find(root, 0.5), nullptr);
  EXPECT_EQ(root, top) << "find must not restructure";
  EXPECT_EQ(tree_find(nullptr, 0.29), nullptr);
}

// i % 3 gives the keys 0, 0.1 and 0.2 several times each, and i % 2 alternates +1 and -1, so runs
// grow both ways; the record found must have no predecessor of its own key.
TEST_F(TreeTest, FindReturnsTheSmallestSubkeyOfAKey) {
  for (int i = 0; i < 10; i++)
    insert(0.1 * (i % 3), i % 2 ? 1 : -1);
  for (double key : {0.0, 0.1, 0.2}) {
    node *found = tree_find(root, key);
    ASSERT_NE(found, nullptr) << key;
    EXPECT_EQ(found->key, tree_quantise(key));
    EXPECT_TRUE(!found->prev || found->prev->key < found->key);
  }
}

// Deep enough that none of these small trees is splayed by a look-up.
const int no_splay = 64;

// The leaf functions compare raw keys: 0.1000005 passes a at 0.1000004 and lands on c, although
// both quantise to 0.1. c was inserted with -1, so it comes before b, and a probe past 0.3 gives
// null.
TEST_F(TreeTest, SeekFindsTheFirstRecordNotBelowTheKey) {
  EXPECT_EQ(tree_seek_leaf(&root, 0.5, no_splay), nullptr);
  node *a = make(0.1000004);
  node *b = make(0.2), *c = make(0.2), *d = make(0.3);
  for (node *n : {d, a, b})
    tree_insert_leaf(&root, n, 1, no_splay);
  tree_insert_leaf(&root, c, -1, no_splay);
  node *top = root;
  struct Case {
    double key;
    node *expected;
  } cases[] = {{-1.0, a}, {0.1, a},       {0.1000004, a}, {0.1000005, c}, {0.2, c},
               {0.15, c}, {0.2000001, d}, {0.3, d},       {0.31, nullptr}};
  for (Case k : cases)
    EXPECT_EQ(tree_seek_leaf(&root, k.key, no_splay), k.expected) << k.key;
  EXPECT_EQ(root, top) << "a shallow look-up must not restructure";
}

// All three keys quantise to 0.1, yet the leaf insert keeps them exact and orders them by key;
// same ties with early and, with -1, takes one less than early's sub-key.
TEST_F(TreeTest, LeafInsertKeepsTheKeyAndOrdersWithinOneQuantisationStep) {
  node *late = make(0.100004), *early = make(0.100001), *same = make(0.100001);
  tree_insert_leaf(&root, late, -1, no_splay);
  tree_insert_leaf(&root, early, -1, no_splay);
  tree_insert_leaf(&root, same, -1, no_splay);
  auto list = check(root);
  EXPECT_EQ(list, (std::vector<node *>{same, early, late}));
  EXPECT_EQ(late->key, 0.100004);
  EXPECT_EQ(early->key, 0.100001);
  EXPECT_EQ(same->subkey, early->subkey - 1);
  // Beyond the largest quantised key too.
  double above = 1e10;
  // 1e10 lies above the clamp of tree_quantise but is stored unchanged and ordered last.
  node *big = make(above);
  tree_insert_leaf(&root, big, 1, no_splay);
  EXPECT_EQ(big->key, above);
  EXPECT_EQ(check(root).back(), big);
}

TEST_F(TreeTest, DeletingTheOnlyRecordEmptiesTheTree) {
  node *a = insert(0.5, 1);
  remove(a);
  EXPECT_EQ(root, nullptr);
}

// Keys 0.7, 0.2, 0.5 and 0.9 make 0.2 first and 0.5 second; removing the head must clear the
// successor's prev.
TEST_F(TreeTest, DeletingTheFirstRecordLeavesTheSuccessorFirst) {
  for (double k : {0.7, 0.2, 0.5, 0.9})
    insert(k, 1);
  node *first = check(root).front();
  node *second = first->next;
  remove(first);
  EXPECT_EQ(second->prev, nullptr);
  EXPECT_EQ(check(root).front(), second);
}

TEST_F(TreeTest, DeletingAMiddleRecordJoinsItsNeighbours) {
  node *a = insert(0.1, 1), *b = insert(0.2, 1), *c = insert(0.3, 1), *d = insert(0.4, 1);
  remove(c);
  EXPECT_EQ(b->next, d);
  EXPECT_EQ(d->prev, b);
  EXPECT_EQ(check(root), (std::vector<node *>{a, b, d}));
}

// The front may hold keys above any quantised key (its keys are rewritten
// in place); deletion must still find each record's predecessor.
TEST_F(TreeTest, DeleteWorksWithKeysAboveTheLargestQuantisedKey) {
  // Twenty-four distinct keys are inserted in shuffled order. Then, walking the list in order,
  // keys are rewritten above the clamp in pairs with sub-keys 0 and 1, which keeps the list
  // ordered while every key exceeds any quantised one.
  std::mt19937 random(7);
  std::vector<int> order(24);
  for (int i = 0; i < 24; i++)
    order[i] = i;
  std::shuffle(order.begin(), order.end(), random);
  for (int i : order)
    insert(0.01 * (i + 1), 1);
  auto list = check(root);
  // The largest quantised key is INT32_MAX steps.
  const double largest_quantised = 2147483647 / 100000.0;
  for (size_t i = 0; i < list.size(); i++) {
    list[i]->key = largest_quantised + 10.0 + static_cast<double>(i / 2); // pairs share a key
    list[i]->subkey = static_cast<int32_t>(i % 2);
  }
  std::shuffle(list.begin(), list.end(), random);
  for (node *n : list) {
    remove(n);
    check(root);
  }
  EXPECT_EQ(root, nullptr);
}

// r takes a's sub-key 3 and the run before it is renumbered to consecutive values counting down: a
// becomes 2 and before becomes 1. other, of key 0.35, and after keep theirs, r's own 50 is
// dropped, and the put record becomes the root.
TEST_F(TreeTest, PutAfterRenumbersTheRunOfEqualKeysBackwards) {
  node *other = insert(0.35, 0);
  node *before = insert(0.4, 0, 1);
  node *a = insert(0.4, 0, 3);
  node *after = insert(0.5, 0, 8);
  node *r = make(0.4, 50);
  tree_put(&root, a, r);
  EXPECT_EQ(root, r);
  EXPECT_EQ(check(root), (std::vector<node *>{other, before, a, r, after}));
  EXPECT_EQ(r->subkey, 3);
  EXPECT_EQ(a->subkey, 2);
  EXPECT_EQ(before->subkey, 1);
  EXPECT_EQ(other->subkey, 0);
  EXPECT_EQ(after->subkey, 8);
}

// r's key differs from a's, so it goes in after a as given: its key stays unquantised and its
// sub-key stays 7.
TEST_F(TreeTest, PutAfterWithADifferentKeyKeepsItsSubkeyAndKey) {
  node *a = insert(0.4, 1);
  node *b = insert(0.6, 1);
  node *r = make(0.45000001, 7);
  tree_put(&root, a, r);
  EXPECT_EQ(check(root), (std::vector<node *>{a, r, b}));
  EXPECT_EQ(r->key, 0.45000001);
  EXPECT_EQ(r->subkey, 7);
  EXPECT_EQ(a->subkey, 0);
}

// Same key as b: r takes b's 0 and b drops to -1, and r ends the list.
TEST_F(TreeTest, PutAfterTheLastRecord) {
  node *a = insert(0.4, 1);
  node *b = insert(0.6, 1);
  node *r = make(0.6);
  tree_put(&root, b, r);
  EXPECT_EQ(check(root), (std::vector<node *>{a, b, r}));
  EXPECT_EQ(r->next, nullptr);
  EXPECT_EQ(r->subkey, 0);
  EXPECT_EQ(b->subkey, -1);
}

// A list merged in one pass becomes a tree without an insertion a record:
// every size gives the list's records in order, each child knowing its
// parent (what splaying a record by place climbs), and no path longer than
// a balanced tree's.
TEST_F(TreeTest, RebuildMakesABalancedTreeOfTheList) {
  // Keys i / 4 use integer division, so each key 0, 1, 2 and so on holds four records with
  // sub-keys 0 to 3. balanced is the bit length of size: for 40 the loop stops at 6, since 32 ≤ 40
  // < 64.
  for (int size = 0; size <= 40; size++) {
    SCOPED_TRACE("size " + std::to_string(size));
    tree_reset(&root);
    node *head = nullptr, *tail = nullptr;
    for (int i = 0; i < size; i++) {
      node *n = make(i / 4, i % 4);
      n->prev = tail;
      (tail ? tail->next : head) = n;
      tail = n;
    }
    tree_rebuild(&root, head, size);
    std::vector<node *> in_list = check(root);
    ASSERT_EQ(in_list.size(), static_cast<size_t>(size));
    int longest = 0;
    for (node *n : in_list) {
      int depth = 1;
      for (const node *a = n; a->up; a = a->up)
        depth++;
      longest = std::max(longest, depth);
      for (node *child : {n->left, n->right}) {
        if (child) {
          EXPECT_EQ(child->up, n);
        }
      }
    }
    if (root) {
      EXPECT_EQ(root->up, nullptr);
    }
    int balanced = 0;
    while ((1 << balanced) <= size)
      balanced++;
    EXPECT_LE(longest, balanced);
    if (size > 0) {
      // Splaying by place climbs the parents.
      tree_unlink(&root, in_list[static_cast<size_t>(size) / 2]);
      check(root);
    }
  }
}

// The engine's records come from pools: a reset that freed them one by one
// would hand the allocator memory it never gave out.
TEST_F(TreeTest, ResetUnlinksEveryRecordFromAnyRootAndFreesNone) {
  // Reset is first tried on an empty tree. The put then makes the new record the root while it is
  // not first in order, so the reset must also reach records to the left of the root.
  tree_reset(&root);
  EXPECT_EQ(root, nullptr);
  for (double k : {0.5, 0.1, 0.9, 0.3})
    insert(k, 1);
  // Make a record that is not the first the root.
  node *first = check(root).front();
  node *n = make(first->key + 0.0000001);
  tree_put(&root, first, n);
  ASSERT_NE(root->prev, nullptr);
  tree_reset(&root);
  EXPECT_EQ(root, nullptr);
  for (const auto &r : records) {
    EXPECT_EQ(r->left, nullptr);
    EXPECT_EQ(r->right, nullptr);
    EXPECT_EQ(r->prev, nullptr);
    EXPECT_EQ(r->next, nullptr);
    EXPECT_EQ(r->up, nullptr);
    EXPECT_EQ(r->type, 77) << "a record's own fields stay";
  }
}

// A model of the list, kept by the rules of each operation, against which a
// long run of random inserts, puts and deletes is compared.
class TreeModelTest : public TreeTest, public testing::WithParamInterface<tree_check> {};

// model holds the expected list. Each step deletes (30%, only once more than three records exist),
// puts with the same key (10%), puts between keys (10%), or inserts; every step ends by comparing
// the model with the tree.
TEST_P(TreeModelTest, RandomOperationsFollowTheRules) {
  list_check = GetParam();
  std::mt19937 random(20240611);
  const double keys[] = {0.1, 0.2, 0.29, 0.123456789, 0.5, 1.1, -0.25, 0.2000049};
  std::vector<node *> model;
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  for (int step = 0; step < 600; step++) {
    SCOPED_TRACE(step);
    int op = static_cast<int>(pick(10));
    if (model.size() > 3 && op < 3) {
      size_t i = pick(model.size());
      remove(model[i]);
      model.erase(model.begin() + static_cast<long>(i));
    } else if (!model.empty() && op < 5) {
      size_t i = pick(model.size());
      node *a = model[i];
      node *r;
      if (op == 3) {
        // Same key: r takes A's sub-key and the run before it is renumbered.
        std::vector<std::pair<node *, int32_t>> expected;
        int32_t sub = a->subkey;
        // Counts j down from i while the key matches a's, so a expects sub - 1, its predecessor
        // sub - 2, and so on down the run.
        for (size_t j = i + 1; j-- > 0 && model[j]->key == a->key;)
          expected.push_back({model[j], sub - static_cast<int32_t>(i - j) - 1});
        r = make(a->key, 1000);
        tree_put(&root, a, r);
        EXPECT_EQ(r->subkey, sub);
        for (auto [n, want] : expected)
          EXPECT_EQ(n->subkey, want);
      } else {
        double hi = i + 1 < model.size() ? model[i + 1]->key : a->key + 0.1;
        double mid = a->key + (hi - a->key) / 2;
        // No double lies strictly between the two keys, so r could not be placed distinctly and
        // the step is skipped.
        if (mid == a->key || mid == hi)
          continue;
        int32_t sub = static_cast<int32_t>(pick(100)) - 50;
        r = make(mid, sub);
        tree_put(&root, a, r);
        EXPECT_EQ(r->key, mid);
        EXPECT_EQ(r->subkey, sub);
      }
      EXPECT_EQ(root, r);
      model.insert(model.begin() + static_cast<long>(i) + 1, r);
    } else {
      // Model keys are quantised as insertion stores them; 0.2000049 quantises to the same key as
      // 0.2, and that produces runs.
      double key = tree_quantise(keys[pick(8)]);
      int pos = static_cast<int>(pick(3)) - 1;
      int32_t sub = static_cast<int32_t>(pick(41)) - 20;
      std::vector<size_t> same;
      for (size_t j = 0; j < model.size(); j++)
        if (model[j]->key == key)
          same.push_back(j);
      bool taken = false;
      for (size_t j : same)
        taken |= model[j]->subkey == sub;
      // Position 0 with a sub-key already used in the run would abort as a collision, so that step
      // is skipped.
      if (pos == 0 && taken)
        continue;
      int32_t expected = model.empty()  ? 0
                         : pos == 0     ? sub
                         : same.empty() ? 0
                         : pos < 0      ? model[same.front()]->subkey - 1
                                        : model[same.back()]->subkey + 1;
      node *r = insert(key, pos, sub);
      EXPECT_EQ(r->subkey, expected);
      // The model puts the new record after every smaller key and after equal keys with a smaller
      // sub-key.
      size_t at = 0;
      while (at < model.size() &&
             (model[at]->key < key || (model[at]->key == key && model[at]->subkey < r->subkey)))
        at++;
      model.insert(model.begin() + static_cast<long>(at), r);
      EXPECT_EQ(root, r);
    }
    auto list = check(root);
    ASSERT_EQ(list, model);
  }
}

// The same seeded sequence runs under both list-check modes.
INSTANTIATE_TEST_SUITE_P(CheckWholeList, TreeModelTest,
                         testing::Values(tree_check::whole_list, tree_check::neighbours));

// The records form a chain of capacity + 1, so inserting 0.1 descends one level past the stack.
// The stack must grow by exactly one block of 64, and cstack must be back to zero after the
// insert.
TEST_F(TreeTest, ADescentPastThePathStackGrowsItBy64) {
  insert(0.5, 1);
  insert(0.6, 1); // the path stack exists from here on
  int capacity = nstack;
  ASSERT_GE(capacity, 64);
  ASSERT_EQ(capacity % 64, 0);
  // Ascending inserts with +1 build a chain of left children.
  for (int i = 2; i <= capacity; i++)
    insert(0.6 + 0.0001 * i, 1);
  EXPECT_EQ(nstack, capacity);
  insert(0.1, 1); // visits all capacity + 1 records
  EXPECT_EQ(nstack, capacity + 64);
  EXPECT_EQ(cstack, 0);
  check(root);
}

// EXPECT_EXIT runs the block in a child process, so the memory is exhausted only there; reaching
// std::exit(0) would mean the growth did not fail, and the exit code would not match.
TEST_F(TreeDeathTest, PathStackWithoutMemoryIsFatal) {
  if (!low_memory_supported())
    GTEST_SKIP() << "needs an address-space limit, not usable under the sanitizers";
  insert(0.5, 1);
  insert(0.6, 1);
  int capacity = nstack;
  for (int i = 2; i <= capacity; i++)
    insert(0.6 + 0.0001 * i, 1);
  node *low = make(0.1);
  std::string expected = "^malloc returned zero \\[" + std::to_string(capacity + 64) + "\\]\n$";
  EXPECT_EXIT(
      {
        exhaust_memory();
        tree_insert(&root, low, 1);
        std::exit(0);
      },
      testing::ExitedWithCode(1), expected.c_str());
}

// Only -1, 0 and 1 are positions.
TEST_F(TreeDeathTest, BadPositionAborts) {
  for (int pos : {2, -2}) {
    node *n = make(0.5);
    EXPECT_EXIT(tree_insert(&root, n, pos), testing::KilledBySignal(SIGABRT),
                "<\\{tree_insert: bad pos " + std::to_string(pos) + "\\}>");
  }
}

// 0.500001 quantises to the first record's 0.5, and at position 0 its sub-key 0 is already taken.
TEST_F(TreeDeathTest, CollisionAtPositionZeroAborts) {
  insert(0.5, 0);
  insert(0.7, 1);
  node *n = make(0.500001, 0);
  EXPECT_EXIT(tree_insert(&root, n, 0), testing::KilledBySignal(SIGABRT),
              "<\\{tree_insert: collision! \\(0\\.500000,0\\)\\}>");
}

// A record absent from the tree is rejected both when the tree is empty and when it holds records.
TEST_F(TreeDeathTest, PutAfterARecordNotInTheTreeAborts) {
  node *stranger = make(0.4);
  node *r = make(0.45);
  EXPECT_EXIT(tree_put(&root, stranger, r), testing::KilledBySignal(SIGABRT),
              "<\\{tree_put: sanity check - fatal\\}>");
  insert(0.4, 1);
  insert(0.3, 1);
  EXPECT_EXIT(tree_put(&root, stranger, r), testing::KilledBySignal(SIGABRT),
              "<\\{tree_put: sanity check - fatal\\}>");
}

// Both ways of taking a record out name themselves, the record and its
// whole address.
TEST_F(TreeDeathTest, DeletingARecordNotInTheTreeAbortsWithItsFullAddress) {
  // twin matches a record by key and sub-key but not by address, so the tree must judge membership
  // by identity. Each message gives the key to twenty places and the address with any leading
  // zeros.
  insert(0.25, 1);
  insert(0.75, 1);
  node *twin = make(0.25); // same key and sub-key as a record in the tree
  node *none = nullptr;
  struct Case {
    const char *name;
    std::function<void()> take_out;
  } cases[] = {
      {"tree_delete", [&] { tree_delete(&root, twin); }},
      {"tree_delete", [&] { tree_delete(&none, twin); }},
      {"tree_remove", [&] { tree_remove(&root, twin); }},
      {"tree_remove", [&] { tree_remove(&none, twin); }},
  };
  for (const Case &c : cases) {
    std::string message = std::string("<\\{") + c.name +
                          ": no such node \\[0\\.25000000000000000000,0\\] \\(0x0*" + hex(twin) +
                          "\\)\\}>";
    EXPECT_EXIT(c.take_out(), testing::KilledBySignal(SIGABRT), message.c_str()) << c.name;
  }
}

// A record put out of place (tree_put does not check) is caught by the next
// change: anywhere when the whole list is checked, only next to the change
// otherwise.
TEST_F(TreeDeathTest, ListOutOfOrderIsInsane) {
  // Putting 0.05 after 0.2 breaks the order between 0.2, 0.05 and 0.3. A whole-list check catches
  // any change; a neighbours check catches only changes next to the break, such as deleting 0.3,
  // and not inserting 0.9 or deleting 0.6.
  struct Case {
    tree_check check;
    bool by_delete;
    double key; // of the record inserted or deleted
    bool dies;
  } cases[] = {
      {tree_check::whole_list, false, 0.9, true}, {tree_check::neighbours, false, 0.9, false},
      {tree_check::whole_list, true, 0.6, true},  {tree_check::neighbours, true, 0.6, false},
      {tree_check::neighbours, true, 0.3, true},
  };
  for (Case c : cases) {
    SCOPED_TRACE(testing::Message() << (c.check == tree_check::whole_list) << c.by_delete << c.key);
    list_check = c.check;
    std::map<double, node *> by_key;
    for (double k : {0.1, 0.2, 0.3, 0.4, 0.5, 0.6})
      by_key[k] = insert(k, 1);
    tree_put(&root, by_key[0.2], make(0.05)); // 0.1 0.2 [0.05] 0.3 ...
    std::function<void()> change = [&] {
      if (c.by_delete)
        tree_delete(&root, by_key[c.key], list_check);
      else
        insert(c.key, 1);
    };
    if (c.dies) {
      EXPECT_EXIT(change(), testing::KilledBySignal(SIGABRT), "<\\{tree insane\\}>");
    } else {
      change();
    }
    tree_reset(&root);
  }
}

// Inserting 0.5 last makes it the root. Each level halves the indent and gap and doubles the
// slots, and missing records print as ==, down to sixteen slots at the fifth level.
TEST_F(TreeTest, PrintDumpsFiveLevelsBreadthFirst) {
  insert(0.25, 1);
  insert(0.75, 1);
  insert(0.5, 1); // root 0.5 with children 0.25 and 0.75
  ASSERT_EQ(root->left->key, 0.25);
  ASSERT_EQ(root->right->key, 0.75);
  auto row = [](int indent, int gap, std::vector<std::string> slots) {
    std::string line(static_cast<size_t>(indent), ' ');
    for (size_t i = 0; i < slots.size(); i++)
      line += (i ? std::string(static_cast<size_t>(gap), ' ') : "") + slots[i];
    return line + "\n";
  };
  std::string rule(64, '-');
  std::string expected =
      rule + "\n" + row(30, 0, {"0.500/0"}) + row(14, 30, {"0.250/0", "0.750/0"}) +
      row(6, 14, std::vector<std::string>(4, "==")) + row(2, 6, std::vector<std::string>(8, "==")) +
      row(0, 2, std::vector<std::string>(16, "==")) + rule + "\n";
  CaptureStderr();
  tree_print(root);
  EXPECT_EQ(GetCapturedStderr(), expected);
}

// Printing starts from the list's head whatever record is given and brackets that record. The
// second 0.5, inserted with +1, shows as sub-key 1, and a null record prints nothing.
TEST_F(TreeTest, PrintListMarksTheGivenRecord) {
  node *a = insert(0.25, 1);
  node *b = insert(0.5, 1);
  insert(0.75, 1);
  insert(0.5, 1);
  (void)a;
  CaptureStderr();
  tree_print_list(b);
  tree_print_list(nullptr);
  EXPECT_EQ(GetCapturedStderr(), "TREE->0.25000000000000000000/0->[0.50000000000000000000/0]"
                                 "->0.50000000000000000000/1->0.75000000000000000000/0\n");
}

} // namespace
