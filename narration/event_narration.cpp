// Event narration (see event_narration.h). Everything is read from the
// schedule after the fact: a circle event keeps its three sites, its
// position and its radius, and the event that scheduled it; a site event's
// arc says how the site was placed. What the engine does not keep is an arc's
// neighbours at the moment of an earlier event, so those are recovered by
// undoing, in thought, the circle events applied after it.
#include "event_narration.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "alg.h"
#include "queries.h"
#include "site_labels.h"

namespace {

using place = std::pair<double, double>;

// The withdrawn events one step tells at most (a step over a large diagram
// withdraws thousands; the line names them by count anyway).
const long most_withdrawn_told = 4096;

// The schedule's sites by their place, to name an arc or a circle event's
// site by its label. Made once for each site set (narration_forget drops
// it), not for every line: Play narrates every frame.
std::map<place, const node *> places;
bool places_made = false;

const std::map<place, const node *> &sites_by_place() {
  if (!places_made) {
    places.clear();
    for (const node *n = alg_get_sched(); n; n = n->next)
      if (n->type == SITE)
        places.emplace(place(n->x, n->y), n);
    places_made = true;
  }
  return places;
}

std::string name_at(const std::map<place, const node *> &sites, double x, double y) {
  auto found = sites.find(place(x, y));
  if (found != sites.end())
    return label_name(found->second);
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", x, y);
  return buf;
}

std::string point(double x, double y) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%.3f, %.3f)", x, y);
  return buf;
}

std::string number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

bool applied(const node *n) {
  return n->type == SITE || n->type == CIRCDONE;
}

bool is_circle(const node *n) {
  return n->type == CIRCLE || n->type == CIRCDONE || n->type == CIRCDEAD;
}

// A circle event's three sites as "p2, p4, p6": the vanishing arc's site in
// the middle, its two neighbours around it in the order of their labels.
std::string circle_sites(const std::map<place, const node *> &sites, const node *c) {
  const node *arc = c->link;
  place a(c->hix, c->hiy), b(c->lox, c->loy);
  auto label_at = [&](place p) {
    auto found = sites.find(p);
    return found == sites.end() ? 0 : label_of(found->second);
  };
  if (label_at(b) < label_at(a))
    std::swap(a, b);
  std::string middle = arc ? name_at(sites, arc->x, arc->y) : std::string("?");
  return name_at(sites, a.first, a.second) + ", " + middle + ", " +
         name_at(sites, b.first, b.second);
}

// The arc that lay beside `arc` (whose neighbour is now `beside`) before the
// circle events in `later` took arcs out from between them: an arc removed
// between two arcs of these sites was the neighbour then.
const node *neighbour_then(const node *arc, const node *beside,
                           const std::vector<const node *> &later) {
  if (!arc || !beside)
    return beside;
  for (auto it = later.rbegin(); it != later.rend(); ++it) {
    const node *c = *it;
    if (c->type != CIRCDONE || !c->link)
      continue;
    place one(c->hix, c->hiy), two(c->lox, c->loy);
    place mine(arc->x, arc->y), theirs(beside->x, beside->y);
    if ((one == mine && two == theirs) || (one == theirs && two == mine))
      beside = c->link;
  }
  return beside;
}

// Where a site lands on a breakpoint, the breakpoint becomes a Voronoi
// vertex: the point of the site's level as far from the arc's site as from
// the sweep line at the site.
std::string breakpoint_vertex(const node *site, const node *arc) {
  if (!arc || arc->x >= site->x)
    return "";
  double dy = site->y - arc->y;
  double x = (site->x * site->x - arc->x * arc->x - dy * dy) / (2 * (site->x - arc->x));
  return "; Voronoi vertex at " + point(x, site->y);
}

