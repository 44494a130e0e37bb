// Start-up: toolkit initialisation, the 31 actions, the colour resources,
// the widget tree, the drawing resources and the first picture.
#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/AsciiText.h>
#include <X11/Xaw/Command.h>
#include <X11/Xaw/Dialog.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/Label.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/Scrollbar.h>
#include <X11/Xaw/Simple.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>
#include <X11/Xaw/SmeLine.h>
#include <X11/Xaw/TextSink.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "alg.h"
#include "color_defaults.h"
#include "error.h"
#include "event_log_panel.h"
#include "event_queue_panel.h"
#include "fallbacks.h"
#include "panels.h"
#include "quorel_idle.h"
#include "quorel_state.h"

namespace {

char *S(const char *s) {
  return const_cast<char *>(s);
}

XrmOptionDescRec options[] = {
    {S("-foo"), S("*quorel.foo"), XrmoptionNoArg, S("True")},
    {S("-presentation"), S("*presentation"), XrmoptionNoArg, S("True")},
};

// A colour resource as the colour table gives it: name, class and default.
XtResource color_resource(color_role role, Cardinal offset) {
  const color_default &c = color_defaults[role];
  return {S(c.resource),
          S(c.resource_class),
          S(XtRPixel),
          sizeof(Pixel),
          offset,
          S(XtRString),
          S(c.toolkit_foreground ? "XtDefaultForeground" : c.color)};
}

XtResource resources[] = {
    color_resource(COLOR_EDGE, offsetof(app_resources, edge)),
    color_resource(COLOR_PFRONT, offsetof(app_resources, pfront)),
    color_resource(COLOR_CIRCLE, offsetof(app_resources, circle)),
    color_resource(COLOR_SWEEP, offsetof(app_resources, sweep)),
    color_resource(COLOR_POINT, offsetof(app_resources, point)),
    color_resource(COLOR_EVENT, offsetof(app_resources, event)),
    {S("playSeconds"), S("PlaySeconds"), S(XtRFloat), sizeof(float),
     offsetof(app_resources, play_seconds), S(XtRString), S("8")},
    {S("pauseLabel"), S("PauseLabel"), S(XtRString), sizeof(String),
     offsetof(app_resources, pause_label), S(XtRString), S("Pause")},
    color_resource(COLOR_DELAUNAY, offsetof(app_resources, delaunay)),
    color_resource(COLOR_NEXT, offsetof(app_resources, next)),
};

#define ACTION(name, proc)                                                                         \
  { S(name), static_cast<XtActionProc>(proc) }
XtActionsRec actions_table[] = {
    // Redraws the drawing area from the engine.
    ACTION("do-expose", DoExpose),
    // Takes the drawing area's new size and scale.
    ACTION("do-resize", DoResize),
    // Adds a site at the pointer.
    ACTION("do-point", DoPoint),
    // Removes the site nearest the pointer.
    ACTION("do-clear", DoClear),
    // Adds random sites ahead of the sweep.
    ACTION("do-rand", DoRand),
    // Pops up the file-name dialog for Load.
    ACTION("do-load", DoPopLoad),
    // Pops up the file-name dialog for Save.
    ACTION("do-save", DoPopSave),
    // Accepts the file-name dialog.
    ACTION("do-accept", DoAccept),
    // Cancels the file-name dialog.
    ACTION("do-cancel", DoCancel),
    // Shows or hides the Voronoi edges.
    ACTION("do-edges", DoEdges),
    // Shows or hides the parabolic front.
    ACTION("do-pfront", DoPFront),
    // Shows or hides the pending circle events.
    ACTION("do-circles", DoCircles),
    // Moves the sweep one pixel.
    ACTION("do-scroll", DoScroll),
    // Moves the sweep to a fraction of the scrollbar.
    ACTION("do-jump", DoJump),
    // Removes every site and puts the sweep back to the left.
    ACTION("do-reset", DoReset),
    // Ends the program.
    ACTION("do-quit", DoQuit),
    // Apply the next pending event (Right, the Next button).
    ACTION("do-next", DoNext),
    // Undo the last applied event (Left, the Previous button).
    ACTION("do-previous", DoPrevious),
    // Sweep line back to 0, before every event (Home).
    ACTION("do-home", DoHome),
    // Sweep line past the last event: the finished diagram (End).
    ACTION("do-end", DoEnd),
    // Start or pause the animated sweep (space, the Play button).
    ACTION("do-play", DoPlay),
    // Button 1 on the scrollbar: takes the thumb, or steps as before.
    ACTION("do-thumb-press", DoThumbPress),
    // Button 1 moved with the thumb taken: drags it.
    ACTION("do-thumb-drag", DoThumbDrag),
    // Toggle the ticks of the pending events (View, Event Queue).
    ACTION("do-queue", DoQueue),
    // Toggle 3-pixel lines and larger sites (View, Thick Lines).
    ACTION("do-thick", DoThick),
    // Pops up the file-name dialog for Export (Ctrl-e).
    ACTION("do-export", DoPopExport),
    // Toggle the Delaunay dual of the traced edges (View, Delaunay).
    ACTION("do-delaunay", DoDelaunay),
    // Button 1 moved after pressing it on a site: drags the site.
    ACTION("do-drag", DoDrag),
    // Button 1 released: a dragged site stays; a press on a site that never
    // moved adds a site there, as any press of button 1 did.
    ACTION("do-drop", DoDrop),
    // Undo and redo the last change of the site set (Ctrl-z; Ctrl-y, Ctrl-Shift-z).
    ACTION("do-undo", DoUndo),
    ACTION("do-redo", DoRedo),
};
#undef ACTION

const char usage[] = "Gak!\n";

const unsigned char check_bits[] = {0x80, 0x01, 0xc0, 0x01, 0xe0, 0x00, 0xe0, 0x00, 0x73,
                                    0x00, 0x77, 0x00, 0x3e, 0x00, 0x3c, 0x00, 0x18, 0x00};
const unsigned char empty_bits[18] = {};
constexpr int icon_size = 9;

Widget create(const char *name, WidgetClass cls, Widget parent) {
  return XtCreateManagedWidget(name, cls, parent, nullptr, 0);
}

// A panel as wide as its longest line, instead of the narrow width the
// shells get from the resources. A text taller than its window gets its
// vertical scrollbar for good: this toolkit does not add one when needed.
void size_panel(Widget shell, Widget form, Widget text, const char *str, int lines, bool whole) {
  XFontStruct *font = nullptr;
  Position lm = 0, rm = 0, tm = 0, bm = 0;
  Dimension tb = 0, fb = 0, th = 0;
  int distance = 0;
  XtVaGetValues(text, XtNfont, &font, XtNleftMargin, &lm, XtNrightMargin, &rm, XtNtopMargin, &tm,
                XtNbottomMargin, &bm, XtNborderWidth, &tb, XtNheight, &th, nullptr);
  XtVaGetValues(form, XtNdefaultDistance, &distance, XtNborderWidth, &fb, nullptr);
  int longest = 0;
  if (font != nullptr) {
    for (const char *line = str; *line;) {
      const char *end = std::strchr(line, '\n');
      int n = end ? (int)(end - line) : (int)std::strlen(line);
      longest = std::max(longest, XTextWidth(font, line, n));
      line = end ? end + 1 : line + n;
    }
  }
  int tw = longest + lm + rm;
  Widget sink = nullptr;
  XtVaGetValues(text, XtNtextSink, &sink, nullptr);
  int text_height = sink ? XawTextSinkMaxHeight(sink, lines) : lines * 14;
  if (text_height + tm + bm > th && !whole) {
    XtVaSetValues(text, XtNscrollVertical, XawtextScrollAlways, nullptr);
    // The toolkit makes room for the scrollbar by widening the left margin.
    Position with_bar = lm;
    XtVaGetValues(text, XtNleftMargin, &with_bar, nullptr);
    tw += with_bar - lm;
  }
  // Chained to the form's sides, the text keeps the form's margins when the
  // shell is resized instead of drifting as a rubber child does.
  XtVaSetValues(text, XtNwidth, (Dimension)tw, XtNdisplayCaret, False, XtNleft, XawChainLeft,
                XtNright, XawChainRight, nullptr);
  int sw = tw + 2 * tb + 2 * distance + 2 * fb;
  XtVaSetValues(shell, XtNwidth, (Dimension)sw, nullptr);
}

// About is short enough to show whole: once realised, its shell grows by
// what the text lacks, and the text, chained to the form's top and bottom,
// grows with it.
void show_whole(Widget shell, Widget text, int lines) {
  Widget sink = nullptr;
  Position tm = 0, bm = 0;
  Dimension th = 0, sh = 0;
  XtVaGetValues(text, XtNtextSink, &sink, XtNtopMargin, &tm, XtNbottomMargin, &bm, XtNheight, &th,
                nullptr);
  XtVaGetValues(shell, XtNheight, &sh, nullptr);
  int need = (sink ? XawTextSinkMaxHeight(sink, lines) : lines * 14) + tm + bm;
  if (need > th)
    XtVaSetValues(shell, XtNheight, (Dimension)(sh + need - th), nullptr);
}

struct panel {
  const char *entry, *shell, *form, *text;
  const char *str;
  int lines;
  bool whole; // taller than the other panels, so that no line needs scrolling
  Widget *shell_w, *form_w, *text_w, *dismiss_w;
};

void make_panel(const panel &p) {
  Widget entry = create(p.entry, smeBSBObjectClass, infoMenu_widget);
  *p.shell_w = XtCreatePopupShell(p.shell, transientShellWidgetClass, top_widget, nullptr, 0);
  *p.form_w = create(p.form, formWidgetClass, *p.shell_w);
  *p.text_w = create(p.text, asciiTextWidgetClass, *p.form_w);
  XtVaSetValues(*p.text_w, XtNstring, p.str, XtNlength, (int)std::strlen(p.str), nullptr);
  size_panel(*p.shell_w, *p.form_w, *p.text_w, p.str, p.lines, p.whole);
  XtPopdownIDRec *record = static_cast<XtPopdownIDRec *>(std::malloc(sizeof(XtPopdownIDRec)));
  if (record == nullptr)
    error_fatal("malloc returned zero");
  record->shell_widget = *p.shell_w;
  record->enable_widget = entry;
  *p.dismiss_w = create("dismiss", commandWidgetClass, *p.form_w);
  XtVaSetValues(*p.dismiss_w, XtNleft, XawChainLeft, XtNright, XawChainLeft, nullptr);
  XtAddCallback(*p.dismiss_w, XtNcallback, XtCallbackPopdown, record);
  XtAddCallback(entry, XtNcallback, SetupText, *p.shell_w);
  XtAddCallback(entry, XtNcallback, XtCallbackNone, *p.shell_w);
}

} // namespace

