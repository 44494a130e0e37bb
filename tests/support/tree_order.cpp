// The ordered tree's property, checked from the outside (see tree_order.h).
#include "tree_order.h"

#include <cstdio>
#include <vector>

namespace {
std::string describe(const char *what, const node *n) {
  char text[160];
  snprintf(text, sizeof text, "%s (key %.17g, subkey %d)", what, n->key, n->subkey);
  return text;
}
} // namespace

const node *tree_leftmost(const node *root) {
  while (root && root->left)
    root = root->left;
  return root;
}

std::string tree_order_fault(const node *root, const node *head) {
  if (head && head->prev)
    return describe("the list's first record has a predecessor", head);
  // In-order walk of the tree alongside the list; the tree is finite, so a
  // list that runs in a circle is caught by the comparison.
  std::vector<const node *> path;
  const node *listed = head;
  for (const node *t = root; t || !path.empty();) {
    if (t) {
      path.push_back(t);
      t = t->left;
      continue;
    }
    t = path.back();
    path.pop_back();
    if (!listed)
      return describe("the tree holds a record past the list's end", t);
    if (t != listed)
      return describe("the tree and the list disagree at", t);
    if (const node *next = listed->next) {
      if (next->prev != listed)
        return describe("prev does not mirror next after", listed);
      if (!(listed->key < next->key || (listed->key == next->key && listed->subkey < next->subkey)))
        return describe("the list is out of order after", listed);
    }
    listed = listed->next;
    t = t->right;
  }
  if (listed)
    return describe("the list holds a record the tree does not", listed);
  return "";
}
