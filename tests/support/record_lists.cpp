// The engine's three lists as vectors (see record_lists.h).
#include "record_lists.h"

// Copies pointers, not records. The vector therefore shows the engine's records as they are when
// read, and engine calls made later can change them.
std::vector<node *> schedule_nodes() {
  std::vector<node *> out;
  for (node *n = alg_get_sched(); n; n = n->next)
    out.push_back(n);
  return out;
}

std::vector<node *> schedule_nodes_of(int type) {
  std::vector<node *> out;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == type)
      out.push_back(n);
  return out;
}

std::vector<node *> front_arcs() {
  std::vector<node *> out;
  for (node *a = alg_get_pfront(); a; a = a->next)
    out.push_back(a);
  return out;
}

std::vector<edge *> edge_list() {
  std::vector<edge *> out;
  for (edge *e = alg_get_edges(); e; e = e->next)
    out.push_back(e);
  return out;
}
