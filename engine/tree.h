// Splay trees of nodes threaded on a doubly linked list, ordered by
// (key, subkey).
#pragma once

#include "alg.h"

extern double bigfloat;
// Path stack used by splaying (exposed for tests).
extern node **stack;
extern int cstack, nstack;

double tree_quantise(double key);

void tree_insert(node **root, node *r, int pos);
// As tree_insert, but the key is kept exactly as given (the schedule is
// ordered by exact x).
void tree_insert_exact(node **root, node *r, int pos);
void tree_put(node **root, node *a, node *r);
node *tree_find(node *root, double key);
// First record in list order whose key is at least key; null if none.
node *tree_first_at_least(node *root, double key);
int tree_delete(node **root, node *r);
void tree_reset(node **root);
void tree_print(node *root);
void tree_print_list(node *r);

// When off, changes check only the changed record against its list
// neighbours instead of walking the whole list (the schedule's keys never
// change in place, so its neighbours suffice).
void tree_check_whole_list(bool on);
