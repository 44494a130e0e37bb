// Work the viewer does while it waits for input: copies of the engine's
// state at the places a jump goes to (the end of the scrollbar, the end of
// the sweep, the left border), made by moving the engine there in slices of
// a few milliseconds and back again, so that the first jump across a large
// diagram puts a copy back instead of replaying the whole sweep. The engine
// is the viewer's state again before any input is handled: every X event is
// dispatched through a hook that brings it back, and the handlers that run
// without input (Play's timers) bring it back themselves.
#pragma once

#include <X11/Intrinsic.h>

// Installs the dispatch hook; start-up calls it once the display is open.
void idle_start(XtAppContext app);
// The viewer has just drawn a frame: the work starts once it has been idle
// for a moment, and only while copies are missing.
void idle_wanted();
// Brings the engine back to the viewer's state if the work has moved it;
// the work goes on at the next idle moment.
void idle_stop();
// The site set has changed: the places are all to be tried again.
void idle_forget();
// Whether the engine stands away from the viewer's state for the work.
bool idle_away();
// For tests and benchmarks: runs up to `slices` slices of the work at once,
// as the toolkit would while idle (the engine left where the last one
// stopped); returns how many ran. The work is done when it returns less.
int idle_run(int slices);
// False stops the work for good (tests compare with and without it).
extern bool idle_enabled;
