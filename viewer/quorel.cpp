// The viewer program: start up, then let the toolkit dispatch events until
// an action ends the process.
#include "quorel_state.h"

int main(int argc, char **argv) {
  XtAppContext app = quorel_start(argc, argv);
  XtAppMainLoop(app);
  return 0;
}
