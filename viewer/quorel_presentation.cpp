// Presentation mode: the whole square at any window size, drawn
// anti-aliased by the renderer with cairo on the window, with the sites'
// labels, a legend and the projector palette. The specified drawing
// (quorel_draw.cpp) is left as it is; refresh hands a frame to this file
// while the mode is on. Also the View entry, the key and the resources that
// switch it.
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/Form.h>
#include <X11/Xaw/SmeBSB.h>
#include <cairo-xlib.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "alg.h"
#include "color_defaults.h"
#include "dual.h"
#include "edge_counts.h"
#include "queries.h"
#include "quorel_state.h"
#include "render.h"
#include "status_text.h"

namespace {

char *S(const char *s) {
  return const_cast<char *>(s);
}

struct presentation_resources {
  Boolean on;
  Pixel colors[COLOR_ROLES];
};
presentation_resources resources_read;

XtResource presentation_color(color_role role) {
  const color_default &c = presentation_color_defaults[role];
  return {S(c.resource),
          S(c.resource_class),
          S(XtRPixel),
          sizeof(Pixel),
          (Cardinal)(offsetof(presentation_resources, colors) + sizeof(Pixel) * (size_t)role),
          S(XtRString),
          S(c.color)};
}

XtResource resources[] = {
    {S("presentation"), S("Presentation"), S(XtRBoolean), sizeof(Boolean),
     offsetof(presentation_resources, on), S(XtRImmediate), (XtPointer)False},
    presentation_color(COLOR_EDGE),
    presentation_color(COLOR_PFRONT),
    presentation_color(COLOR_CIRCLE),
    presentation_color(COLOR_SWEEP),
    presentation_color(COLOR_POINT),
    presentation_color(COLOR_EVENT),
    presentation_color(COLOR_DELAUNAY),
    presentation_color(COLOR_NEXT),
};

XtActionsRec actions[] = {
    {S("do-presentation"), static_cast<XtActionProc>(DoPresentation)},
};

// The palette as the server gives it back, so that a file exported in the
// mode has the window's very colours; read once, a frame needs no round trip.
render_colors palette = render_presentation_colors;

render_rgb color_of(Colormap colormap, Pixel pixel) {
  XColor c;
  c.pixel = pixel;
  XQueryColor(XtDisplay(top_widget), colormap, &c);
  return {c.red / 65535.0, c.green / 65535.0, c.blue / 65535.0};
}

void read_palette() {
  Display *d = XtDisplay(top_widget);
  Colormap colormap = DefaultColormap(d, DefaultScreen(d));
  XtVaGetValues(top_widget, XtNcolormap, &colormap, nullptr);
  render_rgb *to[COLOR_ROLES] = {&palette.edge,  &palette.pfront, &palette.circle,   &palette.sweep,
                                 &palette.point, &palette.event,  &palette.delaunay, &palette.next};
  for (int role = 0; role < COLOR_ROLES; role++)
    *to[role] = color_of(colormap, resources_read.colors[role]);
  palette.background = color_of(colormap, WhitePixel(d, DefaultScreen(d)));
}

// The status line's words for the picture's caption: the toolkit's fonts
// take ISO 8859-1, cairo takes UTF-8.
std::string caption_text;

std::string utf8_of_latin1(const std::string &latin1) {
  std::string out;
  for (unsigned char c : latin1) {
    if (c < 0x80) {
      out += (char)c;
    } else {
      out += (char)(0xC0 | (c >> 6));
      out += (char)(0x80 | (c & 0x3F));
    }
  }
  return out;
}

bool plain_rgb_visual(Visual *v) {
  return depth == 24 && v->red_mask == 0xff0000 && v->green_mask == 0xff00 && v->blue_mask == 0xff;
}

// Frames are composed in this program's memory from kept layers
// (quorel_presentation_frames.cpp): drawn by cairo on the X server instead,
// every smooth line became trapezoids the server rasterised, several times
// slower. Screens whose pixels are not 24-bit RGB in 32 bits take the
// server's way, a whole frame at a time.
void draw_frame(const render_options &o) {
  const int screen = DefaultScreen(display);
  Visual *visual = DefaultVisual(display, screen);
  if (plain_rgb_visual(visual)) {
    presentation_frame(o);
    return;
  }
  cairo_surface_t *surface =
      cairo_xlib_surface_create(display, pixmap, visual, (int)width, (int)height);
  cairo_t *cr = cairo_create(surface);
  render_draw(cr, o);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_surface_destroy(surface);
}

} // namespace

void presentation_start(XtAppContext app) {
  XtAppAddActions(app, actions, XtNumber(actions));
  XtGetApplicationResources(top_widget, &resources_read, resources, XtNumber(resources), nullptr,
                            0);
  presentation = resources_read.on ? 1 : 0;
  read_palette();
  presentation_entry =
      XtCreateManagedWidget("presentation", smeBSBObjectClass, viewMenu_widget, nullptr, 0);
  XtAddCallback(presentation_entry, XtNcallback, DoPresentation, nullptr);
}

