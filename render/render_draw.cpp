// Drawing the engine's state with cairo. Everything is converted to output
// units here, so cairo's transformation stays the identity and an SVG holds
// plain coordinates. Far-away geometry (huge pending circles, long edges) is
// cut down before it reaches cairo, whose fixed-point coordinates would
// overflow.
#include <algorithm>
#include <cmath>

#include "alg.h"
#include "edge_counts.h"
#include "event_queue.h"
#include "geom.h"
#include "queries.h"
#include "render.h"
#include "render_arc.h"
#include "render_labels.h"

namespace {

// Line widths and marks in points (pixels for PNG): strong enough to survive
// printing and projection, thin enough that a dense diagram stays readable.
constexpr double edge_width = 1.0;
constexpr double front_width = 1.25;
constexpr double circle_width = 0.75;
constexpr double sweep_width = 1.5;
constexpr double dual_width = 0.75;
constexpr double site_radius = 2.5;
constexpr double tick_length = 8.0, tick_width = 1.5;
constexpr double ring_radius = 7.0, ring_width = 1.5;
constexpr double vertex_radius = 2.5;
// The preview's bands, under the pending circle and the front it marks,
// which keep their own colour along the middle.
constexpr double preview_circle_width = 4.0, preview_arc_width = 5.0;

// Thick lines: how much stronger every line and mark is.
constexpr double thick_weight = 2.0;

// World to output units for one picture.
struct frame {
  double scale;         // output units per world unit
  double ox, oy;        // the world point at the picture's top left
  double width, height; // the picture in output units
  render_widths w;      // the widths and marks in output units
  double X(double v) const { return (v - ox) * scale; }
  double Y(double v) const { return (v - oy) * scale; }
  double L(double v) const { return v * scale; }
};

void set_color(cairo_t *cr, const render_rgb &c) {
  cairo_set_source_rgb(cr, c.r, c.g, c.b);
}

bool finite(double v) {
  return std::isfinite(v);
}

// A segment in world coordinates; the box around the picture keeps cairo's
// numbers small while the picture's own clip does the exact cut.
void segment(cairo_t *cr, const frame &f, double x0, double y0, double x1, double y1) {
  double a = f.X(x0), b = f.Y(y0), c = f.X(x1), d = f.Y(y1);
  if (!finite(a) || !finite(b) || !finite(c) || !finite(d))
    return;
  const double margin = std::max(f.width, f.height);
  const geom_box around = {-margin, 2.0 * margin, -margin, 2.0 * margin};
  double t0, t1;
  if (!geom_clip_segment(around, a, b, c, d, t0, t1))
    return;
  const double dx = c - a, dy = d - b;
  cairo_move_to(cr, a + t0 * dx, b + t0 * dy);
  cairo_line_to(cr, a + t1 * dx, b + t1 * dy);
  cairo_stroke(cr);
}

// A circle outline in output units; only the part that can cross the
// picture is handed to cairo.
void circle(cairo_t *cr, const frame &f, double cx, double cy, double r) {
  if (!finite(cx) || !finite(cy) || !finite(r) || r <= 0.0)
    return;
  const double slack = 2.0;
  const double nx = std::clamp(cx, 0.0, f.width), ny = std::clamp(cy, 0.0, f.height);
  const double near = std::hypot(cx - nx, cy - ny);
  const double fx = std::max(std::fabs(cx), std::fabs(cx - f.width));
  const double fy = std::max(std::fabs(cy), std::fabs(cy - f.height));
  const double far = std::hypot(fx, fy);
  if (near > r + slack || far < r - slack)
    return;
  if (r <= 4.0 * std::max(f.width, f.height)) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0.0, 2.0 * M_PI);
    cairo_stroke(cr);
    return;
  }
  // A huge circle: its centre lies far outside (else it would miss the
  // picture), so the picture is seen from it within less than half a turn.
  const double mid = std::atan2(f.height / 2.0 - cy, f.width / 2.0 - cx);
  double lo = 0.0, hi = 0.0;
  const double corners[4][2] = {{0, 0}, {f.width, 0}, {0, f.height}, {f.width, f.height}};
  for (const auto &p : corners) {
    double d = std::atan2(p[1] - cy, p[0] - cx) - mid;
    d = std::remainder(d, 2.0 * M_PI);
    lo = std::min(lo, d);
    hi = std::max(hi, d);
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, mid + lo, mid + hi);
  cairo_stroke(cr);
}

void disc(cairo_t *cr, double cx, double cy, double r) {
  if (!finite(cx) || !finite(cy))
    return;
  cairo_new_sub_path(cr);
  cairo_arc(cr, cx, cy, r, 0.0, 2.0 * M_PI);
  cairo_fill(cr);
}

