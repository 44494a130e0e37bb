// Presentation frames from layers kept between frames. A frame at 1920x1080
// drawn whole by the renderer took longer than a frame may take, mostly
// spent on what does not change while the sweep moves: the background, the
// sites with their labels, the legend and the finished edges. Those are kept
// here, and a frame repaints only the tiles where something changed since
// the previous one (the front, the sweep line, pending circles, edges the
// front still traces, the caption), composing every layer there in the
// renderer's drawing order, and sends only those tiles to the server,
// through shared memory where the server offers it.
//
// The edges (and the Delaunay dual) go into alpha masks by adding each
// line's coverage, which gives the same pixels whatever the order and the
// grouping of the lines: a mask kept from an earlier sweep position plus
// the lines drawn since equals all lines drawn at once, so a frame from
// the kept layers equals one drawn from scratch pixel for pixel. The masks
// are kept at several sweep positions, as quorel_pictures.cpp keeps its
// pictures for the X drawing: a mask serves every later position as long
// as the engine has not gone back behind it, since undoing reuses the edge
// records. Steps back go on from an older mask rather than make one that
// the next step back would drop, and the masks thinned out are those
// closest to their neighbours, so that a long jump's mask stays.
//
// The pending circles are a kept layer too: from one step to the next most
// of them stay, and at many sites stroking them all was most of a frame.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "alg.h"
#include "edge_counts.h"
#include "event_queue.h"
#include "geom.h"
#include "queries.h"
#include "quorel_state.h"
#include "render.h"
#include "render_arc.h"

namespace {

// Repainted pieces of the picture are whole tiles: few rectangles for the
// server and the renderer's clip, at the cost of a few pixels more.
constexpr int tile = 32;
// A new kept mask once a frame draws this many finished edges of its own;
// at most this many masks (2 MB each at 1920x1080), the older ones thinned
// out.
constexpr size_t mask_after_edges = 512;
constexpr size_t most_masks = 16;

bool finite(double v) {
  return std::isfinite(v);
}

// The tiles a frame repaints.
struct tiles {
  int w = 0, h = 0, cols = 0, rows = 0;
  std::vector<uint8_t> on;

