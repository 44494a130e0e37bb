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

// As wide as the main window, over which it opens; longer lines wrap.
constexpr Dimension log_width = 540, log_height = 320;

Widget log_shell = nullptr, log_text = nullptr;
bool shown = false;
std::string text; // the widget reads it in place

void write_text(std::string now) {
  text = std::move(now);
  XtVaSetValues(log_text, XtNstring, text.c_str(), XtNlength, (int)text.size(), nullptr);
  // Newest last: the last lines in view, from the left edge. (Moving the
  // insertion point there instead can scroll the text sideways.)
  size_t lines = 0;
  for (char c : text)
    lines += c == '\n';
  size_t shown_lines = log_height / 14, skip = lines > shown_lines ? lines - shown_lines + 1 : 0;
  size_t from = 0;
  for (size_t n = 0; n < skip; n++)
    from = text.find('\n', from) + 1;
  XtVaSetValues(log_text, XtNdisplayPosition, (XawTextPosition)from, nullptr);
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
  log_text = XtCreateManagedWidget("eventLog_text", asciiTextWidgetClass, form, nullptr, 0);
  // Tall enough for a step of many events; chained to the form's sides, it grows with the shell.
  XtVaSetValues(log_text, XtNwidth, log_width, XtNheight, log_height, XtNscrollVertical,
                XawtextScrollAlways, XtNwrap, XawtextWrapWord, XtNdisplayCaret, False, XtNleft,
                XawChainLeft, XtNright, XawChainRight, XtNbottom, XawChainBottom, nullptr);
  XtVaSetValues(log_shell, XtNwidth, log_width + 20, XtNheight, log_height + 45, nullptr);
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
