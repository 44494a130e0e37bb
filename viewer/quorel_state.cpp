// Definitions of the viewer's shared state (see quorel_state.h).
#include "quorel_state.h"

#include <algorithm>

unsigned int width, height, depth, bigdim;
float wfac = 1.0f;

int presentation = 0;
int origin_x = 0, origin_y = 0;

// Worked example in presentation mode at 800x600: bigdim is 600, origin is (100, 0) and wfac is
// (800-100)/600, about 1.167. Outside it, 600x800 gives bigdim 800 and wfac 0.75.
void set_size(unsigned int new_width, unsigned int new_height) {
  width = new_width;
  height = new_height;
  // Outside presentation mode the square stays at the corner, so the origin is cleared before
  // either branch.
  origin_x = origin_y = 0;
  if (presentation) {
    // The floor of 1 keeps bigdim non-zero, so wfac and sweep_of never divide by zero when a side
    // is 0.
    bigdim = std::max(1u, std::min(width, height));
    origin_x = (int)(width - std::min(width, bigdim)) / 2;
    origin_y = (int)(height - std::min(height, bigdim)) / 2;
    // The world width visible from the square's left edge to the window's right edge.
    wfac = (float)((double)(width - origin_x) / (double)bigdim);
  } else if (width >= height) {
    bigdim = width;
    wfac = 1.0f;
  } else {
    bigdim = height;
    // In a tall window the square's width shows only this fraction of the world.
    wfac = (float)((double)width / (double)height);
  }
}

// The specified mode's thumb runs over 0 .. wfac; in presentation mode the
// scrollbar's pixel x is the drawing area's, so the thumb sits under the
// sweep line and a position left of the square is no sweep position.
double thumb_of(double sweep_position) {
  if (!presentation)
    return sweep_position / (double)wfac;
  // With origin_x 100, bigdim 600 and width 800, sweep 0.5 gives (100+300)/800 = 0.5.
  return ((double)origin_x + sweep_position * (double)bigdim) / (double)width;
}

double sweep_of(double thumb) {
  if (!presentation)
    return thumb * (double)wfac;
  // The inverse of thumb_of: thumb 0.1 gives (80-100)/600, which is below zero and is clamped to
  // 0.
  return std::max(0.0, (thumb * (double)width - (double)origin_x) / (double)bigdim);
}

Widget presentation_entry;

Display *display;
Window window;
Pixmap pixmap;

float sweep = 0.0f;

int draw_edges = 1, draw_pfront = 1, draw_circles = 1;
int draw_queue = 0, thick_lines = 0;
int draw_delaunay = 0;

GC gcfore, gcback, gcedge, gcpfront, gccircle, gcsweep, gcpoint;
GC gcevent;
GC gcdelaunay;
GC gcnext;

Pixmap check_icon, empty_icon;

app_resources appResources;

Widget top_widget;
Widget input_shell, input_dialog, input_accept, input_cancel;
Widget parent_widget;
Widget fileButton_widget, fileMenu_widget, viewButton_widget, viewMenu_widget;
Widget infoButton_widget, infoMenu_widget;
Widget resetButton_widget, simple_widget, scroll_widget;
Widget prevButton_widget, nextButton_widget, playButton_widget, status_widget;
Widget about_shell, about_form, about_text, about_dismiss;
Widget explain_shell, explain_form, explain_text, explain_dismiss;
Widget pcode_shell, pcode_form, pcode_text, pcode_dismiss;

menu_row file_menu[3] = {
    {DoRand, "rand", nullptr},
    {nullptr, "line", nullptr},
    {DoQuit, "quit", nullptr},
};

menu_row view_menu[6] = {
    {DoEdges, "edges", nullptr}, {DoPFront, "pfront", nullptr}, {DoCircles, "circles", nullptr},
    {DoQueue, "queue", nullptr}, {DoThick, "thick", nullptr},   {DoDelaunay, "delaunay", nullptr},
};

dialog_row dialogs[3] = {
    {"Load from file:", DoLoad, nullptr},
    {"Save to file:", DoSave, nullptr},
    {"Export to file (.svg, .pdf, .png):", DoExport, nullptr},
};
