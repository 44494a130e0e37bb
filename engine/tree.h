// Splay trees of nodes threaded on a doubly linked list, ordered by
// (key, subkey). The engine keeps its schedule and its front in them; the
// operations only the tests and debugging use are in tree_internal.h.
#pragma once

#include <climits>

#include "records.h"

double tree_quantise(double key);

// How much of the list an insertion or deletion checks for order afterwards.
// The whole list catches a record that someone moved out of place anywhere;
// the changed record's neighbours suffice for a tree whose keys never change
// in place (the schedule).
enum class tree_check { whole_list, neighbours };

// Links r, quantising its key, among the records of its key: first of them
// for pos -1, last for +1, by its own subkey for 0; r becomes the root.
void tree_insert(node **root, node *r, int pos, tree_check check = tree_check::whole_list);
// Links r directly after a, a record of the tree, renumbering the run of
// a's key before it when r has that key; checks no order.
void tree_put(node **root, node *a, node *r);

// By place, not by key, for a tree whose keys are not kept up to date (the
// front): each splays the record it names to the root, so the costs are
// amortised logarithmic, and checks no order.
// Links r directly before (or after) t, a record of the tree.
void tree_link(node **root, node *t, node *r, bool before_t);
// Takes r, a record of the tree, out; its own links are left stale.
void tree_unlink(node **root, node *r);
// Gives r, linked by place among records of its own key, a subkey between
// its neighbours' in the run of that key; only when they leave no room is
// the run numbered again, spread out.
void tree_fit_subkey(node *r);
// The first record in list order for which side() is <= 0, given that
// side() is > 0 for every record before it and <= 0 for every record after
// it; null if none. One descent, then a splay.
node *tree_descend(node **root, int (*side)(const node *, const void *), const void *context);
// For a large tree whose keys never change in place (the schedule):
// insertion, removal and look-up by key that splay only a record found deeper than `depth_limit`
// (tree_depth_limit of the tree's size). A shallow record costs no more than
// the limit without splaying, and a splayed one pays for itself as in any
// splay tree, so the costs stay amortised logarithmic while the splaying,
// whose writes to records all over the tree made it the sweep's largest
// cost, is rare.
int tree_depth_limit(long records);
// As tree_insert with tree_check::neighbours, but the key is kept exactly as
// given (the schedule is ordered by exact x): r goes in as a leaf
// where the search for its place ends. The search starts near `finger`, a
// record of the tree (or null), when that sorts before r's place: records
// are inserted near where the sweep stands, and the path from the root to
// there is mostly the same path again.
void tree_insert_leaf(node **root, node *r, int pos, int depth_limit, const node *finger = nullptr);
// Takes r, a record of the tree, out where it is, its predecessor in the
// list taking its place when it has two children, and checks the order of
// r's former neighbours; r's own links are left stale. A record deeper than
// `depth_limit` is splayed to the root first.
void tree_remove(node **root, node *r, int depth_limit = INT_MAX);
// The first record in list order whose key is at least key; null if none.
// The end of the search path is splayed as tree_insert_leaf splays, so that
// repeated look-ups stay logarithmic whatever the tree's shape.
node *tree_seek_leaf(node **root, double key, int depth_limit);
// Makes the `count` records of the list that starts at `first` (linked in
// order through prev and next) a balanced tree: for a list merged in one
// pass, in place of an insertion a record.
void tree_rebuild(node **root, node *first, long count);

// The first way in which the tree under root and the list from head break
// the order every tree keeps (the list holds exactly the tree's records in
// (key, subkey) order, prev mirroring next, each child's `up` naming its
// parent), or null when they keep it; *at, when given, is the record
// concerned. Walks the whole tree.
const char *tree_order_fault(const node *root, const node *head, const node **at = nullptr);
