// Site labels (see site_labels.h). The table is a hash map from the site's
// node: looking a label up while drawing a frame costs no walk.
#include "site_labels.h"

#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "alg.h"
#include "event_narration.h"

namespace {

std::unordered_map<const node *, int> label_table;
int next_label = 1;

// The sites of the schedule without a label, by their exact place.
std::map<std::pair<double, double>, const node *> unlabelled_by_place() {
  std::map<std::pair<double, double>, const node *> places;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE && label_table.count(n) == 0)
      places.emplace(std::make_pair(n->x, n->y), n);
  return places;
}

} // namespace

void labels_reset() {
  narration_forget();
  label_table.clear();
  next_label = 1;
}

void labels_give(const double *xy, long count, const int *numbers) {
  auto places = unlabelled_by_place();
  for (long i = 0; i < count; i++) {
    auto found = places.find({xy[2 * i], xy[2 * i + 1]});
    if (found == places.end())
      continue;
    int number = numbers ? numbers[i] : next_label;
    label_table[found->second] = number;
    if (number >= next_label)
      next_label = number + 1;
    places.erase(found);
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
  std::unordered_set<const node *> sites;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      sites.insert(n);
  for (auto it = label_table.begin(); it != label_table.end();)
    it = sites.count(it->first) ? std::next(it) : label_table.erase(it);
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
