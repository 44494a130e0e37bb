// What each event did, in words a class can follow: the viewer's status line,
// its Event Log and quorel-render's handout captions all say it the same way.
// Sites are named by their labels (site_labels.h). A step of the sweep may
// apply several events at one x (a grid, cocircular sites); each is named,
// in the order the engine applied them, together with the circle events the
// step scheduled and withdrew.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "records.h"

// What one step forwards or backwards did.
struct step_story {
  std::vector<std::string> applied;   // events applied, in the order applied
  std::vector<std::string> scheduled; // "new circle event for p3, p5, p7 at x = 0.702"
  std::vector<std::string> withdrawn; // "withdrawn: p1, p3, p4 (false alarm)"
  std::vector<std::string> undone;    // "undone: circle event of p2, p4, p6", newest first
  bool empty() const {
    return applied.empty() && scheduled.empty() && withdrawn.empty() && undone.empty();
  }
};

// The engine's state just before a step forwards: where it stands and which
// circle events are pending. Valid until the site set changes or the sweep
// moves backwards.
struct step_mark {
  const node *last = nullptr; // the last applied schedule node
  double sweep = 0.0;         // the engine's sweep position
  std::vector<const node *> pending;
};
step_mark narration_mark();

// What the sweep's move forwards since `before` applied, scheduled and
// withdrew.
step_story narrate_since(const step_mark &before);

// What moving back to just after `keep` (null: before every event) will
// undo, newest first. Asked before the sweep moves.
step_story narrate_undo_to(const node *keep);

// One applied event: a site event ("p5 at (0.412, 0.661): site event,
// splits the arc of p3") or a circle event ("circle event of p2, p4, p6: the
// arc of p4 vanishes; Voronoi vertex at (0.390, 0.499), radius 0.141").
// `later` are the events applied after it at the same x, whose circle events
// may have taken away the arcs that were its neighbours.
std::string narrate_event(const node *event, const std::vector<const node *> &later = {});

// An event still to come, short enough for a line of the Event Queue
// beside its x: "p5 at (0.412, 0.661): site event", or "circle event of p2,
// p4, p6: the arc of p4 vanishes".
std::string narrate_pending(const node *event);

// The words an applied event got when a step applied it (narrate_since),
// else narrate_event's: the Event Log's lines.
std::string narration_told(const node *event);
// Forgets those words: the site set changed, and with it what an event
// did. labels_tidy and labels_reset call it.
void narration_forget();

// Every event applied so far, oldest first.
std::vector<const node *> narration_applied_events();

// The story in one line of at most `width` characters: every item; else the
// events named and how many circle events came and went; else how many
// there were of each and where the whole list is.
std::string story_line(const step_story &story, size_t width);

// Every item of the story, one a line.
std::vector<std::string> story_items(const step_story &story);
