// Undo and redo of the site set. Each change (a site added, removed or
// dragged, Random Points, Load, Reset) files the set as it was before; undo
// and redo bring back a filed set whole and sweep it again to the viewer's
// position, so the sweep line stays where it is. A filed set keeps its
// sites' labels and the next label's number, so that undo and redo bring
// the names back with the places.
#include <X11/Xlib.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "alg.h"
#include "error.h"
#include "quorel_state.h"
#include "site_labels.h"

namespace {

struct labelled_site {
  double x, y;
  int label;
  bool operator==(const labelled_site &o) const { return x == o.x && y == o.y && label == o.label; }
};
// The sites in schedule order, with the number of the next new label.
struct site_set {
  std::vector<labelled_site> sites;
  int next_label = 1;
  bool operator==(const site_set &o) const {
    return sites == o.sites && next_label == o.next_label;
  }
};

std::vector<site_set> undo_list, redo_list;
site_set before_change;
bool change_open = false;

void forget_refusal(long, void *) {
  error_clear();
}

site_set current_sites() {
  site_set set;
  for (node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      set.sites.push_back({n->x, n->y, label_of(n)});
  set.next_label = labels_next();
  return set;
}

void restore(const site_set &set) {
  const std::vector<labelled_site> &sites = set.sites;
  pause_play();
  alg_reset();
  labels_reset();
  // A set placed while the sweep stood left of the square can hold sites
  // there; the engine takes a site only at or ahead of its sweep.
  double lowest = 0.0;
  for (const auto &s : sites)
    lowest = std::min(lowest, s.x);
  if (lowest < 0.0)
    set_engine_sweep(lowest);
  // A new site goes first among sites of equal x: adding the set backwards
  // gives back its order.
  std::vector<double> xy;
  std::vector<int> labels;
  xy.reserve(2 * sites.size());
  for (auto s = sites.rbegin(); s != sites.rend(); ++s) {
    xy.push_back(s->x);
    xy.push_back(s->y);
    labels.push_back(s->label);
  }
  alg_add_sites(xy.data(), (long)sites.size(), forget_refusal, nullptr);
  labels_give(xy.data(), (long)sites.size(), labels.data());
  labels_set_next(set.next_label);
  set_engine_sweep((double)sweep);
  sites_changed();
  status_message(nullptr);
  refresh();
}

// Takes the set from one list, filing the current one on the other.
void step(std::vector<site_set> &from, std::vector<site_set> &to) {
  history_commit();
  if (from.empty()) {
    XBell(display, 0);
    return;
  }
  to.push_back(current_sites());
  site_set sites = std::move(from.back());
  from.pop_back();
  restore(sites);
}

} // namespace

void history_begin() {
  before_change = current_sites();
  change_open = true;
}

void history_commit() {
  labels_tidy();
  sites_changed();
  if (!change_open)
    return;
  change_open = false;
  if (current_sites() == before_change)
    return;
  undo_list.push_back(std::move(before_change));
  redo_list.clear();
}

void DoUndo(Widget, XEvent *, String *, Cardinal *) {
  drag_cancel();
  step(undo_list, redo_list);
}

void DoRedo(Widget, XEvent *, String *, Cardinal *) {
  drag_cancel();
  step(redo_list, undo_list);
}