void draw_circles(cairo_t *cr, const frame &f, const render_options &o) {
  cairo_set_line_width(cr, f.w.circle);
  if (o.circle_subset != nullptr) {
    for (size_t i = 0; i < o.circle_subset_count; i++) {
      const node *n = o.circle_subset[i];
      circle(cr, f, f.X(n->x - n->radius), f.Y(n->y), f.L(n->radius));
    }
    return;
  }
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == CIRCLE)
      circle(cr, f, f.X(n->x - n->radius), f.Y(n->y), f.L(n->radius));
}

void draw_edge(cairo_t *cr, const frame &f, const edge *e) {
  if (!edge_is_point(e))
    segment(cr, f, e->x1, e->y1, e->x0, e->y0);
}

void draw_edges(cairo_t *cr, const frame &f, const render_options &o) {
  cairo_set_line_width(cr, f.w.edge);
  if (o.edge_subset != nullptr) {
    for (size_t i = 0; i < o.edge_subset_count; i++)
      draw_edge(cr, f, o.edge_subset[i]);
    return;
  }
  for (const edge *e = alg_get_edges(); e; e = e->next)
    draw_edge(cr, f, e);
}

void draw_dual(cairo_t *cr, const frame &f, const render_options &o) {
  cairo_set_line_width(cr, f.w.dual);
  for (size_t i = 0; i < o.dual_count; i++)
    segment(cr, f, o.dual[i].x0, o.dual[i].y0, o.dual[i].x1, o.dual[i].y1);
}

// Each visible arc is one exact quadratic Bezier, handed to cairo as the
// equivalent cubic; a site on the sweep line is a horizontal ray, drawn as
// the viewer draws it, from the middle of its ends to the site.
void front_arc(cairo_t *cr, const frame &f, const node *arc, double sweep) {
  if (geom_close(arc->x, sweep)) {
    segment(cr, f, geom_midpoint(arc->lox, arc->hix), arc->y, arc->x, arc->y);
    return;
  }
  if (arc->loy == arc->hiy)
    return;
  arc_bezier b;
  if (!arc_to_bezier(arc->x, arc->y, sweep, arc->loy, arc->hiy, b))
    return;
  // The piece's exact extent: x is largest at the vertex when the piece
  // passes it, else at one end; a piece outside the picture is left out.
  const double right =
      (b.y0 <= arc->y && arc->y <= b.y1) ? (arc->x + sweep) / 2.0 : std::max(b.x0, b.x1);
  if (f.X(std::min(b.x0, b.x1)) > f.width || f.X(right) < 0.0 || f.Y(b.y0) > f.height ||
      f.Y(b.y1) < 0.0)
    return;
  const double p[6] = {f.X(b.x0), f.Y(b.y0), f.X(b.cx), f.Y(b.cy), f.X(b.x1), f.Y(b.y1)};
  bool ok = true;
  for (double v : p)
    ok = ok && finite(v) && std::fabs(v) < 1e6;
  if (!ok)
    return;
  // The cubic with the same curve: inner points two thirds of the way from
  // each end to the quadratic's control point.
  const double c1x = b.x0 + 2.0 / 3.0 * (b.cx - b.x0), c1y = b.y0 + 2.0 / 3.0 * (b.cy - b.y0);
  const double c2x = b.x1 + 2.0 / 3.0 * (b.cx - b.x1), c2y = b.y1 + 2.0 / 3.0 * (b.cy - b.y1);
  cairo_move_to(cr, f.X(b.x0), f.Y(b.y0));
  cairo_curve_to(cr, f.X(c1x), f.Y(c1y), f.X(c2x), f.Y(c2y), f.X(b.x1), f.Y(b.y1));
  cairo_stroke(cr);
}

void draw_front(cairo_t *cr, const frame &f, double sweep) {
  cairo_set_line_width(cr, f.w.front);
  for (const node *arc = alg_get_pfront(); arc; arc = arc->next)
    front_arc(cr, f, arc, sweep);
}

// The circle events of the next step before they happen: each one's circle
// and the arc it removes as bands, drawn first.
void draw_preview(cairo_t *cr, const frame &f, double sweep) {
  for (const node *c : next_step_circles()) {
    cairo_set_line_width(cr, f.w.circle * (preview_circle_width / circle_width));
    circle(cr, f, f.X(c->x - c->radius), f.Y(c->y), f.L(c->radius));
    cairo_set_line_width(cr, f.w.front * (preview_arc_width / front_width));
    front_arc(cr, f, c->link, sweep);
  }
}

// The first schedule node the sweep has not applied.
const node *first_pending() {
  const node *last = alg_get_last_event();
  return last ? last->next : alg_get_sched();
}

void draw_queue(cairo_t *cr, const frame &f, const render_colors &c) {
  cairo_set_line_width(cr, f.w.tick_width);
  for (const node *n = first_pending(); n; n = n->next) {
    if (n->type != SITE && n->type != CIRCLE)
      continue;
    const double x = f.X(n->x);
    if (!(x >= 0.0 && x <= f.width))
      continue;
    set_color(cr, n->type == SITE ? c.point : c.circle);
    cairo_move_to(cr, x, f.height);
    cairo_line_to(cr, x, f.height - f.w.tick_length);
    cairo_stroke(cr);
  }
}

