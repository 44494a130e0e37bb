// Site labels (see site_labels.h). The table is a hash map from the site's
// node: looking a label up while drawing a frame costs no walk.
#include "site_labels.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "alg.h"
#include "event_narration.h"

namespace {

std::unordered_map<const node *, int> label_table;
int next_label = 1;

// A site or a given place, to be matched by place.
struct placed {
  double x, y;
  long index;
  const node *site;
};

bool by_place(const placed &a, const placed &b) {
  return a.x < b.x || (a.x == b.x && a.y < b.y);
}

} // namespace

void labels_reset() {
  narration_forget();
  label_table.clear();
  next_label = 1;
}

void labels_give(const double *xy, long count, const int *numbers) {
  // The sites without a label and the places given, both sorted by place,
  // are matched in one pass: a file of a million sites costs two sorts
  // instead of a tree of the sites and a look-up a place. Of places given
  // twice the first is matched; no two sites share a place.
  std::vector<placed> sites;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && label_table.count(n) == 0)
      sites.push_back({n->x, n->y, 0, n});
  if (sites.empty())
    return;
  std::vector<placed> given;
  given.reserve((size_t)count);
  for (long i = 0; i < count; i++)
    given.push_back({xy[2 * i], xy[2 * i + 1], i, nullptr});
  std::sort(sites.begin(), sites.end(), by_place);
  std::stable_sort(given.begin(), given.end(), by_place);
  std::vector<const node *> site_of((size_t)count, nullptr);
  size_t s = 0, matched = 0;
  for (const placed &g : given) {
    while (s < sites.size() && by_place(sites[s], g))
      s++;
    if (s < sites.size() && !by_place(g, sites[s])) {
      site_of[(size_t)g.index] = sites[s++].site;
      matched++;
    }
  }
  label_table.reserve(label_table.size() + matched);
  for (long i = 0; i < count; i++) {
    if (site_of[(size_t)i] == nullptr)
      continue;
    int number = numbers ? numbers[i] : next_label;
    label_table[site_of[(size_t)i]] = number;
    if (number >= next_label)
      next_label = number + 1;
  }
}

long labels_add_sites(const double *xy, long count, void (*refused)(long index, void *context),
                      void *context) {
  long refusals = alg_add_sites(xy, count, refused, context);
  labels_give(xy, count);
  return refusals;
}

void labels_tidy() {
  narration_forget();
  // When the sites holding a label are as many as the labels, no label
  // belongs to a site that has gone, and the table is left as it is.
  size_t labelled = 0;
  bool unlabelled = false;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE) {
      if (label_table.count(n))
        labelled++;
      else
        unlabelled = true;
    }
  if (labelled != label_table.size()) {
    std::unordered_set<const node *> sites;
    for (const node *n = alg_get_sched(); n; n = n->next)
      if (n->type == SITE)
        sites.insert(n);
    for (auto it = label_table.begin(); it != label_table.end();)
      it = sites.count(it->first) ? std::next(it) : label_table.erase(it);
  }
  if (unlabelled)
    for (const node *n = alg_get_sched(); n; n = n->next)
      if (n->type == SITE && label_table.count(n) == 0)
        label_table[n] = next_label++;
}

int label_of(const node *site) {
  auto found = label_table.find(site);
  return found == label_table.end() ? 0 : found->second;
}

std::string label_name(const node *site) {
  char buf[64];
  if (int number = label_of(site))
    std::snprintf(buf, sizeof buf, "p%d", number);
  else
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", site->x, site->y);
  return buf;
}

int labels_next() {
  return next_label;
}

void labels_set_next(int next) {
  next_label = next;
}
