// Rendering: the engine's state drawn into the off-screen pixmap, then
// copied to the drawing area in one request. A frame starts from a picture
// the cache in quorel_pictures.cpp keeps and draws what changed since.
#include <X11/Xaw/Scrollbar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "alg.h"
#include "edge_counts.h"
#include "event_queue.h"
#include "event_queue_panel.h"
#include "geom.h"
#include "parabola.h"
#include "queries.h"
#include "quorel_idle.h"
#include "quorel_state.h"
#include "status_text.h"

namespace {

constexpr int batch_size = 32;
// The arc buffer's first size; it grows to the rasteriser's bound for
// larger windows (draw_front_arc).
constexpr int min_points = 4096;
// Sites are discs of 7 pixels, 11 with thick lines; the ring around the
// site of the event just applied leaves a gap of 2 pixels.
constexpr int site_size = 7, thick_site_size = 11;
// Pending events as ticks this long, standing on the bottom edge.
constexpr int tick_length = 8;

// The X protocol carries coordinates as 16-bit numbers; anything beyond
// would wrap around into the window. Lines are cut to this box first.
constexpr double coord_lo = -32000.0, coord_hi = 32000.0;

// World to pixel: times bigdim, plus one half, truncated. Computed in double
// and kept there so far-away values do not overflow an int.
double P(double v) {
  return std::trunc(v * (double)bigdim + 0.5);
}

bool fits16(double v) {
  return v >= -32768.0 && v <= 32767.0;
}

const geom_box coord_box = {coord_lo, coord_hi, coord_lo, coord_hi};

// Cuts the segment to the safe coordinate box; false when nothing of it
// lies inside.
bool clip_segment(double &x0, double &y0, double &x1, double &y1) {
  double t0, t1;
  if (!geom_clip_segment(coord_box, x0, y0, x1, y1, t0, t1))
    return false;
  double dx = x1 - x0, dy = y1 - y0;
  double nx0 = x0 + t0 * dx, ny0 = y0 + t0 * dy;
  double nx1 = x0 + t1 * dx, ny1 = y0 + t1 * dy;
  // Points already inside keep their exact pixel.
  if (t0 > 0.0) {
    x0 = std::round(nx0);
    y0 = std::round(ny0);
  }
  if (t1 < 1.0) {
    x1 = std::round(nx1);
    y1 = std::round(ny1);
  }
  return true;
}

void draw_segment(GC gc, double x0, double y0, double x1, double y1) {
  if (!clip_segment(x0, y0, x1, y1))
    return;
  XDrawLine(display, pixmap, gc, (int)x0, (int)y0, (int)x1, (int)y1);
}

// A circle outline with box (x, y, d, d) is sent only when every coordinate
// the server derives from it stays in 16 bits, and only when some of it can
// touch the window: an outline wholly outside, or wholly around the window,
// draws no pixel there anyway.
bool circle_visible(double x, double y, double d) {
  if (!fits16(x) || !fits16(y) || !fits16(x + d) || !fits16(y + d) || d > 65535.0)
    return false;
  double r = d / 2.0, cx = x + r, cy = y + r;
  double nx = std::clamp(cx, 0.0, (double)width), ny = std::clamp(cy, 0.0, (double)height);
  double near = std::hypot(cx - nx, cy - ny);
  double fx = std::max(std::fabs(cx), std::fabs(cx - width));
  double fy = std::max(std::fabs(cy), std::fabs(cy - height));
  double far = std::hypot(fx, fy);
  return near <= r + 2.0 && far >= r - 2.0;
}

std::vector<ppoint> points(min_points);

// One arc of the front in `gc`, each of its pixels a square `square`
// pixels wide: 1 draws the pixels alone, 3 as Thick Lines draws the front.
// A site on the sweep line's column is a horizontal line of gc's width.
void draw_front_arc(const node *arc, double S, GC gc, int square) {
  double FX = P(arc->x), FY = P(arc->y);
  if (FX == S) {
    double lo = std::min(arc->lox, arc->hix), hi = std::max(arc->lox, arc->hix);
    double M = lo + (hi - lo) / 2.0;
    draw_segment(gc, P(M), FY, FX, FY);
    return;
  }
  if (arc->loy == arc->hiy)
    return;
  // The rasteriser needs its directrix right of the focus; the engine never
  // keeps an arc whose site is ahead of the sweep, so this only guards it.
  if (FX > S)
    return;
  double xa = P(arc->lox), ya = P(arc->loy), xb = P(arc->hix), yb = P(arc->hiy);
  for (double v : {xa, ya, xb, yb, FX, FY, S})
    if (!(std::fabs(v) < 1e9))
      return;
  // The visible part of an arc lies in the world square, bigdim pixels a
  // side, where the rasteriser's bound holds: the buffer never cuts an arc.
  size_t need = (size_t)parabola_bound(bigdim);
  if (points.size() < need)
    points.resize(need);
  int n = parabola((int)xa, (int)ya, (int)xb, (int)yb, (int)FX, (int)FY, (int)S, points.data(),
                   (int)points.size());
  if (n <= 0)
    return;
  if (square <= 1) {
    XDrawPoints(display, pixmap, gc, reinterpret_cast<XPoint *>(points.data()), n, CoordModeOrigin);
    return;
  }
  static std::vector<XRectangle> squares;
  squares.resize((size_t)n);
  const short half = (short)(square / 2);
  for (int i = 0; i < n; i++)
    squares[(size_t)i] =
        XRectangle{(short)(points[(size_t)i].x - half), (short)(points[(size_t)i].y - half),
                   (unsigned short)square, (unsigned short)square};
  XFillRectangles(display, pixmap, gc, squares.data(), n);
}

// A circle outline of world centre (cx, cy) and radius r, when it can show.
void draw_circle(GC gc, double cx, double cy, double r) {
  double x = P(cx - r), y = P(cy - r), d = P(2 * r);
  if (circle_visible(x, y, d))
    XDrawArc(display, pixmap, gc, (int)x, (int)y, (unsigned)d, (unsigned)d, 0, 23040);
}

// The event just applied, in the event colour: a ring around the site of a
// site event; the circle of a circle event with a dot on its centre, the new
// Voronoi vertex.
void draw_last_event() {
  const node *event = alg_last_applied();
  if (!event)
    return;
  alg_event_effect effect = alg_effect_of(event);
  int size = thick_lines ? thick_site_size : site_size;
  if (effect.effect == EFFECT_VANISH) {
    draw_circle(gcevent, effect.vertex_x, effect.vertex_y, event->radius);
    double vx = P(effect.vertex_x), vy = P(effect.vertex_y);
    if (fits16(vx - size) && fits16(vy - size))
      XFillArc(display, pixmap, gcevent, (int)vx - size / 2, (int)vy - size / 2, (unsigned)size,
               (unsigned)size, 0, 23040);
    return;
  }
  double sx = P(event->x), sy = P(event->y);
  int ring = size + 8;
  if (fits16(sx - ring) && fits16(sy - ring))
    XDrawArc(display, pixmap, gcevent, (int)sx - ring / 2, (int)sy - ring / 2, (unsigned)ring,
             (unsigned)ring, 0, 23040);
}

// The circle events the next step applies, before they happen: each one's
// circle and the arc it removes as a band of the next colour, 5 pixels wide
// (7 with Thick Lines), drawn under the pending circle and the front, which
// keep their own colour along its middle. The circle's three sites go back
// over its band, under the pending circle as every site is; the finished
// edges of the frame's picture go back over it in its box. Drawn on the
// frame alone, never into a kept picture: it changes with every step.
int preview_band() {
  return thick_lines ? 7 : 5;
}

void draw_next_circles(const frame_start &f, const std::vector<const node *> &circles) {
  if (circles.empty())
    return;
  XSetLineAttributes(display, gcnext, preview_band(), LineSolid, CapButt, JoinMiter);
  const int size = thick_lines ? thick_site_size : site_size;
  std::vector<XArc> sites;
  for (const node *c : circles) {
    draw_circle(gcnext, c->x - c->radius, c->y, c->radius);
    const double at[3][2] = {{c->hix, c->hiy}, {c->lox, c->loy}, {c->link->x, c->link->y}};
    for (const auto &xy : at) {
      double x = P(xy[0]) - size / 2, y = P(xy[1]) - size / 2;
      if (fits16(x) && fits16(y))
        sites.push_back(
            XArc{(short)x, (short)y, (unsigned short)size, (unsigned short)size, 0, 23040});
    }
  }
  XFillArcs(display, pixmap, gcpoint, sites.data(), (int)sites.size());
  if (f.under_edges == None || !draw_edges)
    return;
  for (const node *c : circles) {
    double x = P(c->x - 2 * c->radius), y = P(c->y - c->radius), d = P(2 * c->radius);
    if (circle_visible(x, y, d) && d < 4.0 * std::max(width, height))
      pictures_restore_edges(f, (int)x - 5, (int)y - 5, (int)d + 11, (int)d + 11);
  }
}

void draw_next_arcs(const std::vector<const node *> &circles, double S) {
  for (const node *c : circles)
    draw_front_arc(c->link, S, gcnext, preview_band());
}

// Pending events as ticks on the bottom edge: sites in the site colour,
// circle events in the circle colour. Filled boxes, so that a tick is as
// wide as a line (3 pixels with Thick Lines) whatever the GC's line width.
void draw_queue_ticks() {
  const node *last = alg_get_last_event();
  const int w = thick_lines ? 3 : 1;
  for (const node *n = last ? last->next : alg_get_sched(); n; n = n->next) {
    if (n->type != SITE && n->type != CIRCLE)
      continue;
    double x = P(n->x);
    if (x < 0 || x >= (double)width)
      continue;
    GC gc = n->type == SITE ? gcpoint : gccircle;
    XFillRectangle(display, pixmap, gc, (int)x - w / 2, (int)height - 1 - tick_length, (unsigned)w,
                   (unsigned)tick_length + 1);
  }
}

// The sites again over what a frame drew across them: every site over the
// Delaunay dual, which joins them; over the queue ticks only the sites
// low enough to touch them.
void draw_sites_on_top(bool all) {
  std::vector<XArc> sites;
  int size = thick_lines ? thick_site_size : site_size;
  double low = (double)height - 1 - tick_length - size;
  for (node *n = alg_get_sched(); n; n = n->next) {
    if (n->type != SITE)
      continue;
    double x = P(n->x) - size / 2, y = P(n->y) - size / 2;
    if ((all || y + size >= low) && fits16(x) && fits16(y))
      sites.push_back(
          XArc{(short)x, (short)y, (unsigned short)size, (unsigned short)size, 0, 23040});
  }
  for (size_t at = 0; at < sites.size(); at += batch_size)
    XFillArcs(display, pixmap, gcpoint, sites.data() + at,
              (int)std::min(sites.size() - at, (size_t)batch_size));
}

// Pending circle events, each the one of an arc of the front, drawn over
// the sites and under the edges: over the finished edges of the frame's
// picture they are drawn first and those edges put back in their boxes.
void draw_pending_circles(const frame_start &f) {
  std::vector<XArc> circles;
  for (const node *arc = alg_get_pfront(); arc; arc = arc->next) {
    const node *n = arc->link;
    if (!n || n->type != CIRCLE)
      continue;
    double x = P(n->x - 2 * n->radius), y = P(n->y - n->radius), d = P(2 * n->radius);
    if (circle_visible(x, y, d))
      circles.push_back(XArc{(short)x, (short)y, (unsigned short)d, (unsigned short)d, 0, 23040});
  }
  for (size_t at = 0; at < circles.size(); at += batch_size)
    XDrawArcs(display, pixmap, gccircle, circles.data() + at,
              (int)std::min(circles.size() - at, (size_t)batch_size));
  if (f.under_edges == None || !draw_edges)
    return;
  // The boxes reach past the outline by the width of a thick line.
  double area = 0.0;
  for (const XArc &c : circles)
    area += ((double)c.width + 7) * ((double)c.height + 7);
  if (area >= (double)width * (double)height) {
    pictures_restore_edges(f, 0, 0, (int)width, (int)height);
    return;
  }
  for (const XArc &c : circles)
    pictures_restore_edges(f, c.x - 3, c.y - 3, c.width + 7, c.height + 7);
}

} // namespace