// As the viewer shows the event just applied: a ring round the site of a
// site event; the circle of a circle event with a dot on its centre, the new
// Voronoi vertex.
void draw_highlight(cairo_t *cr, const frame &f) {
  const node *event = alg_last_applied();
  if (event == nullptr)
    return;
  cairo_set_line_width(cr, f.w.ring_width);
  const alg_event_effect effect = alg_effect_of(event);
  if (effect.effect == EFFECT_VANISH) {
    const double cx = f.X(effect.vertex_x), cy = f.Y(effect.vertex_y);
    const double r = f.w.vertex_radius;
    circle(cr, f, cx, cy, f.L(event->radius));
    if (cx >= -r && cx <= f.width + r && cy >= -r && cy <= f.height + r)
      disc(cr, cx, cy, r);
    return;
  }
  cairo_new_sub_path(cr);
  cairo_arc(cr, f.X(event->x), f.Y(event->y), f.w.ring_radius, 0.0, 2.0 * M_PI);
  cairo_stroke(cr);
}

void draw_sweep(cairo_t *cr, const frame &f, double sweep) {
  const double x = f.X(sweep);
  // Beyond the visible world the viewer shows no sweep line either.
  if (!(x >= 0.0 && x <= f.width))
    return;
  cairo_set_line_width(cr, f.w.sweep);
  cairo_move_to(cr, x, 0.0);
  cairo_line_to(cr, x, f.height);
  cairo_stroke(cr);
}

void draw_sites(cairo_t *cr, const frame &f) {
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      disc(cr, f.X(n->x), f.Y(n->y), f.w.site_radius);
}

} // namespace

void render_extent(const render_options &o, double &width, double &height) {
  const double longer = std::max(o.view_width, o.view_height);
  width = o.size * o.view_width / longer;
  height = o.size * o.view_height / longer;
}

void render_draw(cairo_t *cr, const render_options &o) {
  frame f;
  render_extent(o, f.width, f.height);
  f.scale = o.size / std::max(o.view_width, o.view_height);
  f.ox = o.origin_x;
  f.oy = o.origin_y;
  const double thick = o.thick ? thick_weight : 1.0;
  const double weight = thick * (o.line_weight > 0.0 ? o.line_weight : 1.0);
  const double site_weight = thick * (o.site_weight > 0.0 ? o.site_weight : 1.0);
  if (o.widths != nullptr)
    f.w = *o.widths;
  else
    f.w = {edge_width * weight,  front_width * weight,  circle_width * weight,
           sweep_width * weight, dual_width * weight,   site_radius * site_weight,
           tick_length * weight, tick_width * weight,   ring_radius * weight,
           ring_width * weight,  vertex_radius * weight};
  const render_colors &c = o.colors;

  cairo_save(cr);
  cairo_rectangle(cr, 0.0, 0.0, f.width, f.height);
  cairo_clip(cr);
  const unsigned p = o.parts;
  if (p & RENDER_BACKGROUND) {
    set_color(cr, c.background);
    cairo_paint(cr);
  }
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);

  // Back to front: what a student looks for last (sites, the event) on top.
  if (o.preview && (p & RENDER_PREVIEW)) {
    set_color(cr, c.next);
    draw_preview(cr, f, alg_get_sweep());
  }
  if (o.circles && (p & RENDER_CIRCLES)) {
    set_color(cr, c.circle);
    draw_circles(cr, f, o);
  }
  if (o.edges && (p & RENDER_EDGES)) {
    set_color(cr, c.edge);
    draw_edges(cr, f, o);
  }
  if (o.delaunay && o.dual != nullptr && (p & RENDER_DUAL)) {
    set_color(cr, c.delaunay);
    draw_dual(cr, f, o);
  }
  if (o.front && (p & RENDER_FRONT)) {
    set_color(cr, c.pfront);
    draw_front(cr, f, alg_get_sweep());
  }
  if (p & RENDER_SWEEP) {
    set_color(cr, c.sweep);
    draw_sweep(cr, f, o.sweep);
  }
  // The ticks over the sweep line, which would hide the one of an event
  // close to it.
  if (o.queue && (p & RENDER_QUEUE))
    draw_queue(cr, f, c);
  if (o.highlight && (p & RENDER_HIGHLIGHT)) {
    set_color(cr, c.event);
    draw_highlight(cr, f);
  }
  // The legend under the sites: a site in its corner stays in sight.
  if (o.legend && (p & RENDER_LEGEND))
    render_legend(cr, o, f.width, f.height);
  if (p & RENDER_CAPTION)
    render_caption(cr, o, f.width, f.height);
  if (p & RENDER_SITES) {
    set_color(cr, c.point);
    draw_sites(cr, f);
  }
  if (o.labels && (p & RENDER_LABELS))
    render_site_labels(cr, o, f.scale, f.w.site_radius);
  cairo_restore(cr);
}
