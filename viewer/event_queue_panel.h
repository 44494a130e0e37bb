// The Info menu's Event Queue: the events still to come, in the order the
// sweep line meets them, those of the next step marked. It follows the
// sweep and the site set while it is shown.
#pragma once

#include <X11/Intrinsic.h>

// Adds the menu entry "eventQueue" to the Info menu and makes the panel's
// shell, form, text and Dismiss button.
void event_queue_install(Widget info_menu, Widget top);

// Writes the panel's text again when it is shown; costs nothing when it is
// not. Every frame calls it.
void event_queue_refresh();
