// The viewer's fallback resource lines. Each line is "specifier: value"; the
// translation lines have no blank after the colon and write their line breaks
// as the two characters backslash and n, which the resource manager turns
// into real ones.
#include "fallbacks.h"

#include <cstddef>

#include "color_defaults.h"

namespace {

// Xt takes the list as String * (char **) but never writes through it.
constexpr char *L(const char *line) {
  return const_cast<char *>(line);
}

// A colour line, "*edgeColor: Black", made from the colour table by the
// compiler, so that the list stays a constant the toolkit can take as it is.
template <size_t N> struct line_text { char text[N]; };

constexpr size_t length(const char *s) {
  size_t n = 0;
  while (s[n] != '\0')
    n++;
  return n;
}

constexpr size_t color_line_size(color_role role) {
  return length("*") + length(color_defaults[role].resource) + length(": ") +
         length(color_defaults[role].color) + 1;
}

constexpr size_t append(char *to, size_t at, const char *s) {
  while (*s != '\0')
    to[at++] = *s++;
  return at;
}

template <color_role role> constexpr line_text<color_line_size(role)> make_color_line() {
  line_text<color_line_size(role)> line{};
  size_t at = append(line.text, 0, "*");
  at = append(line.text, at, color_defaults[role].resource);
  at = append(line.text, at, ": ");
  at = append(line.text, at, color_defaults[role].color);
  line.text[at] = '\0';
  return line;
}

template <color_role role>
constexpr line_text<color_line_size(role)> color_line_of = make_color_line<role>();

template <color_role role> constexpr char *color_line() {
  return L(color_line_of<role>.text);
}

} // namespace