// An eighth of the machine's memory, 2 GB at most.
size_t kept_state_budget() {
  long pages = sysconf(_SC_PHYS_PAGES), page = sysconf(_SC_PAGESIZE);
  size_t eighth = pages > 0 && page > 0 ? (size_t)pages * (size_t)page / 8 : 0;
  return std::min(eighth, size_t(2) << 30);
}

void load_bitmaps() {
  check_icon = XCreateBitmapFromData(display, window, reinterpret_cast<const char *>(check_bits),
                                     icon_size, icon_size);
  empty_icon = XCreateBitmapFromData(display, window, reinterpret_cast<const char *>(empty_bits),
                                     icon_size, icon_size);
}

void setup() {
  display = XtDisplay(simple_widget);
  window = XtWindow(simple_widget);
  Window root;
  int x, y;
  unsigned int border;
  unsigned int area_width, area_height;
  XGetGeometry(display, window, &root, &x, &y, &area_width, &area_height, &border, &depth);
  set_size(area_width, area_height);
  pixmap = XCreatePixmap(display, window, width, height, depth);

  // The screen's black and white, not pixel numbers 1 and 0: on a TrueColor
  // screen pixel 0 is black, which would hide the black edges.
  int screen = DefaultScreen(display);
  XGCValues values;
  auto make_gc = [&](Pixel foreground) {
    values.foreground = foreground;
    return XCreateGC(display, window, GCForeground, &values);
  };
  gcfore = make_gc(BlackPixel(display, screen));
  gcback = make_gc(WhitePixel(display, screen));
  gcedge = make_gc(appResources.edge);
  gcpfront = make_gc(appResources.pfront);
  gccircle = make_gc(appResources.circle);
  gcsweep = make_gc(appResources.sweep);
  gcpoint = make_gc(appResources.point);
  gcevent = make_gc(appResources.event);
  gcdelaunay = make_gc(appResources.delaunay);
  gcnext = make_gc(appResources.next);

  load_bitmaps();
  const int *view_flags[6] = {&draw_edges, &draw_pfront, &draw_circles,
                              &draw_queue, &thick_lines, &draw_delaunay};
  for (int i = 0; i < 6; i++)
    set_check(view_menu[i].widget, *view_flags[i]);
  set_check(presentation_entry, presentation);
  pacing_setup();
  fit_buttons_to_labels();
  refresh();
}

