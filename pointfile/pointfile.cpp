// Point-set files. Reading is line based with a fixed 128-byte buffer: a
// longer line arrives in pieces, and each piece is judged as a line of its
// own. A line that gives no site is skipped, so a damaged file loads
// whatever sites it still holds; only the first few such lines are reported,
// since a large damaged file would otherwise flood standard error.
#include "pointfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "error.h"
#include "file_replace.h"

namespace {

constexpr int line_size = 128;
constexpr int reported_lines = 5;
const char header[] = "#\n#\tquorel pointset (generated)\n#\n";
const char byte_order_mark[] = "\xEF\xBB\xBF";

bool in_unit(double v) {
  return v >= 0.0 && v <= 1.0;
} // NaN fails both

const char *skip_blanks(const char *p) {
  while (*p == ' ' || *p == '\t')
    ++p;
  return p;
}

// Nothing left but the line end, in either of its forms.
bool at_line_end(const char *p) {
  return *p == '\0' || strcmp(p, "\n") == 0 || strcmp(p, "\r\n") == 0 || strcmp(p, "\r") == 0;
}

// Reads up to line_size - 1 characters, up to and including a newline, like
// fgets, but tells whether the piece ended its line even when it holds a
// NUL byte. Returns false at the end of the file.
bool read_piece(FILE *f, char (&piece)[line_size], bool &ends_line) {
  int n = 0, c = 0;
  while (n < line_size - 1 && (c = getc(f)) != EOF) {
    piece[n++] = (char)c;
    if (c == '\n')
      break;
  }
  piece[n] = '\0';
  ends_line = n > 0 && piece[n - 1] == '\n';
  return n > 0;
}

// Two numbers separated by white space, anything after them ignored; or, as
// spreadsheets write them, separated by a comma, with nothing after them but
// the line end or further comma-separated fields. The second form must not
// read "0,1 0,2" (decimal commas) as the site (0, 1).
bool two_numbers(const char *p, double &x, double &y) {
  if (sscanf(p, "%lf %lf", &x, &y) == 2)
    return true;
  int n = 0, m = 0;
  if (sscanf(p, "%lf %n", &x, &n) != 1 || p[n] != ',')
    return false;
  p += n + 1;
  if (sscanf(p, "%lf%n", &y, &m) != 1)
    return false;
  p = skip_blanks(p + m);
  return *p == ',' || at_line_end(p);
}

// Skipped lines are counted in the report; the first few are reported
// with their numbers, the rest summed up at the end.
struct skipped_lines {
  const char *file;
  pointfile_report &report;
  int last = 0; // the pieces of one long line count once
};

void skip(skipped_lines &s, int line, const char *why) {
  if (line == s.last)
    return;
  s.last = line;
  if (s.report.skipped++ == 0) {
    s.report.first_skipped = line;
    s.report.first_why = why;
  }
  if (s.report.skipped <= reported_lines) {
    error_set("%s: line %d: %s", s.file, line, why);
    error_clear();
  }
}

void report_the_rest(const skipped_lines &s) {
  if (s.report.skipped <= reported_lines)
    return;
  error_set("%s: ... and %d more lines skipped", s.file, s.report.skipped - reported_lines);
  error_clear();
}

// The sink's reason for the first site it refused (for the engine: memory
// ran out), kept for the report's first_why.
std::string sink_refusal;

// Lines read but not yet accounted for: the sites go to the sink in one
// batch, and the lines are counted and reported in their order when it is
// done; a refused site's line as the sink refuses it, after the lines
// before it.
struct pending_line {
  int line;
  const char *why; // why it was skipped; null for a site
};
struct pending_lines {
  skipped_lines &skipped;
  const pointfile_sink &sink;
  std::vector<double> xy;
  std::vector<size_t> site_line; // each site's place in `lines`
  std::vector<pending_line> lines;
  size_t done = 0; // lines accounted for
  int waiting = 0; // skipped lines among them not yet accounted for
};

void account_up_to(pending_lines &pending, size_t end) {
  for (; pending.done < end; pending.done++) {
    const pending_line &l = pending.lines[pending.done];
    if (l.why)
      skip(pending.skipped, l.line, l.why);
    else
      pending.skipped.report.sites++;
  }
}

void refuse_site(long index, void *context) {
  pending_lines &pending = *static_cast<pending_lines *>(context);
  size_t at = pending.site_line[static_cast<size_t>(index)];
  account_up_to(pending, at);
  const std::string why = error_get();
  error_clear();
  const bool first = pending.skipped.report.skipped == 0;
  if (first)
    sink_refusal = why;
  skip(pending.skipped, pending.lines[at].line, first ? sink_refusal.c_str() : why.c_str());
  pending.done = at + 1;
}

void flush(pending_lines &pending) {
  pending.sink.add(pending.xy.data(), static_cast<long>(pending.site_line.size()), refuse_site,
                   &pending);
  account_up_to(pending, pending.lines.size());
  pending.xy.clear();
  pending.site_line.clear();
  pending.lines.clear();
  pending.done = 0;
  pending.waiting = 0;
}

// A skipped line that is reported goes out at once, after everything
// before it; one that is only counted waits with the sites.
void skip_line(pending_lines &pending, int line, const char *why) {
  if (pending.skipped.report.skipped + pending.waiting >= reported_lines) {
    pending.lines.push_back({line, why});
    pending.waiting++;
    return;
  }
  flush(pending);
  skip(pending.skipped, line, why);
}

void read_line(const char *p, int line, pending_lines &pending) {
  p = skip_blanks(p);
  if (at_line_end(p) || *p == '#')
    return;
  double x, y;
  if (!two_numbers(p, x, y))
    return skip_line(pending, line, "not two numbers");
  if (!in_unit(x) || !in_unit(y))
    return skip_line(pending, line, "outside the unit square");
  // Checked here, not left to the sink: the engine would refuse the site
  // and say so itself, once for each line.
  if (x < pending.sink.sweep)
    return skip_line(pending, line, "behind the sweep line");
  pending.site_line.push_back(pending.lines.size());
  pending.lines.push_back({line, nullptr});
  pending.xy.push_back(x);
  pending.xy.push_back(y);
}

} // namespace

