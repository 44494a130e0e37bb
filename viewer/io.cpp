// Point-set files. Reading is line based with a fixed 128-byte buffer: a
// longer line arrives in pieces, and each piece is judged as a line of its
// own. Anything that is not two numbers in the unit square is skipped
// silently, so a damaged file loads whatever sites it still holds.
#include "io.h"

#include <cstdio>

#include "alg.h"
#include "error.h"

namespace {

constexpr int line_size = 128;
const char header[] = "#\n#\tquorel pointset (generated)\n#\n";

bool in_unit(double v) {
  return v >= 0.0 && v <= 1.0;
} // NaN fails both

} // namespace

int io_read_points(const char *name) {
  FILE *f = fopen(name, "r");
  if (!f) {
    error_set("%s: cannot open file", name);
    return -1;
  }
  char line[line_size];
  while (fgets(line, sizeof line, f)) {
    const char *p = line;
    while (*p == ' ' || *p == '\t')
      ++p;
    if (*p == '\0' || *p == '\n' || *p == '#')
      continue;
    double x, y;
    if (sscanf(p, "%lf %lf", &x, &y) != 2)
      continue;
    if (!in_unit(x) || !in_unit(y))
      continue;
    // A refused site (behind the sweep line) has already been echoed by the
    // engine; forget it and go on with the rest of the file.
    if (alg_add_site(x, y) != 0)
      error_clear();
  }
  // fopen() succeeds on a directory and fgets() then fails: that is no
  // point-set read to its end.
  const bool failed = ferror(f);
  fclose(f);
  if (failed) {
    error_set("%s: cannot read file", name);
    return -1;
  }
  return 0;
}

int io_write_points(const char *name) {
  FILE *f = fopen(name, "w");
  if (!f) {
    error_set("%s: cannot open file", name);
    return -1;
  }
  fputs(header, f);
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      fprintf(f, "%lf %lf\n", n->x, n->y);
  // A full disk shows only when the buffer is flushed; saying so keeps the
  // user from trusting a truncated file.
  const bool failed = ferror(f);
  if (fclose(f) != 0 || failed) {
    error_set("%s: cannot write file", name);
    return -1;
  }
  return 0;
}
