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
#include <ctime>
#include <string>
#include <vector>

#include "error.h"
#include "file_replace.h"

namespace {

constexpr int line_size = 128;
constexpr int reported_lines = 5;
const char header[] = "#\n#\tquorel pointset (generated)\n#\n";
const char byte_order_mark[] = "\xEF\xBB\xBF";

const char line_cap[] = "more lines than a file may have here";

// How many bytes go by between two looks at the clock.
constexpr long long clock_every = 1 << 16;

double now_seconds() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

// UTF-16 text, known by its byte-order mark or, without one, by its first
// characters each being one ASCII byte and one NUL: read as bytes it would
// give no site at all, and say nothing of why. Null when the file is not.
const char *utf16_encoding(int fd) {
  unsigned char head[64];
  const ssize_t got = pread(fd, head, sizeof head, 0);
  if (got < 2)
    return nullptr;
  if (head[0] == 0xFF && head[1] == 0xFE)
    return "UTF-16LE";
  if (head[0] == 0xFE && head[1] == 0xFF)
    return "UTF-16BE";
  const ssize_t pairs = got / 2;
  if (pairs < 2)
    return nullptr;
  bool little = true, big = true;
  for (ssize_t i = 0; i < pairs; i++) {
    const unsigned char a = head[2 * i], b = head[2 * i + 1];
    little = little && a != 0 && b == 0;
    big = big && a == 0 && b != 0;
  }
  return little ? "UTF-16LE" : big ? "UTF-16BE" : nullptr;
}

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

// The file as a stream of pieces: never more of it in memory than one
// piece, whatever its size.
struct stream {
  FILE *f;
  long long bytes = 0; // read so far
  int cr_line_ends = 0;
  long nul_bytes = 0;
};

// Reads up to line_size - 1 characters, up to and including a line end,
// like fgets, but tells whether the piece ended its line and whether it
// holds a NUL byte. A carriage return not followed by a newline ends its
// line too (files from old Macintosh systems). Returns false at the end of
// the file.
bool read_piece(stream &in, char (&piece)[line_size], bool &ends_line, bool &has_nul) {
  int n = 0, c = 0;
  has_nul = false;
  ends_line = false;
  while (n < line_size - 1 && (c = getc_unlocked(in.f)) != EOF) {
    in.bytes++;
    piece[n++] = (char)c;
    if (c == '\0') {
      has_nul = true;
      in.nul_bytes++;
    }
    if (c == '\n') {
      ends_line = true;
      break;
    }
    if (c == '\r') {
      // A CRLF's newline is taken but not kept: the piece may be full.
      const int next = getc_unlocked(in.f);
      if (next == '\n') {
        in.bytes++;
      } else {
        if (next != EOF)
          ungetc(next, in.f);
        in.cr_line_ends++;
      }
      ends_line = true;
      break;
    }
  }
  piece[n] = '\0';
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
}

// A skipped line that is reported goes out at once, after everything
// before it; one that is only counted waits with the sites.
// Nothing is reported once that many lines have been, so such a line is
// only counted, and never kept: a damaged file of millions of lines costs
// no memory.
void skip_line(pending_lines &pending, int line, const char *why) {
  skipped_lines &s = pending.skipped;
  if (s.report.skipped >= reported_lines) {
    if (line != s.last) {
      s.last = line;
      s.report.skipped++;
    }
    return;
  }
  flush(pending);
  skip(pending.skipped, line, why);
}

void read_line(const char *p, bool has_nul, int line, pending_lines &pending) {
  // sscanf would stop at the NUL and see a shorter line, or none.
  if (has_nul)
    return skip_line(pending, line, "holds a NUL byte");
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

int pointfile_read(const char *name, const pointfile_sink &sink, pointfile_report &report,
                   const pointfile_limits &limits) {
  // Without O_NONBLOCK the open of a FIFO waits for a writer; a device such
  // as /dev/zero never ends. Only a regular file is read.
  int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    report = pointfile_report{0, 0, 0, "", 0, 0};
    error_set("%s: cannot open file", name);
    return -1;
  }
  return pointfile_read_fd(fd, name, sink, report, limits);
}

int pointfile_read_fd(int fd, const char *name, const pointfile_sink &sink,
                      pointfile_report &report, const pointfile_limits &limits) {
  report = pointfile_report{0, 0, 0, "", 0, 0};
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    error_set("%s: not a regular file", name);
    return -1;
  }
  // /proc/self/pagemap and its like count as regular files of any size.
  if ((long long)st.st_size > limits.bytes) {
    close(fd);
    error_set("%s: %lld bytes, more than the %lld bytes a file may have here", name,
              (long long)st.st_size, limits.bytes);
    return -1;
  }
  if (const char *encoding = utf16_encoding(fd)) {
    close(fd);
    error_set("%s: the file is %s text; only ASCII or UTF-8 is read", name, encoding);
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
  stream in{f};
  const double deadline = now_seconds() + limits.seconds;
  long long next_look = clock_every;
  const char *stopped = nullptr;
  char piece[line_size];
  bool ends_line = true, has_nul = false, first = true;
  int line = 0;
  for (;;) {
    if (ends_line && line >= limits.lines) {
      // Only a line beyond the cap stops the read, not the end of the file.
      const int c = getc(f);
      if (c == EOF)
        break;
      ungetc(c, f);
      stopped = line_cap;
      break;
    }
    const bool new_line = ends_line;
    line += new_line;
    if (!read_piece(in, piece, ends_line, has_nul)) {
      line -= new_line;
      break;
    }
    if (in.bytes > limits.bytes) {
      stopped = "more bytes than a file may have here";
      break;
    }
    if (in.bytes >= next_look) {
      next_look = in.bytes + clock_every;
      if (now_seconds() > deadline) {
        stopped = "reading took too long";
        break;
      }
    }
    // Editors on some systems start a UTF-8 text with a byte-order mark.
    const char *p = piece;
    if (first && strncmp(p, byte_order_mark, 3) == 0)
      p += 3;
    first = false;
    read_line(p, has_nul, line, pending);
  }
  flush(pending);
  report_the_rest(skipped);
  report.cr_line_ends = in.cr_line_ends;
  report.nul_bytes = in.nul_bytes;
  if (in.cr_line_ends > 0) {
    error_set("%s: %d %s ended by a carriage return alone, read as line ends", name,
              in.cr_line_ends, in.cr_line_ends == 1 ? "line" : "lines");
    error_clear();
  }
  const bool failed = ferror(f);
  fclose(f);
  if (stopped != nullptr) {
    // The line cap stops between lines; the others inside the line begun.
    error_set("%s: stopped %s line %d: %s; %d %s read before", name,
              stopped == line_cap ? "after" : "in", line, stopped, report.sites,
              report.sites == 1 ? "site was" : "sites were");
    return -1;
  }
  if (failed) {
    error_set("%s: cannot read file", name);
    return -1;
  }
  return 0;
}

int pointfile_write(const char *name, const double *xy, size_t count, const char *shown) {
  file_replacement r;
  const replace_result opened = replace_begin(name, r);
  if (shown != nullptr)
    name = shown;
  switch (opened) {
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
