// The Examples menu: each entry replaces the site set with one of the sets
// of examples.h, as one change that undo takes back. A chosen example is
// like a file just loaded: quitting right after it asks nothing.
#include <X11/Intrinsic.h>
#include <X11/StringDefs.h>
#include <X11/Xaw/MenuButton.h>
#include <X11/Xaw/SimpleMenu.h>
#include <X11/Xaw/SmeBSB.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>

#include "alg.h"
#include "error.h"
#include "examples.h"
#include "quorel_quit.h"
#include "quorel_state.h"
#include "site_labels.h"

namespace {

// Seeded once per run, so every choice of a random example is a new set.
std::mt19937 &random_source() {
  static std::mt19937 source((unsigned)std::chrono::system_clock::now().time_since_epoch().count());
  return source;
}

// The part of the unit square the window shows: random sites go there, so
// a class sees every one of them.
example_box visible_square() {
  double big = (double)bigdim;
  example_box box{std::max(0.0, -origin_x / big), std::max(0.0, -origin_y / big),
                  std::min(1.0, ((double)width - origin_x) / big),
                  std::min(1.0, ((double)height - origin_y) / big)};
  if (box.x1 <= box.x0 || box.y1 <= box.y0)
    box = {0.0, 0.0, 1.0, 1.0};
  return box;
}

void forget_refusal(long, void *) {
  error_clear();
}

void DoExample(Widget, XtPointer client_data, XtPointer) {
  const int which = (int)(long)client_data;
  const std::vector<double> xy = example_sites(which, visible_square(), random_source());
  pause_play();
  drag_cancel();
  history_begin();
  alg_reset();
  labels_reset();
  sweep = 0.0f;
  labels_add_sites(xy.data(), (long)(xy.size() / 2), forget_refusal, nullptr);
  history_commit();
  history_mark_saved();
  status_message((std::string("Example loaded: ") + examples[which].title).c_str());
  refresh();
  set_thumb((double)sweep);
}

} // namespace

Widget examplesButton_widget = nullptr;

void examples_start() {
  Widget menu =
      XtCreatePopupShell("examplesMenu", simpleMenuWidgetClass, parent_widget, nullptr, 0);
  examplesButton_widget =
      XtCreateManagedWidget("examplesButton", menuButtonWidgetClass, parent_widget, nullptr, 0);
  for (int i = 0; i < example_count; i++) {
    Widget entry = XtCreateManagedWidget(examples[i].name, smeBSBObjectClass, menu, nullptr, 0);
    XtAddCallback(entry, XtNcallback, DoExample, (XtPointer)(long)i);
  }
}
