// The pictures themselves, drawn in this process from a known engine state
// and read back: the SVG parsed as XML (one curve per visible front arc, the
// sites' discs where the sites are), PNG and PDF rasterised (the sites' and
// the sweep line's pixels).
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "alg.h"
#include "geom.h"
#include "render.h"
#include "render_check.h"

namespace {

struct svg_path {
  std::string style, d;
};

std::vector<svg_path> svg_paths(const std::string &file) {
  std::vector<svg_path> out;
  xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
  if (doc == nullptr)
    return out;
  std::vector<xmlNodePtr> todo{xmlDocGetRootElement(doc)};
  while (!todo.empty()) {
    xmlNodePtr n = todo.back();
    todo.pop_back();
    for (xmlNodePtr c = n->children; c; c = c->next)
      todo.push_back(c);
    if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "path") != 0)
      continue;
    auto attribute = [&](const char *name) {
      xmlChar *v = xmlGetProp(n, BAD_CAST name);
      std::string s = v ? reinterpret_cast<const char *>(v) : "";
      xmlFree(v);
      return s;
    };
    out.push_back({attribute("style"), attribute("d")});
  }
  xmlFreeDoc(doc);
  return out;
}

// A style's "fill" or "stroke" colour; cairo writes percentages, as in
// rgb(100%,64.705882%,0%). -1 when the style has none.
long style_color(const std::string &style, const std::string &what) {
  const size_t at = style.find(what + ":rgb(");
  if (at == std::string::npos)
    return -1;
  double r, g, b;
  if (sscanf(style.c_str() + at + what.size(), ":rgb(%lf%%,%lf%%,%lf%%)", &r, &g, &b) != 3)
    return -1;
  return rgb_of({r / 100.0, g / 100.0, b / 100.0});
}

// Letters (path commands) of a path's data, and the bounding box of its
// numbers taken as x, y pairs.
struct path_shape {
  std::string commands;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
};

path_shape shape_of(const std::string &d) {
  path_shape s;
  std::istringstream in(d);
  std::string word;
  std::vector<double> numbers;
  while (in >> word) {
    if (std::isalpha((unsigned char)word[0]))
      s.commands += word;
    else
      numbers.push_back(std::strtod(word.c_str(), nullptr));
  }
  for (size_t i = 0; i + 1 < numbers.size(); i += 2) {
    s.x0 = std::min(s.x0, numbers[i]);
    s.x1 = std::max(s.x1, numbers[i]);
    s.y0 = std::min(s.y0, numbers[i + 1]);
    s.y1 = std::max(s.y1, numbers[i + 1]);
  }
  return s;
}

// The arcs a picture of the whole square must show: those with a visible
// part, and a site on the sweep line (a horizontal ray). Past x = 1 the
// visible part can lie right of the square (its lower end is only held to
// x >= 0); such an arc is outside the picture.
int visible_arcs() {
  int n = 0;
  for (const node *a = alg_get_pfront(); a; a = a->next)
    if (geom_close(a->x, alg_get_sweep()) || (a->loy != a->hiy && std::min(a->lox, a->hix) <= 1.0))
      n++;
  return n;
}

render_options plain(double sweep, double size) {
  render_options o;
  o.size = size;
  o.sweep = sweep;
  return o;
}

const std::vector<site> sites = random_sites(40, 7);

} // namespace

