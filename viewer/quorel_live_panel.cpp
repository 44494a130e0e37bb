// Info panels whose text follows the state (see live_panel.h).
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

#include "live_panel.h"
#include "quorel_state.h"

namespace {

// Keeps the new text in the panel so that refresh can compare against it, hands it to the widget,
// and then sets where the view starts.
void write_text(live_panel &p, std::string now) {
  p.text = std::move(now);
  XtVaSetValues(p.text_widget, XtNstring, p.text.c_str(), XtNlength, (int)p.text.size(), nullptr);
  XawTextPosition from = 0;
  if (p.newest_last) {
    // The last lines in view, from the left edge. (Moving the insertion
    // point there instead can scroll the text sideways.)
    size_t lines = 0;
    for (char c : p.text)
      lines += c == '\n';
    // Each line is taken as 14 pixels. For example, a 320-pixel panel shows 22 lines, so a text
    // with 30 newlines skips 9 and the view opens just after the ninth newline.
    size_t shown_lines = p.height / 14, skip = lines > shown_lines ? lines - shown_lines + 1 : 0;
    size_t at = 0;
    for (size_t n = 0; n < skip; n++)
      at = p.text.find('\n', at) + 1;
    from = (XawTextPosition)at;
  }
  XtVaSetValues(p.text_widget, XtNdisplayPosition, from, nullptr);
}

// Runs as the shell pops up. It rebuilds the text at once, since refresh skips panels that are
// down and what was last written may be stale.
void Shown(Widget, XtPointer data, XtPointer) {
  live_panel &p = *static_cast<live_panel *>(data);
  p.shown = true;
  write_text(p, p.make_text());
}

// Cleared on popdown, so live_panel_refresh stops making text every frame while the panel is down.
void Hidden(Widget, XtPointer data, XtPointer) {
  static_cast<live_panel *>(data)->shown = false;
}

} // namespace

void live_panel_install(live_panel &p, Widget info_menu, Widget top) {
  const std::string name = p.name;
  Widget entry = XtCreateManagedWidget(p.name, smeBSBObjectClass, info_menu, nullptr, 0);
  p.shell =
      XtCreatePopupShell((name + "_shell").c_str(), transientShellWidgetClass, top, nullptr, 0);
  Widget form =
      XtCreateManagedWidget((name + "_form").c_str(), formWidgetClass, p.shell, nullptr, 0);
  p.text_widget =
      XtCreateManagedWidget((name + "_text").c_str(), asciiTextWidgetClass, form, nullptr, 0);
  // Chained to the form's sides, the text grows with the shell.
  XtVaSetValues(p.text_widget, XtNwidth, p.width, XtNheight, p.height, XtNscrollVertical,
                XawtextScrollAlways, XtNwrap, XawtextWrapWord, XtNdisplayCaret, False, XtNleft,
                XawChainLeft, XtNright, XawChainRight, XtNbottom, XawChainBottom, nullptr);
  XtVaSetValues(p.shell, XtNwidth, p.width + 20, XtNheight, p.height + 45, nullptr);
  Widget dismiss = XtCreateManagedWidget("dismiss", commandWidgetClass, form, nullptr, 0);
  XtVaSetValues(dismiss, XtNleft, XawChainLeft, XtNright, XawChainLeft, nullptr);
  // Lives as long as the dismiss callback does. Popping down through it hides the shell and makes
  // the menu entry sensitive again.
  XtPopdownIDRec *record = static_cast<XtPopdownIDRec *>(std::malloc(sizeof(XtPopdownIDRec)));
  if (record == nullptr)
    std::abort();
  record->shell_widget = p.shell;
  record->enable_widget = entry;
  XtAddCallback(dismiss, XtNcallback, XtCallbackPopdown, record);
  XtAddCallback(entry, XtNcallback, SetupText, p.shell);
  // Pops the shell up without a grab and greys out the entry while the panel is up.
  XtAddCallback(entry, XtNcallback, XtCallbackNone, p.shell);
  XtAddCallback(p.shell, XtNpopupCallback, Shown, &p);
  XtAddCallback(p.shell, XtNpopdownCallback, Hidden, &p);
}

// Does nothing before install or while hidden. The widget is written only when the text differs,
// so an unchanged panel keeps its scroll position.
void live_panel_refresh(live_panel &p) {
  if (!p.shown || p.text_widget == nullptr)
    return;
  std::string now = p.make_text();
  if (now != p.text)
    write_text(p, std::move(now));
}
