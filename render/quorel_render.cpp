// quorel-render: pictures of the sweep without the viewer. Reads a point
// file as the viewer loads it and writes the state at one sweep position, or
// one frame per event, as SVG, PDF or PNG. Every check that can fail is made
// before the first byte is written, so a bad call leaves no file behind.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alg.h"
#include "dual.h"
#include "error.h"
#include "pointfile.h"
#include "render.h"
#include "replay.h"
#include "site_labels.h"

namespace {

const char usage[] = "usage: quorel-render [options] POINTS OUT\n"
                     "  OUT ends in .svg, .pdf or .png\n"
                     "  --sweep X     the sweep line at x = X (default: the finished diagram)\n"
                     "  --end         the finished diagram, past the last event\n"
                     "  --events      one frame per event: one page each in a PDF; for SVG and\n"
                     "                PNG, OUT holds one %d for the frame number (from 1)\n"
                     "  --size N      the longer side: pixels for PNG, points for SVG and PDF\n"
                     "                (default 500)\n"
                     "  --no-front    leave out the parabolic front\n"
                     "  --no-edges    leave out the Voronoi edges\n"
                     "  --no-circles  leave out the pending circle events\n"
                     "  --delaunay    add the Delaunay dual of the edges traced so far\n"
                     "  --queue       ticks along the bottom edge at every pending event\n"
                     "  --presentation  as the viewer's presentation mode: its palette, line\n"
                     "                widths in proportion, site labels and a legend\n"
                     "  --help        this text\n";

constexpr double size_min = 16.0, size_max = 10000.0;

[[noreturn]] void die(int status, const char *format, ...) __attribute__((format(printf, 2, 3)));
void die(int status, const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs("quorel-render: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(status);
}

enum when { AT_END, AT_SWEEP, EACH_EVENT };

struct request {
  when at = AT_END;
  double sweep = 0.0;
  bool sweep_given = false, end_given = false, events_given = false;
  bool presentation = false;
  const char *points = nullptr, *out = nullptr;
  render_options options;
};

double number(const char *option, const char *text, double lo, double hi) {
  char *end = nullptr;
  errno = 0;
  const double v = strtod(text, &end);
  if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(v) || v < lo || v > hi) {
    if (std::isinf(lo))
      die(2, "%s: not a number: '%s'", option, text);
    die(2, "%s: expected a number from %g to %g, got '%s'", option, lo, hi, text);
  }
  return v;
}

// OUT for SVG or PNG frames: exactly one %d (with an optional zero flag and
// width, as in frame-%03d.png); "%%" stands for a percent sign.
bool one_frame_number(const char *pattern) {
  int numbers = 0;
  for (const char *p = pattern; *p; p++) {
    if (*p != '%')
      continue;
    if (p[1] == '%') {
      p++;
      continue;
    }
    const char *q = p + 1;
    if (*q == '0')
      q++;
    while (*q >= '0' && *q <= '9')
      q++;
    if (*q != 'd' || q - p > 4)
      return false;
    numbers++;
    p = q;
  }
  return numbers == 1;
}

request parse(int argc, char **argv) {
  enum {
    SWEEP = 256,
    END,
    EVENTS,
    SIZE,
    NO_FRONT,
    NO_EDGES,
    NO_CIRCLES,
    DELAUNAY,
    QUEUE,
    HELP,
    PRESENTATION
  };
  const option longopts[] = {
      {"sweep", required_argument, nullptr, SWEEP},
      {"end", no_argument, nullptr, END},
      {"events", no_argument, nullptr, EVENTS},
      {"size", required_argument, nullptr, SIZE},
      {"no-front", no_argument, nullptr, NO_FRONT},
      {"no-edges", no_argument, nullptr, NO_EDGES},
      {"no-circles", no_argument, nullptr, NO_CIRCLES},
      {"delaunay", no_argument, nullptr, DELAUNAY},
      {"queue", no_argument, nullptr, QUEUE},
      {"help", no_argument, nullptr, HELP},
      {"presentation", no_argument, nullptr, PRESENTATION},
      {nullptr, 0, nullptr, 0},
  };
  request r;
  opterr = 0;
  int c;
  while ((c = getopt_long(argc, argv, "", longopts, nullptr)) != -1) {
    switch (c) {
    case SWEEP:
      r.sweep = number("--sweep", optarg, -INFINITY, INFINITY);
      r.sweep_given = true;
      break;
    case END:
      r.end_given = true;
      break;
    case EVENTS:
      r.events_given = true;
      break;
    case SIZE:
      r.options.size = number("--size", optarg, size_min, size_max);
      break;
    case NO_FRONT:
      r.options.front = false;
      break;
    case NO_EDGES:
      r.options.edges = false;
      break;
    case NO_CIRCLES:
      r.options.circles = false;
      break;
    case DELAUNAY:
      r.options.delaunay = true;
      break;
    case QUEUE:
      r.options.queue = true;
      break;
    case PRESENTATION:
      r.presentation = true;
      break;
    case HELP:
      fputs(usage, stdout);
      exit(0);
    default:
      if (optopt != 0 && optopt < 256)
        die(2, "unknown option '-%c' (see --help)", optopt);
      if (optopt != 0)
        die(2, "option '%s' needs a value (see --help)", argv[optind - 1]);
      die(2, "unknown option '%s' (see --help)", argv[optind - 1]);
    }
  }
  if (r.sweep_given + r.end_given + r.events_given > 1)
    die(2, "--sweep, --end and --events exclude each other");
  r.at = r.events_given ? EACH_EVENT : r.sweep_given ? AT_SWEEP : AT_END;
  // The whole square is the picture, so its side is the size given.
  if (r.presentation)
    render_presentation_style(r.options, r.options.size);
  if (argc - optind != 2)
    die(2, "expected POINTS and OUT, got %d argument%s (see --help)", argc - optind,
        argc - optind == 1 ? "" : "s");
  r.points = argv[optind];
  r.out = argv[optind + 1];
  const render_kind kind = render_kind_of(r.out);
  if (kind == RENDER_UNKNOWN)
    die(2, "%s: unknown file type (use .svg, .pdf or .png)", r.out);
  if (r.at == EACH_EVENT && kind != RENDER_PDF && !one_frame_number(r.out))
    die(2, "%s: with --events, an SVG or PNG name holds one %%d for the frame number", r.out);
  r.options.highlight = r.at != AT_END;
  r.options.preview = r.options.highlight;
  return r;
}

// The reader reports a file it cannot open in its own framed form; checking
// first keeps the message to the one line of this program. The sites go to
// the engine as the viewer's Load gives them.
void read_points(const char *name) {
  const int fd = open(name, O_RDONLY);
  if (fd < 0)
    die(1, "%s: cannot read file (%s)", name, strerror(errno));
  struct stat st;
  const bool directory = fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
  close(fd);
  if (directory)
    die(1, "%s: cannot read file (%s)", name, strerror(EISDIR));
  pointfile_report report;
  if (pointfile_read(name, pointfile_sink{alg_get_sweep(), labels_add_sites}, report) != 0)
    exit(1);
}

// The dual of the current frame, kept while the frame is written.
std::vector<render_segment> frame_dual;

void take_dual(render_options &o) {
  frame_dual = o.delaunay ? dual_of_edges() : std::vector<render_segment>();
  o.dual = frame_dual.data();
  o.dual_count = frame_dual.size();
}

void write_one(request &r) {
  if (r.at == AT_SWEEP)
    alg_set_sweep(r.sweep);
  else
    replay_to_end();
  r.options.sweep = alg_get_sweep();
  take_dual(r.options);
  if (render_write(r.out, r.options) != 0)
    die(1, "%s", render_failure());
}

std::string frame_name(const char *pattern, int frame) {
  std::vector<char> name(strlen(pattern) + 32);
  snprintf(name.data(), name.size(), pattern, frame);
  return name.data();
}

void write_frames(request &r) {
  const bool pdf = render_kind_of(r.out) == RENDER_PDF;
  render_file handout;
  std::vector<std::string> written;
  // A failure halfway removes the frames already written: a partial set is
  // as misleading as a half-written file.
  auto fail = [&] {
    if (pdf)
      render_discard(handout);
    for (const std::string &name : written)
      unlink(name.c_str());
    die(1, "%s", render_failure());
  };
  if (!replay_next_event())
    die(1, "%s: no events to draw (no sites)", r.points);
  if (pdf && render_open(handout, r.out, r.options) != 0)
    die(1, "%s", render_failure());
  int frame = 0;
  do {
    frame++;
    r.options.sweep = alg_get_sweep();
    take_dual(r.options);
    if (pdf) {
      if (render_page(handout, r.options) != 0)
        fail();
    } else {
      const std::string name = frame_name(r.out, frame);
      if (render_write(name.c_str(), r.options) != 0)
        fail();
      written.push_back(name);
    }
  } while (replay_next_event());
  if (pdf && render_commit(handout) != 0)
    fail();
}

} // namespace

int main(int argc, char **argv) {
  request r = parse(argc, argv);
  read_points(r.points);
  if (r.at == EACH_EVENT)
    write_frames(r);
  else
    write_one(r);
  return 0;
}
