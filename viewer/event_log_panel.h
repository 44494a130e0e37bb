// The Info menu's Event Log: every event applied since Home, newest last,
// in the status line's words, the last step's events marked. It follows the
// sweep while it is shown.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

// Adds the menu entry "eventLog" to the Info menu and makes the panel's
// shell, form, text and Dismiss button.
void event_log_install(Widget info_menu, Widget top);

// Writes the panel's text again when it is shown; cheap when it is not.
void event_log_refresh();

// The panel's text for the engine's state now: a heading, then one line an
// event, "> " before those applied at the last event's x.
std::string event_log_text();