int pointfile_read(const char *name, const pointfile_sink &sink, pointfile_report &report) {
  report = pointfile_report{0, 0, 0, ""};
  // Without O_NONBLOCK the open of a FIFO waits for a writer; a device such
  // as /dev/zero never ends. Only a regular file is read.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error_set("%s: cannot open file", name);
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error_set("%s: not a regular file", name);
    return -1;
  }
  FILE *f = fdopen(fd, "r");
  if (!f) {
    close(fd);
    error_set("%s: cannot open file", name);
    return -1;
  }
  skipped_lines skipped{name, report};
  pending_lines pending{skipped, sink, {}, {}, {}};
  char piece[line_size];
  bool ends_line = false, first = true;
  for (int line = 1; read_piece(f, piece, ends_line); line += ends_line) {
    // Editors on some systems start a UTF-8 text with a byte-order mark.
    const char *p = piece;
    if (first && strncmp(p, byte_order_mark, 3) == 0)
      p += 3;
    first = false;
    read_line(p, line, pending);
  }
  flush(pending);
  report_the_rest(skipped);
  const bool failed = ferror(f);
  fclose(f);
  if (failed) {
    error_set("%s: cannot read file", name);
    return -1;
  }
  return 0;
}

int pointfile_write(const char *name, const double *xy, size_t count) {
  file_replacement r;
  switch (replace_begin(name, r)) {
  case replace_result::done:
    break;
  case replace_result::not_regular:
    error_set("%s: not a regular file", name);
    return -1;
  default:
    error_set("%s: cannot open file", name);
    return -1;
  }
  fputs(header, r.out);
  for (size_t i = 0; i < count; i++)
    fprintf(r.out, "%lf %lf\n", xy[2 * i], xy[2 * i + 1]);
  if (replace_commit(r) != replace_result::done) {
    error_set("%s: cannot write file", name);
    return -1;
  }
  return 0;
}
