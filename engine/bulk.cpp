// Adding many sites at once (a file, a random set, an undo): the outcome of
// adding them one by one, found by sorting the batch once and merging it
// into the schedule in one pass, where one by one each site costs a look-up
// and an insertion in the schedule's tree, a cache miss a level at a
// million sites.
#include <algorithm>
#include <cmath>
#include <new>
#include <set>
#include <vector>

#include "alg_internal.h"
#include "error.h"
#include "tree.h"

using namespace alg;

namespace {
// Below this |x| the step of x never saturates and two sites of one step
// lie within the window site_at searches: the duplicate rule is then the
// same step and a close y, and the batch can be checked step by step.
const double grouped_x_limit = 1e4;

// A batch this many times smaller than the schedule costs less site by site
// than a pass over the whole schedule.
const long schedule_per_batch_site = 16;

using refusal_report = void (*)(long index, void *context);

struct batch_site {
  double x, y;
  long index;
  node *site; // once made, for a site that is kept
};

// Schedule order; among equal x the later site first, since each new site
// goes first among those of its x.
bool schedule_order(const batch_site &a, const batch_site &b) {
  return a.x < b.x || (a.x == b.x && a.index > b.index);
}

bool earlier(const batch_site *a, const batch_site *b) {
  return a->index < b->index;
}

bool in_reach(double x, double y) {
  return std::isfinite(x) && std::isfinite(y) && x >= sweep;
}

long one_by_one(const double *xy, long from, long count, refusal_report refused, void *context) {
  long refusals = 0;
  for (long i = from; i < count; i++) {
    if (alg_add_site(xy[2 * i], xy[2 * i + 1]) == 0)
      continue;
    refusals++;
    if (refused)
      refused(i, context);
  }
  return refusals;
}

bool close_to_any(const std::set<double> &heights, double y) {
  auto above = heights.lower_bound(y);
  if (above != heights.end() && close_heights(*above, y))
    return true;
  return above != heights.begin() && close_heights(*std::prev(above), y);
}

// Whether no two of the heights, those of the schedule's sites of one step
// and those of the batch's, lie close: then no site of the batch is a
// duplicate, in whatever order they come. A long column (a vertical line,
// a grid's columns) is checked with one sort instead of a tree of its
// heights, a look-up and an insertion a site. (Closeness only grows with
// the distance, so sorted neighbours are the pairs to check.)
bool none_close(const std::vector<double> &scheduled,
                const std::vector<const batch_site *> &group) {
  static std::vector<double> all;
  all = scheduled;
  for (const batch_site *s : group)
    all.push_back(s->y);
  std::sort(all.begin(), all.end());
  for (size_t i = 1; i < all.size(); i++)
    if (close_heights(all[i - 1], all[i]))
      return false;
  return true;
}

// Marks the duplicates among the batch (in schedule order): a site whose
// step of x and close y a site of the schedule has, or a site of the batch
// before it that is kept. The schedule is walked once, step by step.
std::vector<char> find_duplicates(const std::vector<batch_site> &sorted, long count) {
  std::vector<char> duplicate(count, 0);
  std::set<double> heights;
  std::vector<double> scheduled;
  std::vector<const batch_site *> group;
  const node *n = el;
  for (size_t first = 0, end; first < sorted.size(); first = end) {
    double step = site_step(sorted[first].x);
    group.clear();
    for (end = first; end < sorted.size() && site_step(sorted[end].x) == step; end++)
      group.push_back(&sorted[end]);
    while (n && site_step(n->x) < step)
      n = n->next;
    scheduled.clear();
    for (const node *m = n; m && site_step(m->x) == step; m = m->next)
      if (m->type == SITE)
        scheduled.push_back(m->y);
    if (group.size() > 8 && none_close(scheduled, group))
      continue;
    heights.clear();
    heights.insert(scheduled.begin(), scheduled.end());
    std::sort(group.begin(), group.end(), earlier);
    for (const batch_site *s : group) {
      if (close_to_any(heights, s->y))
        duplicate[s->index] = 1;
      else
        heights.insert(s->y);
    }
  }
  return duplicate;
}

// Merges the made sites into a schedule that holds nothing applied (and so
// no circle events), as one insertion each before every record of its x
// would: the later site first, each subkey one below the next.
void merge_into_schedule(const std::vector<batch_site> &sorted) {
  node *head = nullptr, *tail = nullptr;
  auto append = [&](node *r) {
    r->prev = tail;
    r->next = nullptr;
    (tail ? tail->next : head) = r;
    tail = r;
  };
  node *old = el;
  long merged = 0;
  for (size_t i = 0; i < sorted.size();) {
    double x = sorted[i].x;
    while (old && old->key < x) {
      node *next = old->next;
      append(old);
      old = next;
    }
    size_t end = i;
    int32_t run = 0;
    for (; end < sorted.size() && sorted[end].x == x; end++)
      run += sorted[end].site != nullptr;
    int32_t lowest = old && old->key == x ? old->subkey : 1;
    for (; i < end; i++) {
      if (node *s = sorted[i].site) {
        s->subkey = lowest - run--;
        append(s);
        merged++;
      }
    }
  }
  while (old) {
    node *next = old->next;
    append(old);
    old = next;
  }
  el = head;
  sched_size += merged;
  tree_rebuild(&es, head, sched_size);
}

// Puts the made sites (in batch order, and in schedule order) into the
// schedule as alg_add_site would have.
void place(const std::vector<node *> &made, const std::vector<batch_site> &sorted) {
  if (last_event) {
    // Something is applied: circle events may lie near a site and move
    // with it, and the sweep may have to step back around it.
    for (node *s : made)
      place_new_site(s);
    return;
  }
  for (node *s : made)
    widest_site_x = std::fmax(widest_site_x, std::fabs(s->x));
  merge_into_schedule(sorted);
}
} // namespace