TEST(RenderSvg, OneCurvePerVisibleArcAndADiscOnEverySite) {
  const double size = 500.0;
  for (double sweep : {0.05, 0.3, 0.55, 0.8, 0.999, 1.3, 1.9}) {
    SCOPED_TRACE("sweep " + std::to_string(sweep));
    load_engine(sites);
    alg_set_sweep(sweep);
    scratch_dir dir;
    ASSERT_EQ(render_write(dir.file("p.svg").c_str(), plain(sweep, size)), 0) << render_failure();
    const long front = rgb_of(render_default_colors.pfront);
    const long point = rgb_of(render_default_colors.point);
    int arcs = 0;
    std::vector<std::pair<double, double>> discs;
    for (const svg_path &p : svg_paths(dir.file("p.svg"))) {
      const path_shape s = shape_of(p.d);
      if (style_color(p.style, "stroke") == front) {
        arcs++;
        EXPECT_TRUE(s.commands == "MC" || s.commands == "ML") << p.d;
      } else if (style_color(p.style, "fill") == point) {
        discs.emplace_back((s.x0 + s.x1) / 2.0, (s.y0 + s.y1) / 2.0);
      }
    }
    EXPECT_EQ(arcs, visible_arcs());
    ASSERT_EQ(discs.size(), sites.size());
    std::sort(discs.begin(), discs.end());
    std::vector<site> want = sites;
    std::sort(want.begin(), want.end());
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_NEAR(discs[i].first, want[i].first * size, 0.01);
      EXPECT_NEAR(discs[i].second, want[i].second * size, 0.01);
    }
  }
}

namespace {

// Sites' centre pixels and the sweep line's column in a picture drawn at
// `scale` pixels per world unit, with the sweep line on a pixel's centre.
void expect_sites_and_sweep(const picture &p, double scale, double sweep) {
  const uint32_t point = rgb_of(render_default_colors.point);
  const uint32_t orange = rgb_of(render_default_colors.sweep);
  for (const site &s : sites) {
    const int x = (int)std::floor(s.first * scale), y = (int)std::floor(s.second * scale);
    EXPECT_TRUE(near_color(p.at(x, y), point)) << "site " << s.first << " " << s.second;
  }
  const int column = (int)std::floor(sweep * scale);
  int checked = 0;
  for (int y = 2; y < p.h - 2; y += 7) {
    bool near_site = false;
    for (const site &s : sites)
      near_site = near_site || std::hypot(s.first * scale - column, s.second * scale - y) < 8;
    if (near_site)
      continue;
    EXPECT_TRUE(near_color(p.at(column, y), orange)) << "row " << y;
    checked++;
  }
  EXPECT_GT(checked, p.h / 14);
}

} // namespace

TEST(RenderPng, SitesAndSweepLineWhereTheEngineHasThem) {
  const double size = 400.0;
  for (double pixel : {120.5, 220.5, 333.5}) {
    const double sweep = pixel / size;
    load_engine(sites);
    alg_set_sweep(sweep);
    scratch_dir dir;
    ASSERT_EQ(render_write(dir.file("p.png").c_str(), plain(sweep, size)), 0) << render_failure();
    const picture p = read_png(dir.file("p.png"));
    ASSERT_EQ(p.w, 400);
    ASSERT_EQ(p.h, 400);
    expect_sites_and_sweep(p, size, sweep);
  }
}

TEST(RenderPdf, SitesAndSweepLineWhereTheEngineHasThem) {
  // 300 points at 144 dpi: 600 pixels, the sweep line 3 pixels wide.
  const double size = 300.0, scale = 600.0;
  const double sweep = 250.5 / scale;
  load_engine(sites);
  alg_set_sweep(sweep);
  scratch_dir dir;
  ASSERT_EQ(render_write(dir.file("p.pdf").c_str(), plain(sweep, size)), 0) << render_failure();
  EXPECT_EQ(pdf_pages(dir.file("p.pdf")), 1);
  const picture p = read_pdf_page(dir.file("p.pdf"), 1, 144);
  ASSERT_EQ(p.w, 600);
  expect_sites_and_sweep(p, scale, sweep);
}

TEST(RenderView, TheViewersWindowShowsPartOfTheSquare) {
  // A 550 x 400 window shows the square's upper 400/550 and the picture
  // keeps that shape; a sweep beyond the window draws no line.
  load_engine(sites);
  alg_set_sweep(1.2);
  render_options o = plain(1.2, 550.0);
  o.view_height = 400.0 / 550.0;
  scratch_dir dir;
  ASSERT_EQ(render_write(dir.file("v.png").c_str(), o), 0) << render_failure();
  const picture p = read_png(dir.file("v.png"));
  EXPECT_EQ(p.w, 550);
  EXPECT_EQ(p.h, 400);
  const uint32_t orange = rgb_of(render_default_colors.sweep);
  for (uint32_t c : p.pixels)
    ASSERT_FALSE(near_color(c, orange, 40));
}

