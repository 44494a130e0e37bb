// The ordered tree: bottom-up splaying over an explicit path stack, with the
// threaded list kept in step. Records also carry their parent (`up`), so a
// known record can be splayed to the root by where it is, without its key:
// the front's keys are only brought up to date once per requested position.
#include "tree_internal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "error.h"
#include "tolerances.h"

node **stack = nullptr;
int cstack = 0, nstack = 0;
long tree_visits = 0;

namespace {
void push(node *r) {
  tree_visits++;
  if (cstack >= nstack) {
    int grown_size = nstack + 64;
    node **grown = static_cast<node **>(malloc(sizeof(node *) * grown_size));
    if (!grown) {
      warn("malloc returned zero [%d]\n", grown_size);
      exit(1);
    }
    if (nstack > 0)
      memcpy(grown, stack, sizeof(node *) * nstack);
    free(stack);
    stack = grown;
    nstack = grown_size;
  }
  stack[cstack++] = r;
}

node *pop() {
  return cstack > 0 ? stack[--cstack] : nullptr;
}

bool before(double key, int32_t subkey, const node *r) {
  return key < r->key || (key == r->key && subkey < r->subkey);
}

bool in_order(const node *a, const node *b) {
  return a->key < b->key || (a->key == b->key && a->subkey < b->subkey);
}

void adopt(node *n) {
  if (n->left)
    n->left->up = n;
  if (n->right)
    n->right->up = n;
}

node *splay_path();

// Bottom-up splay of the last record on the search path of (key, subkey).
node *splay(node *root, double key, int32_t subkey) {
  for (node *t = root; t;) {
    push(t);
    if (before(key, subkey, t))
      t = t->left;
    else if (key != t->key || subkey != t->subkey)
      t = t->right;
    else
      break;
  }
  return splay_path();
}

// Splays x to the top of the subtree whose root is the first record of its
// chain of parents (the caller cuts the chain where the subtree ends).
node *splay_record(node *x) {
  int first = cstack;
  for (node *n = x; n; n = n->up)
    push(n);
  for (int i = first, j = cstack - 1; i < j; i++, j--) {
    node *t = stack[i];
    stack[i] = stack[j];
    stack[j] = t;
  }
  return splay_path();
}

// Splays the last record on the stack, which holds a path from a subtree's
// root down to it, to that subtree's root; empties the stack. The result
// has no parent.
node *splay_path() {
  node *x = pop();
  node *p = pop();
  if (!p) {
    if (x)
      x->up = nullptr;
    return x;
  }
  for (;;) {
    node *g = pop();
    if (!g) {
      if (p->left == x) {
        p->left = x->right;
        x->right = p;
      } else {
        p->right = x->left;
        x->left = p;
      }
      adopt(p);
      adopt(x);
      x->up = nullptr;
      return x;
    }
    if (p->left == x && g->left == p) {
      g->left = p->right;
      p->left = x->right;
      p->right = g;
      x->right = p;
    } else if (p->left == x) {
      g->right = x->left;
      p->left = x->right;
      x->left = g;
      x->right = p;
    } else if (g->right == p) {
      g->right = p->left;
      p->right = x->left;
      p->left = g;
      x->left = p;
    } else {
      g->left = x->right;
      p->right = x->left;
      x->right = g;
      x->left = p;
    }
    adopt(g);
    adopt(p);
    adopt(x);
    node *ancestor = pop();
    if (!ancestor) {
      x->up = nullptr;
      return x;
    }
    if (ancestor->left == g)
      ancestor->left = x;
    else
      ancestor->right = x;
    x->up = ancestor;
    p = ancestor;
  }
}

[[noreturn]] void insane() {
  error_set("tree insane");
  abort();
}

// After a change at record r (or, after a deletion, at its former
// neighbour): either the whole list or just r's neighbourhood.
void sanity(node *root, node *r, tree_check check) {
  if (check == tree_check::whole_list) {
    node *n = root;
    while (n->left)
      n = n->left;
    for (; n->next; n = n->next)
      if (!in_order(n, n->next))
        insane();
    return;
  }
  if (r && r->prev && !in_order(r->prev, r))
    insane();
  if (r && r->next && !in_order(r, r->next))
    insane();
}

// Threads r into the list directly before (or after) t.
void thread_beside(node *t, node *r, bool before_t) {
  if (before_t) {
    r->prev = t->prev;
    if (t->prev)
      t->prev->next = r;
    r->next = t;
    t->prev = r;
  } else {
    r->next = t->next;
    if (t->next)
      t->next->prev = r;
    r->prev = t;
    t->next = r;
  }
}

// Links r beside t, which is the root, and makes r the root.
void link_beside(node **root, node *t, node *r, bool before_t) {
  if (before_t) {
    r->left = t->left;
    t->left = nullptr;
    r->right = t;
  } else {
    r->right = t->right;
    t->right = nullptr;
    r->left = t;
  }
  thread_beside(t, r, before_t);
  adopt(t);
  adopt(r);
  r->up = nullptr;
  *root = r;
}

// Where r goes beside t, the last record on the search path of its key
// (and of the subkey `pos` asks for): whether before t, and r's subkey.
bool place_beside(const node *t, node *r, int pos) {
  bool before_t;
  if (r->key < t->key) {
    before_t = true;
    if (pos != 0)
      r->subkey = t->prev && t->prev->key == r->key ? t->prev->subkey + 1 : 0;
  } else if (r->key > t->key) {
    before_t = false;
    if (pos != 0)
      r->subkey = t->next && t->next->key == r->key ? t->next->subkey - 1 : 0;
  } else if (pos == -1) {
    r->subkey = t->subkey - 1;
    before_t = true;
  } else if (pos == 1) {
    r->subkey = t->subkey + 1;
    before_t = false;
  } else if (r->subkey != t->subkey) {
    before_t = r->subkey < t->subkey;
  } else {
    error_set("tree_insert: collision! (%lf,%d)", r->key, r->subkey);
    abort();
  }
  return before_t;
}

int32_t probe_for(const node *r, int pos) {
  return pos == -1 ? -2147483647 : pos == 1 ? 2147483647 : r->subkey;
}

void check_pos(int pos) {
  if (pos < -1 || pos > 1) {
    error_set("tree_insert: bad pos %d", pos);
    abort();
  }
}

void insert(node **root, node *r, int pos, tree_check check) {
  check_pos(pos);
  r->key = tree_quantise(r->key);
  if (!*root) {
    r->subkey = 0;
    r->left = r->right = r->prev = r->next = r->up = nullptr;
    *root = r;
  } else {
    node *t = splay(*root, r->key, probe_for(r, pos));
    link_beside(root, t, r, place_beside(t, r, pos));
  }
  sanity(*root, r, check);
}
} // namespace

