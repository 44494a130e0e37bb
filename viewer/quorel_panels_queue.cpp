// The Event Queue panel (see event_queue_panel.h). Its text is made only
// while the panel is up, and lists a bounded number of events, so that Play
// over a hundred thousand sites stays smooth with it open.
#include <X11/IntrinsicP.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/SmeBSB.h>

#include <cstdlib>
#include <string>
#include <utility>

#include "event_queue.h"
#include "event_queue_panel.h"
#include "quorel_state.h"

namespace {

// As the Event Log: as wide as the main window, over which it opens.
constexpr Dimension queue_width = 540, queue_height = 320;
// Enough to read ahead for a lecture; more would cost every frame of Play.
constexpr size_t listed_events = 200;

Widget queue_shell = nullptr, queue_text = nullptr;
bool shown = false;
std::string text; // the widget reads it in place

void write_text(std::string now) {
  text = std::move(now);
  // The next events first: the text is shown from its top.
  XtVaSetValues(queue_text, XtNstring, text.c_str(), XtNlength, (int)text.size(),
                XtNdisplayPosition, (XawTextPosition)0, nullptr);
}

void Shown(Widget, XtPointer, XtPointer) {
  shown = true;
  write_text(event_queue_text(listed_events));
}

void Hidden(Widget, XtPointer, XtPointer) {
  shown = false;
}

} // namespace

void event_queue_install(Widget info_menu, Widget top) {
  Widget entry = XtCreateManagedWidget("eventQueue", smeBSBObjectClass, info_menu, nullptr, 0);
  queue_shell = XtCreatePopupShell("eventQueue_shell", transientShellWidgetClass, top, nullptr, 0);
  Widget form = XtCreateManagedWidget("eventQueue_form", formWidgetClass, queue_shell, nullptr, 0);
  queue_text = XtCreateManagedWidget("eventQueue_text", asciiTextWidgetClass, form, nullptr, 0);
  XtVaSetValues(queue_text, XtNwidth, queue_width, XtNheight, queue_height, XtNscrollVertical,
                XawtextScrollAlways, XtNwrap, XawtextWrapWord, XtNdisplayCaret, False, XtNleft,
                XawChainLeft, XtNright, XawChainRight, XtNbottom, XawChainBottom, nullptr);
  XtVaSetValues(queue_shell, XtNwidth, queue_width + 20, XtNheight, queue_height + 45, nullptr);
  Widget dismiss = XtCreateManagedWidget("dismiss", commandWidgetClass, form, nullptr, 0);
  XtVaSetValues(dismiss, XtNleft, XawChainLeft, XtNright, XawChainLeft, nullptr);
  XtPopdownIDRec *record = static_cast<XtPopdownIDRec *>(std::malloc(sizeof(XtPopdownIDRec)));
  if (record == nullptr)
    std::abort();
  record->shell_widget = queue_shell;
  record->enable_widget = entry;
  XtAddCallback(dismiss, XtNcallback, XtCallbackPopdown, record);
  XtAddCallback(entry, XtNcallback, SetupText, queue_shell);
  XtAddCallback(entry, XtNcallback, XtCallbackNone, queue_shell);
  XtAddCallback(queue_shell, XtNpopupCallback, Shown, nullptr);
  XtAddCallback(queue_shell, XtNpopdownCallback, Hidden, nullptr);
}

void event_queue_refresh() {
  if (!shown || queue_text == nullptr)
    return;
  std::string now = event_queue_text(listed_events);
  if (now != text)
    write_text(std::move(now));
}
