// Kept states (see alg.h): byte copies of the engine's records, stacks and
// heads. The records hold pointers to each other, so a copy goes back into
// the very blocks it came from; the pools free no block between two resets,
// and a reset drops every copy first. What only the site set decides (the
// widest site) is the same in every copy.
#include <cmath>
#include <memory>
#include <new>
#include <vector>

#include "alg_internal.h"
#include "stk.h"

using namespace alg;

namespace {
struct kept_state {
  long serial;
  double sweep;
  node *el, *es, *pl, *pf, *last_event;
  edge *edges;
  long sched_size, front_size, pending_size, edge_size;
  pool_copy sites, nodes, edge_records;
  stk_copy stacks;
  size_t bytes;
  bool pinned; // never the one that goes for room
};

const size_t most_kept = 4;
size_t budget = 0;
long long_replay = 20000;
long restores = 0;
long made = 0, started_from = 0, standing_on = 0;
int changes_under_way = 0;
std::vector<std::unique_ptr<kept_state>> kept; // oldest first

// What a copy of the engine as it stands takes.
size_t bytes_to_keep() {
  size_t bytes =
      sizeof(kept_state) + istkcur * sizeof(int32_t) + (estkcur + nstkcur) * sizeof(void *);
  for (const record_pool *p : {&site_pool, &node_pool, &edge_pool})
    bytes += pool_bytes_in_use(*p);
  return bytes;
}

std::unique_ptr<kept_state> copy_of_engine() {
  std::unique_ptr<kept_state> k(new (std::nothrow) kept_state());
  if (!k || !pool_save(site_pool, k->sites) || !pool_save(node_pool, k->nodes) ||
      !pool_save(edge_pool, k->edge_records) || !stk_save(k->stacks))
    return nullptr;
  k->sweep = sweep;
  k->el = el;
  k->es = es;
  k->pl = pl;
  k->pf = pf;
  k->last_event = last_event;
  k->edges = edges;
  k->sched_size = sched_size;
  k->front_size = front_size;
  k->pending_size = pending_size;
  k->edge_size = edge_size;
  k->bytes = bytes_to_keep();
  k->serial = ++made;
  return k;
}

bool put_back(const kept_state &k) {
  if (!stk_load(k.stacks))
    return false;
  pool_load(site_pool, k.sites);
  pool_load(node_pool, k.nodes);
  pool_load(edge_pool, k.edge_records);
  sweep = k.sweep;
  el = k.el;
  es = k.es;
  pl = k.pl;
  pf = k.pf;
  last_event = k.last_event;
  edges = k.edges;
  sched_size = k.sched_size;
  front_size = k.front_size;
  pending_size = k.pending_size;
  edge_size = k.edge_size;
  return true;
}

void drop_all() {
  kept.clear();
  standing_on = 0;
}

// Makes room for `needed` more bytes and one more copy, the oldest
// unpinned copies going first; false when the pinned ones leave too little.
bool make_room_for(size_t needed) {
  size_t total = needed, count = 1;
  for (const auto &k : kept) {
    total += k->bytes;
    count++;
  }
  for (auto k = kept.begin(); k != kept.end() && (count > most_kept || total > budget);)
    if ((*k)->pinned) {
      k++;
    } else {
      total -= (*k)->bytes;
      count--;
      k = kept.erase(k);
    }
  return count <= most_kept && total <= budget;
}

// Keeps a copy of the engine as it stands; its number, or 0 when none was
// kept. A copy at the same position as the new one goes first: the two
// would be the same state.
long keep_copy(bool make_room, bool pinned) {
  if (changes_under_way || budget == 0)
    return 0;
  size_t needed = bytes_to_keep();
  if (needed > budget)
    return 0;
  for (auto k = kept.begin(); k != kept.end();)
    if ((*k)->sweep == sweep && !(*k)->pinned && (*k)->last_event == last_event)
      k = kept.erase(k);
    else
      k++;
  if (make_room) {
    if (!make_room_for(needed))
      return 0;
  } else {
    size_t total = needed;
    for (const auto &k : kept)
      total += k->bytes;
    if (kept.size() >= most_kept || total > budget)
      return 0;
  }
  std::unique_ptr<kept_state> copy = copy_of_engine();
  if (!copy)
    return 0;
  copy->pinned = pinned;
  standing_on = copy->serial;
  kept.push_back(std::move(copy));
  return standing_on;
}

kept_state *find_copy(long serial) {
  for (const auto &k : kept)
    if (k->serial == serial)
      return k.get();
  return nullptr;
}

// Whether at least long_replay records lie between the sweep and a kept
// state at `at`, on the side the move goes to.
bool far_enough(double at) {
  long records = 0;
  if (at > sweep) {
    for (const node *n = last_event ? last_event->next : el; n && n->x <= at; n = n->next)
      if (++records >= long_replay)
        return true;
  } else {
    for (const node *n = last_event; n && n->x >= at; n = n->prev)
      if (++records >= long_replay)
        return true;
  }
  return false;
}
} // namespace

namespace alg {
site_set_change::site_set_change() {
  drop_all();
  changes_under_way++;
}
site_set_change::~site_set_change() {
  changes_under_way--;
}

bool start_from_kept_state(double position) {
  started_from = 0;
  if (changes_under_way)
    return false;
  // The kept state nearest the target on the way there: the move from it
  // replays the records up to the target the way this move would.
  const kept_state *best = nullptr;
  for (const auto &k : kept) {
    bool on_the_way = position > sweep ? k->sweep > sweep && k->sweep <= position
                                       : k->sweep < sweep && k->sweep >= position;
    if (on_the_way && (!best || std::abs(position - k->sweep) < std::abs(position - best->sweep)))
      best = k.get();
  }
  if (!best || !far_enough(best->sweep) || !put_back(*best))
    return false;
  restores++;
  started_from = standing_on = best->serial;
  return true;
}

void keep_state_after(long replayed) {
  if (replayed > 0)
    standing_on = 0;
  if (replayed >= long_replay)
    keep_copy(true, false);
}
} // namespace alg

void alg_keep_states(size_t budget_bytes, long replay) {
  drop_all();
  budget = budget_bytes;
  long_replay = replay < 1 ? 1 : replay;
}

alg_kept_info alg_get_kept() {
  alg_kept_info info{(int)kept.size(), 0, restores, started_from, standing_on};
  for (const auto &k : kept)
    info.bytes += k->bytes;
  return info;
}

long alg_keep_state_now(bool make_room, bool pinned) {
  return keep_copy(make_room, pinned);
}

bool alg_put_back_state(long serial) {
  const kept_state *k = find_copy(serial);
  if (!k || changes_under_way || !put_back(*k))
    return false;
  standing_on = serial;
  return true;
}

long alg_state_copy() {
  const kept_state *k = find_copy(standing_on);
  return k && k->sweep == sweep && k->last_event == last_event ? standing_on : 0;
}

void alg_pin_state(long serial, bool pinned) {
  if (kept_state *k = find_copy(serial))
    k->pinned = pinned;
}

int alg_list_kept(alg_kept_copy *out, int most) {
  int n = 0;
  for (const auto &k : kept)
    if (n < most)
      out[n++] = {k->serial, k->sweep, k->last_event, k->bytes, k->pinned};
  return n;
}