  void reset(int width, int height) {
    w = width;
    h = height;
    cols = (w + tile - 1) / tile;
    rows = (h + tile - 1) / tile;
    on.assign((size_t)cols * (size_t)rows, 0);
  }
  void all() { std::fill(on.begin(), on.end(), 1); }
  bool any() const { return std::find(on.begin(), on.end(), 1) != on.end(); }
  void add(const tiles &o) {
    for (size_t i = 0; i < on.size() && i < o.on.size(); i++)
      on[i] |= o.on[i];
  }
  void rect(double x0, double y0, double x1, double y1) {
    if (!(x1 >= 0.0 && y1 >= 0.0 && x0 < (double)w && y0 < (double)h))
      return;
    const int c0 = std::max(0, (int)(x0 / tile)), r0 = std::max(0, (int)(y0 / tile));
    const int c1 = std::min(cols - 1, (int)(x1 / tile)), r1 = std::min(rows - 1, (int)(y1 / tile));
    for (int r = r0; r <= r1; r++)
      std::fill(on.begin() + (size_t)r * cols + c0, on.begin() + (size_t)r * cols + c1 + 1, 1);
  }
  // Whether any of the rectangle's tiles is marked.
  bool marked(double x0, double y0, double x1, double y1) const {
    if (!(x1 >= 0.0 && y1 >= 0.0 && x0 < (double)w && y0 < (double)h))
      return false;
    const int c0 = std::max(0, (int)(x0 / tile)), r0 = std::max(0, (int)(y0 / tile));
    const int c1 = std::min(cols - 1, (int)(x1 / tile)), r1 = std::min(rows - 1, (int)(y1 / tile));
    for (int r = r0; r <= r1; r++)
      for (int c = c0; c <= c1; c++)
        if (on[(size_t)r * cols + c])
          return true;
    return false;
  }
  // Each box round a piece, no longer than a tile, of a segment `m` wide on
  // each side, until `visit` returns true; true then.
  template <typename F>
  bool pieces(double x0, double y0, double x1, double y1, double m, F visit) const {
    if (!finite(x0) || !finite(y0) || !finite(x1) || !finite(y1))
      return false;
    double t0, t1;
    const geom_box box = {-m, (double)w + m, -m, (double)h + m};
    if (!geom_clip_segment(box, x0, y0, x1, y1, t0, t1))
      return false;
    const double dx = x1 - x0, dy = y1 - y0;
    const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
    const int n = std::max(1, (int)std::ceil(std::hypot(bx - ax, by - ay) / tile));
    for (int i = 0; i < n; i++) {
      const double u = (double)i / n, v = (double)(i + 1) / n;
      const double px = ax + u * (bx - ax), py = ay + u * (by - ay);
      const double qx = ax + v * (bx - ax), qy = ay + v * (by - ay);
      if (visit(std::min(px, qx) - m, std::min(py, qy) - m, std::max(px, qx) + m,
                std::max(py, qy) + m))
        return true;
    }
    return false;
  }
  // A segment, `m` wide on each side.
  void segment(double x0, double y0, double x1, double y1, double m) {
    pieces(x0, y0, x1, y1, m, [&](double a, double b, double c, double d) {
      rect(a, b, c, d);
      return false;
    });
  }
  // Whether a segment `m` wide on each side touches a marked tile: one that
  // does not leaves every pixel of the marked tiles as it is.
  bool touches(double x0, double y0, double x1, double y1, double m) const {
    return pieces(x0, y0, x1, y1, m,
                  [&](double a, double b, double c, double d) { return marked(a, b, c, d); });
  }
  // Each box round a piece of a circle's outline, `m` wide on each side,
  // until `visit` returns true; true then, and for an outline too long to
  // cut into pieces.
  template <typename F> bool arcs(double cx, double cy, double r, double m, F visit) const {
    if (!finite(cx) || !finite(cy) || !finite(r) || r <= 0.0)
      return false;
    const double nx = std::clamp(cx, 0.0, (double)w), ny = std::clamp(cy, 0.0, (double)h);
    const double fx = std::max(std::fabs(cx), std::fabs(cx - w));
    const double fy = std::max(std::fabs(cy), std::fabs(cy - h));
    if (std::hypot(cx - nx, cy - ny) > r + m || std::hypot(fx, fy) < r - m)
      return false;
    const double around = 2.0 * M_PI * r;
    if (around > 8192.0 * tile)
      return true;
    const int n = std::max(4, (int)std::ceil(around / tile));
    const double sag = r * (1.0 - std::cos(M_PI / n)) + m;
    for (int i = 0; i < n; i++) {
      const double a = 2.0 * M_PI * i / n, b = 2.0 * M_PI * (i + 1) / n;
      const double px = cx + r * std::cos(a), py = cy + r * std::sin(a);
      const double qx = cx + r * std::cos(b), qy = cy + r * std::sin(b);
      if (visit(std::min(px, qx) - sag, std::min(py, qy) - sag, std::max(px, qx) + sag,
                std::max(py, qy) + sag))
        return true;
    }
    return false;
  }
  // A circle's outline.
  void circle(double cx, double cy, double r, double m) {
    if (arcs(cx, cy, r, m, [&](double a, double b, double c, double d) {
          rect(a, b, c, d);
          return false;
        }))
      all();
  }
  // Whether a circle's outline touches a marked tile.
  bool touches_circle(double cx, double cy, double r, double m) const {
    // Its box first: most circles are small and far from the tiles.
    if (finite(cx) && finite(cy) && finite(r) && r < 4.0 * tile &&
        !marked(cx - r - m, cy - r - m, cx + r + m, cy + r + m))
      return false;
    return arcs(cx, cy, r, m,
                [&](double a, double b, double c, double d) { return marked(a, b, c, d); });
  }
  // A quadratic Bezier: each piece lies within its control triangle.
  void bezier(double x0, double y0, double cx, double cy, double x1, double y1, double m) {
    for (double v : {x0, y0, cx, cy, x1, y1})
      if (!finite(v) || std::fabs(v) > 1e6)
        return;
    const double length = std::hypot(cx - x0, cy - y0) + std::hypot(x1 - cx, y1 - cy);
    const int n = std::clamp((int)std::ceil(length / tile), 1, 256);
    auto at = [&](double t, double &x, double &y) {
      const double s = 1.0 - t;
      x = s * s * x0 + 2 * s * t * cx + t * t * x1;
      y = s * s * y0 + 2 * s * t * cy + t * t * y1;
    };
    for (int i = 0; i < n; i++) {
      const double a = (double)i / n, b = (double)(i + 1) / n;
      double px, py, qx, qy;
      at(a, px, py);
      at(b, qx, qy);
      // The piece's control point: where the tangents at its ends meet.
      const double kx = (1 - a) * ((1 - b) * x0 + b * cx) + a * ((1 - b) * cx + b * x1);
      const double ky = (1 - a) * ((1 - b) * y0 + b * cy) + a * ((1 - b) * cy + b * y1);
      rect(std::min({px, qx, kx}) - m, std::min({py, qy, ky}) - m, std::max({px, qx, kx}) + m,
           std::max({py, qy, ky}) + m);
    }
  }
  // The marked tiles as rows of runs, each grown by `pad` pixels.
  std::vector<XRectangle> rectangles(int pad = 0) const {
    std::vector<XRectangle> out;
    for (int r = 0; r < rows; r++)
      for (int c = 0; c < cols;) {
        if (!on[(size_t)r * cols + c]) {
          c++;
          continue;
        }
        int end = c;
        while (end < cols && on[(size_t)r * cols + end])
          end++;
        const int x = std::max(0, c * tile - pad), y = std::max(0, r * tile - pad);
        const int x1 = std::min(end * tile + pad, w), y1 = std::min((r + 1) * tile + pad, h);
        out.push_back(
            XRectangle{(short)x, (short)y, (unsigned short)(x1 - x), (unsigned short)(y1 - y)});
        c = end;
      }
    return out;
  }
};

// World to output units, as the renderer computes it.
struct transform {
  double scale = 1.0, ox = 0.0, oy = 0.0, weight = 1.0;
  explicit transform(const render_options &o) {
    scale = o.size / std::max(o.view_width, o.view_height);
    ox = o.origin_x;
    oy = o.origin_y;
    weight = (o.thick ? 2.0 : 1.0) * (o.line_weight > 0.0 ? o.line_weight : 1.0);
  }
  double X(double v) const { return (v - ox) * scale; }
  double Y(double v) const { return (v - oy) * scale; }
  // Room around a line for its width and its anti-aliased border.
  double margin() const { return 1.5 * weight + 2.0; }
};

// Room around the preview's bands, which are wider than the lines.
double preview_margin(const transform &t) {
  return 3.0 * t.weight + 2.0;
}

// An edge as a frame drew it over the kept mask, with its dual.
struct drawn_edge {
  const edge *e;
  double x0, y0, x1, y1;
  render_segment dual;
  bool operator<(const drawn_edge &o) const { return e < o.e; }
  bool same(const drawn_edge &o) const {
    return e == o.e && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 &&
           dual.x0 == o.dual.x0 && dual.y0 == o.dual.y0 && dual.x1 == o.dual.x1 &&
           dual.y1 == o.dual.y1;
  }
};

struct drawn_circle {
  double cx, cy, r;
  bool operator<(const drawn_circle &o) const {
    return std::tie(cx, cy, r) < std::tie(o.cx, o.cy, o.r);
  }
  bool operator==(const drawn_circle &o) const { return cx == o.cx && cy == o.cy && r == o.r; }
};

// The event highlight: a ring round a site, or a circle and its centre.
struct drawn_highlight {
  int kind = 0; // 0 none, 1 ring, 2 circle and vertex
  double x = 0, y = 0, r = 0;
  bool operator==(const drawn_highlight &o) const {
    return kind == o.kind && x == o.x && y == o.y && r == o.r;
  }
};

// What a frame drew that the next one may draw differently.
struct frame_elements {
  double engine_sweep = NAN, sweep = NAN;
  std::vector<drawn_edge> edges; // sorted by record
  std::vector<drawn_circle> circles;
  std::vector<drawn_circle> preview; // the next step's circles, as bands
  drawn_highlight highlight;
  std::string caption;
  double caption_height = 0.0;
  tiles moving; // the front, the sweep line and the queue's ticks
};

// Everything of the options that the kept layers depend on.
struct look {
  double view_width, view_height, origin_x, origin_y, size;
  bool edges, front, circles, queue, highlight, thick, labels, legend, delaunay;
  double line_weight, site_weight, text_size;
  render_colors colors;
  explicit look(const render_options &o)
      : view_width(o.view_width), view_height(o.view_height), origin_x(o.origin_x),
        origin_y(o.origin_y), size(o.size), edges(o.edges), front(o.front), circles(o.circles),
        queue(o.queue), highlight(o.highlight), thick(o.thick), labels(o.labels), legend(o.legend),
        delaunay(o.delaunay), line_weight(o.line_weight), site_weight(o.site_weight),
        text_size(o.text_size), colors(o.colors) {}
  // Field by field: the bytes that pad the flags are anything, and a
  // comparison of the whole record made frames start again from nothing
  // at random.
  bool operator==(const look &o) const {
    return std::tie(view_width, view_height, origin_x, origin_y, size, edges, front, circles, queue,
                    highlight, thick, labels, legend, delaunay, line_weight, site_weight,
                    text_size) == std::tie(o.view_width, o.view_height, o.origin_x, o.origin_y,
                                           o.size, o.edges, o.front, o.circles, o.queue,
                                           o.highlight, o.thick, o.labels, o.legend, o.delaunay,
                                           o.line_weight, o.site_weight, o.text_size) &&
           std::memcmp(&colors, &o.colors, sizeof colors) == 0;
  }
};

// The finished edges (and their duals) at a sweep position, as masks.
struct kept_mask {
  double position = -INFINITY;    // the engine's sweep when it was made
  const edge *newest = nullptr;   // the newest edge then; newer ones lie above it
  std::vector<const edge *> open; // the edges the front traced then
  size_t count = 0;               // the finished edges in it
  cairo_surface_t *edges = nullptr, *dual = nullptr;
  tiles absorbed; // where it differs from the mask it was made from
};

void drop_mask(kept_mask &m) {
  if (m.edges != nullptr)
    cairo_surface_destroy(m.edges);
  if (m.dual != nullptr)
    cairo_surface_destroy(m.dual);
  m.edges = m.dual = nullptr;
}

cairo_surface_t *new_mask(int w, int h) {
  return cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
}

// The edges a frame draws over a mask: those made after it and those the
// front traced then. False when the mask's newest edge is not in the list.
bool edges_since(const kept_mask &m, std::vector<const edge *> &out) {
  out.clear();
  const edge *e = alg_get_edges();
  for (; e && e != m.newest; e = e->next)
    out.push_back(e);
  if (e != m.newest)
    return false;
  out.insert(out.end(), m.open.begin(), m.open.end());
  return true;
}

// Adds lines to a mask: their coverage, summed. Never clipped: cairo
// rasterises a line cut by a clip a little differently near the cut, and
// the pixels of a frame would then depend on where it was cut.
void add_to_mask(cairo_surface_t *mask, const render_options &o, unsigned part,
                 const std::vector<const edge *> &lines, const std::vector<render_segment> &dual) {
  cairo_t *cr = cairo_create(mask);
  cairo_set_operator(cr, CAIRO_OPERATOR_ADD);
  render_options d = o;
  d.parts = part;
  d.edge_subset = lines.data();
  d.edge_subset_count = lines.size();
  d.dual = dual.data();
  d.dual_count = dual.size();
  render_draw(cr, d);
  cairo_destroy(cr);
}

// A context on `s` clipped to the tiles (all of it without them): whole
// pixels, so that copying and composing images there is exact.
cairo_t *clipped(cairo_surface_t *s, const std::vector<XRectangle> *only) {
  cairo_t *cr = cairo_create(s);
  if (only != nullptr) {
    for (const XRectangle &r : *only)
      cairo_rectangle(cr, r.x, r.y, r.width, r.height);
    cairo_clip(cr);
  }
  return cr;
}

// Copies `from` into `to` in the given tiles (all of it without them).
void copy_surface(cairo_surface_t *to, cairo_surface_t *from, const std::vector<XRectangle> *only) {
  cairo_t *cr = clipped(to, only);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, from, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
}

// Clears the tiles of a layer and draws its parts there, unclipped (see
// add_to_mask): what it draws outside the tiles is never composed.
void draw_layer(cairo_surface_t *layer, const render_options &o, unsigned parts,
                const std::vector<XRectangle> &rects) {
  cairo_t *cr = clipped(layer, &rects);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_destroy(cr);
  cr = cairo_create(layer);
  render_options d = o;
  d.parts = parts;
  render_draw(cr, d);
  cairo_destroy(cr);
}

// The image frames are composed in, and its way to the server: a shared
// memory segment where the server can attach it, else plain requests.
struct frame_image {
  int w = 0, h = 0;
  cairo_surface_t *surface = nullptr;
  XImage *ximage = nullptr;
  XShmSegmentInfo shm{};
  bool shared = false;
  unsigned char *plain = nullptr;
};

bool shm_failed = false;
int (*previous_handler)(Display *, XErrorEvent *) = nullptr;
int note_shm_error(Display *, XErrorEvent *) {
  shm_failed = true;
  return 0;
}

// Attaches a shared segment for the image; false where the extension is
// missing or the server cannot reach this machine's memory (a remote
// display), which the attach request's error tells.
bool attach_shared(frame_image &f, Visual *visual) {
  if (!XShmQueryExtension(display) || std::getenv("QUOREL_NO_SHM") != nullptr)
    return false;
  f.ximage = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &f.shm, (unsigned)f.w,
                             (unsigned)f.h);
  if (f.ximage == nullptr)
    return false;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, f.w);
  if (f.ximage->bytes_per_line != stride) {
    XDestroyImage(f.ximage);
    f.ximage = nullptr;
    return false;
  }
  f.shm.shmid = shmget(IPC_PRIVATE, (size_t)stride * (size_t)f.h, IPC_CREAT | 0600);
  if (f.shm.shmid < 0) {
    XDestroyImage(f.ximage);
    f.ximage = nullptr;
    return false;
  }
  f.shm.shmaddr = f.ximage->data = static_cast<char *>(shmat(f.shm.shmid, nullptr, 0));
  f.shm.readOnly = True;
  bool ok = f.shm.shmaddr != reinterpret_cast<char *>(-1);
  if (ok) {
    XSync(display, False);
    shm_failed = false;
    previous_handler = XSetErrorHandler(note_shm_error);
    XShmAttach(display, &f.shm);
    XSync(display, False);
    XSetErrorHandler(previous_handler);
    ok = !shm_failed;
    if (!ok)
      shmdt(f.shm.shmaddr);
  }
  // Freed once both sides let go of it, even if this program dies.
  shmctl(f.shm.shmid, IPC_RMID, nullptr);
  if (!ok) {
    f.ximage->data = nullptr;
    XDestroyImage(f.ximage);
    f.ximage = nullptr;
    return false;
  }
  f.surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char *>(f.shm.shmaddr),
                                                  CAIRO_FORMAT_RGB24, f.w, f.h, stride);
  f.shared = true;
  return true;
}

