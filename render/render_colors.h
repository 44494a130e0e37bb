// Colour names as the X resources give them ("SeaGreen2", "#2e8b57"), turned
// into RGB without an X server.
#pragma once

#include "render.h"

// Understands "#rgb", "#rrggbb", "rgb:r/g/b" (one to four hex digits each)
// and the X colour names (case and blanks ignored): a built-in table for
// the usual ones, then the X server's own rgb.txt when it is installed.
// Returns 0, or -1 when the name is not known.
int render_color_parse(const char *spec, render_rgb &out);
