// Undo and redo of the site set. Each change (a site added, removed or
// dragged, Random Points, Load, Reset) files the set as it was before; undo
// and redo bring back a filed set whole and sweep it again to the viewer's
// position, so the sweep line stays where it is. A filed set keeps its
// sites' labels and the next label's number, so that undo and redo bring
// the names back with the places.
#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "error.h"
#include "quorel_quit.h"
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
site_set saved_set; // as last loaded or saved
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

std::string sites_word(size_t n) {
  return std::to_string(n) + (n == 1 ? " site" : " sites");
}

// What going from one set to the other did, for the status line: "undo: 3
// sites removed, 9 left", "redo: p4 moved".
std::string change_text(const char *what, const site_set &was, const site_set &now) {
  auto has = [](const site_set &set, const labelled_site &s) {
    return std::find(set.sites.begin(), set.sites.end(), s) != set.sites.end();
  };
  size_t added = 0, removed = 0;
  int moved_label = 0;
  for (const labelled_site &s : now.sites)
    if (!has(was, s)) {
      added++;
      moved_label = s.label;
    }
  for (const labelled_site &s : was.sites)
    removed += has(now, s) ? 0 : 1;
  std::string text = std::string(what) + ": ";
  if (added == 1 && removed == 1 && moved_label > 0)
    text += "p" + std::to_string(moved_label) + " moved";
  else if (added > 0 && removed > 0)
    text += sites_word(added) + " back, " + sites_word(removed) + " gone";
  else if (added > 0)
    text += sites_word(added) + " added";
  else
    text += sites_word(removed) + " removed";
  return text + ", " + sites_word(now.sites.size()) + " now";
}

// Takes the set from one list, filing the current one on the other.
void step(std::vector<site_set> &from, std::vector<site_set> &to, const char *what) {
  history_commit();
  if (from.empty()) {
    XBell(display, 0);
    status_message((std::string("nothing to ") + what).c_str());
    return;
  }
  site_set was = current_sites();
  to.push_back(was);
  site_set sites = std::move(from.back());
  from.pop_back();
  restore(sites);
  status_message(change_text(what, was, current_sites()).c_str());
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
  // A file's message ("saved to ...") stays until the sites change.
  status_message(nullptr);
  undo_list.push_back(std::move(before_change));
  redo_list.clear();
}

bool history_unsaved() {
  return current_sites().sites != saved_set.sites;
}

void history_mark_saved() {
  saved_set = current_sites();
}

void DoUndo(Widget, XEvent *, String *, Cardinal *) {
  drag_cancel();
  step(undo_list, redo_list, "undo");
}

void DoRedo(Widget, XEvent *, String *, Cardinal *) {
  drag_cancel();
  step(redo_list, undo_list, "redo");
}
