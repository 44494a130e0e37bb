// Site labels and the legend of presentation mode, drawn with cairo's own
// text: no font files to find, and the same letters in a window, a PNG and
// a PDF.
#include "render_labels.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "alg.h"
#include "site_labels.h"

namespace {

// Beyond this many sites in the picture the labels would cover the diagram
// they should explain, and each frame would spend its time on text.
constexpr int most_labels = 400;

// Text at (x, y) (its baseline's left end) in the current colour, on a
// white halo.
void halo_text(cairo_t *cr, const render_rgb &c, double x, double y, const char *text,
               double size) {
  cairo_move_to(cr, x, y);
  cairo_text_path(cr, text);
  cairo_set_source_rgb(cr, 1.0, 1.0, 1.0);
  cairo_set_line_width(cr, std::max(2.0, size / 6.0));
  cairo_stroke_preserve(cr);
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
  cairo_fill(cr);
}

// The sites whose disc centre lies in the box (x, y, w, h) of the picture.
int sites_in(const render_options &o, double width, double height, double x, double y, double w,
             double h) {
  const double scale = std::max(width / o.view_width, height / o.view_height);
  int n = 0;
  for (const node *s = alg_get_sched(); s; s = s->next) {
    if (s->type != SITE)
      continue;
    const double px = (s->x - o.origin_x) * scale, py = (s->y - o.origin_y) * scale;
    n += px >= x && px <= x + w && py >= y && py <= y + h;
  }
  return n;
}

} // namespace

void render_font(cairo_t *cr, double size, bool bold) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  // The same letters on every surface: a window's surface would otherwise
  // take the screen's hinting and sub-pixel order, and an exported file
  // would no longer match it.
  cairo_font_options_t *options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

double render_text_size(const render_options &o, double scale) {
  return o.text_size > 0.0 ? o.text_size : std::max(9.0, scale / 36.0);
}

void render_site_labels(cairo_t *cr, const render_options &o, double scale, double site_r) {
  double width, height;
  render_extent(o, width, height);
  const double size = render_text_size(o, scale);
  int shown = 0;
  for (const node *n = alg_get_sched(); n && shown <= most_labels; n = n->next)
    if (n->type == SITE) {
      const double x = (n->x - o.origin_x) * scale, y = (n->y - o.origin_y) * scale;
      if (x >= 0.0 && x <= width && y >= 0.0 && y <= height)
        shown++;
    }
  if (shown > most_labels)
    return;
  render_font(cr, size, true);
  const double gap = site_r + size * 0.15;
  for (const node *n = alg_get_sched(); n; n = n->next) {
    if (n->type != SITE)
      continue;
    const double x = (n->x - o.origin_x) * scale, y = (n->y - o.origin_y) * scale;
    if (!(x >= -size && x <= width && y >= 0.0 && y <= height + size))
      continue;
    const std::string name = label_name(n);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, name.c_str(), &ext);
    // Above right of the disc; at the right or top edge, to the other side.
    double tx = x + gap, ty = y - gap;
    if (tx + ext.x_advance > width)
      tx = x - gap - ext.x_advance;
    if (ty - ext.height < 0.0)
      ty = y + gap + ext.height;
    halo_text(cr, o.colors.point, tx, ty, name.c_str(), size);
  }
}

int render_legend_rows(const render_options &o, legend_row rows[legend_most_rows]) {
  const render_colors &c = o.colors;
  int n = 0;
  rows[n++] = {"site", c.point, LEGEND_DISC};
  if (o.edges)
    rows[n++] = {"Voronoi edge", c.edge, LEGEND_LINE};
  if (o.front)
    rows[n++] = {"front", c.pfront, LEGEND_LINE};
  if (o.circles)
    rows[n++] = {"pending circle", c.circle, LEGEND_RING};
  rows[n++] = {"sweep line", c.sweep, LEGEND_LINE};
  if (o.highlight)
    rows[n++] = {"last event", c.event, LEGEND_RING};
  // Always listed with the preview on, as the other rows are with their
  // switches, so that the legend stays put from step to step.
  if (o.preview)
    rows[n++] = {"next event", c.next, LEGEND_RING};
  if (o.delaunay && o.dual != nullptr)
    rows[n++] = {"Delaunay", c.delaunay, LEGEND_LINE};
  if (o.queue)
    rows[n++] = {"queue", c.circle, LEGEND_TICK};
  return n;
}