void release_image(frame_image &f) {
  if (f.surface != nullptr)
    cairo_surface_destroy(f.surface);
  if (f.shared) {
    XShmDetach(display, &f.shm);
    XSync(display, False);
    shmdt(f.shm.shmaddr);
  }
  if (f.ximage != nullptr) {
    f.ximage->data = nullptr; // the segment's or cairo's memory
    XDestroyImage(f.ximage);
  }
  f = frame_image{};
}

void make_image(frame_image &f, int w, int h, bool may_share) {
  release_image(f);
  f.w = w;
  f.h = h;
  Visual *visual = DefaultVisual(display, DefaultScreen(display));
  if (may_share && attach_shared(f, visual))
    return;
  f.surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  f.ximage = XCreateImage(display, visual, depth, ZPixmap, 0,
                          reinterpret_cast<char *>(cairo_image_surface_get_data(f.surface)),
                          (unsigned)w, (unsigned)h, 32, cairo_image_surface_get_stride(f.surface));
}

// Sends the tiles to the off-screen picture. A shared image is read by the
// server after the request: the frame waits for it before drawing again.
void send(const frame_image &f, const std::vector<XRectangle> &rects) {
  cairo_surface_flush(f.surface);
  for (const XRectangle &r : rects) {
    if (f.shared)
      XShmPutImage(display, pixmap, gcfore, f.ximage, r.x, r.y, r.x, r.y, r.width, r.height, False);
    else
      XPutImage(display, pixmap, gcfore, f.ximage, r.x, r.y, r.x, r.y, r.width, r.height);
  }
  if (f.shared)
    XSync(display, False);
}

