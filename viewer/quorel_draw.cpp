// Rendering: the engine's state drawn into the off-screen pixmap, then
// copied to the drawing area in one request.
#include <X11/Xaw/Scrollbar.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "alg.h"
#include "geom.h"
#include "parabola.h"
#include "queries.h"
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

void draw_front_arc(const node *arc, double S) {
  double FX = P(arc->x), FY = P(arc->y);
  if (FX == S) {
    double lo = std::min(arc->lox, arc->hix), hi = std::max(arc->lox, arc->hix);
    double M = lo + (hi - lo) / 2.0;
    draw_segment(gcpfront, P(M), FY, FX, FY);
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
  if (!thick_lines) {
    XDrawPoints(display, pixmap, gcpfront, reinterpret_cast<XPoint *>(points.data()), n,
                CoordModeOrigin);
    return;
  }
  // Thick: each pixel of the arc becomes a 3 x 3 square around it.
  static std::vector<XRectangle> squares;
  squares.resize((size_t)n);
  for (int i = 0; i < n; i++)
    squares[(size_t)i] =
        XRectangle{(short)(points[(size_t)i].x - 1), (short)(points[(size_t)i].y - 1), 3, 3};
  XFillRectangles(display, pixmap, gcpfront, squares.data(), n);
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

// Pending events as ticks on the bottom edge: sites in the site colour,
// circle events in the circle colour.
void draw_queue_ticks() {
  const node *last = alg_get_last_event();
  for (const node *n = last ? last->next : alg_get_sched(); n; n = n->next) {
    if (n->type != SITE && n->type != CIRCLE)
      continue;
    double x = P(n->x);
    if (x < 0 || x >= (double)width)
      continue;
    GC gc = n->type == SITE ? gcpoint : gccircle;
    XDrawLine(display, pixmap, gc, (int)x, (int)height - 1, (int)x, (int)height - 1 - tick_length);
  }
}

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

// Pictures kept between frames. The sites and every edge no arc traces any
// more stay as they are while the sweep moves forwards, so a frame starts
// from a picture of them made at an earlier sweep position and draws only
// what changed since: the edges made after it and those the front traced
// then. The first picture holds the sites alone and serves every position;
// later ones serve positions at or after their own as long as the engine
// has not gone back behind it, since undoing reuses the edge records.
struct picture {
  Pixmap pixels = None;
  // Depth 1: 0 on the finished edges of the picture, 1 elsewhere. The
  // edges' pixels are put back through it where circles were drawn, so
  // that circles stay under these edges as under the others.
  Pixmap under_edges = None;
  double position = -INFINITY;    // the engine's sweep when it was made
  const edge *newest = nullptr;   // the newest edge then; newer ones lie above it
  std::vector<const edge *> open; // the edges the front traced then
  int edges = 0;                  // the edges that existed then
  long kept = 0;                  // the engine's copy of the state then, or 0
};
std::vector<picture> pictures;
// Pictures of states the engine keeps copies of, set aside when the sweep
// went back behind them: a move that puts such a copy back, and goes no
// further back than it, finds the picture again.
std::vector<picture> set_aside;
constexpr size_t most_set_aside = 4;
long put_back = 0;                // the copy a move since the last frame put back
double since_put_back = INFINITY; // the lowest sweep since then
// What the pictures depend on besides the sweep: when one of these changes
// they are made again.
bool pictures_valid = false;
unsigned int pictures_width = 0, pictures_height = 0, pictures_bigdim = 0;
int pictures_thick = -1, pictures_edges = -1;
// The lowest position the engine's sweep was set to since the last frame.
double engine_lowest = INFINITY;
// A new picture once a frame draws this many edges of its own; at most
// this many pictures (each a window-sized pixmap in the server), the older
// ones thinned out to every other.
constexpr size_t picture_after_edges = 2048;
constexpr size_t most_pictures = 12;

GC copy_gc = nullptr; // copies between pixmaps expose nothing
// Put a picture's edges back through its mask: the first clears their
// pixels, the second sets the edge colour there.
GC clear_edges_gc = nullptr, set_edges_gc = nullptr;
GC mask_gc = nullptr; // draws the edges into a picture's mask

void drop_picture(picture &p) {
  XFreePixmap(display, p.pixels);
  if (p.under_edges != None)
    XFreePixmap(display, p.under_edges);
}

void drop_pictures_from(size_t first) {
  for (size_t i = first; i < pictures.size(); i++) {
    if (pictures[i].kept == 0) {
      drop_picture(pictures[i]);
      continue;
    }
    set_aside.push_back(std::move(pictures[i]));
    if (set_aside.size() > most_set_aside) {
      drop_picture(set_aside.front());
      set_aside.erase(set_aside.begin());
    }
  }
  pictures.resize(std::min(first, pictures.size()));
}

void drop_all_pictures() {
  drop_pictures_from(0);
  for (picture &p : set_aside)
    drop_picture(p);
  set_aside.clear();
}

void take_back_put_back_picture() {
  for (auto p = set_aside.begin(); put_back && p != set_aside.end(); ++p)
    if (p->kept == put_back && p->position <= since_put_back) {
      pictures.push_back(std::move(*p));
      set_aside.erase(p);
      break;
    }
  put_back = 0;
}

// The first picture: the background and the sites.
void paint_sites(picture &p) {
  XFillRectangle(display, p.pixels, gcback, 0, 0, width, height);
  std::vector<XArc> sites;
  int size = thick_lines ? thick_site_size : site_size;
  for (node *n = alg_get_sched(); n; n = n->next) {
    if (n->type != SITE)
      continue;
    double x = P(n->x) - size / 2, y = P(n->y) - size / 2;
    if (fits16(x) && fits16(y))
      sites.push_back(
          XArc{(short)x, (short)y, (unsigned short)size, (unsigned short)size, 0, 23040});
  }
  for (size_t at = 0; at < sites.size(); at += batch_size)
    XFillArcs(display, p.pixels, gcpoint, sites.data() + at,
              (int)std::min(sites.size() - at, (size_t)batch_size));
}

// Keeps the pictures that still show the current state's past: all of them
// made again when what they depend on changed, those made beyond where the
// engine has since been dropped.
void check_pictures() {
  if (copy_gc == nullptr) {
    XGCValues values;
    values.graphics_exposures = False;
    copy_gc = XCreateGC(display, window, GCGraphicsExposures, &values);
  }
  if (!pictures_valid || pictures_width != width || pictures_height != height ||
      pictures_bigdim != bigdim || pictures_thick != thick_lines || pictures_edges != draw_edges) {
    drop_all_pictures();
    pictures.emplace_back();
    pictures[0].pixels = XCreatePixmap(display, window, width, height, depth);
    paint_sites(pictures[0]);
    pictures_valid = true;
    pictures_width = width;
    pictures_height = height;
    pictures_bigdim = bigdim;
    pictures_thick = thick_lines;
    pictures_edges = draw_edges;
  }
  double lowest = std::min(engine_lowest, alg_get_sweep());
  engine_lowest = INFINITY;
  size_t keep = pictures.size();
  while (keep > 1 && pictures[keep - 1].position > lowest)
    keep--;
  drop_pictures_from(keep);
  take_back_put_back_picture();
}

// The edges a frame draws over the newest picture: those made after it and
// those the front traced then. False when the picture's newest edge is not
// in the list (it cannot be: the engine would have gone back behind it).
bool edges_since(const picture &p, std::vector<const edge *> &out, int &count) {
  out.clear();
  count = p.edges;
  const edge *e = alg_get_edges();
  for (; e && e != p.newest; e = e->next) {
    out.push_back(e);
    count++;
  }
  if (e != p.newest)
    return false;
  out.insert(out.end(), p.open.begin(), p.open.end());
  return true;
}

// The edges the front traces now, each once.
std::vector<const edge *> open_edges() {
  std::vector<const edge *> open;
  for (const node *arc = alg_get_pfront(); arc; arc = arc->next)
    if (arc->edge)
      open.push_back(arc->edge);
  std::sort(open.begin(), open.end());
  open.erase(std::unique(open.begin(), open.end()), open.end());
  return open;
}

// A new picture at the engine's position from the newest one and the edges
// drawn over it (`since`) that the front no longer traces.
void add_picture(const std::vector<const edge *> &since, int count) {
  const picture &from = pictures.back();
  picture p;
  p.position = alg_get_sweep();
  p.newest = alg_get_edges();
  p.open = open_edges();
  p.edges = count;
  p.kept = alg_get_kept().standing_on;
  p.pixels = XCreatePixmap(display, window, width, height, depth);
  XCopyArea(display, from.pixels, p.pixels, copy_gc, 0, 0, width, height, 0, 0);
  p.under_edges = XCreatePixmap(display, window, width, height, 1);
  if (mask_gc == nullptr)
    mask_gc = XCreateGC(display, p.under_edges, 0, nullptr);
  if (from.under_edges != None) {
    XCopyArea(display, from.under_edges, p.under_edges, mask_gc, 0, 0, width, height, 0, 0);
  } else {
    XSetForeground(display, mask_gc, 1);
    XFillRectangle(display, p.under_edges, mask_gc, 0, 0, width, height);
  }
  if (draw_edges) {
    std::vector<XSegment> finished;
    XSegment s;
    for (const edge *e : since)
      if (!std::binary_search(p.open.begin(), p.open.end(), e) && edge_segment(e, s))
        finished.push_back(s);
    // The mask's lines as wide as the edges' (a GC of another depth cannot
    // be copied).
    const unsigned long lines = GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle;
    XGCValues values;
    XGetGCValues(display, gcedge, lines, &values);
    XChangeGC(display, mask_gc, lines, &values);
    XSetForeground(display, mask_gc, 0);
    draw_segments(p.pixels, gcedge, finished);
    draw_segments(p.under_edges, mask_gc, finished);
  }
  pictures.push_back(std::move(p));
  if (pictures.size() > most_pictures) {
    // Every other one after the first goes; the newest stays.
    std::vector<picture> kept;
    for (size_t i = 0; i < pictures.size(); i++)
      if (i == 0 || i % 2 == 0 || i + 1 == pictures.size())
        kept.push_back(std::move(pictures[i]));
      else
        drop_picture(pictures[i]);
    pictures = std::move(kept);
  }
}

// The finished edges of `p` drawn again over whatever covers them in the
// box (x, y, w, h) of the frame.
void restore_edges(const picture &p, int x, int y, int w, int h) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  w = std::min(w, (int)width - x);
  h = std::min(h, (int)height - y);
  if (w <= 0 || h <= 0)
    return;
  XCopyPlane(display, p.under_edges, pixmap, clear_edges_gc, x, y, (unsigned)w, (unsigned)h, x, y,
             1);
  XCopyPlane(display, p.under_edges, pixmap, set_edges_gc, x, y, (unsigned)w, (unsigned)h, x, y, 1);
}

// Pending circle events, each the one of an arc of the front, drawn over
// the sites and under the edges: over the finished edges of `p` they are
// drawn first and those edges put back in their boxes.
void draw_pending_circles(const picture &p) {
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
  if (p.under_edges == None || !draw_edges)
    return;
  if (clear_edges_gc == nullptr) {
    XGCValues values;
    values.graphics_exposures = False;
    values.function = GXand;
    values.foreground = ~0UL;
    values.background = 0;
    clear_edges_gc = XCreateGC(
        display, window, GCGraphicsExposures | GCFunction | GCForeground | GCBackground, &values);
    values.function = GXor;
    values.foreground = 0;
    values.background = appResources.edge;
    set_edges_gc = XCreateGC(
        display, window, GCGraphicsExposures | GCFunction | GCForeground | GCBackground, &values);
  }
  // The boxes reach past the outline by the width of a thick line.
  double area = 0.0;
  for (const XArc &c : circles)
    area += ((double)c.width + 7) * ((double)c.height + 7);
  if (area >= (double)width * (double)height) {
    restore_edges(p, 0, 0, (int)width, (int)height);
    return;
  }
  for (const XArc &c : circles)
    restore_edges(p, c.x - 3, c.y - 3, c.width + 7, c.height + 7);
}

} // namespace

