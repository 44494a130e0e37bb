// The file-name dialog (shared by Load and Save) with its keyboard rule,
// the placing of the three information panels, and how the viewer's windows
// close. All popups are modeless.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xaw/Dialog.h>

#include <initializer_list>
#include <string>

#include "confine.h"
#include "error.h"
#include "io.h"
#include "quorel_quit.h"
#include "quorel_state.h"

namespace {

// The dialog's pop-down record: its shell and the entry of the latest
// opening, which becomes sensitive again when the dialog closes.
XtPopdownIDRec popdown;

Widget dialog_value = nullptr;
bool dialog_is_up = false;
Atom wm_protocols, wm_delete_window;
XtEventDispatchProc default_dispatch[LASTEvent];

// Centres `shell` over the application shell; `inner` is the widget whose
// size counts (the Dialog for the file-name dialog, the shell for panels).
void place_over_main(Widget shell, Widget inner) {
  Dimension tw = 0, th = 0, iw = 0, ih = 0;
  XtVaGetValues(top_widget, XtNwidth, &tw, XtNheight, &th, nullptr);
  XtVaGetValues(inner, XtNwidth, &iw, XtNheight, &ih, nullptr);
  Position x = (Position)(tw / 2 - iw / 2);
  Position y = (Position)(th / 2 - ih / 2);
  Position rx = 0, ry = 0;
  XtTranslateCoords(top_widget, x, y, &rx, &ry);
  XtVaSetValues(shell, XtNx, rx, XtNy, ry, nullptr);
}

// While the dialog is up, keys typed anywhere in the viewer go to its text
// field, so a file name typed with the pointer over the main window does not
// run the main window's key bindings.
void dialog_up(Widget, XtPointer, XtPointer) {
  if (dialog_value == nullptr)
    return;
  dialog_is_up = true;
  XtSetKeyboardFocus(top_widget, dialog_value);
  XtSetKeyboardFocus(input_shell, dialog_value);
}
void dialog_down(Widget, XtPointer, XtPointer) {
  dialog_is_up = false;
  XtSetKeyboardFocus(top_widget, None);
}

// The keyboard focus above covers only the main window. Each information
// panel is a shell of its own, and every widget carries the global keys
// (q and Ctrl-c quit), so a file name typed with the pointer over a panel,
// or over the dialog's buttons, could end the viewer. While the dialog is
// up, a key event for any of the viewer's windows is therefore handed to
// its text field, where typed keys type and the dialog's keys apply.
Boolean dispatch_key(XEvent *event) {
  if (dialog_is_up && XtIsRealized(dialog_value)) {
    event->xkey.window = XtWindow(dialog_value);
    event->xkey.subwindow = None;
  }
  return default_dispatch[event->type](event);
}

// A main window destroyed by another client (not closed through the window
// manager) would leave the process running with nothing to show; it ends
// as on quit.
void main_window_gone(Widget, XtPointer, XEvent *event, Boolean *) {
  if (event->type == DestroyNotify && event->xdestroywindow.window == XtWindow(top_widget))
    quit_now();
}

// A window manager's close of a popup closes the popup as its own button
// would; the viewer goes on.
void wm_close(Widget, XtPointer button, XEvent *event, Boolean *) {
  if (event->type != ClientMessage || event->xclient.message_type != wm_protocols ||
      (Atom)event->xclient.data.l[0] != wm_delete_window)
    return;
  XtCallCallbacks(static_cast<Widget>(button), XtNcallback, nullptr);
}

void close_by_wm(Widget shell, Widget button) {
  XSetWMProtocols(XtDisplay(shell), XtWindow(shell), &wm_delete_window, 1);
  XtAddEventHandler(shell, NoEventMask, True, wm_close, button);
}

// The caps of a Load, as resources. A viewer started for a web server's
// visitor takes its resources partly from the visitor's own X server, so
// there they may only lower the caps, never raise them.
struct load_values {
  int byte_limit;
  int line_limit;
};
XtResource load_table[] = {
    {const_cast<char *>("loadByteLimit"), const_cast<char *>("LoadByteLimit"),
     const_cast<char *>(XtRInt), sizeof(int), XtOffsetOf(load_values, byte_limit),
     const_cast<char *>(XtRString), const_cast<char *>("67108864")},
    {const_cast<char *>("loadLineLimit"), const_cast<char *>("LoadLineLimit"),
     const_cast<char *>(XtRInt), sizeof(int), XtOffsetOf(load_values, line_limit),
     const_cast<char *>(XtRString), const_cast<char *>("4000000")},
};

void take_load_limits() {
  static bool taken = false;
  if (taken)
    return;
  taken = true;
  load_values v{};
  XtGetApplicationResources(top_widget, &v, load_table, XtNumber(load_table), nullptr, 0);
  const pointfile_limits defaults;
  const bool confined = confine_directory() != nullptr;
  if (v.byte_limit > 0 && (!confined || v.byte_limit < defaults.bytes))
    io_read_limits.bytes = v.byte_limit;
  if (v.line_limit > 0 && (!confined || v.line_limit < defaults.lines))
    io_read_limits.lines = v.line_limit;
}

// The dialog keeps the width its first label gave it, which cut Export's
// longer label short. The label gets the width its text asks for, and the
// text field as much, so the dialog (and its shell, which may resize)
// grows to show both.
void fit_label_and_value() {
  Widget label = XtNameToWidget(input_dialog, "label");
  if (label == nullptr || dialog_value == nullptr)
    return;
  XtWidgetGeometry preferred;
  XtQueryGeometry(label, nullptr, &preferred);
  Dimension label_now = 0, value_now = 0;
  XtVaGetValues(label, XtNwidth, &label_now, nullptr);
  XtVaGetValues(dialog_value, XtNwidth, &value_now, nullptr);
  if (!(preferred.request_mode & CWWidth) || preferred.width <= label_now)
    return;
  // The form grants a child a new size only when the child is resizable.
  XtVaSetValues(label, XtNresizable, True, XtNwidth, preferred.width, nullptr);
  if (value_now < preferred.width)
    XtVaSetValues(dialog_value, XtNresizable, True, XtNwidth, preferred.width, nullptr);
}

std::string counted(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

void SetupDialog(Widget, XtPointer client_data, XtPointer) {
  const dialog_row *row = static_cast<const dialog_row *>(client_data);
  popdown.shell_widget = input_shell;
  popdown.enable_widget = row->widget;
  XtVaSetValues(input_dialog, XtNlabel, row->label, XtNvalue, "", nullptr);
  fit_label_and_value();
  place_over_main(input_shell, input_dialog);
  XtRemoveAllCallbacks(input_accept, XtNcallback);
  XtAddCallback(input_accept, XtNcallback, row->accept, nullptr);
  XtAddCallback(input_accept, XtNcallback, XtCallbackPopdown, &popdown);
  XtRemoveAllCallbacks(input_cancel, XtNcallback);
  XtAddCallback(input_cancel, XtNcallback, XtCallbackPopdown, &popdown);
}

void SetupText(Widget, XtPointer client_data, XtPointer) {
  Widget shell = static_cast<Widget>(client_data);
  place_over_main(shell, shell);
}

void DoPopLoad(Widget, XEvent *, String *, Cardinal *) {
  XtCallCallbacks(dialogs[0].widget, XtNcallback, nullptr);
}
void DoPopSave(Widget, XEvent *, String *, Cardinal *) {
  XtCallCallbacks(dialogs[1].widget, XtNcallback, nullptr);
}
void DoAccept(Widget, XEvent *, String *, Cardinal *) {
  XtCallCallbacks(input_accept, XtNcallback, nullptr);
}
void DoCancel(Widget, XEvent *, String *, Cardinal *) {
  XtCallCallbacks(input_cancel, XtNcallback, nullptr);
}

// The status line says what became of the file; a failure's message is the
// one also written to standard error.
void DoLoad(Widget, XtPointer, XtPointer) {
  const char *name = XawDialogGetValueString(input_dialog);
  take_load_limits();
  drag_cancel();
  history_begin();
  int result = io_read_points(name);
  history_commit();
  if (result == 0)
    history_mark_saved();
  if (result != 0) {
    status_message(error_get());
    error_clear();
  } else {
    std::string text = "loaded " + std::to_string(io_last_read.sites) +
                       (io_last_read.sites == 1 ? " site from " : " sites from ") + name;
    if (io_last_read.skipped > 0)
      text +=
          "; " + std::to_string(io_last_read.skipped) +
          (io_last_read.skipped == 1 ? " line skipped (line " : " lines skipped (first: line ") +
          std::to_string(io_last_read.first_skipped) + ", " + io_last_read.first_why + ")";
    if (io_last_read.cr_line_ends > 0)
      text += "; " + counted(io_last_read.cr_line_ends, "line ended by CR alone",
                             "lines ended by CR alone");
    if (io_last_read.nul_bytes > 0)
      text += "; " + counted(io_last_read.nul_bytes, "NUL byte", "NUL bytes");
    status_message(text.c_str());
  }
  refresh();
}

void DoSave(Widget, XtPointer, XtPointer) {
  const char *name = XawDialogGetValueString(input_dialog);
  if (io_write_points(name) != 0) {
    status_message(error_get());
    error_clear();
  } else {
    history_mark_saved();
    status_message((std::string("saved to ") + name).c_str());
  }
}

void dialogs_install(Widget dialog_text) {
  dialog_value = dialog_text;
  Display *dpy = XtDisplay(top_widget);
  wm_protocols = XInternAtom(dpy, "WM_PROTOCOLS", False);
  wm_delete_window = XInternAtom(dpy, "WM_DELETE_WINDOW", False);
  // The main window's close arrives as WM_PROTOCOLS, which its translations
  // turn into do-quit.
  XSetWMProtocols(dpy, XtWindow(top_widget), &wm_delete_window, 1);
  close_by_wm(input_shell, input_cancel);
  close_by_wm(about_shell, about_dismiss);
  close_by_wm(explain_shell, explain_dismiss);
  close_by_wm(pcode_shell, pcode_dismiss);
  XtAddCallback(input_shell, XtNpopupCallback, dialog_up, nullptr);
  XtAddCallback(input_shell, XtNpopdownCallback, dialog_down, nullptr);
  if (dialog_value != nullptr)
    for (int type : {KeyPress, KeyRelease})
      default_dispatch[type] = XtSetEventDispatcher(dpy, type, dispatch_key);
  XtAddEventHandler(top_widget, StructureNotifyMask, False, main_window_gone, nullptr);
}
