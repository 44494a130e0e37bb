// The one property every ordered tree of the engine keeps: its threaded list
// holds exactly the tree's records, in (key, subkey) order, with prev
// mirroring next.
#pragma once

#include <string>

#include "records.h"

// The first way in which the tree under root and the list from head break
// that property, or "" when they keep it.
std::string tree_order_fault(const node *root, const node *head);

// The tree's first record in in-order, where its list has to start; null
// for an empty tree.
const node *tree_leftmost(const node *root);
