// An Info panel whose text follows the state while it is up: the Event Log
// and the Event Queue. Its text is made only while the panel is shown, so
// Play pays nothing for a closed one.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

struct live_panel {
  // Widget names: the menu entry `name`, its shell `name`_shell, form
  // `name`_form and text `name`_text.
  const char *name;
  Dimension width, height;
  std::string (*make_text)();
  // Newest last: the last lines kept in view; otherwise the text's top.
  bool newest_last;
  Widget shell = nullptr, text_widget = nullptr;
  bool shown = false;
  std::string text; // the widget reads it in place
};

void live_panel_install(live_panel &panel, Widget info_menu, Widget top);

// The text made again and shown, when the panel is up and it changed.
void live_panel_refresh(live_panel &panel);