double tree_quantise(double key) {
  double scaled = key * key_scale;
  int32_t whole;
  if (std::isnan(scaled))
    whole = 0;
  else if (scaled >= 2147483647.0)
    whole = 2147483647;
  else if (scaled <= -2147483648.0)
    whole = -2147483647 - 1;
  else
    whole = static_cast<int32_t>(scaled);
  return static_cast<double>(whole) / key_scale;
}

void tree_insert(node **root, node *r, int pos, tree_check check) {
  insert(root, r, pos, check);
}

void tree_put(node **root, node *a, node *r) {
  node *t = *root ? splay(*root, a->key, a->subkey) : nullptr;
  if (t != a) {
    if (t)
      *root = t;
    error_set("tree_put: sanity check - fatal");
    abort();
  }
  link_beside(root, a, r, false);
  if (r->key != a->key)
    return;
  r->subkey = a->subkey;
  for (node *n = a, *succ = r;; succ = n, n = n->prev) {
    tree_visits++;
    n->subkey = succ->subkey - 1;
    if (!n->prev || n->prev->key != n->key)
      break;
  }
}

node *tree_find(node *root, double key) {
  double q = tree_quantise(key);
  for (node *n = root; n;) {
    if (q < n->key) {
      n = n->left;
    } else if (q > n->key) {
      n = n->right;
    } else {
      while (n->prev && n->prev->key == n->key)
        n = n->prev;
      return n;
    }
  }
  return nullptr;
}

