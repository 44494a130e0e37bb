// Moving the engine's sweep to the positions a picture is taken at: event
// by event, and past the end of the sweep. Uses only the engine's public
// operations and lists.
#pragma once

// The x of the next pending event (a site or a live circle event); false
// when none is pending.
bool replay_next_x(double &x);

// One step, as the viewer's Next takes it: the sweep moves to the first
// single-precision number at or after the x of the next pending event (a
// site or a live circle event), the viewer's own sweep positions, which
// applies it together with every event up to there; events at one place
// whose x differ only by rounding (cocircular sites) are one step. False,
// with nothing changed, when no event is pending.
bool replay_next_event();

// Moves the sweep past its last event and far enough right that the front
// has left the unit square, so every Voronoi edge in the square is traced to
// its end: the finished diagram. Returns the position.
double replay_to_end();