void render_legend(cairo_t *cr, const render_options &o, double width, double height) {
  legend_row rows[legend_most_rows];
  const int count = render_legend_rows(o, rows);
  const double size = render_text_size(o, std::min(width, height));
  render_font(cr, size, true);
  double longest = 0.0;
  for (int i = 0; i < count; i++) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, rows[i].name, &ext);
    longest = std::max(longest, ext.x_advance);
  }
  const double pad = size * 0.4, row = size * 1.3, swatch = size * 1.6;
  const double line = std::max(1.0, size / 9.0);
  const double box_w = pad * 3 + swatch + longest, box_h = pad * 2 + row * count;
  // The corner whose box hides the fewest sites, the top left of those.
  double bx = line / 2, by = line / 2;
  int fewest = -1;
  for (int corner = 0; corner < 4; corner++) {
    const double x = corner % 2 ? width - box_w - line / 2 : line / 2;
    const double y = corner / 2 ? height - box_h - line / 2 : line / 2;
    const int hidden = sites_in(o, width, height, x, y, box_w, box_h);
    if (fewest < 0 || hidden < fewest) {
      fewest = hidden;
      bx = x;
      by = y;
    }
  }
  cairo_save(cr);
  cairo_translate(cr, bx - line / 2, by - line / 2);
  cairo_rectangle(cr, line / 2, line / 2, box_w, box_h);
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.85);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, line / 2);
  cairo_stroke(cr);
  for (int i = 0; i < count; i++) {
    const legend_row &r = rows[i];
    const double mid = pad + row * (i + 0.5), left = pad * 1.5;
    cairo_set_source_rgb(cr, r.color.r, r.color.g, r.color.b);
    cairo_set_line_width(cr, line * 1.5);
    switch (r.mark) {
    case LEGEND_DISC:
      cairo_new_sub_path(cr);
      cairo_arc(cr, left + swatch / 2, mid, size * 0.2, 0.0, 2.0 * M_PI);
      cairo_fill(cr);
      break;
    case LEGEND_LINE:
      cairo_move_to(cr, left, mid);
      cairo_line_to(cr, left + swatch, mid);
      cairo_stroke(cr);
      break;
    case LEGEND_RING:
      cairo_new_sub_path(cr);
      cairo_arc(cr, left + swatch / 2, mid, size * 0.35, 0.0, 2.0 * M_PI);
      cairo_stroke(cr);
      break;
    case LEGEND_TICK:
      cairo_move_to(cr, left + swatch / 2, mid + size * 0.4);
      cairo_line_to(cr, left + swatch / 2, mid - size * 0.4);
      cairo_stroke(cr);
      break;
    }
    cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
    cairo_move_to(cr, left + swatch + pad, mid + size * 0.35);
    cairo_show_text(cr, r.name);
  }
  cairo_restore(cr);
}

namespace {

// The caption's letters and its lines, each broken at the last blank that
// keeps it within the width; a word longer than the width stands alone.
struct caption_layout {
  double size = 0.0, pad = 0.0, row = 0.0, band = 0.0;
  std::vector<std::string> lines;
};

caption_layout lay_out_caption(cairo_t *cr, const render_options &o, double width, double height) {
  caption_layout c;
  c.size = std::max(12.0, 0.75 * render_text_size(o, std::min(width, height)));
  render_font(cr, c.size, false);
  c.pad = c.size * 0.4;
  const double room = width - 2.0 * c.pad;
  auto fits = [&](const std::string &text) {
    cairo_text_extents_t ext;
    cairo_text_extents(cr, text.c_str(), &ext);
    return ext.x_advance <= room;
  };
  const std::string all = o.status_caption;
  size_t start = 0;
  while (start <= all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string::npos)
      end = all.size();
    std::string rest = all.substr(start, end - start), line;
    size_t at = 0;
    while (at < rest.size()) {
      size_t blank = rest.find(' ', at + 1);
      std::string word =
          rest.substr(at, blank == std::string::npos ? std::string::npos : blank - at);
      if (!line.empty() && !fits(line + word)) {
        c.lines.push_back(line);
        line.clear();
        while (!word.empty() && word[0] == ' ')
          word.erase(0, 1);
      }
      line += word;
      at = blank == std::string::npos ? rest.size() : blank;
    }
    c.lines.push_back(line);
    start = end + 1;
  }
  c.row = c.size * 1.25;
  c.band = c.row * (double)c.lines.size() + c.pad;
  return c;
}

} // namespace

void render_caption(cairo_t *cr, const render_options &o, double width, double height) {
  if (o.status_caption == nullptr || *o.status_caption == '\0')
    return;
  const caption_layout c = lay_out_caption(cr, o, width, height);
  cairo_rectangle(cr, 0.0, height - c.band, width, c.band);
  cairo_set_source_rgba(cr, 1.0, 1.0, 1.0, 0.85);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0.0, 0.0, 0.0);
  for (size_t i = 0; i < c.lines.size(); i++) {
    cairo_move_to(cr, c.pad, height - c.band + c.row * ((double)i + 1.0) - c.size * 0.25);
    cairo_show_text(cr, c.lines[i].c_str());
  }
}

double render_caption_height(const render_options &o) {
  if (o.status_caption == nullptr || *o.status_caption == '\0')
    return 0.0;
  double width, height;
  render_extent(o, width, height);
  cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t *cr = cairo_create(surface);
  const double band = lay_out_caption(cr, o, width, height).band;
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return band;
}

void render_presentation_style(render_options &o, double side) {
  // The base widths are 1 to 1.5 units, sites 5 across: three times that at
  // 1080 and in proportion elsewhere, never thinner than the base.
  o.line_weight = std::max(1.0, side / 360.0);
  o.site_weight = std::max(1.0, side / 540.0);
  o.text_size = std::max(12.0, side / 36.0);
  o.labels = true;
  o.legend = true;
  o.colors = render_presentation_colors;
}
