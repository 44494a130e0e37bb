// The Event Log panel (see event_log_panel.h). Its text is made only while
// the panel is up, so Play pays nothing for it otherwise.
#include <X11/IntrinsicP.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/SmeBSB.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "event_log_panel.h"
#include "event_narration.h"
#include "quorel_state.h"

namespace {

Widget log_shell = nullptr, log_text = nullptr;
bool shown = false;
std::string text; // the widget reads it in place

void write_text(std::string now) {
  text = std::move(now);
  XtVaSetValues(log_text, XtNstring, text.c_str(), XtNlength, (int)text.size(), nullptr);
  // Newest last: show the end.
  XawTextSetInsertionPoint(log_text, (XawTextPosition)text.size());
}

void Shown(Widget, XtPointer, XtPointer) {
  shown = true;
  write_text(event_log_text());
}

void Hidden(Widget, XtPointer, XtPointer) {
  shown = false;
}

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
  Widget entry = XtCreateManagedWidget("eventLog", smeBSBObjectClass, info_menu, nullptr, 0);
  log_shell = XtCreatePopupShell("eventLog_shell", transientShellWidgetClass, top, nullptr, 0);
  Widget form = XtCreateManagedWidget("eventLog_form", formWidgetClass, log_shell, nullptr, 0);
  log_text = XtVaCreateManagedWidget("eventLog_text", asciiTextWidgetClass, form, XtNwidth, 640,
                                     XtNheight, 300, XtNscrollVertical, XawtextScrollWhenNeeded,
                                     XtNscrollHorizontal, XawtextScrollWhenNeeded, nullptr);
  Widget dismiss = XtCreateManagedWidget("dismiss", commandWidgetClass, form, nullptr, 0);
  XtVaSetValues(dismiss, XtNleft, XawChainLeft, XtNright, XawChainLeft, nullptr);
  XtPopdownIDRec *record = static_cast<XtPopdownIDRec *>(std::malloc(sizeof(XtPopdownIDRec)));
  if (record == nullptr)
    std::abort();
  record->shell_widget = log_shell;
  record->enable_widget = entry;
  XtAddCallback(dismiss, XtNcallback, XtCallbackPopdown, record);
  XtAddCallback(entry, XtNcallback, SetupText, log_shell);
  XtAddCallback(entry, XtNcallback, XtCallbackNone, log_shell);
  XtAddCallback(log_shell, XtNpopupCallback, Shown, nullptr);
  XtAddCallback(log_shell, XtNpopdownCallback, Hidden, nullptr);
}

void event_log_refresh() {
  if (!shown || log_text == nullptr)
    return;
  std::string now = event_log_text();
  if (now != text)
    write_text(std::move(now));
}