std::string narrate_with(const std::map<place, const node *> &sites, const node *event,
                         const std::vector<const node *> &later) {
  if (event->type == CIRCDONE) {
    const node *arc = event->link;
    return "circle event of " + circle_sites(sites, event) + ": the arc of " +
           (arc ? name_at(sites, arc->x, arc->y) : std::string("?")) +
           " vanishes; Voronoi vertex at " + point(alg_circle_vertex_x(event), event->y) +
           ", radius " + number(event->radius);
  }
  std::string text =
      name_at(sites, event->x, event->y) + " at " + point(event->x, event->y) + ": site event, ";
  alg_event_effect e = alg_effect_of(event);
  const node *w = event->link;
  auto name = [&](const node *arc) {
    arc = neighbour_then(w, arc, later);
    return arc ? name_at(sites, arc->x, arc->y) : std::string("?");
  };
  switch (e.effect) {
  case EFFECT_FIRST_ARC:
    return text + "the first arc of the front";
  case EFFECT_SPLIT:
    return text + "splits the arc of " + name(e.arc);
  case EFFECT_ON_BREAKPOINT:
    return text + "lands between the arcs of " + name(e.arc) + " and " + name(e.other) +
           breakpoint_vertex(event, e.arc);
  case EFFECT_BESIDE:
    return text + "a new arc beside " + name(e.arc) + " on the same sweep line";
  }
  return text + "applied";
}

std::string scheduled_text(const std::map<place, const node *> &sites, const node *c) {
  return "new circle event for " + circle_sites(sites, c) + " at x = " + number(c->x);
}

std::string withdrawn_text(const std::map<place, const node *> &sites, const node *c) {
  return "withdrawn: " + circle_sites(sites, c) + " (false alarm)";
}

std::string undone_text(const std::map<place, const node *> &sites, const node *event) {
  if (event->type == CIRCDONE)
    return "undone: circle event of " + circle_sites(sites, event);
  return "undone: site event of " + name_at(sites, event->x, event->y);
}

// The words each event got when a step applied it, while the neighbours it
// names were still those of its moment: the Event Log repeats them, where
// asking the front again would name today's neighbours. Keyed by the node,
// with its kind and place to tell a node handed out again.
struct told {
  int type;
  double x, y;
  std::string text;
};
std::unordered_map<const node *, told> told_before;

void remember(const node *event, const std::string &text) {
  told_before[event] = {event->type, event->x, event->y, text};
}

} // namespace

void narration_forget() {
  told_before.clear();
  places_made = false;
}

std::string narration_told(const node *event) {
  auto found = told_before.find(event);
  if (found != told_before.end() && found->second.type == event->type &&
      found->second.x == event->x && found->second.y == event->y)
    return found->second.text;
  return narrate_event(event);
}

step_mark narration_mark() {
  // The engine frees the events a step withdraws: it notes copies of them
  // for narrate_since, a step's worth at most.
  alg_note_withdrawn(most_withdrawn_told);
  step_mark mark;
  mark.last = alg_get_last_event();
  mark.sweep = alg_get_sweep();
  for (const node *n = mark.last ? mark.last->next : alg_get_sched(); n; n = n->next)
    if (n->type == CIRCLE)
      mark.pending.push_back(n);
  return mark;
}

