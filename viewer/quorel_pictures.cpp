// Pictures kept between frames. The sites and every edge no arc traces any
// more stay as they are while the sweep moves forwards, so a frame starts
// from a picture of them made at an earlier sweep position and draws only
// what changed since: the edges made after it and those the front traced
// then. The first picture holds the sites alone and serves every position;
// later ones serve positions at or after their own as long as the engine
// has not gone back behind it, since undoing reuses the edge records.
// A frame that would draw many edges of its own first makes a picture of
// the state it shows, and draws over that only the edges the front traces,
// so that each edge is cut to the window and sent once. The pictures are
// dense near the newest and thinner further back, which is where a step
// back finds one. Each knows how many of its edges are left out of the
// counts, so that the status line need not walk the whole edge list.
// This file decides which pictures there are and when they stop showing the
// state's past; what goes into them is drawn by quorel_draw.cpp.
#include <algorithm>
#include <cmath>
#include <vector>

#include "alg.h"
#include "edge_counts.h"
#include "quorel_idle.h"
#include "quorel_state.h"

namespace {

// One kept picture and the state it shows.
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
  int left_out = 0;               // of those, finished and left out (edge_left_out)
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
// The lowest position the engine's sweep was set to since the last frame,
// and since the last presentation frame.
double engine_lowest = INFINITY;
double presentation_lowest = INFINITY;
// A new picture once a frame would draw this many edges of its own. The
// pictures are window-sized pixmaps in the server: as many as fit in
// picture_bytes, at least least_pictures; past that the one whose loss
// leaves the smallest gap for its distance from the newest goes.
constexpr size_t picture_after_edges = 2048;
constexpr size_t least_pictures = 12;
constexpr size_t picture_bytes = size_t(64) << 20;

size_t most_pictures() {
  if (most_kept_pictures > 1)
    return most_kept_pictures;
  // A pixmap of the window's depth (32 bits a pixel for 24 planes) and its
  // mask of one bit a pixel.
  const size_t pixels = (size_t)width * height;
  const size_t one = pixels * (depth > 16 ? 4 : depth > 8 ? 2 : 1) + pixels / 8 + 1;
  return std::max(least_pictures, picture_bytes / one);
}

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

// Drops the one picture at `i`, setting it aside when the engine keeps a
// copy of its state.
void drop_pictures_at(size_t i) {
  picture p = std::move(pictures[i]);
  pictures.erase(pictures.begin() + (long)i);
  if (p.kept == 0) {
    drop_picture(p);
    return;
  }
  set_aside.push_back(std::move(p));
  if (set_aside.size() > most_set_aside) {
    drop_picture(set_aside.front());
    set_aside.erase(set_aside.begin());
  }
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
  draw_sites(p.pixels);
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
  count = alg_get_counts().edges;
  // Sized once: a frame far from its picture may draw a million edges.
  out.reserve((size_t)std::max(count - p.edges, 0) + p.open.size());
  const edge *e = alg_get_edges();
  for (; e && e != p.newest; e = e->next)
    out.push_back(e);
  if (e != p.newest)
    return false;
  out.insert(out.end(), p.open.begin(), p.open.end());
  return true;
}

// A picture at the engine's position from `from` and the edges drawn over
// it (`since`) that the front no longer traces; `traced` is traced_edges()
// of the engine as it stands.
picture make_picture(const picture &from, const std::vector<const edge *> &since, int count,
                     std::vector<const edge *> traced) {
  picture p;
  p.position = alg_get_sweep();
  p.newest = alg_get_edges();
  p.open = std::move(traced);
  p.edges = count;
  p.left_out = from.left_out;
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
    // Finished edges of no length stay out, as every frame leaves them out.
    finished.reserve(since.size());
    for (const edge *e : since) {
      if (std::binary_search(p.open.begin(), p.open.end(), e))
        continue;
      if (edge_left_out(e, p.open))
        p.left_out++;
      else if (edge_segment(e, s))
        finished.push_back(s);
    }
    // The mask's lines as wide as the edges' (a GC of another depth cannot
    // be copied).
    const unsigned long lines = GCLineWidth | GCLineStyle | GCCapStyle | GCJoinStyle;
    XGCValues values;
    XGetGCValues(display, gcedge, lines, &values);
    XChangeGC(display, mask_gc, lines, &values);
    XSetForeground(display, mask_gc, 0);
    draw_segments(p.pixels, gcedge, finished);
    draw_segments(p.under_edges, mask_gc, finished);
  } else {
    for (const edge *e : since)
      if (edge_left_out(e, p.open))
        p.left_out++;
  }
  return p;
}

