// The viewer's shared state and the handlers that start-up, rendering,
// user actions and dialogs share. Everything here lives for the whole run
// and is touched only from the toolkit's event dispatch (one thread).
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Xlib.h>

#include <cstddef>
#include <string>
#include <vector>

// Drawing area geometry and the world scale: world (x, y) is at pixel
// (x * bigdim, y * bigdim); wfac is the visible world width and the full
// range of the sweep scrollbar. Written only by set_size (from setup and
// DoResize); depth by setup.
extern unsigned int width, height, depth, bigdim;
extern float wfac;
// Takes a new size of the drawing area and the scale rule that follows.
void set_size(unsigned int new_width, unsigned int new_height);
// Presentation mode (quorel_presentation.cpp), initially the `presentation`
// resource: the square scaled to the shorter side, so the whole of it shows,
// and drawn anti-aliased with labels and a legend.
extern int presentation;
// The square's top left corner in pixels: (0, 0) but in presentation mode,
// where the square is centred along the longer side. World (x, y) is at
// pixel (origin_x + x * bigdim, origin_y + y * bigdim); set by set_size.
extern int origin_x, origin_y;
// The scrollbar's thumb position for a sweep position, and back: the
// scrollbar spans the drawing area, so both follow the pixel transform.
double thumb_of(double sweep_position);
double sweep_of(double thumb);

// The drawing area's display and window, written by setup; the off-screen
// picture, made by setup and made again by DoResize.
extern Display *display;
extern Window window;
extern Pixmap pixmap;

// The viewer's own sweep position; the engine always holds it widened.
// Written by the actions that move the sweep line: DoScroll, DoJump and
// DoReset (quorel_actions.cpp) and move_sweep (quorel_step.cpp), through
// which stepping, Play, the thumb drag and the end of a drag go.
extern float sweep;

// View flags, each initially 1; each written only by its View entry's
// handler (DoEdges, DoPFront, DoCircles).
extern int draw_edges, draw_pfront, draw_circles;
// Further view flags, both initially 0: ticks for the pending events along
// the bottom edge, and 3-pixel lines with larger sites for projectors. Set
// by DoQueue and DoThick.
extern int draw_queue, thick_lines;
// The Delaunay dual of the traced edges, initially 0; set by DoDelaunay.
extern int draw_delaunay;

// Graphics contexts, all made by setup; DoThick changes the line width of
// those that draw lines.
extern GC gcfore, gcback, gcedge, gcpfront, gccircle, gcsweep, gcpoint;
// The event just applied (eventColor); made by setup.
extern GC gcevent;
// The Delaunay dual (delaunayColor); made by setup.
extern GC gcdelaunay;
// The arc and circle of each circle event the next step applies
// (nextColor); made by setup, its line width set by the frame that draws it.
extern GC gcnext;

// The View menu's check marks, made by load_bitmaps.
extern Pixmap check_icon, empty_icon;

// The application resources, read once by quorel_start.
struct app_resources {
  Pixel edge, pfront, circle, sweep, point;
  Pixel event;        // the highlight of the event just applied
  float play_seconds; // time Play takes to cross the square
  String pause_label; // the Play button's label while playing
  Pixel delaunay;     // the Delaunay dual
  Pixel next;         // the preview of the next step's circle events
};
extern app_resources appResources;

// The widgets other code refers to, each created once by quorel_start.
extern Widget top_widget;
extern Widget input_shell, input_dialog, input_accept, input_cancel;
extern Widget parent_widget;
extern Widget fileButton_widget, fileMenu_widget, viewButton_widget, viewMenu_widget;
extern Widget infoButton_widget, infoMenu_widget;
extern Widget resetButton_widget, simple_widget, scroll_widget;
// The stepping buttons after Reset and the status line under the scrollbar.
extern Widget prevButton_widget, nextButton_widget, playButton_widget, status_widget;
extern Widget about_shell, about_form, about_text, about_dismiss;
extern Widget explain_shell, explain_form, explain_text, explain_dismiss;
extern Widget pcode_shell, pcode_form, pcode_text, pcode_dismiss;

// A menu row: handler (null for a separator), entry name, entry widget (the
// widget filled in by quorel_start).
struct menu_row {
  XtCallbackProc handler;
  const char *name;
  Widget widget;
};
extern menu_row file_menu[3];
extern menu_row view_menu[6];
// The View menu's Presentation entry (after the others), made by start-up.
extern Widget presentation_entry;

// A dialog row: label, accept handler, the File entry that opens it (filled
// in by quorel_start).
struct dialog_row {
  const char *label;
  XtCallbackProc accept;
  Widget widget;
};
extern dialog_row dialogs[3];