char *fallbacks[fallbacks_count + 1] = {
    // Colours of the drawing.
    color_line<COLOR_EDGE>(),
    color_line<COLOR_PFRONT>(),
    color_line<COLOR_CIRCLE>(),
    color_line<COLOR_SWEEP>(),
    color_line<COLOR_POINT>(),
    // General look.
    L("*TransientShell.allowShellResize: True"),
    L("*shapeStyle: oval"),
    L("*cursor: left_ptr"),
    L("*pane.orientation: horizontal"),
    // Drawing area; its bindings are one line, each after a backslash-n pair.
    L("*simple.height: 400"),
    L("*simple.width: 550"),
    L("*simple.cursorName: crosshair"),
    L("*simple.fromVert: fileButton"),
    L("*simple.bottom: ChainBottom"),
    L("*simple.left: ChainLeft"),
    L("*simple.right: ChainRight"),
    L("*simple.Translations:#override\\n <Btn1Down>: do-point()\\n <Btn2Down>: do-clear()\\n "
      "<Btn3Down>: do-point()\\n <CreateNotify>: do-resize()\\n <ConfigureNotify>:do-resize()\\n "
      "<Expose>: do-expose()"),
    // Sweep scrollbar. Releasing button 1 or 3 reports the scrollbar's full
    // length (positive for button 1, negative for 3), of which DoScroll uses
    // only the sign: the sweep line moves one pixel, back for button 1 and
    // forwards for button 3.
    L("*scrollbar.width: 552"),
    L("*scrollbar.orientation: horizontal"),
    L("*scrollbar.thickness: 20"),
    L("*scrollbar.thumb: None"),
    L("*scrollbar.minimumThumb: 3"),
    L("*scrollbar.scrollUCursor: sb_h_double_arrow"),
    L("*scrollbar.borderWidth: 0"),
    L("*scrollbar.top: ChainBottom"),
    L("*scrollbar.bottom: ChainBottom"),
    L("*scrollbar.left: ChainLeft"),
    L("*scrollbar.right: ChainRight"),
    L("*scrollbar.fromVert: simple"),
    L("*scrollbar.background: CadetBlue2"),
    L("*scrollbar.Translations:#override\\n <BtnUp>: NotifyScroll(FullLength) EndScroll()"),
    // Menu buttons, keys that work in every widget, the file-name dialog.
    L("*MenuButton.leftBitmap: menu12"),
    L("*baseTranslations:#override\\n Ctrl<Key>l: do-load()\\n Ctrl<Key>s: do-save()\\n "
      "Ctrl<Key>p: do-rand()\\n Ctrl<Key>r: do-reset()\\n Ctrl<Key>c: do-quit()\\n <Key>q: "
      "do-quit()"),
    L("*dialog.background: Pink"),
    L("*dialog.icon.background: Pink"),
    L("*dialog.label.background: Pink"),
    L("*dialog.value: "),
    L("*dialog*Translations:#override\\n <Key>Return: do-accept()\\n Ctrl<Key>c: do-cancel()"),
    L("*TransientShell.width: 300"),
    L("*Dialog.accept.label: Accept"),
    L("*Dialog.cancel.label: Cancel"),
    L("*MenuButton.width: 58"),
    L("*MenuButton.background: gray95"),
    L("*Command.background: gray95"),
    L("*SimpleMenu.width: 0"),
    L("*SimpleMenu.height: 0"),
    L("*SimpleMenu.cursor: hand2"),
    L("*SimpleMenu.line.height: 0"),
    L("*SimpleMenu.background: gray95"),
    // Menu bar layout and labels.
    L("*fileButton.label: File"),
    L("*fileButton.menuName: fileMenu"),
    L("*viewButton.label: View"),
    L("*viewButton.fromHoriz: fileButton"),
    L("*viewButton.menuName: viewMenu"),
    L("*infoButton.label: Info"),
    L("*infoButton.fromHoriz: viewButton"),
    L("*infoButton.menuName: infoMenu"),
    L("*resetButton.label: Reset"),
    L("*resetButton.fromHoriz: infoButton"),
    L("*parent.background: CadetBlue2"),
    L("*SmeBSB.HorizontalMargins: 32"),
    L("*fileMenu.rand.label: Random Points"),
    L("*fileMenu.load.label: Load (Ctrl-l)..."),
    L("*fileMenu.save.label: Save (Ctrl-s)..."),
    L("*fileMenu.quit.label: Quit (Ctrl-c, q)"),
    L("*viewMenu.edges.label: Edges"),
    L("*viewMenu.pfront.label: Parabolic Front"),
    L("*viewMenu.circles.label: Circles"),
    L("*infoMenu.about.label: About..."),
    L("*infoMenu.explain.label: Cone Method..."),
    L("*infoMenu.pcode.label: Pseudocode..."),
    // Information panels.
    L("*about_form.dismiss.fromVert: about_text"),
    L("*about_form.background: pink"),
    L("*explain_form.dismiss.fromVert: explain_text"),
    L("*explain_form.background: pink"),
    L("*pcode_form.dismiss.fromVert: pcode_text"),
    L("*pcode_form.background: pink"),
    L("*Form.Text*displayCarat: False"),
    L("*Form.Text*editType: read"),
    L("*Form.Text*height: 130"),
    L("*Form.Text*resize: width"),
    L("*Form.Text*scrollVertical: whenNeeded"),
    L("*Form.Text*string: "),
    L("*Form.Text*useStringInPlace: True"),
    L("*Form.Text*resizable: True"),
    L("*Form.Text*bottomMargin: 6"),
    L("*Form.Text*leftMargin: 6"),
    L("*Form.Text*rightMargin: 6"),
    L("*Form.Text*topMargin: 6"),
    L("*Form.Text*bottom: ChainBottom"),
    L("*dismiss.label: Dismiss"),
    L("*dismiss.top: ChainBottom"),
    L("*dismiss.bottom: ChainBottom"),
    L("*top: ChainTop"),
    L("*bottom: ChainTop"),
    // Stepping, Play and the status line; the bindings added to the specified ones.
    color_line<COLOR_EVENT>(),
    L("*playSeconds: 8"),
    L("*pauseLabel: Pause"),
    L("*moreBaseTranslations:#override\\n <Key>Right: do-next()\\n <Key>Left: do-previous()\\n "
      "<Key>Home: do-home()\\n <Key>End: do-end()\\n <Key>space: do-play()"),
    L("*simple.moreTranslations:#override\\n Shift<Btn1Down>: do-clear()"),
    L("*scrollbar.moreTranslations:#override\\n <Btn1Down>: do-thumb-press()\\n <Btn1Motion>: "
      "do-thumb-drag()"),
    L("*Form.Text.translations:#override\\n <Btn4Down>: scroll-one-line-down() "
      "scroll-one-line-down() scroll-one-line-down()\\n <Btn5Down>: scroll-one-line-up() "
      "scroll-one-line-up() scroll-one-line-up()"),
    L("*prevButton.label: Previous"),
    L("*prevButton.fromHoriz: resetButton"),
    L("*nextButton.label: Next"),
    L("*nextButton.fromHoriz: prevButton"),
    L("*playButton.label: Play"),
    L("*playButton.fromHoriz: nextButton"),
    L("*playButton.resizable: True"),
    L("*status.fromVert: scrollbar"),
    L("*status.width: 552"),
    L("*status.justify: left"),
    L("*status.resize: False"),
    L("*status.borderWidth: 0"),
    L("*status.background: CadetBlue2"),
    L("*status.top: ChainBottom"),
    L("*status.bottom: ChainBottom"),
    L("*status.left: ChainLeft"),
    L("*status.right: ChainRight"),
    L("*viewMenu.queue.label: Event Queue"),
    L("*viewMenu.thick.label: Thick Lines"),
    L("*status.font: 6x13"),
    // Export: Ctrl-e in every widget and its File menu entry.
    L("*exportTranslations:#override\\n Ctrl<Key>e: do-export()"),
    L("*fileMenu.export.label: Export (Ctrl-e)..."),
    // The Delaunay dual, undo and redo of the site set, dragging sites.
    color_line<COLOR_DELAUNAY>(),
    L("*viewMenu.delaunay.label: Delaunay"),
    L("*editBaseTranslations:#override\\n Ctrl Shift<Key>z: do-redo()\\n Ctrl<Key>z: do-undo()\\n "
      "Ctrl<Key>y: do-redo()"),
    L("*simple.editTranslations:#override\\n <Btn1Motion>: do-drag()\\n <Btn1Up>: do-drop()"),
    // Limits: seconds without input before the viewer ends, and the most
    // pixels of an exported picture.
    L("*idleTimeout: 7200"),
    L("*exportPixelLimit: 16000000"),
    // Presentation mode: its View entry and its projector palette (the
    // colour table's second half), keys for the View switches, and the
    // wheel over the drawing area stepping from event to event.
    L("*viewMenu.presentation.label: Presentation"),
    L("*presentationEdgeColor: Black"),
    L("*presentationPfrontColor: Red3"),
    L("*presentationCircleColor: ForestGreen"),
    L("*presentationSweepColor: DarkOrange3"),
    L("*presentationPointColor: Blue"),
    L("*presentationEventColor: Magenta3"),
    L("*presentationDelaunayColor: DarkCyan"),
    L("*viewTranslations:#override\\n <Key>e: do-edges()\\n <Key>f: do-pfront()\\n <Key>c: "
      "do-circles()\\n <Key>d: do-delaunay()\\n <Key>t: do-thick()\\n <Key>F11: do-presentation()"),
    L("*simple.wheelTranslations:#override\\n <Btn4Down>: do-previous()\\n <Btn5Down>: do-next()"),
    // The Event Log panel.
    L("*infoMenu.eventLog.label: Event Log..."),
    L("*eventLog_form.dismiss.fromVert: eventLog_text"),
    L("*eventLog_form.background: pink"),
    L("*eventLog_text*font: 6x13"),
    // Quitting with sites changed since the last save or load.
    L("*quitDialog.label: The sites changed since the last save or load. Quit?"),
    L("*quitDialog.quit.label: Quit (Enter)"),
    L("*quitDialog.stay.label: Stay (Escape)"),
    // Play's pace: its speed keys and View entries, and the wait at each
    // event when stopping at events. The Examples menu after Play.
    L("*eventPause: 1.5"),
    L("*pacingTranslations:#override\\n <Key>plus: do-faster()\\n <Key>KP_Add: do-faster()\\n "
      "<Key>minus: do-slower()\\n <Key>KP_Subtract: do-slower()\\n <Key>s: do-stop-at-events()"),
    L("*viewMenu.faster.label: Faster (+)"),
    L("*viewMenu.slower.label: Slower (-)"),
    L("*viewMenu.stopAtEvents.label: Stop at Events (s)"),
    L("*examplesButton.label: Examples"),
    L("*examplesButton.fromHoriz: playButton"),
    L("*examplesButton.menuName: examplesMenu"),
    L("*examplesMenu.random6.label: 6 Random Sites"),
    L("*examplesMenu.random20.label: 20 Random Sites"),
    L("*examplesMenu.random1000.label: 1,000 Random Sites"),
    L("*examplesMenu.grid.label: 4 x 4 Grid"),
    L("*examplesMenu.circle.label: 12 Sites on a Circle"),
    L("*examplesMenu.collinear.label: 8 Collinear Sites"),
    L("*examplesMenu.cocircular.label: Three Cocircular Groups"),
    // The Event Queue panel and the preview of the next step's circle events.
    L("*infoMenu.eventQueue.label: Event Queue..."),
    L("*eventQueue_form.dismiss.fromVert: eventQueue_text"),
    L("*eventQueue_form.background: pink"),
    L("*eventQueue_text*font: 6x13"),
    color_line<COLOR_NEXT>(),
    L("*presentationNextColor: OliveDrab4"),
    nullptr,
};
