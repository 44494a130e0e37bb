// Pictures of the engine's current state for slides and handouts: sites,
// parabolic front, traced edges, pending circles and the sweep line, drawn
// with cairo into SVG, PDF or PNG files. Needs no X server: it reads the
// engine through its public lists only and never changes a record.
#pragma once

#include <cairo.h>

#include <cstddef>

#include "file_replace.h"

struct render_rgb {
  double r, g, b; // 0..1
};

// One colour per element. The first five are the viewer's colour resources;
// event and delaunay are the colours of the event highlight and of the dual,
// next the colour of the preview of the next step's circle events.
struct render_colors {
  render_rgb background, edge, pfront, circle, sweep, point, event, delaunay, next;
};

// The colours of the colour table (color_defaults.h) on white: the viewer's
// unless the user's resources change them.
extern const render_colors render_default_colors;
// The projector palette of presentation mode (presentation_color_defaults).
extern const render_colors render_presentation_colors;

struct render_segment {
  double x0, y0, x1, y1;
};

struct edge;
struct node;

// Line widths and marks in output units: the width of each kind of line,
// the site discs' radius, the queue's ticks, the ring round the site of the
// event just applied and the dot on a new vertex.
struct render_widths {
  double edge, front, circle, sweep, dual;
  double site_radius;
  double tick_length, tick_width;
  double ring_radius, ring_width;
  double vertex_radius;
};

// The parts of a picture, back to front. A caller that composes pictures
// from layers it keeps draws some of them at a time.
enum render_part : unsigned {
  RENDER_BACKGROUND = 1u << 0,
  RENDER_PREVIEW = 1u << 12, // the next step's circle events, under the circles
  RENDER_CIRCLES = 1u << 1,
  RENDER_EDGES = 1u << 2,
  RENDER_DUAL = 1u << 3,
  RENDER_FRONT = 1u << 4,
  RENDER_SWEEP = 1u << 5,
  RENDER_QUEUE = 1u << 6,
  RENDER_HIGHLIGHT = 1u << 7,
  RENDER_LEGEND = 1u << 8,
  RENDER_CAPTION = 1u << 9,
  RENDER_SITES = 1u << 10,
  RENDER_LABELS = 1u << 11,
  RENDER_ALL_PARTS = (1u << 13) - 1,
};

// What to draw and how large. World coordinates as in the viewer: x to the
// right, y downwards, the window's visible world starting at (0, 0).
struct render_options {
  // The visible part of the world: the viewer shows view_width x view_height
  // (the unit square cut to its window); the command line shows all of it.
  double view_width = 1.0, view_height = 1.0;
  // The world point at the picture's top left: (0, 0) but where the square
  // is centred in a presentation window.
  double origin_x = 0.0, origin_y = 0.0;
  // The longer side of the picture: pixels for PNG, points for SVG and PDF.
  double size = 500.0;
  // Where the sweep line is drawn (the viewer draws its own position).
  double sweep = 0.0;
  bool edges = true, front = true, circles = true;
  // Ticks along the bottom edge at the x of every pending event.
  bool queue = false;
  // The last applied event: a ring round its site, or its circle with the
  // new Voronoi vertex marked.
  bool highlight = false;
  // The circle events the next step applies, before they happen: the arc
  // each removes and its circle.
  bool preview = false;
  // Lines and sites about twice as strong, for projectors (the viewer's
  // Thick Lines).
  bool thick = false;
  // Every line and mark, and the site discs, this much stronger again
  // (0 counts as 1): presentation mode makes them grow with the picture.
  double line_weight = 0.0, site_weight = 0.0;
  // Each site's label (p1, p2, ...) beside it, and a legend in the top left
  // corner naming each colour drawn, in letters text_size high (em size in
  // output units; 0 picks one from the picture's size).
  bool labels = false, legend = false;
  double text_size = 0.0;
  // Lines of text (separated by newlines) along the picture's bottom edge,
  // wrapped to its width: presentation mode's narration and state, large
  // enough to read from the back of a room. Null: none.
  const char *status_caption = nullptr;
  // A handout page's text round the picture (each null or empty: none; with
  // none the page is the picture). Above it a title; under it a heading,
  // the caption's lines (separated by newlines) and the page number at the
  // right. Everything is wrapped to the page's width and never clipped:
  // the bands grow with their text. Drawn as given, as plain text.
  const char *title = nullptr;
  const char *heading = nullptr;
  const char *caption = nullptr;
  const char *page_number = nullptr;
  // The band under the picture has room for at least this many caption
  // lines in the usual letters, so that the pages of one handout match; a
  // longer caption gets smaller letters first, then more room.
  int caption_lines = 0;
  // The Delaunay dual, drawn only when the caller has segments to give.
  bool delaunay = false;
  const render_segment *dual = nullptr;
  size_t dual_count = 0;
  render_colors colors = render_default_colors;
  // When not null, these widths in place of the renderer's own (which grow
  // with thick, line_weight and site_weight): the viewer's Export gives the
  // window's pixel widths, so that the file shows what the window does.
  const render_widths *widths = nullptr;
  // The parts drawn (render_part bits); the flags above still decide
  // whether an element shows at all.
  unsigned parts = RENDER_ALL_PARTS;
  // When not null, these edges are drawn in place of the engine's list.
  const edge *const *edge_subset = nullptr;
  size_t edge_subset_count = 0;
  // When not null, these pending circle events (in the schedule's order)
  // are drawn in place of all of them.
  const node *const *circle_subset = nullptr;
  size_t circle_subset_count = 0;
};