namespace {

// The row of buttons, each right of the one before as the resources chain
// them, broken where a button (`wide` across, border included) would reach
// past the drawing area's right edge: that button starts a row under the
// first one of the row before, and the drawing area goes under the last
// row. A row the resources place otherwise (a user's own layout) is left
// as it is.
void wrap_buttons(const Widget (&row)[8], const int (&wide)[8]) {
  for (size_t i = 0; i < std::size(row); i++) {
    Widget horiz = nullptr, vert = nullptr;
    XtVaGetValues(row[i], XtNfromHoriz, &horiz, XtNfromVert, &vert, nullptr);
    if (vert != nullptr || horiz != (i == 0 ? nullptr : row[i - 1]))
      return;
  }
  Widget under = nullptr;
  XtVaGetValues(simple_widget, XtNfromVert, &under, nullptr);
  if (under != row[0])
    return;
  Dimension area = 0, border = 0;
  int left = 0;
  XtVaGetValues(simple_widget, XtNwidth, &area, XtNborderWidth, &border, XtNhorizDistance, &left,
                nullptr);
  const int right_edge = left + (int)area + 2 * (int)border;
  Widget first = row[0], above = nullptr;
  int x = 0;
  for (size_t i = 0; i < std::size(row); i++) {
    int gap = 0;
    XtVaGetValues(row[i], XtNhorizDistance, &gap, nullptr);
    if (i > 0 && x + gap + wide[i] > right_edge) {
      above = first;
      first = row[i];
      x = 0;
      XtVaSetValues(row[i], XtNfromHoriz, nullptr, XtNfromVert, above, nullptr);
    } else if (above != nullptr) {
      XtVaSetValues(row[i], XtNfromVert, above, nullptr);
    }
    x += gap + wide[i];
  }
  if (first != row[0])
    XtVaSetValues(simple_widget, XtNfromVert, first, nullptr);
}

} // namespace

// The buttons' fixed widths come from the resources; with a larger font
// the labels would be cut ("Fil", "Vie"). A button narrower than its label
// asks for grows to it, and the form lays out the row again, then in two
// rows or more where one would reach past the drawing area's edge. The
// status line grows to the drawing area's width.
void fit_buttons_to_labels() {
  const Widget row[8] = {fileButton_widget,  viewButton_widget,    infoButton_widget,
                         resetButton_widget, prevButton_widget,    nextButton_widget,
                         playButton_widget,  examplesButton_widget};
  for (Widget w : row)
    if (w == nullptr || status_widget == nullptr || simple_widget == nullptr)
      return;
  // First the status line, as wide as the drawing area above it (its
  // resources give the default window's width); the form keeps it so when
  // the window is resized. (After a row of buttons too wide for the window
  // the form would refuse it.)
  Dimension area = 0, border = 0, now = 0;
  XtVaGetValues(simple_widget, XtNwidth, &area, XtNborderWidth, &border, nullptr);
  XtVaGetValues(status_widget, XtNwidth, &now, nullptr);
  const Dimension wide = (Dimension)(area + 2 * border);
  if (wide > now)
    XtVaSetValues(status_widget, XtNresizable, True, XtNwidth, wide, nullptr);
  Dimension widths[8];
  int across[8];
  bool widened = false;
  for (size_t i = 0; i < std::size(row); i++) {
    XtWidgetGeometry preferred;
    Dimension b = 0;
    XtVaGetValues(row[i], XtNwidth, &widths[i], XtNborderWidth, &b, nullptr);
    XtQueryGeometry(row[i], nullptr, &preferred);
    if ((preferred.request_mode & CWWidth) && preferred.width > widths[i]) {
      widths[i] = preferred.width;
      widened = true;
      // The form grants a child a new size only when the child is resizable.
      XtVaSetValues(row[i], XtNresizable, True, nullptr);
    }
    across[i] = (int)widths[i] + 2 * (int)b;
  }
  if (!widened)
    return;
  // The rows first, so that each button's new width fits where it goes;
  // the window grows by the rows added (the shell lets its child resize it
  // only while this lasts). A window whose size the user gave
  // (-geometry) keeps it, and the row stays one: the part of it that fits
  // shows, as in the resources' own layout.
  String given = nullptr;
  Boolean shell_resizes = False;
  XtVaGetValues(top_widget, XtNgeometry, &given, XtNallowShellResize, &shell_resizes, nullptr);
  if (given == nullptr) {
    XtVaSetValues(top_widget, XtNallowShellResize, True, nullptr);
    wrap_buttons(row, across);
  }
  for (size_t i = 0; i < std::size(row); i++)
    XtVaSetValues(row[i], XtNwidth, widths[i], nullptr);
  XtVaSetValues(top_widget, XtNallowShellResize, shell_resizes, nullptr);
}

void presentation_options(render_options &o) {
  o.view_width = (double)width / (double)bigdim;
  o.view_height = (double)height / (double)bigdim;
  o.size = (double)std::max(width, height);
  o.origin_x = -(double)origin_x / (double)bigdim;
  o.origin_y = -(double)origin_y / (double)bigdim;
  render_presentation_style(o, (double)bigdim);
  o.colors = palette;
  const alg_counts counts = visible_counts();
  caption_text =
      utf8_of_latin1(status_event_line() + "\n" + status_state_line((double)sweep, counts));
  o.status_caption = caption_text.c_str();
}

void presentation_refresh() {
  render_options o = window_view_options();
  // The kept layers find the dual's segments themselves, a few a frame.
  std::vector<render_segment> dual;
  if (o.delaunay && !plain_rgb_visual(DefaultVisual(display, DefaultScreen(display))))
    dual = dual_of_edges();
  o.dual = dual.data();
  o.dual_count = dual.size();
  draw_frame(o);
  XCopyArea(display, pixmap, window, gcfore, 0, 0, width, height, 0, 0);
  alg_counts counts = visible_counts();
  status_refresh(&counts);
}

void DoPresentation(Widget, XtPointer, XtPointer) {
  presentation = presentation ? 0 : 1;
  set_check(presentation_entry, presentation);
  set_size(width, height);
  set_thumb(thumb_of((double)sweep));
  // The kept pictures were drawn at the other scale.
  sites_changed();
  refresh();
}
void DoPresentation(Widget w, XEvent *, String *, Cardinal *) {
  DoPresentation(w, nullptr, nullptr);
}
