// What presentation mode adds to a picture: the sites' labels and a legend
// of the colours drawn; and the letters every text of a picture is set in.
// Shared by the render library's own files only.
#pragma once

#include <cairo.h>

#include <string>

#include "render.h"

// Each site's label beside its disc (of radius site_r output units), on a
// white halo so that it stays readable over the lines; scale is output
// units per world unit.
void render_site_labels(cairo_t *cr, const render_options &o, double scale, double site_r);

// The legend in the picture's top left corner: one row for each element
// the options draw, in its colour and line.
void render_legend(cairo_t *cr, const render_options &o, double width, double height);

// The status caption along the bottom edge, on a white band, wrapped at
// blanks to the picture's width.
void render_caption(cairo_t *cr, const render_options &o, double width, double height);

// Sans-serif letters `size` output units high (em), bold or not, set the
// same on every surface.
void render_font(cairo_t *cr, double size, bool bold);

// Text as cairo takes it, valid UTF-8: a byte that starts no valid
// sequence becomes U+FFFD, and control characters but the newline become
// blanks. Whatever a user typed is shown, never refused.
std::string render_plain_text(const char *text);

// The letters' em size the options ask for, or the one that grows with a
// square `scale` output units across.
double render_text_size(const render_options &o, double scale);

// One legend row: a name and how its swatch is drawn.
enum legend_mark { LEGEND_DISC, LEGEND_LINE, LEGEND_RING, LEGEND_TICK };
struct legend_row {
  const char *name;
  render_rgb color;
  legend_mark mark;
};
// The rows for these options, in drawing order: what is not drawn has none.
// The next event's row only while the next step has a circle event.
constexpr int legend_most_rows = 9;
int render_legend_rows(const render_options &o, legend_row rows[legend_most_rows]);
