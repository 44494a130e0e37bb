// Point-set files. Reading is line based with a fixed 128-byte buffer: a
// longer line arrives in pieces, and each piece is judged as a line of its
// own. Anything that is not two numbers in the unit square is skipped
// silently, so a damaged file loads whatever sites it still holds.
#include "io.h"

#include <cstdio>
#include <cstring>

#include "alg.h"
#include "error.h"

namespace {

constexpr int line_size = 128;
const char header[] = "#\n#\tquorel pointset (generated)\n#\n";

bool in_unit(double v) {
  return v >= 0.0 && v <= 1.0;
} // NaN fails both

// Counts a skipped line, keeping the first one's number and reason.
void skip(int line, const char *why) {
  if (io_last_read.skipped++ == 0) {
    io_last_read.first_skipped = line;
    io_last_read.first_why = why;
  }
}

} // namespace

io_read_report io_last_read;

int io_read_points(const char *name) {
  io_last_read = io_read_report{0, 0, 0, ""};
  FILE *f = fopen(name, "r");
  if (!f) {
    error_set("%s: cannot open file", name);
    return -1;
  }
  char line[line_size];
  int number = 1; // of the line the next piece belongs to
  for (bool whole = true; fgets(line, sizeof line, f); number += whole ? 1 : 0) {
    whole = std::strchr(line, '\n') != nullptr;
    const char *p = line;
    while (*p == ' ' || *p == '\t')
      ++p;
    if (*p == '\0' || *p == '\n' || *p == '#')
      continue;
    double x, y;
    if (sscanf(p, "%lf %lf", &x, &y) != 2) {
      skip(number, "not two numbers");
      continue;
    }
    if (!in_unit(x) || !in_unit(y)) {
      skip(number, "outside the unit square");
      continue;
    }
    // A refused site (behind the sweep line) has already been echoed by the
    // engine; forget it and go on with the rest of the file.
    if (alg_add_site(x, y) != 0) {
      skip(number, "behind the sweep line");
      error_clear();
    } else {
      io_last_read.sites++;
    }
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