// The kept layers and the previous frame.
struct layers {
  frame_image image;
  bool valid = false;
  look shown = look(render_options());
  Pixmap target = None;
  // Kept, over the rest: the legend, the sites and their labels.
  cairo_surface_t *legend = nullptr, *sites = nullptr;
  // Kept, under the edges: the pending circles, repainted only where one
  // comes or goes (most stay from step to step, and at many sites they
  // were the dearest part of a frame).
  // They are drawn, unclipped, into `drawn` and copied from there in the
  // tiles repainted: drawn straight into the kept layer, a circle through
  // those tiles would go over itself in the tiles around them.
  cairo_surface_t *circles = nullptr, *drawn = nullptr;
  // A frame's own: the masks, and the layers under the edges and circles
  // (the preview), over them (the front, sweep line, ticks and highlight)
  // and the caption.
  cairo_surface_t *edges = nullptr, *dual = nullptr;
  cairo_surface_t *under = nullptr, *over = nullptr, *caption = nullptr;
  std::vector<kept_mask> masks;
  frame_elements last;

  void drop_layers() {
    for (cairo_surface_t **s :
         {&legend, &sites, &circles, &drawn, &edges, &dual, &under, &over, &caption})
      if (*s != nullptr) {
        cairo_surface_destroy(*s);
        *s = nullptr;
      }
    for (kept_mask &m : masks)
      drop_mask(m);
    masks.clear();
  }
  ~layers() {
    drop_layers();
    if (display != nullptr)
      release_image(image);
  }
};

