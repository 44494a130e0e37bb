// Quitting with a changed site set asks first: q in the middle of a lecture
// must not lose the sites clicked in. A set that was just loaded or saved,
// or never touched, quits at once. The question is a small dialog over the
// main window; Enter (or its Quit button) quits, Escape (or Stay) goes on.
// While it is up every key of the main window goes to it.
#include <X11/IntrinsicP.h>

#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Dialog.h>

#include <cstdlib>

#include "quorel_quit.h"
#include "quorel_state.h"

namespace {

Widget quit_shell = nullptr, quit_dialog = nullptr;

void Stay(Widget, XtPointer, XtPointer) {
  if (quit_shell == nullptr)
    return;
  XtSetKeyboardFocus(top_widget, None);
  XtPopdown(quit_shell);
}
void DoQuitYes(Widget, XEvent *, String *, Cardinal *) {
  quit_now();
}
void DoQuitNo(Widget w, XEvent *, String *, Cardinal *) {
  Stay(w, nullptr, nullptr);
}
void Yes(Widget, XtPointer, XtPointer) {
  quit_now();
}

const char keys[] = "#override\n <Key>Return: do-quit-yes()\n <Key>KP_Enter: do-quit-yes()\n "
                    "<Key>Escape: do-quit-no()";

void make_dialog() {
  static XtActionsRec actions[] = {
      {const_cast<String>("do-quit-yes"), DoQuitYes},
      {const_cast<String>("do-quit-no"), DoQuitNo},
  };
  XtAppAddActions(XtWidgetToApplicationContext(top_widget), actions, XtNumber(actions));
  quit_shell = XtCreatePopupShell("quitConfirm", transientShellWidgetClass, top_widget, nullptr, 0);
  quit_dialog = XtCreateManagedWidget("quitDialog", dialogWidgetClass, quit_shell, nullptr, 0);
  XawDialogAddButton(quit_dialog, "quit", Yes, nullptr);
  XawDialogAddButton(quit_dialog, "stay", Stay, nullptr);
  XtTranslations table = XtParseTranslationTable(keys);
  XtOverrideTranslations(quit_shell, table);
  XtOverrideTranslations(quit_dialog, table);
  WidgetList kids = nullptr;
  Cardinal count = 0;
  XtVaGetValues(quit_dialog, XtNchildren, &kids, XtNnumChildren, &count, nullptr);
  for (Cardinal i = 0; i < count; i++)
    XtOverrideTranslations(kids[i], table);
  XtRealizeWidget(quit_shell);
}

} // namespace

void quit_now() {
  std::exit(0);
}

void quit_or_ask() {
  if (!history_unsaved())
    quit_now();
  if (quit_dialog == nullptr)
    make_dialog();
  SetupText(nullptr, quit_shell, nullptr);
  XtPopup(quit_shell, XtGrabNone);
  // Keys typed over the main window answer the question too.
  XtSetKeyboardFocus(top_widget, quit_dialog);
}