namespace {
// Takes r, the root, out of the tree; returns the new root.
node *unlink_root(node *r) {
  node *top;
  if (r->left) {
    // r's predecessor is the greatest record of its left subtree.
    r->left->up = nullptr;
    top = splay_record(r->prev);
    if (top != r->prev || top->right)
      insane();
    top->right = r->right;
    adopt(top);
    top->next = r->next;
    if (r->next)
      r->next->prev = top;
  } else {
    top = r->right;
    if (top)
      top->up = nullptr;
    if (r->next)
      r->next->prev = nullptr;
  }
  r->up = nullptr;
  return top;
}

// Whether r is a record of the tree at root: its chain of parents ends there.
bool in_tree(node *root, const node *r) {
  const node *n = r;
  for (; n->up; n = n->up)
    tree_visits++;
  return root && n == root;
}
} // namespace

int tree_delete(node **root, node *r, tree_check check) {
  node *t = *root ? splay(*root, r->key, r->subkey) : nullptr;
  if (t)
    *root = t;
  if (t != r) {
    error_set("tree_delete: no such node [%.20lf,%d] (0x%lx)", r->key, r->subkey,
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)));
    abort();
  }
  node *top = unlink_root(r);
  *root = top;
  if (top)
    sanity(top, r->prev ? r->prev : r->next, check);
  return 0;
}

void tree_link(node **root, node *t, node *r, bool before_t) {
  if (!in_tree(*root, t)) {
    error_set("tree_link: record not in the tree");
    abort();
  }
  splay_record(t);
  link_beside(root, t, r, before_t);
}

void tree_unlink(node **root, node *r) {
  if (!in_tree(*root, r)) {
    error_set("tree_unlink: record not in the tree");
    abort();
  }
  *root = unlink_root(splay_record(r));
}

void tree_fit_subkey(node *r) {
  const node *below = r->prev && r->prev->key == r->key ? r->prev : nullptr;
  const node *above = r->next && r->next->key == r->key ? r->next : nullptr;
  int64_t lo = below ? below->subkey : INT32_MIN, hi = above ? above->subkey : INT32_MAX;
  if (!below && !above) {
    r->subkey = 0;
    return;
  }
  if (hi - lo >= 2) {
    r->subkey = static_cast<int32_t>(below && above ? lo + (hi - lo) / 2 : below ? lo + 1 : hi - 1);
    return;
  }
  // No room: the run is numbered again, spread over a range that leaves
  // room between any two records (and before and after the run) for many
  // more, so that renumbering stays rare.
  node *first = r;
  long length = 1;
  for (; first->prev && first->prev->key == r->key; first = first->prev)
    tree_visits++;
  for (const node *n = first->next; n && n->key == r->key; n = n->next)
    length++;
  int64_t spacing = std::max<int64_t>(1, (int64_t(1) << 30) / length);
  int64_t subkey = -(length / 2) * spacing;
  for (node *n = first; n && n->key == r->key; n = n->next, tree_visits++, subkey += spacing)
    n->subkey = static_cast<int32_t>(subkey);
}

node *tree_descend(node **root, int (*side)(const node *, const void *), const void *context) {
  node *found = nullptr;
  for (node *n = *root; n; tree_visits++) {
    if (side(n, context) <= 0) {
      found = n;
      n = n->left;
    } else {
      n = n->right;
    }
  }
  if (found)
    *root = splay_record(found);
  return found;
}

namespace {
// A balanced tree of the next `count` records of the list from `cursor`,
// which it moves past them; returns its root.
node *build_balanced(node *&cursor, long count) {
  if (count == 0)
    return nullptr;
  long below = (count - 1) / 2;
  node *left = build_balanced(cursor, below);
  node *top = cursor;
  cursor = cursor->next;
  top->left = left;
  top->right = build_balanced(cursor, count - 1 - below);
  adopt(top);
  return top;
}
} // namespace