bool sites_valid = false;

// The layers drawn once per site set and look: the legend, the sites with
// their labels, and the first mask (no edges).
void build_static(layers &l, const render_options &o, int w, int h) {
  l.drop_layers();
  render_segment none{};
  render_options d = o;
  // The legend names the dual only when there are segments to draw.
  if (o.delaunay) {
    d.dual = &none;
    d.dual_count = 0;
  }
  l.legend = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  if (o.legend) {
    cairo_t *cr = cairo_create(l.legend);
    d.parts = RENDER_LEGEND;
    render_draw(cr, d);
    cairo_destroy(cr);
  }
  l.sites = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t *cr = cairo_create(l.sites);
  d.parts = RENDER_SITES | RENDER_LABELS;
  render_draw(cr, d);
  cairo_destroy(cr);
  l.edges = new_mask(w, h);
  l.dual = new_mask(w, h);
  for (cairo_surface_t **s : {&l.circles, &l.drawn, &l.under, &l.over, &l.caption})
    *s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  kept_mask first;
  first.edges = new_mask(w, h);
  if (o.delaunay)
    first.dual = new_mask(w, h);
  first.absorbed.reset(w, h);
  l.masks.push_back(std::move(first));
}

// Drops the masks from `first` on, marking where they differed.
void drop_masks_from(layers &l, size_t first, tiles &dirty) {
  for (size_t i = std::max<size_t>(first, 1); i < l.masks.size(); i++) {
    dirty.add(l.masks[i].absorbed);
    drop_mask(l.masks[i]);
  }
  l.masks.resize(std::min(l.masks.size(), std::max<size_t>(first, 1)));
}