// Start-up (quorel_setup.cpp): everything up to the main loop. Returns the
// application context; the caller runs its main loop.
XtAppContext quorel_start(int argc, char **argv);
// What start-up lets the engine spend on kept states, which make a jump
// across a large diagram a copy in place of a replay.
size_t kept_state_budget();
void setup();
void load_bitmaps();
// The global key bindings merged into every widget's own (quorel_keys.cpp);
// start-up calls it once the widget tree is complete, before realising it.
void install_keys(Widget dialog_text);

// Rendering (quorel_draw.cpp).
void refresh();
void update();
// What the picture cache draws its pictures with: the sites as discs, an
// edge's segment in pixels (false when nothing of it can be drawn), and
// segments in batches.
struct edge;
struct alg_counts;
void draw_sites(Drawable d);
bool edge_segment(const edge *e, XSegment &out);
void draw_segments(Drawable d, GC gc, const std::vector<XSegment> &segments);

// Pictures kept between frames (quorel_pictures.cpp): a frame starts from
// one of them and draws only what changed since it was made.
struct frame_start {
  Pixmap under_edges = None;        // the picture's mask of its finished edges, or None
  std::vector<const edge *> since;  // the edges the frame draws over the picture
  std::vector<const edge *> traced; // traced_edges() of the state drawn
  int edges = 0;                    // the edges of the state
  int left_out = 0;                 // of those, left out as edge_left_out says
};
// Copies the picture a frame starts from into `pixmap`.
frame_start pictures_start_frame();
// Puts the picture's finished edges back over what the frame drew in the
// box (x, y, w, h): the pending circles go under them.
void pictures_restore_edges(const frame_start &f, int x, int y, int w, int h);
// The counts of the state a frame shows, as visible_counts gives them,
// without walking the edges its picture holds.
alg_counts pictures_counts(const frame_start &f);
// A picture of the engine's state as it stands, set aside for the engine's
// copy `serial` of that state: a move that puts the copy back draws over
// it only the edges the front traces. The idle work makes them.
void pictures_keep_for(long serial);
// Every change of the site set calls it before the next refresh: the sites
// and the finished edges are drawn from pictures kept between frames.
void sites_changed();
// Moves the engine's sweep. The viewer moves it only through here: a move
// back drops the pictures kept from beyond it, and a move that put a kept
// state back drops all but the first.
void set_engine_sweep(double position);
// True draws the edges of every frame from the picture of the sites alone,
// ignoring (and keeping) the later pictures: the frames to compare with.
// Written only by the tests and benchmarks; false in the program.
extern bool frames_from_scratch;
// How many pictures are kept at most, the first (the sites alone) and the
// newest included; 0, as in the program, for as many as a few tens of
// megabytes of the server's memory hold at the window's size. Tests set it
// low to see pictures thinned out.
extern size_t most_kept_pictures;
void DoExpose(Widget, XEvent *, String *, Cardinal *);
void DoResize(Widget, XEvent *, String *, Cardinal *);

// User actions (quorel_actions.cpp). Handlers that are both actions and
// callbacks come as two overloads of one name.
void DoPoint(Widget, XEvent *, String *, Cardinal *);
// Adds a site at a world point as a click does: refused behind the sweep.
void add_site_at(double x, double y);
void DoClear(Widget, XEvent *, String *, Cardinal *);
void DoRand(Widget, XtPointer, XtPointer);
void DoRand(Widget, XEvent *, String *, Cardinal *);
void DoReset(Widget, XtPointer, XtPointer);
void DoReset(Widget, XEvent *, String *, Cardinal *);
void DoEdges(Widget, XtPointer, XtPointer);
void DoEdges(Widget, XEvent *, String *, Cardinal *);
void DoPFront(Widget, XtPointer, XtPointer);
void DoPFront(Widget, XEvent *, String *, Cardinal *);
void DoCircles(Widget, XtPointer, XtPointer);
void DoCircles(Widget, XEvent *, String *, Cardinal *);
void DoScroll(Widget, XtPointer, XtPointer);
void DoScroll(Widget, XEvent *, String *, Cardinal *);
void DoJump(Widget, XtPointer, XtPointer);
void DoJump(Widget, XEvent *, String *, Cardinal *);
void DoQuit(Widget, XtPointer, XtPointer);
void DoQuit(Widget, XEvent *, String *, Cardinal *);
void set_check(Widget entry, int on);
// Sets the scrollbar thumb's top (size unchanged) from a sweep position.
void set_thumb(double top);

