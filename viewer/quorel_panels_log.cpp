// The Event Log panel (see event_log_panel.h).
#include <cstdio>
#include <string>
#include <vector>

#include "alg.h"
#include "event_log_panel.h"
#include "event_narration.h"
#include "live_panel.h"
#include "quorel_state.h"

namespace {

// As wide as the main window, over which it opens; longer lines wrap. Tall
// enough for a step of many events.
live_panel log_panel{"eventLog", 540, 320, event_log_text, true, nullptr, nullptr, false, {}};

} // namespace

std::string event_log_text() {
  std::vector<const node *> events = narration_applied_events();
  std::string out = events.empty()
                        ? "No event applied yet: the sweep line has not reached a site.\n"
                        : "Events applied since Home, newest last; > marks the last "
                          "step:\n";
  double last_x = events.empty() ? 0.0 : events.back()->x;
  for (size_t i = 0; i < events.size(); i++) {
    char head[32];
    std::snprintf(head, sizeof head, "%c %4zu. ", events[i]->x == last_x ? '>' : ' ', i + 1);
    out += head + narration_told(events[i]) + "\n";
  }
  return out;
}

void event_log_install(Widget info_menu, Widget top) {
  live_panel_install(log_panel, info_menu, top);
}

void event_log_refresh() {
  live_panel_refresh(log_panel);
}
