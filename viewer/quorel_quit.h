// Quitting: at once, or after asking when the sites changed since the last
// save or load (see quorel_quit.cpp).
#pragma once

// Ends the program.
void quit_now();
// Ends it, or asks first when history_unsaved() says the sites changed.
void quit_or_ask();

// Whether the site set differs from the one last loaded or saved (the empty
// set at start-up); quorel_history.cpp keeps it.
bool history_unsaved();
// The site set now is the one the file holds: after a load or a save.
void history_mark_saved();
