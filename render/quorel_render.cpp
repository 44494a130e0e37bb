// quorel-render: pictures of the sweep without the viewer. Reads a point
// file as the viewer loads it and writes the state at one sweep position, or
// one frame per step (a handout), as SVG, PDF or PNG. Every check that can
// fail is made before the first byte is written, so a bad call leaves no
// file behind.
#include <fcntl.h>
#include <getopt.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "alg.h"
#include "dual.h"
#include "edge_counts.h"
#include "error.h"
#include "event_narration.h"
#include "pointfile.h"
#include "render.h"
#include "replay.h"
#include "site_labels.h"

namespace {

const char usage[] = "usage: quorel-render [options] POINTS OUT\n"
                     "  OUT ends in .svg, .pdf or .png\n"
                     "  --sweep X     the sweep line at x = X (default: the finished diagram)\n"
                     "  --end         the finished diagram, past the last event\n"
                     "  --events      one frame per step (the events at one x): in a PDF a page\n"
                     "                each, captioned with what the step did and numbered, and\n"
                     "                the finished diagram last; for SVG and PNG, OUT holds one\n"
                     "                %d for the step number, and each frame its caption\n"
                     "  --first N     with --events, start at step N (from 1; default 1)\n"
                     "  --last M      with --events, end at step M (default: the last)\n"
                     "  --title TEXT  a title above the first picture\n"
                     "  --no-captions  with --events, the pictures without their captions\n"
                     "  --size N      the picture's longer side: pixels for PNG, points for SVG\n"
                     "                and PDF (default 500); a title and captions add height\n"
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
  // The steps of --events, as the viewer's Next counts them (from 1); 0:
  // not given.
  int first = 0, last = 0;
  bool captions = true;
  const char *title = nullptr;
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

// A step number: digits only, from 1.
int step_number(const char *option, const char *text) {
  char *end = nullptr;
  errno = 0;
  const long v = strtol(text, &end, 10);
  if (*text < '0' || *text > '9' || *end != '\0' || errno == ERANGE || v < 1 || v > INT_MAX)
    die(2, "%s: expected a step number from 1, got '%s'", option, text);
  return (int)v;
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
    PRESENTATION,
    FIRST,
    LAST,
    TITLE,
    NO_CAPTIONS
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
      {"first", required_argument, nullptr, FIRST},
      {"last", required_argument, nullptr, LAST},
      {"title", required_argument, nullptr, TITLE},
      {"no-captions", no_argument, nullptr, NO_CAPTIONS},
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
    case FIRST:
      r.first = step_number("--first", optarg);
      break;
    case LAST:
      r.last = step_number("--last", optarg);
      break;
    case TITLE:
      r.title = optarg;
      break;
    case NO_CAPTIONS:
      r.captions = false;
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
  if ((r.first != 0 || r.last != 0) && r.at != EACH_EVENT)
    die(2, "--first and --last choose steps of --events");
  if (r.first != 0 && r.last != 0 && r.first > r.last)
    die(2, "--first %d is after --last %d", r.first, r.last);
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
  r.options.title = r.title;
  r.options.preview = r.options.highlight;
  return r;
}

// The sites as the file gave them, to start the sweep again from nothing.
std::vector<double> file_sites;

long keep_and_add(const double *xy, long count, void (*refused)(long index, void *context),
                  void *context) {
  file_sites.insert(file_sites.end(), xy, xy + 2 * count);
  return labels_add_sites(xy, count, refused, context);
}

// The engine and the labels as just after reading: the same sites, the same
// labels, the sweep before every event. The refusals were told the first
// time.
void reload() {
  alg_reset();
  labels_reset();
  labels_add_sites(file_sites.data(), (long)file_sites.size() / 2, nullptr, nullptr);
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
  if (pointfile_read(name, pointfile_sink{alg_get_sweep(), keep_and_add}, report) != 0)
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

// How many steps the sweep takes from start to end; the engine is left as
// it was.
int count_steps() {
  int steps = 0;
  while (replay_next_event())
    steps++;
  reload();
  return steps;
}

std::string plural(long n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the last page says of the finished diagram, with the counts the
// viewer shows: no edge without length, so cocircular sites make one
// vertex. The diagram with a vertex at infinity is a connected plane graph
// whose faces are the sites' regions, so by Euler's formula it has
// edges - sites + 1 vertices; those beyond the picture count too, as its
// edges do.
std::string finished_heading() {
  long sites = 0;
  for (const node *n = alg_get_sched(); n; n = n->next)
    sites += n->type == SITE;
  const long edges = visible_counts().edges;
  return "finished diagram: " + plural(sites, "site", "sites") + ", " +
         plural(std::max(0L, edges - sites + 1), "Voronoi vertex", "Voronoi vertices") + ", " +
         plural(edges, "edge", "edges");
}

std::string step_heading(int step, int steps, double sweep) {
  char x[32];
  snprintf(x, sizeof x, "%.3f", sweep);
  return "step " + std::to_string(step) + " of " + std::to_string(steps) + ": sweep at x = " + x;
}

std::string lines_of(const std::vector<std::string> &items) {
  std::string text;
  for (const std::string &item : items)
    text += (text.empty() ? "" : "\n") + item;
  return text;
}

// One page (PDF) or frame (SVG, PNG) per step from --first to --last, each
// with its caption: the step and the narration of every event it applied,
// scheduled and withdrew, as the viewer's status line tells them. A PDF
// ends with a page of the finished diagram.
void write_frames(request &r) {
  const bool pdf = render_kind_of(r.out) == RENDER_PDF;
  const int steps = count_steps();
  if (steps == 0)
    die(1, "%s: no events to draw (no sites)", r.points);
  for (auto [option, value] :
       {std::make_pair("--first", r.first), std::make_pair("--last", r.last)})
    if (value > steps)
      die(2, "%s %d is past the last step (%s has %s)", option, value, r.points,
          plural(steps, "step", "steps").c_str());
  const int first = r.first != 0 ? r.first : 1, last = r.last != 0 ? r.last : steps;
  const int pages = last - first + 1 + (pdf ? 1 : 0);
  // The captions name the sites p1, p2, ...: the pictures show which is
  // which, in letters of about the captions' size unless presentation mode
  // chose its own.
  if (r.captions) {
    r.options.labels = true;
    if (!r.presentation)
      r.options.text_size = std::max(7.0, r.options.size / 48.0);
  }
  // The options keep pointers to these while a page is drawn.
  std::string heading, caption, page_number;
  // The steps before the range are taken without pictures.
  for (int step = 1; step < first; step++)
    replay_next_event();
  render_file handout;
  bool opened = false;
  std::vector<std::string> written;
  // A failure halfway removes the frames already written: a partial set is
  // as misleading as a half-written file.
  auto fail = [&] {
    if (opened)
      render_discard(handout);
    for (const std::string &name : written)
      unlink(name.c_str());
    die(1, "%s", render_failure());
  };
  int page = 0;
  auto draw = [&](const std::string &name) {
    page++;
    render_options &o = r.options;
    o.sweep = alg_get_sweep();
    take_dual(o);
    o.title = page == 1 ? r.title : nullptr;
    o.heading = r.captions ? heading.c_str() : nullptr;
    o.caption = r.captions ? caption.c_str() : nullptr;
    page_number = pdf ? "page " + std::to_string(page) + " of " + std::to_string(pages) : "";
    o.page_number = r.captions ? page_number.c_str() : nullptr;
    // Room for a step of a few events on every page, so that pages match.
    o.caption_lines = r.captions ? 5 : 0;
    if (!pdf) {
      if (render_write(name.c_str(), o) != 0)
        fail();
      written.push_back(name);
      return;
    }
    if (!opened) {
      if (render_open(handout, r.out, o) != 0)
        die(1, "%s", render_failure());
      opened = true;
    }
    if (render_page(handout, o) != 0) {
      opened = false; // a failed page has given the file up
      fail();
    }
  };
  for (int step = first; step <= last; step++) {
    const step_mark mark = narration_mark();
    replay_next_event();
    heading = step_heading(step, steps, alg_get_sweep());
    caption = lines_of(story_items(narrate_since(mark)));
    draw(pdf ? std::string() : frame_name(r.out, step));
  }
  if (pdf) {
    replay_to_end();
    r.options.highlight = false;
    heading = finished_heading();
    caption.clear();
    draw(std::string());
    if (render_commit(handout) != 0) {
      opened = false;
      fail();
    }
  }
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