// The next step's circle event previewed: its circle and the arc it removes
// in the next colour while it is the next event, and nothing of that colour
// while a site event comes first or the preview is off.
TEST(RenderPreview, TheNextCircleEventsArcAndCircleInTheNextColour) {
  const std::vector<site> three{{0.1, 0.5}, {0.3, 0.2}, {0.4, 0.8}};
  const uint32_t next = rgb_of(render_default_colors.next);
  const double size = 400.0;
  const struct {
    const char *name;
    double sweep;
    bool preview, shown;
  } cases[] = {
      {"a site event next", 0.35, true, false},
      {"the circle event next", 0.5, true, true},
      {"the circle event next, preview off", 0.5, false, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    load_engine(three);
    alg_set_sweep(c.sweep);
    render_options o = plain(c.sweep, size);
    o.preview = c.preview;
    scratch_dir dir;
    ASSERT_EQ(render_write(dir.file("p.png").c_str(), o), 0) << render_failure();
    const picture p = read_png(dir.file("p.png"));
    auto next_near = [&](double x, double y) {
      for (int dy = -2; dy <= 2; dy++)
        for (int dx = -2; dx <= 2; dx++) {
          const int px = (int)(x * size) + dx, py = (int)(y * size) + dy;
          if (px >= 0 && py >= 0 && px < p.w && py < p.h && near_color(p.at(px, py), next, 24))
            return true;
        }
      return false;
    };
    int anywhere = 0;
    for (uint32_t pixel : p.pixels)
      anywhere += near_color(pixel, next, 24);
    if (!c.shown) {
      EXPECT_EQ(anywhere, 0);
      continue;
    }
    // The circle of the event at the node: centre x its position less its
    // radius; its top and bottom points lie in the picture.
    const node *circle = nullptr;
    for (const node *n = alg_get_sched(); n; n = n->next)
      if (n->type == CIRCLE)
        circle = n;
    ASSERT_NE(circle, nullptr);
    const double cx = circle->x - circle->radius;
    EXPECT_TRUE(next_near(cx, circle->y - circle->radius)) << "the circle's top";
    EXPECT_TRUE(next_near(cx, circle->y + circle->radius)) << "the circle's bottom";
    // The arc it removes, at the middle of its visible part.
    const node *arc = circle->link;
    ASSERT_LT(arc->loy, arc->hiy);
    const double y = (arc->loy + arc->hiy) / 2, s = c.sweep;
    const double x = ((y - arc->y) * (y - arc->y) + arc->x * arc->x - s * s) / (2 * (arc->x - s));
    EXPECT_TRUE(next_near(x, y)) << "the arc at (" << x << ", " << y << ")";
  }
}

// Cocircular sites make a Voronoi edge of no length; no picture draws it,
// not even as a dot: an SVG holds no path that starts and ends at one place.
TEST(RenderSvg, NoPathForAnEdgeOfNoLength) {
  const std::vector<site> square{{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}};
  load_engine(square);
  alg_set_sweep(5.0);
  scratch_dir dir;
  ASSERT_EQ(render_write(dir.file("s.svg").c_str(), plain(5.0, 400.0)), 0) << render_failure();
  int edges = 0;
  for (const svg_path &path : svg_paths(dir.file("s.svg"))) {
    const path_shape s = shape_of(path.d);
    if (s.commands != "ML")
      continue;
    EXPECT_FALSE(s.x0 == s.x1 && s.y0 == s.y1) << path.d;
    edges += style_color(path.style, "stroke") == (long)rgb_of(render_default_colors.edge);
  }
  EXPECT_EQ(edges, 4);
}
