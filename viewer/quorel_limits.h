// The viewer's lifetimes and limits: how long it waits for its display, how
// it tells the program that started it (webspawn) that its window is up,
// when a forgotten viewer ends by itself, what it does when another client
// destroys its drawing area, and how large a picture Export may make. A
// viewer that a web server starts for anyone must not live, or grow,
// without bound.
#pragma once

#include <X11/Intrinsic.h>

// Before the toolkit opens the display: a display that has not answered
// (start-up done, window realised) within QUOREL_DISPLAY_TIMEOUT seconds
// (10 when unset) ends the viewer with status 1 and a message.
void limits_before_display();

// After start-up: the display's wait ends; the readiness byte is written
// once the main window is mapped (when WEBSPAWN_READY_FD names a
// descriptor); the idle limit (resource idleTimeout) and the lifetime cap
// (QUOREL_LIFETIME_LIMIT) are set; a destroyed drawing area is watched for;
// and under an address-space limit the kept states get an eighth of it.
void limits_after_start(XtAppContext app);

// Every event the main loop takes, before it is dispatched: input restarts
// the idle clock.
void limits_saw_event(const XEvent &event);

// The most pixels an exported picture may have (resource exportPixelLimit).
long export_pixel_limit();