void tree_rebuild(node **root, node *first, long count) {
  node *cursor = first;
  *root = build_balanced(cursor, count);
  if (*root)
    (*root)->up = nullptr;
}

void tree_reset(node **root) {
  node *n = *root;
  if (!n)
    return;
  while (n->prev)
    n = n->prev;
  // Unlinked, so that no stale link leads back into the emptied tree.
  while (n) {
    node *next = n->next;
    n->left = n->right = n->prev = n->next = n->up = nullptr;
    n = next;
  }
  *root = nullptr;
}

void tree_print(node *root) {
  static const char rule[] = "----------------------------------------------------------------";
  node *slots[31];
  slots[0] = root;
  for (int i = 1; i < 31; i++) {
    node *parent = slots[(i - 1) / 2];
    slots[i] = parent ? (i % 2 ? parent->left : parent->right) : nullptr;
  }
  warn("%s\n%30s", rule, "");
  int width = 31;
  for (int level = 0, first = 0; level < 5; level++) {
    int count = 1 << level;
    for (int j = 0; j < count; j++) {
      if (j > 0)
        warn("%*s", 2 * width - 2, "");
      node *n = slots[first + j];
      if (n)
        warn("%1.3f/%d", n->key, n->subkey);
      else
        warn("==");
    }
    warn("\n");
    first += count;
    width = (width + 1) / 2;
    if (level < 4)
      warn("%*s", width - 2, "");
  }
  warn("%s\n", rule);
}

void tree_print_list(node *r) {
  if (!r)
    return;
  node *n = r;
  while (n->prev)
    n = n->prev;
  warn("TREE");
  for (; n; n = n->next)
    warn(n == r ? "->[%.20lf/%d]" : "->%.20lf/%d", n->key, n->subkey);
  warn("\n");
}

int tree_depth_limit(long records) {
  int bits = 0;
  for (long n = records; n > 0; n >>= 1)
    bits++;
  return 2 * bits + 8;
}

namespace {
// Splays r, at the end of a search path `depth` records long, to the root
// when the path was longer than the limit.
void splay_if_deep(node **root, node *r, int depth, int depth_limit) {
  if (depth > depth_limit)
    *root = splay_record(r);
}

// Puts `to` where `from` hangs, for from's parent (or the root).
void replace_child(node **root, node *from, node *to) {
  node *parent = from->up;
  if (!parent)
    *root = to;
  else if (parent->left == from)
    parent->left = to;
  else
    parent->right = to;
  if (to)
    to->up = parent;
}
} // namespace

namespace {
// Where a search for (key, subkey) may start instead of the root: the
// lowest ancestor of `finger` (a record that sorts before it) whose subtree
// holds every record between the finger and it, since the subtree of a left
// child reaches up to its parent. Also how deep that ancestor lies.
node *start_near(node *root, const node *finger, double key, int32_t subkey, int &depth) {
  if (!finger || before(key, subkey, finger)) {
    depth = 0;
    return root;
  }
  node *start = nullptr;
  int climbed = 0, start_climbed = 0;
  for (const node *n = finger; n->up; n = n->up) {
    tree_visits++;
    climbed++;
    if (!start && n->up->left == n && before(key, subkey, n->up)) {
      start = const_cast<node *>(n);
      start_climbed = climbed - 1;
    }
  }
  if (!start)
    return depth = 0, root;
  depth = climbed - start_climbed;
  return start;
}
} // namespace