bool frames_from_scratch = false;

void sites_changed() {
  pictures_valid = false;
}

void set_engine_sweep(double position) {
  engine_lowest = std::min(engine_lowest, position);
  alg_set_sweep(position);
  // A state put back holds the records of the history it was copied in:
  // of the pictures, only one made of that very state knows its edges.
  if (long from = alg_get_kept().started_from) {
    engine_lowest = -INFINITY;
    put_back = from;
    since_put_back = position;
  } else {
    since_put_back = std::min(since_put_back, position);
  }
}

void refresh() {
  check_pictures();
  std::vector<const edge *> since;
  int edges = 0;
  if (frames_from_scratch) {
    // The picture of the sites alone, and every edge over it.
    edges_since(pictures[0], since, edges);
  } else if (!edges_since(pictures.back(), since, edges)) {
    drop_pictures_from(1);
    edges_since(pictures.back(), since, edges);
  }
  const picture &base = frames_from_scratch ? pictures[0] : pictures.back();
  XCopyArea(display, base.pixels, pixmap, copy_gc, 0, 0, width, height, 0, 0);
  if (draw_circles)
    draw_pending_circles(base);

  node *first_arc = alg_get_pfront();

  if (draw_edges) {
    std::vector<XSegment> segments;
    XSegment s;
    for (const edge *e : since)
      if (edge_segment(e, s))
        segments.push_back(s);
    draw_segments(pixmap, gcedge, segments);
  }
  if (draw_delaunay)
    for (edge *e = alg_get_edges(); e; e = e->next) {
      double x0, y0, x1, y1;
      alg_edge_dual(e, &x0, &y0, &x1, &y1);
      draw_segment(gcdelaunay, P(x0), P(y0), P(x1), P(y1));
    }

  double S = P(sweep);
  if (draw_pfront)
    for (node *arc = first_arc; arc; arc = arc->next)
      draw_front_arc(arc, S);

  draw_last_event();
  if (draw_queue)
    draw_queue_ticks();
  draw_segment(gcsweep, S, 2, S, (double)height - 2);

  XCopyArea(display, pixmap, window, gcfore, 0, 0, width, height, 0, 0);
  alg_counts counts = alg_get_counts();
  status_refresh(&counts);
  if (since.size() >= picture_after_edges && !frames_from_scratch)
    add_picture(since, edges);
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
  set_thumb((double)sweep / (double)wfac);
  XFreePixmap(display, pixmap);
  pixmap = XCreatePixmap(display, window, width, height, depth);
  refresh();
}
