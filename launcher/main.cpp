/*
 * Entry point that passes the command line unchanged to webspawn_main and exits with its result.
 */
#include "webspawn.h"

int main(int argc, char **argv) {
  return webspawn_main(argc, argv);
}