// Stepping, playing and the status line (quorel_step.cpp).
void DoNext(Widget, XtPointer, XtPointer);
void DoNext(Widget, XEvent *, String *, Cardinal *);
void DoPrevious(Widget, XtPointer, XtPointer);
void DoPrevious(Widget, XEvent *, String *, Cardinal *);
void DoHome(Widget, XEvent *, String *, Cardinal *);
void DoEnd(Widget, XEvent *, String *, Cardinal *);
void DoPlay(Widget, XtPointer, XtPointer);
void DoPlay(Widget, XEvent *, String *, Cardinal *);
void DoThumbPress(Widget, XEvent *, String *, Cardinal *);
void DoThumbDrag(Widget, XEvent *, String *, Cardinal *);
void DoQueue(Widget, XtPointer, XtPointer);
void DoQueue(Widget, XEvent *, String *, Cardinal *);
void DoThick(Widget, XtPointer, XtPointer);
void DoThick(Widget, XEvent *, String *, Cardinal *);
// Every other move of the sweep line stops Play first.
void pause_play();
// Shows a message (a file loaded, a refused click) in the status line until
// the sweep line next moves; null takes the message away (update does).
void status_message(const char *text);
// Brings the status line up to date with the engine; called by refresh,
// which counts the sizes of the state as it draws and passes them on. Null
// keeps the sizes last passed.
struct alg_counts;
void status_refresh(const alg_counts *counts = nullptr);

// The Delaunay dual, dragging sites, and undo and redo of the site set
// (quorel_explore.cpp).
void DoDelaunay(Widget, XtPointer, XtPointer);
void DoDelaunay(Widget, XEvent *, String *, Cardinal *);
void DoDrag(Widget, XEvent *, String *, Cardinal *);
void DoDrop(Widget, XEvent *, String *, Cardinal *);
void DoUndo(Widget, XEvent *, String *, Cardinal *);
void DoRedo(Widget, XEvent *, String *, Cardinal *);
// Button 1 pressed within 3 pixels of a site takes it for a drag: true then,
// and the press adds no site yet.
bool drag_press(double x, double y);
// Ends a drag: a site that moved stays, filed as one change.
void drag_cancel();
// Every change of the site set is framed by these two: history_begin keeps
// the set as it is, history_commit files it as one undoable change when the
// set has changed since (and forgets the redo list).
void history_begin();
void history_commit();

// Dialogs and panels (quorel_dialogs.cpp).
void SetupDialog(Widget, XtPointer, XtPointer);
void SetupText(Widget, XtPointer, XtPointer);
void DoPopLoad(Widget, XEvent *, String *, Cardinal *);
void DoPopSave(Widget, XEvent *, String *, Cardinal *);
void DoAccept(Widget, XEvent *, String *, Cardinal *);
void DoCancel(Widget, XEvent *, String *, Cardinal *);
void DoLoad(Widget, XtPointer, XtPointer);
void DoSave(Widget, XtPointer, XtPointer);
// Export (quorel_export.cpp): the current view, as the window shows it, to
// a file whose extension picks SVG, PDF or PNG. export_view reports what it
// wrote, or why it wrote nothing, and returns 0 or -1.
int export_view(const char *name);
void DoPopExport(Widget, XEvent *, String *, Cardinal *);
void DoExport(Widget, XtPointer, XtPointer);

// Presentation mode (quorel_presentation.cpp). presentation_start reads its
// resources, adds its action and its View entry; presentation_refresh draws
// a frame with the renderer; presentation_options turns the window's render
// options into the mode's (scale, labels, legend, palette).
struct render_options;
void presentation_start(XtAppContext app);
void presentation_refresh();
void presentation_options(render_options &o);
// Presentation frames from layers kept between frames
// (quorel_presentation_frames.cpp): draws the frame of these options into
// `pixmap`, repainting only where it differs from the previous one.
// frames_from_scratch makes it draw one from nothing, keeping its layers.
void presentation_frame(const render_options &o);
// Every change of the site set makes the kept layers again (sites_changed
// calls it).
void presentation_sites_changed();
// The lowest position the engine's sweep was set to since the last call;
// -INFINITY when a move put a kept state of the engine back.
double engine_lowest_since_presentation_frame();
// Widens every button whose label its font makes wider than the button,
// in more than one row where the drawing area is narrower than the row;
// start-up calls it once the window is realised.
void fit_buttons_to_labels();
void DoPresentation(Widget, XtPointer, XtPointer);
void DoPresentation(Widget, XEvent *, String *, Cardinal *);
// What the window shows, as options for the renderer: Export draws with
// them, and so do presentation frames.
render_options window_view_options();

// Play's pacing (quorel_pacing.cpp): pacing_start reads eventPause, adds
// the actions and the View entries Faster, Slower and Stop at Events;
// pacing_setup shows their state once the menu marks exist. Play reads the
// speed (a factor of the playSeconds crossing: 0.5, 1, 2 or 4) and whether
// and how long to wait at each event at every frame.
void pacing_start(XtAppContext app);
void pacing_setup();
double play_speed();
// "speed x2", for the status line.
std::string play_speed_text();
bool stop_at_events();
unsigned long event_pause_ms();

// The Examples menu and its button after Play (quorel_examples.cpp), made
// by start-up once the Play button exists.
void examples_start();
extern Widget examplesButton_widget;

// Keyboard focus for the file-name dialog, window-manager closes of the
// popups and the end of the main window; installed once by start-up after
// realisation.
void dialogs_install(Widget dialog_text);
