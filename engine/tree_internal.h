// The ordered tree's operations that the engine itself does not use: kept
// for the tree's tests and for debugging, with the path stack that splaying
// by key works on. Not for the viewer or the renderer.
#pragma once

#include "tree.h"

// Path stack used by splaying by key: empty between operations, grown by 64
// entries when a search path is longer than it, never shrunk.
extern node **stack;
extern int cstack, nstack;

// Records the tree's operations have visited since start-up: on search
// paths, splayed, renumbered or passed on the way to the root. For tests
// that show what a run of operations costs, without timing it.
extern long tree_visits;

// The first record in list order whose key equals the quantised key, or
// null; changes nothing.
node *tree_find(node *root, double key);
// Takes r, a record of the tree, out after splaying it by its key to the
// root; returns 0. A record not in the tree aborts.
int tree_delete(node **root, node *r, tree_check check = tree_check::whole_list);
// Empties the tree. The records stay their owner's, unlinked: the engine
// takes them from pools, which give them back all at once.
void tree_reset(node **root);
// Debug dumps on standard error: the first five levels of the tree, and
// the list with r marked.
void tree_print(node *root);
void tree_print_list(node *r);
