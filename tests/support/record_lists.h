// The engine's three lists as vectors, for tests that look at every record.
#pragma once

#include <vector>

#include "alg.h"

// Every schedule node, in schedule order.
std::vector<node *> schedule_nodes();
// The schedule nodes of one type (SITE, CIRCLE, ...), in schedule order.
std::vector<node *> schedule_nodes_of(int type);
// The arcs of the front, lowest first.
std::vector<node *> front_arcs();
// The Voronoi edges, newest first.
std::vector<edge *> edge_list();
