// Export: the current view written as SVG, PDF or PNG through the renderer,
// in the window's colours, shape and size, with the View menu's choices.
#include <X11/StringDefs.h>
#include <X11/Xaw/Dialog.h>

#include <cstdio>
#include <string>

#include "confine.h"
#include "dual.h"
#include "error.h"
#include "quorel_limits.h"
#include "quorel_state.h"
#include "render.h"

namespace {

render_rgb color_of(Colormap colormap, Pixel pixel) {
  XColor c;
  c.pixel = pixel;
  XQueryColor(display, colormap, &c);
  return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0};
}

// The colours the window really shows, so a user's own colour resources
// reach the file too.
render_colors window_colors() {
  Colormap colormap = DefaultColormap(display, DefaultScreen(display));
  XtVaGetValues(top_widget, XtNcolormap, &colormap, nullptr);
  render_colors c = render_default_colors;
  c.background = color_of(colormap, WhitePixel(display, DefaultScreen(display)));
  c.edge = color_of(colormap, appResources.edge);
  c.pfront = color_of(colormap, appResources.pfront);
  c.circle = color_of(colormap, appResources.circle);
  c.sweep = color_of(colormap, appResources.sweep);
  c.point = color_of(colormap, appResources.point);
  c.event = color_of(colormap, appResources.event);
  c.delaunay = color_of(colormap, appResources.delaunay);
  c.next = color_of(colormap, appResources.next);
  return c;
}

// The window's own lines and marks in pixels (quorel_draw.cpp): lines one
// pixel wide, or three with Thick Lines; sites 7 pixels across (11); ticks
// 9 pixels long; the event's ring 8 pixels wider than a site.
render_widths window_widths(bool thick) {
  const double line = thick ? 3.0 : 1.0, site = thick ? 11.0 : 7.0;
  return {line, line,      line, line, line, site / 2.0, 9.0, line, (site + 8.0) / 2.0,
          line, site / 2.0};
}
const render_widths thin_widths = window_widths(false), thick_widths = window_widths(true);

} // namespace

render_options window_view_options() {
  render_options o;
  o.view_width = (double)width / (double)bigdim;
  o.view_height = (double)height / (double)bigdim;
  o.size = (double)bigdim;
  o.sweep = (double)sweep;
  o.edges = draw_edges != 0;
  o.front = draw_pfront != 0;
  o.circles = draw_circles != 0;
  o.queue = draw_queue != 0;
  o.delaunay = draw_delaunay != 0;
  o.thick = thick_lines != 0;
  // The window always shows the event just applied.
  o.highlight = true;
  o.preview = true;
  if (presentation) {
    presentation_options(o);
  } else {
    o.colors = window_colors();
    o.widths = thick_lines ? &thick_widths : &thin_widths;
  }
  return o;
}

int export_view(const char *name) {
  render_options o = window_view_options();
  // A picture is as large as the window, which -geometry makes as large as
  // the one who starts the viewer likes: the renderer would hold a PNG's
  // every pixel in memory at once.
  double w, h;
  render_extent(o, w, h);
  if (w * h > (double)export_pixel_limit()) {
    error_set("%s: the picture would have %.0f x %.0f pixels, more than the %ld that "
              "exportPixelLimit allows",
              name, w, h, export_pixel_limit());
    status_message(error_get());
    error_clear();
    return -1;
  }
  const std::vector<render_segment> dual =
      o.delaunay ? dual_of_edges() : std::vector<render_segment>();
  o.dual = dual.data();
  o.dual_count = dual.size();
  // Confined, the picture goes only inside the visitor's directory.
  confined_file file;
  const char *root = confine_directory();
  if (root != nullptr && confine_open(root, name, confine_use::write, file) != 0) {
    status_message(error_get());
    error_clear();
    return -1;
  }
  const int written = render_write(root != nullptr ? file.path.c_str() : name, o);
  const std::string failure = confine_shown(file, written != 0 ? render_failure() : "", name);
  confine_close(file);
  if (written != 0) {
    error_set("%s", failure.c_str());
    status_message(error_get());
    error_clear();
    return -1;
  }
  const render_kind kind = render_kind_of(name);
  char text[1024];
  snprintf(text, sizeof text, "exported the view to %s (%s, %.0f x %.0f %s)", name,
           render_kind_name(kind), w, h, kind == RENDER_PNG ? "pixels" : "points");
  status_message(text);
  return 0;
}

void DoPopExport(Widget, XEvent *, String *, Cardinal *) {
  XtCallCallbacks(dialogs[2].widget, XtNcallback, nullptr);
}

void DoExport(Widget, XtPointer, XtPointer) {
  export_view(XawDialogGetValueString(input_dialog));
}
