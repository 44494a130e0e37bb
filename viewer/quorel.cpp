// The viewer program: start up, then let the toolkit dispatch events until
// an action ends the process. The loop is the toolkit's own, written out so
// that the idle limit sees every input event on its way.
#include "quorel_limits.h"
#include "quorel_state.h"

int main(int argc, char **argv) {
  limits_before_display();
  XtAppContext app = quorel_start(argc, argv);
  limits_after_start(app);
  for (;;) {
    XEvent event;
    XtAppNextEvent(app, &event);
    limits_saw_event(event);
    XtDispatchEvent(&event);
  }
}