// A new mask at the engine's position: the newest one and the finished
// edges the frame drew over it.
void add_mask(layers &l, const render_options &o, const std::vector<const edge *> &finished,
              const std::vector<render_segment> &finished_dual, const transform &t) {
  const kept_mask &from = l.masks.back();
  kept_mask m;
  m.position = alg_get_sweep();
  m.newest = alg_get_edges();
  m.open = traced_edges();
  m.count = from.count + finished.size();
  m.absorbed.reset(l.image.w, l.image.h);
  const double margin = t.margin();
  for (const edge *e : finished)
    m.absorbed.segment(t.X(e->x1), t.Y(e->y1), t.X(e->x0), t.Y(e->y0), margin);
  for (const render_segment &s : finished_dual)
    m.absorbed.segment(t.X(s.x0), t.Y(s.y0), t.X(s.x1), t.Y(s.y1), margin);
  m.edges = new_mask(l.image.w, l.image.h);
  copy_surface(m.edges, from.edges, nullptr);
  add_to_mask(m.edges, o, RENDER_EDGES, finished, {});
  if (from.dual != nullptr) {
    m.dual = new_mask(l.image.w, l.image.h);
    copy_surface(m.dual, from.dual, nullptr);
    add_to_mask(m.dual, o, RENDER_DUAL, {}, finished_dual);
  }
  l.masks.push_back(std::move(m));
  if (l.masks.size() > most_masks) {
    // The one whose going leaves the smallest gap, in edges, between its
    // neighbours: the masks stay spread over the edges, dense where they
    // are made one after the other as the sweep moves on, and a mask of a
    // long jump stays for the steps back from there. What the dropped one
    // added is in the next one.
    size_t drop = 1;
    for (size_t i = 2; i + 1 < l.masks.size(); i++)
      if (l.masks[i + 1].count - l.masks[i - 1].count <
          l.masks[drop + 1].count - l.masks[drop - 1].count)
        drop = i;
    l.masks[drop + 1].absorbed.add(l.masks[drop].absorbed);
    drop_mask(l.masks[drop]);
    l.masks.erase(l.masks.begin() + (std::ptrdiff_t)drop);
  }
}

// The elements of the state that frames draw afresh each time.
frame_elements elements_of(const render_options &o, const transform &t,
                           const std::vector<const edge *> &since, int w, int h) {
  frame_elements f;
  f.engine_sweep = alg_get_sweep();
  f.sweep = o.sweep;
  f.edges.reserve(since.size());
  for (const edge *e : since) {
    drawn_edge d{e, e->x1, e->y1, e->x0, e->y0, {}};
    if (o.delaunay)
      alg_edge_dual(e, &d.dual.x0, &d.dual.y0, &d.dual.x1, &d.dual.y1);
    f.edges.push_back(d);
  }
  std::sort(f.edges.begin(), f.edges.end());
  // The pending circles, each the event of an arc of the front: the front
  // is walked in far fewer steps than the schedule.
  if (o.circles)
    for (const node *arc = alg_get_pfront(); arc; arc = arc->next)
      if (arc->link != nullptr && arc->link->type == CIRCLE) {
        const node *n = arc->link;
        f.circles.push_back({t.X(n->x - n->radius), t.Y(n->y), n->radius * t.scale});
      }
  std::sort(f.circles.begin(), f.circles.end());
  const double m = t.margin(), band = preview_margin(t);
  f.moving.reset(w, h);
  if (o.preview) {
    const double sweep = alg_get_sweep();
    for (const node *c : next_step_circles()) {
      f.preview.push_back({t.X(c->x - c->radius), t.Y(c->y), c->radius * t.scale});
      // The band along the arc the event removes moves with the front.
      const node *arc = c->link;
      arc_bezier b;
      if (arc != nullptr && arc->loy != arc->hiy &&
          arc_to_bezier(arc->x, arc->y, sweep, arc->loy, arc->hiy, b))
        f.moving.bezier(t.X(b.x0), t.Y(b.y0), t.X(b.cx), t.Y(b.cy), t.X(b.x1), t.Y(b.y1), band);
    }
    std::sort(f.preview.begin(), f.preview.end());
  }
  if (o.highlight)
    if (const node *event = alg_last_applied()) {
      const alg_event_effect effect = alg_effect_of(event);
      if (effect.effect == EFFECT_VANISH)
        f.highlight = {2, t.X(effect.vertex_x), t.Y(effect.vertex_y), event->radius * t.scale};
      else
        f.highlight = {1, t.X(event->x), t.Y(event->y), 0.0};
    }
  if (o.status_caption != nullptr)
    f.caption = o.status_caption;
  f.caption_height = render_caption_height(o);

  const double sx = t.X(o.sweep);
  f.moving.rect(sx - m, 0.0, sx + m, (double)h);
  if (o.queue)
    f.moving.rect(0.0, (double)h - 8.0 * t.weight - m, (double)w, (double)h);
  if (o.front) {
    const double s = alg_get_sweep();
    for (const node *arc = alg_get_pfront(); arc; arc = arc->next) {
      if (geom_close(arc->x, s)) {
        f.moving.segment(t.X(geom_midpoint(arc->lox, arc->hix)), t.Y(arc->y), t.X(arc->x),
                         t.Y(arc->y), m);
        continue;
      }
      arc_bezier b;
      if (arc->loy == arc->hiy || !arc_to_bezier(arc->x, arc->y, s, arc->loy, arc->hiy, b))
        continue;
      f.moving.bezier(t.X(b.x0), t.Y(b.y0), t.X(b.cx), t.Y(b.cy), t.X(b.x1), t.Y(b.y1), m);
    }
  }
  return f;
}