// The edges' segment in pixels, cut to the coordinates X can carry; false
// when nothing of it is left.
bool edge_segment(const edge *e, XSegment &out) {
  double x0 = P(e->x1), y0 = P(e->y1), x1 = P(e->x0), y1 = P(e->y0);
  if (!clip_segment(x0, y0, x1, y1))
    return false;
  out = XSegment{(short)x0, (short)y0, (short)x1, (short)y1};
  return true;
}

void draw_segments(Drawable d, GC gc, const std::vector<XSegment> &segments) {
  for (size_t at = 0; at < segments.size(); at += batch_size * 32)
    XDrawSegments(display, d, gc, const_cast<XSegment *>(segments.data() + at),
                  (int)std::min(segments.size() - at, (size_t)batch_size * 32));
}

// The sites as discs, for the first of the kept pictures. A disc drawn
// again at the same pixel changes nothing, nor does one wholly outside the
// window: with far more sites than pixels (a million in a window) each
// place is sent to the server once.
void draw_sites(Drawable d) {
  std::vector<XArc> sites;
  int size = thick_lines ? thick_site_size : site_size;
  const size_t across = (size_t)width + (size_t)size, down = (size_t)height + (size_t)size;
  std::vector<bool> sent(across * down, false);
  for (node *n = alg_get_sched(); n; n = n->next) {
    if (n->type != SITE)
      continue;
    double x = P(n->x) - size / 2, y = P(n->y) - size / 2;
    if (x <= -size || y <= -size || x >= (double)width || y >= (double)height)
      continue;
    size_t at = (size_t)(x + size) * down + (size_t)(y + size);
    if (sent[at])
      continue;
    sent[at] = true;
    sites.push_back(XArc{(short)x, (short)y, (unsigned short)size, (unsigned short)size, 0, 23040});
  }
  for (size_t at = 0; at < sites.size(); at += batch_size)
    XFillArcs(display, d, gcpoint, sites.data() + at,
              (int)std::min(sites.size() - at, (size_t)batch_size));
}

