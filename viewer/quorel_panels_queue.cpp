// The Event Queue panel (see event_queue_panel.h). Its text is made only
// while the panel is up, and lists a bounded number of events, so that Play
// over a hundred thousand sites stays smooth with it open.
#include <string>

#include "event_queue.h"
#include "event_queue_panel.h"
#include "live_panel.h"

namespace {

// Enough to read ahead for a lecture; more would cost every frame of Play.
constexpr size_t listed_events = 200;

std::string queue_text() {
  return event_queue_text(listed_events);
}

// As the Event Log: as wide as the main window, over which it opens; the
// next events first, from the text's top.
live_panel queue_panel{"eventQueue", 540, 320, queue_text, false, nullptr, nullptr, false, {}};

} // namespace

void event_queue_install(Widget info_menu, Widget top) {
  live_panel_install(queue_panel, info_menu, top);
}

void event_queue_refresh() {
  live_panel_refresh(queue_panel);
}