step_story narrate_since(const step_mark &before) {
  step_story story;
  const node *last = alg_get_last_event();
  if (!last)
    return story;
  // A move backwards frees circle events and may hand their nodes out
  // again: the mark is then no guide, and a step back is told by
  // narrate_undo_to. Forwards, every node of the mark stays in the schedule.
  if (alg_get_sweep() < before.sweep)
    return story;
  const node *from = before.last ? before.last->next : alg_get_sched();
  std::vector<const node *> step;
  bool reached = false;
  for (const node *n = from; n && !reached; n = n->next) {
    reached = n == last;
    if (applied(n))
      step.push_back(n);
  }
  if (!reached)
    return story; // the sweep moved backwards
  const auto &sites = sites_by_place();
  std::unordered_set<const node *> makers(step.begin(), step.end());
  for (size_t i = 0; i < step.size(); i++) {
    std::vector<const node *> later(step.begin() + (long)i + 1, step.end());
    story.applied.push_back(narrate_with(sites, step[i], later));
    remember(step[i], story.applied.back());
  }
  long withdrawn_count;
  const node *withdrawn = alg_withdrawn(&withdrawn_count);
  // The events the step made, in the order the sweep meets them: those in
  // the schedule, and those a later event of the step withdrew again.
  std::vector<const node *> made;
  if (!step.empty())
    for (const node *n = step.front(); n; n = n->next)
      if (is_circle(n) && n->made_by && makers.count(n->made_by))
        made.push_back(n);
  for (long i = 0; i < withdrawn_count; i++)
    if (makers.count(withdrawn[i].made_by))
      made.push_back(&withdrawn[i]);
  std::stable_sort(made.begin(), made.end(),
                   [](const node *a, const node *b) { return a->x < b->x; });
  for (const node *n : made)
    story.scheduled.push_back(scheduled_text(sites, n));
  for (long i = 0; i < withdrawn_count; i++)
    story.withdrawn.push_back(withdrawn_text(sites, &withdrawn[i]));
  alg_note_withdrawn(0);
  return story;
}

step_story narrate_undo_to(const node *keep) {
  step_story story;
  const auto &sites = sites_by_place();
  for (const node *n = alg_get_last_event(); n && n != keep; n = n->prev)
    if (applied(n))
      story.undone.push_back(undone_text(sites, n));
  return story;
}

std::string narrate_event(const node *event, const std::vector<const node *> &later) {
  return narrate_with(sites_by_place(), event, later);
}

std::string narrate_pending(const node *event) {
  const std::map<place, const node *> &sites = sites_by_place();
  if (is_circle(event)) {
    const node *arc = event->link;
    return "circle event of " + circle_sites(sites, event) + ": the arc of " +
           (arc ? name_at(sites, arc->x, arc->y) : std::string("?")) + " vanishes";
  }
  return name_at(sites, event->x, event->y) + " at " + point(event->x, event->y) + ": site event";
}

std::vector<const node *> narration_applied_events() {
  std::vector<const node *> events;
  const node *last = alg_get_last_event();
  if (!last)
    return events;
  for (const node *n = alg_get_sched(); n; n = n->next) {
    if (applied(n))
      events.push_back(n);
    if (n == last)
      break;
  }
  return events;
}

std::vector<std::string> story_items(const step_story &story) {
  std::vector<std::string> items;
  for (const auto *list : {&story.undone, &story.applied, &story.scheduled, &story.withdrawn})
    items.insert(items.end(), list->begin(), list->end());
  return items;
}

std::string story_line(const step_story &story, size_t width) {
  auto join = [](const std::vector<std::string> &items) {
    std::string line;
    for (const std::string &item : items)
      line += (line.empty() ? "" : "; ") + item;
    return line;
  };
  auto count = [](size_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  std::string line = join(story_items(story));
  if (line.size() <= width)
    return line;
  // The events themselves, and only how many circle events came and went.
  std::string changes;
  if (!story.scheduled.empty())
    changes = count(story.scheduled.size(), "new circle event", "new circle events");
  if (!story.withdrawn.empty())
    changes +=
        (changes.empty() ? "" : ", ") + count(story.withdrawn.size(), "withdrawn", "withdrawn");
  std::vector<std::string> events = story.undone;
  events.insert(events.end(), story.applied.begin(), story.applied.end());
  line = join(events);
  if (!changes.empty())
    line += (line.empty() ? "" : "; ") + changes;
  if (line.size() <= width)
    return line;
  std::string summary;
  auto add = [&](const std::string &part) { summary += (summary.empty() ? "" : ", ") + part; };
  if (!story.applied.empty())
    add(count(story.applied.size(), "event applied", "events applied"));
  if (!story.undone.empty())
    add(count(story.undone.size(), "event undone", "events undone"));
  if (!changes.empty())
    add(changes);
  return summary + " (Info, Event Log lists them)";
}