// One picture goes when there are too many: not the first (the sites
// alone) nor the newest, but the one whose neighbours lie closest together
// for their distance, in edges, from the newest. So the pictures thin out
// geometrically going back: a step back from anywhere finds one a few
// steps behind it, and one just behind the newest.
void thin_pictures() {
  const size_t most = most_pictures();
  while (pictures.size() > most && pictures.size() > 2) {
    const double newest = pictures.back().edges;
    size_t drop = 1;
    double best = INFINITY;
    for (size_t i = 1; i + 1 < pictures.size(); i++) {
      const double gap = pictures[i + 1].edges - pictures[i - 1].edges;
      const double cost = gap / (newest - pictures[i].edges + picture_after_edges);
      if (cost < best) {
        best = cost;
        drop = i;
      }
    }
    drop_pictures_at(drop);
  }
}

// A new picture at the engine's position from the newest one.
void add_picture(const std::vector<const edge *> &since, int count,
                 std::vector<const edge *> traced) {
  picture p = make_picture(pictures.back(), since, count, std::move(traced));
  pictures.push_back(std::move(p));
  thin_pictures();
}

// The finished edges of a picture, through its mask `under_edges`, drawn
// again over whatever covers them in the box (x, y, w, h) of the frame.
void restore_edges(Pixmap under_edges, int x, int y, int w, int h) {
  x = std::max(x, 0);
  y = std::max(y, 0);
  w = std::min(w, (int)width - x);
  h = std::min(h, (int)height - y);
  if (w <= 0 || h <= 0)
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
  XCopyPlane(display, under_edges, pixmap, clear_edges_gc, x, y, (unsigned)w, (unsigned)h, x, y, 1);
  XCopyPlane(display, under_edges, pixmap, set_edges_gc, x, y, (unsigned)w, (unsigned)h, x, y, 1);
}

} // namespace

bool frames_from_scratch = false;
size_t most_kept_pictures = 0;

void sites_changed() {
  pictures_valid = false;
  idle_forget();
  presentation_sites_changed();
}

void pictures_keep_for(long serial) {
  // Only pictures of the present sites, size and view serve.
  if (!pictures_valid || pictures.empty() || pictures_width != width || pictures_height != height ||
      pictures_bigdim != bigdim || pictures_thick != thick_lines || pictures_edges != draw_edges)
    return;
  std::vector<const edge *> all;
  int count = 0;
  edges_since(pictures[0], all, count);
  picture p = make_picture(pictures[0], all, count, traced_edges());
  p.kept = serial;
  set_aside.push_back(std::move(p));
  if (set_aside.size() > most_set_aside) {
    drop_picture(set_aside.front());
    set_aside.erase(set_aside.begin());
  }
}

double engine_lowest_since_presentation_frame() {
  const double lowest = std::min(presentation_lowest, alg_get_sweep());
  presentation_lowest = INFINITY;
  return lowest;
}

void set_engine_sweep(double position) {
  idle_stop();
  engine_lowest = std::min(engine_lowest, position);
  presentation_lowest = std::min(presentation_lowest, position);
  alg_set_sweep(position);
  // A state put back holds the records of the history it was copied in:
  // of the pictures, only one made of that very state knows its edges.
  if (long from = alg_get_kept().started_from) {
    engine_lowest = -INFINITY;
    presentation_lowest = -INFINITY;
    put_back = from;
    since_put_back = position;
  } else {
    since_put_back = std::min(since_put_back, position);
  }
}

frame_start pictures_start_frame() {
  check_pictures();
  frame_start f;
  f.traced = traced_edges();
  if (frames_from_scratch) {
    // The picture of the sites alone, and every edge over it.
    edges_since(pictures[0], f.since, f.edges);
  } else {
    if (!edges_since(pictures.back(), f.since, f.edges)) {
      drop_pictures_from(1);
      edges_since(pictures.back(), f.since, f.edges);
    }
    // Many edges of its own: the frame's finished edges go into a new
    // picture first, and the frame draws over it only what the front traces.
    if (f.since.size() >= picture_after_edges) {
      add_picture(f.since, f.edges, f.traced);
      f.since = pictures.back().open;
    }
  }
  const picture &base = frames_from_scratch ? pictures[0] : pictures.back();
  XCopyArea(display, base.pixels, pixmap, copy_gc, 0, 0, width, height, 0, 0);
  f.under_edges = base.under_edges;
  f.left_out = base.left_out;
  for (const edge *e : f.since)
    if (edge_left_out(e, f.traced))
      f.left_out++;
  return f;
}

void pictures_restore_edges(const frame_start &f, int x, int y, int w, int h) {
  if (f.under_edges != None)
    restore_edges(f.under_edges, x, y, w, h);
}

alg_counts pictures_counts(const frame_start &f) {
  alg_counts counts = alg_get_counts();
  counts.edges -= f.left_out;
  return counts;
}
