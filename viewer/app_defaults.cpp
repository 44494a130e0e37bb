// Writes the app-defaults file "Quorel" from the fallback resource list, so
// that the installed file and the list compiled into the viewer can never
// say different things. Run by the build; the file is installed, not kept.
//
//   quorel_app_defaults OUTPUT
#include <cstdio>

#include "fallbacks.h"

namespace {

// Resource files take "!" lines as comments.
const char header[] =
    "! Resources of quorel, the sweep-line Voronoi viewer (application class Quorel).\n"
    "! Edit them here to change the look, labels, colours and key bindings for\n"
    "! every user of this machine; a user's own resources (xrdb, ~/Quorel)\n"
    "! override them. While this file is found the viewer takes no resource from\n"
    "! its built-in list, so a line deleted here is not replaced by a default.\n"
    "! See quorel(1) for the widget tree, the actions and the translations.\n"
    "!\n";

} // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fputs("usage: quorel_app_defaults OUTPUT\n", stderr);
    return 2;
  }
  FILE *out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fputs(header, out);
  for (int i = 0; i < fallbacks_count; ++i)
    std::fprintf(out, "%s\n", fallbacks[i]);
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