enum render_kind { RENDER_UNKNOWN, RENDER_SVG, RENDER_PDF, RENDER_PNG };

// The kind chosen by the file name's extension (".svg", ".pdf", ".png", in
// any letter case).
render_kind render_kind_of(const char *name);
const char *render_kind_name(render_kind kind);

// The picture's width and height in output units for these options.
void render_extent(const render_options &options, double &width, double &height);
// The page's: the picture with the bands of its title and caption.
void render_page_extent(const render_options &options, double &width, double &height);

// The weights, text size, labels and legend of presentation mode for a
// picture whose square is `side` output units across: lines about 3 units
// and sites about 10 across at 1080.
void render_presentation_style(render_options &options, double side);

// The height of the status caption's band along the picture's bottom edge
// (0 without a caption), in output units.
double render_caption_height(const render_options &options);

// Draws the engine's current state on `cr`, whose user space is the
// picture's output units with the origin at the top left.
void render_draw(cairo_t *cr, const render_options &options);
// Draws the whole page: title, picture (render_draw) and caption.
void render_page_draw(cairo_t *cr, const render_options &options);

// An output file being written: pages go to a temporary file in the target's
// directory, which render_commit renames to the target, so a failure never
// leaves a half-written file under the target's name. cairo keeps the
// record's address while it is open: do not copy or move it until then.
struct render_file {
  render_kind kind = RENDER_UNKNOWN;
  char *target = nullptr; // the name as given, for messages
  file_replacement out;   // the temporary file and what it replaces
  cairo_surface_t *surface = nullptr;
  int pages = 0;
  bool write_failed = false;
  int write_errno = 0;
};

// Each returns 0, or -1 with the reason in render_failure(). After a failed
// open nothing is left to discard; after a failed page or commit the
// temporary file is already gone.
int render_open(render_file &file, const char *name, const render_options &options);
// One more page: PDF only takes several; SVG and PNG hold one picture.
int render_page(render_file &file, const render_options &options);
int render_commit(render_file &file);
// Abandons the file: the temporary file is removed, the target untouched.
void render_discard(render_file &file);

// One picture in one file: open, page, commit.
int render_write(const char *name, const render_options &options);

// The message of the last failure, for example "out.gif: unknown file type
// (use .svg, .pdf or .png)".
const char *render_failure();