void refresh() {
  event_queue_refresh();
  idle_stop();
  idle_wanted();
  if (presentation) {
    presentation_refresh();
    return;
  }
  const frame_start f = pictures_start_frame();
  const std::vector<const node *> next_circles = next_step_circles();
  draw_next_circles(f, next_circles);
  if (draw_circles)
    draw_pending_circles(f);

  node *first_arc = alg_get_pfront();

  // A finished edge of no length is no edge of the diagram: neither it nor
  // its dual is drawn. One still traced is drawn as it grows.
  const std::vector<const edge *> &traced = f.traced;
  if (draw_edges) {
    std::vector<XSegment> segments;
    XSegment s;
    for (const edge *e : f.since)
      if (!edge_left_out(e, traced) && edge_segment(e, s))
        segments.push_back(s);
    draw_segments(pixmap, gcedge, segments);
  }
  if (draw_delaunay)
    for (edge *e = alg_get_edges(); e; e = e->next) {
      if (edge_left_out(e, traced))
        continue;
      double x0, y0, x1, y1;
      alg_edge_dual(e, &x0, &y0, &x1, &y1);
      draw_segment(gcdelaunay, P(x0), P(y0), P(x1), P(y1));
    }

  double S = P(sweep);
  draw_next_arcs(next_circles, S);
  if (draw_pfront)
    for (node *arc = first_arc; arc; arc = arc->next)
      draw_front_arc(arc, S, gcpfront, thick_lines ? 3 : 1);

  draw_last_event();
  draw_segment(gcsweep, S, 2, S, (double)height - 2);
  // The ticks over the sweep line, which would hide the one of an event
  // close to it; the sites over both the ticks and the dual.
  if (draw_queue)
    draw_queue_ticks();
  if (draw_delaunay || draw_queue)
    draw_sites_on_top(draw_delaunay != 0);

  XCopyArea(display, pixmap, window, gcfore, 0, 0, width, height, 0, 0);
  alg_counts counts = pictures_counts(f);
  status_refresh(&counts);
}

void update() {
  set_engine_sweep((double)sweep);
  status_message(nullptr);
  refresh();
}

void DoExpose(Widget, XEvent *, String *, Cardinal *) {
  refresh();
}

void DoResize(Widget, XEvent *event, String *, Cardinal *) {
  if (event == nullptr || event->type != ConfigureNotify)
    return;
  const XConfigureEvent &ce = event->xconfigure;
  if ((unsigned)ce.width == width && (unsigned)ce.height == height)
    return;
  set_size(ce.width, ce.height);
  set_thumb(thumb_of((double)sweep));
  XFreePixmap(display, pixmap);
  pixmap = XCreatePixmap(display, window, width, height, depth);
  refresh();
}