void tree_insert_leaf(node **root, node *r, int pos, int depth_limit, const node *finger) {
  check_pos(pos);
  r->left = r->right = nullptr;
  if (!*root) {
    r->subkey = 0;
    r->prev = r->next = r->up = nullptr;
    *root = r;
  } else {
    int32_t probe = probe_for(r, pos);
    int depth;
    node *t = start_near(*root, finger, r->key, probe, depth);
    depth++;
    for (;;) {
      node *child;
      if (before(r->key, probe, t))
        child = t->left;
      else if (r->key != t->key || probe != t->subkey)
        child = t->right;
      else
        break;
      if (!child)
        break;
      t = child;
      depth++;
      tree_visits++;
    }
    // r becomes t's child on its side, or, where that is taken (the search
    // stopped at r's very key and subkey), the child on the other side of
    // the list neighbour between them, which has none there.
    bool before_t = place_beside(t, r, pos);
    node *parent;
    if (before_t) {
      parent = t->left ? t->prev : t;
      (t->left ? parent->right : parent->left) = r;
    } else {
      parent = t->right ? t->next : t;
      (t->right ? parent->left : parent->right) = r;
    }
    thread_beside(t, r, before_t);
    r->up = parent;
    splay_if_deep(root, r, depth, depth_limit);
  }
  sanity(*root, r, tree_check::neighbours);
}

void tree_remove(node **root, node *r, int depth_limit) {
  int depth = 0;
  const node *top = r;
  for (; top->up; top = top->up, depth++)
    tree_visits++;
  if (!*root || top != *root) {
    error_set("tree_remove: no such node [%.20lf,%d] (0x%lx)", r->key, r->subkey,
              static_cast<unsigned long>(reinterpret_cast<uintptr_t>(r)));
    abort();
  }
  // Removals never splay otherwise, so a long path to a removed record
  // would stay long for the next one: it comes up as a deep insertion's
  // does (a sweep back removes the events its forward sweep inserted).
  if (depth > depth_limit)
    *root = splay_record(r);
  if (r->left && r->right) {
    // The predecessor is the greatest record of the left subtree: it has no
    // right child, and takes r's place.
    node *p = r->prev;
    if (p != r->left) {
      p->up->right = p->left;
      if (p->left)
        p->left->up = p->up;
      p->left = r->left;
      p->left->up = p;
    }
    p->right = r->right;
    p->right->up = p;
    replace_child(root, r, p);
  } else {
    replace_child(root, r, r->left ? r->left : r->right);
  }
  if (r->prev)
    r->prev->next = r->next;
  if (r->next)
    r->next->prev = r->prev;
  r->up = nullptr;
  if (*root)
    sanity(*root, r->prev ? r->prev : r->next, tree_check::neighbours);
}

node *tree_seek_leaf(node **root, double key, int depth_limit) {
  node *found = nullptr, *last = nullptr;
  int depth = 0;
  for (node *n = *root; n; depth++, tree_visits++) {
    last = n;
    if (n->key >= key) {
      found = n;
      n = n->left;
    } else {
      n = n->right;
    }
  }
  // The end of a long path comes up, and the path's records with it.
  if (last)
    splay_if_deep(root, last, depth, depth_limit);
  return found;
}

const char *tree_order_fault(const node *root, const node *head, const node **at) {
  const node *where = nullptr;
  const char *fault = nullptr;
  auto fail = [&](const char *what, const node *n) {
    fault = what;
    where = n;
  };
  if (head && head->prev)
    fail("the list's first record has a predecessor", head);
  else if (root && root->up)
    fail("the root has a parent", root);
  // In-order walk of the tree alongside the list; the tree is finite, so a
  // list that runs in a circle is caught by the comparison.
  std::vector<const node *> path;
  const node *listed = head;
  for (const node *t = root; !fault && (t || !path.empty());) {
    if (t) {
      for (const node *child : {t->left, t->right})
        if (child && child->up != t)
          fail("a child's up does not name its parent", child);
      path.push_back(t);
      t = t->left;
      continue;
    }
    t = path.back();
    path.pop_back();
    if (!listed) {
      fail("the tree holds a record past the list's end", t);
    } else if (t != listed) {
      fail("the tree and the list disagree at", t);
    } else if (const node *next = listed->next) {
      if (next->prev != listed)
        fail("prev does not mirror next after", listed);
      else if (!in_order(listed, next))
        fail("the list is out of order after", listed);
    }
    if (listed)
      listed = listed->next;
    t = t->right;
  }
  if (!fault && listed)
    fail("the list holds a record the tree does not", listed);
  if (at)
    *at = where;
  return fault;
}
