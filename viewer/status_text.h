// The status line's words: what the last applied event did, where the sweep
// is and how big the state is, all read from the engine. Kept apart from
// the toolkit so that the wording can be tested without an X server.
#pragma once

#include <cstddef>
#include <string>

// The separator between the parts of a line: a middle dot in ISO 8859-1,
// the encoding of the toolkit's default fonts.
extern const char status_dot[];

// First line: the events of the last step (those applied at the last
// applied event's x) and what they did, in the narration's words, for
// example "p5 at (0.412, 0.661): site event, splits the arc of p3"; when
// they take more than `width` characters, how many there were.
std::string status_event_line(size_t width = 200);

// Second line: the sweep position and the sizes of the state, for example
// "sweep x = 0.412 · 14 arcs, 5 circle events pending, 22 edges".
std::string status_state_line(double sweep);

// The same with the sizes given, as alg_get_counts reads them.
struct alg_counts;
std::string status_state_line(double sweep, const alg_counts &counts);