long alg_add_sites(const double *xy, long count, refusal_report refused, void *context) {
  ALG_EXPECT(xy || count <= 0, "the sites' coordinates");
  site_set_change change;
  if (count <= 0)
    return 0;
  if (count * schedule_per_batch_site < sched_size)
    return one_by_one(xy, 0, count, refused, context);
  std::vector<batch_site> sorted;
  std::vector<char> duplicate;
  std::vector<batch_site *> by_index;
  std::vector<node *> records;
  try {
    for (long i = 0; i < count; i++) {
      double x = xy[2 * i], y = xy[2 * i + 1];
      if (!in_reach(x, y))
        continue;
      if (!(std::fabs(x) < grouped_x_limit))
        return one_by_one(xy, 0, count, refused, context);
      sorted.push_back({x, y, i, nullptr});
    }
    std::sort(sorted.begin(), sorted.end(), schedule_order);
    duplicate = find_duplicates(sorted, count);
    by_index.assign(count, nullptr);
    records.reserve(sorted.size());
  } catch (const std::bad_alloc &) {
    // Nothing is changed yet; one by one, only the sites need memory.
    return one_by_one(xy, 0, count, refused, context);
  }
  for (batch_site &s : sorted)
    by_index[s.index] = &s;

  // In batch order, so that refusals are reported in it. Nothing here
  // allocates but the sites' records.
  long refusals = 0, made_before = count;
  for (long i = 0; i < count && made_before == count; i++) {
    if (duplicate[i])
      continue;
    if (!by_index[i]) {
      site_refused(xy[2 * i], xy[2 * i + 1]);
      refusals++;
      if (refused)
        refused(i, context);
    } else if (node *r = make_site(0.0, 0.0)) {
      records.push_back(r);
    } else {
      made_before = i;
    }
  }
  // The records go to the sites in schedule order, so that the schedule's
  // neighbours, walked by the sweep, are neighbours in memory too.
  size_t next = 0;
  for (batch_site &s : sorted) {
    if (duplicate[s.index] || s.index >= made_before)
      continue;
    s.site = records[next++];
    s.site->key = s.site->x = s.x;
    s.site->y = s.y;
  }
  // From here on the sites themselves, in batch order.
  records.clear();
  for (long i = 0; i < made_before; i++)
    if (by_index[i] && by_index[i]->site)
      records.push_back(by_index[i]->site);
  place(records, sorted);
  if (made_before == count)
    return refusals;
  // Out of memory: the rest, whose duplicates were judged with this site
  // kept, one by one.
  if (refused)
    refused(made_before, context);
  return refusals + 1 + one_by_one(xy, made_before + 1, count, refused, context);
}