void mark_highlight(tiles &dirty, const drawn_highlight &h, const transform &t) {
  const double m = t.margin();
  if (h.kind == 1) {
    const double r = 7.0 * t.weight + m;
    dirty.rect(h.x - r, h.y - r, h.x + r, h.y + r);
  } else if (h.kind == 2) {
    dirty.circle(h.x, h.y, h.r, m);
    const double r = 2.5 * t.weight + m;
    dirty.rect(h.x - r, h.y - r, h.x + r, h.y + r);
  }
}

// Marks what differs between two frames' elements.
void mark_changes(tiles &dirty, tiles &circle_dirty, const frame_elements &was,
                  const frame_elements &now, const transform &t, int w, int h) {
  const double m = t.margin();
  if (was.engine_sweep != now.engine_sweep || was.sweep != now.sweep) {
    dirty.add(was.moving);
    dirty.add(now.moving);
  }
  auto mark_edge = [&](const drawn_edge &d) {
    dirty.segment(t.X(d.x0), t.Y(d.y0), t.X(d.x1), t.Y(d.y1), m);
    dirty.segment(t.X(d.dual.x0), t.Y(d.dual.y0), t.X(d.dual.x1), t.Y(d.dual.y1), m);
  };
  size_t i = 0, j = 0;
  while (i < was.edges.size() || j < now.edges.size()) {
    if (j == now.edges.size() || (i < was.edges.size() && was.edges[i].e < now.edges[j].e)) {
      mark_edge(was.edges[i++]);
    } else if (i == was.edges.size() || now.edges[j].e < was.edges[i].e) {
      mark_edge(now.edges[j++]);
    } else {
      if (!was.edges[i].same(now.edges[j])) {
        mark_edge(was.edges[i]);
        mark_edge(now.edges[j]);
      }
      i++;
      j++;
    }
  }
  std::vector<drawn_circle> changed;
  std::set_symmetric_difference(was.circles.begin(), was.circles.end(), now.circles.begin(),
                                now.circles.end(), std::back_inserter(changed));
  for (const drawn_circle &c : changed) {
    dirty.circle(c.cx, c.cy, c.r, m);
    circle_dirty.circle(c.cx, c.cy, c.r, m);
  }
  if (was.preview != now.preview) {
    dirty.add(was.moving);
    dirty.add(now.moving);
    for (const drawn_circle &c : was.preview)
      dirty.circle(c.cx, c.cy, c.r, preview_margin(t));
    for (const drawn_circle &c : now.preview)
      dirty.circle(c.cx, c.cy, c.r, preview_margin(t));
  }
  if (!(was.highlight == now.highlight)) {
    mark_highlight(dirty, was.highlight, t);
    mark_highlight(dirty, now.highlight, t);
  }
  if (was.caption != now.caption) {
    const double band = std::max(was.caption_height, now.caption_height) + 2.0;
    dirty.rect(0.0, (double)h - band, (double)w, (double)h);
  }
}

// Paints the tiles from the layers, in the renderer's order. The lines
// drawn over the kept masks are only those that reach the tiles.
void compose(layers &l, const render_options &o, const kept_mask &base,
             const std::vector<const edge *> &all_since,
             const std::vector<render_segment> &all_since_dual, const tiles &dirty,
             const tiles &circle_dirty, const std::vector<XRectangle> &rects) {
  const transform t(o);
  const double m = t.margin();
  std::vector<const edge *> since;
  for (const edge *e : all_since)
    if (dirty.touches(t.X(e->x1), t.Y(e->y1), t.X(e->x0), t.Y(e->y0), m))
      since.push_back(e);
  std::vector<render_segment> since_dual;
  for (const render_segment &d : all_since_dual)
    if (dirty.touches(t.X(d.x0), t.Y(d.y0), t.X(d.x1), t.Y(d.y1), m))
      since_dual.push_back(d);
  if (o.edges) {
    copy_surface(l.edges, base.edges, &rects);
    add_to_mask(l.edges, o, RENDER_EDGES, since, {});
  }
  if (o.delaunay && base.dual != nullptr) {
    copy_surface(l.dual, base.dual, &rects);
    add_to_mask(l.dual, o, RENDER_DUAL, {}, since_dual);
  }
  // Where a circle came or went, the pending circles that reach there, in
  // the schedule's order (the order they are drawn in).
  if (o.circles && circle_dirty.any()) {
    std::vector<const node *> circles;
    const node *last = alg_get_last_event();
    for (const node *n = last ? last->next : alg_get_sched(); n; n = n->next)
      if (n->type == CIRCLE &&
          circle_dirty.touches_circle(t.X(n->x - n->radius), t.Y(n->y), n->radius * t.scale, m))
        circles.push_back(n);
    render_options only = o;
    only.circle_subset = circles.data();
    only.circle_subset_count = circles.size();
    const std::vector<XRectangle> circle_rects = circle_dirty.rectangles();
    draw_layer(l.drawn, only, RENDER_CIRCLES, circle_rects);
    copy_surface(l.circles, l.drawn, &circle_rects);
  }
  draw_layer(l.under, o, RENDER_PREVIEW, rects);
  draw_layer(l.over, o, RENDER_FRONT | RENDER_SWEEP | RENDER_QUEUE | RENDER_HIGHLIGHT, rects);
  draw_layer(l.caption, o, RENDER_CAPTION, rects);
  cairo_t *cr = clipped(l.image.surface, &rects);
  const render_rgb &bg = o.colors.background;
  cairo_set_source_rgb(cr, bg.r, bg.g, bg.b);
  cairo_paint(cr);
  auto paint = [&](cairo_surface_t *layer) {
    cairo_set_source_surface(cr, layer, 0, 0);
    cairo_paint(cr);
  };
  auto through = [&](cairo_surface_t *mask, const render_rgb &c) {
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_mask_surface(cr, mask, 0, 0);
  };
  paint(l.under);
  if (o.circles)
    paint(l.circles);
  if (o.edges)
    through(l.edges, o.colors.edge);
  if (o.delaunay && base.dual != nullptr)
    through(l.dual, o.colors.delaunay);
  paint(l.over);
  paint(l.legend);
  paint(l.caption);
  paint(l.sites);
  cairo_destroy(cr);
}