XtAppContext quorel_start(int argc, char **argv) {
  XtAppContext app;
  top_widget = XtOpenApplication(&app, "Quorel", options, XtNumber(options), &argc, argv, fallbacks,
                                 applicationShellWidgetClass, nullptr, 0);
  if (argc != 1) {
    warn(usage);
    std::exit(-1);
  }
  XtAppAddActions(app, actions_table, XtNumber(actions_table));
  XtGetApplicationResources(top_widget, &appResources, resources, XtNumber(resources), nullptr, 0);
  alg_keep_states(kept_state_budget());
  idle_start(app);
  XtOverrideTranslations(top_widget, XtParseTranslationTable("<Message>WM_PROTOCOLS: do-quit()"));

  input_shell = XtCreatePopupShell("input", transientShellWidgetClass, top_widget, nullptr, 0);
  input_dialog = create("dialog", dialogWidgetClass, input_shell);
  input_accept = create("accept", commandWidgetClass, input_dialog);
  input_cancel = create("cancel", commandWidgetClass, input_dialog);

  parent_widget = create("parent", formWidgetClass, top_widget);
  fileMenu_widget =
      XtCreatePopupShell("fileMenu", simpleMenuWidgetClass, parent_widget, nullptr, 0);
  fileButton_widget = create("fileButton", menuButtonWidgetClass, parent_widget);
  const char *dialog_entries[XtNumber(dialogs)] = {"load", "save", "export"};
  for (size_t i = 0; i < XtNumber(dialogs); i++) {
    dialogs[i].widget = create(dialog_entries[i], smeBSBObjectClass, fileMenu_widget);
    XtAddCallback(dialogs[i].widget, XtNcallback, SetupDialog, &dialogs[i]);
    XtAddCallback(dialogs[i].widget, XtNcallback, XtCallbackNone, input_shell);
  }
  for (menu_row &row : file_menu) {
    row.widget =
        create(row.name, row.handler ? smeBSBObjectClass : smeLineObjectClass, fileMenu_widget);
    if (row.handler)
      XtAddCallback(row.widget, XtNcallback, row.handler, nullptr);
  }

  viewMenu_widget =
      XtCreatePopupShell("viewMenu", simpleMenuWidgetClass, parent_widget, nullptr, 0);
  viewButton_widget = create("viewButton", menuButtonWidgetClass, parent_widget);
  for (menu_row &row : view_menu) {
    row.widget = create(row.name, smeBSBObjectClass, viewMenu_widget);
    XtAddCallback(row.widget, XtNcallback, row.handler, nullptr);
  }
  presentation_start(app);
  pacing_start(app);

  infoMenu_widget =
      XtCreatePopupShell("infoMenu", simpleMenuWidgetClass, parent_widget, nullptr, 0);
  infoButton_widget = create("infoButton", menuButtonWidgetClass, parent_widget);
  const panel panels[3] = {
      {"about", "about_shell", "about_form", "about_text", about_str, about_lines, true,
       &about_shell, &about_form, &about_text, &about_dismiss},
      {"explain", "explain_shell", "explain_form", "explain_text", explain_str, explain_lines,
       false, &explain_shell, &explain_form, &explain_text, &explain_dismiss},
      {"pcode", "pcode_shell", "pcode_form", "pcode_text", pcode_str, pcode_lines, false,
       &pcode_shell, &pcode_form, &pcode_text, &pcode_dismiss},
  };
  for (const panel &p : panels)
    make_panel(p);
  event_log_install(infoMenu_widget, top_widget);
  event_queue_install(infoMenu_widget, top_widget);

  resetButton_widget = create("resetButton", commandWidgetClass, parent_widget);
  XtAddCallback(resetButton_widget, XtNcallback, DoReset, nullptr);
  simple_widget = create("simple", simpleWidgetClass, parent_widget);
  scroll_widget = create("scrollbar", scrollbarWidgetClass, parent_widget);
  XtAddCallback(scroll_widget, XtNscrollProc, DoScroll, nullptr);
  XtAddCallback(scroll_widget, XtNjumpProc, DoJump, nullptr);
  // Stepping buttons after Reset and the status line under the scrollbar.
  prevButton_widget = create("prevButton", commandWidgetClass, parent_widget);
  XtAddCallback(prevButton_widget, XtNcallback, DoPrevious, nullptr);
  nextButton_widget = create("nextButton", commandWidgetClass, parent_widget);
  XtAddCallback(nextButton_widget, XtNcallback, DoNext, nullptr);
  playButton_widget = create("playButton", commandWidgetClass, parent_widget);
  XtAddCallback(playButton_widget, XtNcallback, DoPlay, nullptr);
  examples_start();
  // Three lines from the start (two of narration, one of state): the label
  // takes its height from its first text and keeps it.
  status_widget = XtVaCreateManagedWidget("status", labelWidgetClass, parent_widget, XtNlabel,
                                          " \n \n ", nullptr);

  Widget dialog_text = XtNameToWidget(input_dialog, "value");
  install_keys(dialog_text);

  XtRealizeWidget(top_widget);
  for (Widget shell : {input_shell, about_shell, explain_shell, pcode_shell})
    if (!XtIsRealized(shell))
      XtRealizeWidget(shell);
  dialogs_install(dialog_text);
  show_whole(about_shell, about_text, about_lines);

  setup();
  return app;
}
