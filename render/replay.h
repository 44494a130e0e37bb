// Moving the engine's sweep to the positions a picture is taken at: event
// by event, and past the end of the sweep. Uses only the engine's public
// operations and lists.
#pragma once

// The x of the next pending event (a site or a live circle event); false
// when none is pending.
bool replay_next_x(double &x);

// Moves the sweep exactly to the x of the next pending event (a site or a
// live circle event), which applies it, together with any other event at the
// same x. False, with nothing changed, when no event is pending.
bool replay_next_event();

// Moves the sweep past its last event and far enough right that the front
// has left the unit square, so every Voronoi edge in the square is traced to
// its end: the finished diagram. Returns the position.
double replay_to_end();