// The duals of `edges`, but of those a finished edge of no length: its two
// sites are joined by no edge of the diagram.
std::vector<render_segment> duals_of(const std::vector<const edge *> &edges) {
  const std::vector<const edge *> traced = traced_edges();
  std::vector<render_segment> out;
  out.reserve(edges.size());
  for (const edge *e : edges)
    if (!edge_left_out(e, traced)) {
      render_segment d;
      alg_edge_dual(e, &d.x0, &d.y0, &d.x1, &d.y1);
      out.push_back(d);
    }
  return out;
}

// One frame into `l`'s image and the off-screen picture. A scratch frame
// uses layers of its own and keeps nothing.
void frame(layers &l, const render_options &o, bool scratch) {
  const int w = (int)width, h = (int)height;
  const look now(o);
  bool full = !l.valid || !sites_valid || !(now == l.shown) || l.target != pixmap ||
              l.image.w != w || l.image.h != h;
  // A scratch frame leaves the record of the engine's moves to the kept
  // layers.
  const double lowest = scratch ? -INFINITY : engine_lowest_since_presentation_frame();
  if (l.image.w != w || l.image.h != h)
    make_image(l.image, w, h, !scratch);
  tiles dirty, circle_dirty;
  dirty.reset(w, h);
  circle_dirty.reset(w, h);
  if (full) {
    build_static(l, o, w, h);
    if (!scratch)
      sites_valid = true;
    l.shown = now;
    l.target = pixmap;
    l.valid = true;
    l.last = frame_elements();
    l.last.moving.reset(w, h);
    dirty.all();
    circle_dirty.all();
  }
  const transform t(o);
  // The masks made beyond where the engine has been since the last frame
  // show edges it has undone.
  size_t keep = l.masks.size();
  while (keep > 1 && l.masks[keep - 1].position > lowest)
    keep--;
  drop_masks_from(l, keep, dirty);
  std::vector<const edge *> since;
  if (!edges_since(l.masks.back(), since)) {
    drop_masks_from(l, 1, dirty);
    edges_since(l.masks.back(), since);
  }
  // Many finished edges over the newest mask: a new one with them, made
  // before the frame so that a jump draws each of them once.
  // Not after a move back: the next step back would drop a mask made here
  // at once, and the lines over the older one are drawn only where the
  // frame repaints.
  if (!scratch && !(lowest < l.last.engine_sweep)) {
    const std::vector<const edge *> open = traced_edges();
    std::vector<const edge *> finished;
    for (const edge *e : since)
      if (!std::binary_search(open.begin(), open.end(), e))
        finished.push_back(e);
    if (finished.size() >= mask_after_edges) {
      add_mask(l, o, finished, o.delaunay ? duals_of(finished) : std::vector<render_segment>(), t);
      // Edges the last frame did not draw may be among them.
      dirty.add(l.masks.back().absorbed);
      edges_since(l.masks.back(), since);
    }
  }
  const std::vector<render_segment> since_dual =
      o.delaunay ? duals_of(since) : std::vector<render_segment>();
  frame_elements elements = elements_of(o, t, since, w, h);
  mark_changes(dirty, circle_dirty, l.last, elements, t, w, h);
  const std::vector<XRectangle> rects = dirty.rectangles();
  if (!rects.empty()) {
    compose(l, o, l.masks.back(), since, since_dual, dirty, circle_dirty, rects);
    send(l.image, rects);
  }
  l.last = std::move(elements);
}

layers *kept_layers = nullptr;

} // namespace

void presentation_sites_changed() {
  sites_valid = false;
}

void presentation_frame(const render_options &o) {
  if (frames_from_scratch) {
    layers fresh;
    frame(fresh, o, true);
    return;
  }
  if (kept_layers == nullptr)
    kept_layers = new layers;
  frame(*kept_layers, o, false);
}
