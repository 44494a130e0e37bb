// quorel-render as a user calls it: frames and pages per event, the picture
// of one sweep position, and every kind of bad call answered with one line,
// a non-zero status and no file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "alg.h"
#include "queries.h"
#include "render_check.h"
#include "replay.h"

namespace {

const std::vector<site> sites = random_sites(12, 3);

// Events the sweep applies from start to end, counted by the engine: the
// sites and the circle events that fired.
int applied_events() {
  load_engine(sites);
  replay_to_end();
  int n = 0;
  for (const node *s = alg_get_sched(); s; s = s->next)
    n += s->type == SITE || s->type == CIRCDONE;
  return n;
}

// The sweep position of frame k (from 1), stepping as the program does.
double frame_sweep(int k) {
  load_engine(sites);
  for (int i = 0; i < k; i++)
    replay_next_event();
  return alg_get_sweep();
}

int count_lines(const std::string &s) {
  return (int)std::count(s.begin(), s.end(), '\n');
}

} // namespace

TEST(RenderCli, AHandoutHasOnePagePerEvent) {
  scratch_dir dir;
  write_points(dir.file("s.txt"), sites);
  const run_result r =
      run_render({"--events", "--size", "300", dir.file("s.txt"), dir.file("handout.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // A page per event, and the finished diagram last.
  const int events = applied_events();
  ASSERT_EQ(pdf_pages(dir.file("handout.pdf")), events + 1);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"handout.pdf", "s.txt"}));
  // The first page, a middle one and the last: sites in place and the sweep
  // line on the event's column (300 points at 144 dpi: 600 pixels).
  for (int page : {1, events / 2, events}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const picture p = read_pdf_page(dir.file("handout.pdf"), page, 144);
    ASSERT_EQ(p.w, 600);
    for (const site &s : sites)
      EXPECT_TRUE(near_color(p.at((int)(s.first * 600), (int)(s.second * 600)), 0x0000ff, 60));
    const double x = frame_sweep(page) * 600.0;
    if (x > 599.0)
      continue; // a circle event right of the square: no line to see
    int orange = 0;
    for (int y = 0; y < p.h; y++)
      orange += near_color(p.at((int)std::lround(x), y), 0xffa500, 60) ||
                near_color(p.at((int)std::lround(x) - 1, y), 0xffa500, 60);
    EXPECT_GT(orange, p.h / 2);
  }
}

TEST(RenderCli, FramesAreNumberedFilesOnePerEvent) {
  const int events = applied_events();
  for (const char *pattern : {"frame-%03d.png", "slide%d.svg"}) {
    scratch_dir dir;
    write_points(dir.file("s.txt"), sites);
    const run_result r = run_render({"--events", dir.file("s.txt"), dir.file(pattern)});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> want{"s.txt"};
    for (int k = 1; k <= events; k++) {
      char name[64];
      snprintf(name, sizeof name, pattern, k);
      want.push_back(name);
    }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(dir.names(), want);
  }
}

TEST(RenderCli, OnePositionAndTheFinishedDiagram) {
  scratch_dir dir;
  write_points(dir.file("s.txt"), sites);
  // Half way: the sweep line in its column, the front red somewhere.
  ASSERT_EQ(
      run_render({"--sweep", "0.50125", "--size", "400", dir.file("s.txt"), dir.file("mid.png")})
          .status,
      0);
  const picture mid = read_png(dir.file("mid.png"));
  ASSERT_EQ(mid.w, 400);
  EXPECT_TRUE(near_color(mid.at(200, 399), 0xffa500) || near_color(mid.at(200, 1), 0xffa500));
  EXPECT_GT(std::count_if(mid.pixels.begin(), mid.pixels.end(),
                          [](uint32_t c) { return near_color(c, 0xff0000, 30); }),
            100);
  // The default is the finished diagram: no front and no sweep line in the
  // square, but black edges.
  ASSERT_EQ(run_render({dir.file("s.txt"), dir.file("end.png")}).status, 0);
  const picture end = read_png(dir.file("end.png"));
  ASSERT_EQ(end.w, 500);
  for (uint32_t c : end.pixels) {
    ASSERT_FALSE(near_color(c, 0xff0000, 60));
    ASSERT_FALSE(near_color(c, 0xffa500, 60));
  }
  EXPECT_GT(std::count_if(end.pixels.begin(), end.pixels.end(),
                          [](uint32_t c) { return near_color(c, 0x000000, 100); }),
            500);
}

TEST(RenderCli, BadCallsWriteNothingAndSayWhyInOneLine) {
  const struct {
    std::vector<std::string> args; // "@" is the scratch directory
    int status;
    const char *says;
  } cases[] = {
      {{"@/missing.txt", "@/o.png"}, 1, "missing.txt: cannot read file"},
      {{"@", "@/o.png"}, 1, "cannot read file"},
      {{"--bogus", "@/s.txt", "@/o.png"}, 2, "unknown option '--bogus'"},
      {{"-x", "@/s.txt", "@/o.png"}, 2, "unknown option '-x'"},
      {{"@/s.txt", "@/o.png", "--sweep"}, 2, "needs a value"},
      {{"--sweep", "abc", "@/s.txt", "@/o.png"}, 2, "--sweep: not a number: 'abc'"},
      {{"--sweep", "nan", "@/s.txt", "@/o.png"}, 2, "--sweep: not a number"},
      {{"--sweep", "0.5x", "@/s.txt", "@/o.png"}, 2, "--sweep: not a number"},
      {{"--size", "0", "@/s.txt", "@/o.png"}, 2, "--size: expected a number from 16 to 10000"},
      {{"--size", "1e9", "@/s.txt", "@/o.png"}, 2, "--size: expected"},
      {{"--size", "", "@/s.txt", "@/o.png"}, 2, "--size: expected"},
      {{"@/s.txt", "@/o.gif"}, 2, "o.gif: unknown file type (use .svg, .pdf or .png)"},
      {{"@/s.txt", "@/o"}, 2, "unknown file type"},
      {{"--events", "@/s.txt", "@/o.png"}, 2, "holds one %d"},
      {{"--events", "@/s.txt", "@/o-%d-%d.svg"}, 2, "holds one %d"},
      {{"--events", "@/s.txt", "@/o-%s.png"}, 2, "holds one %d"},
      {{"--sweep", "0.5", "--events", "@/s.txt", "@/o.pdf"}, 2, "exclude each other"},
      {{"@/s.txt"}, 2, "expected POINTS and OUT"},
      {{"--events", "@/empty.txt", "@/o.pdf"}, 1, "no events"},
      {{"@/s.txt", "@/no/such/dir/o.png"}, 1, "o.png: cannot write file"},
      {{"--events", "--first", "0", "@/s.txt", "@/o.pdf"},
       2,
       "--first: expected a step number from 1, got '0'"},
      {{"--events", "--first", "-2", "@/s.txt", "@/o.pdf"}, 2, "--first: expected a step number"},
      {{"--events", "--last", "1.5", "@/s.txt", "@/o.pdf"}, 2, "--last: expected a step number"},
      {{"--events", "--last", "", "@/s.txt", "@/o.pdf"}, 2, "--last: expected a step number"},
      {{"--events", "--first", "99999999999", "@/s.txt", "@/o.pdf"},
       2,
       "--first: expected a step number"},
      {{"--events", "--first", "5", "--last", "3", "@/s.txt", "@/o.pdf"},
       2,
       "--first 5 is after --last 3"},
      {{"--first", "2", "@/s.txt", "@/o.pdf"}, 2, "--first and --last choose steps of --events"},
      {{"--sweep", "0.5", "--last", "2", "@/s.txt", "@/o.png"}, 2, "choose steps of --events"},
      {{"--events", "--first", "1000", "@/s.txt", "@/o.pdf"},
       2,
       "--first 1000 is past the last step"},
      {{"--events", "--last", "1000", "@/s.txt", "@/o-%d.png"},
       2,
       "--last 1000 is past the last step"},
  };
  for (const auto &c : cases) {
    scratch_dir dir;
    write_points(dir.file("s.txt"), sites);
    write_points(dir.file("empty.txt"), {});
    std::vector<std::string> args;
    std::string shown;
    for (std::string a : c.args) {
      if (a[0] == '@')
        a = dir.path + a.substr(1);
      args.push_back(a);
      shown += " " + a;
    }
    SCOPED_TRACE("quorel-render" + shown);
    const run_result r = run_render(args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"empty.txt", "s.txt"}));
  }
}

TEST(RenderCli, AnUnwritableTargetLeavesTheOldFileAndNoTemporary) {
  // The target is a directory: no picture may take its place, and no
  // temporary file may stay behind.
  scratch_dir dir;
  write_points(dir.file("s.txt"), sites);
  ASSERT_EQ(mkdir(dir.file("taken.png").c_str(), 0755), 0);
  const run_result r = run_render({dir.file("s.txt"), dir.file("taken.png")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(count_lines(r.err), 1) << r.err;
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"s.txt", "taken.png"}));
  rmdir(dir.file("taken.png").c_str());
}

// Pictures are saved as point files are: through a symbolic link the file
// it names is replaced, and that file keeps its permissions.
TEST(RenderCli, APictureSavedThroughALinkReplacesTheFileItNames) {
  scratch_dir dir;
  write_points(dir.file("s.txt"), sites);
  { std::ofstream(dir.file("old.png")) << "old"; }
  ASSERT_EQ(chmod(dir.file("old.png").c_str(), 0640), 0);
  ASSERT_EQ(symlink("old.png", dir.file("link.png").c_str()), 0);
  const run_result r = run_render({dir.file("s.txt"), dir.file("link.png")});
  ASSERT_EQ(r.status, 0) << r.err;
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.png").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
  ASSERT_EQ(stat(dir.file("old.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(read_png(dir.file("old.png")).w, 500);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"link.png", "old.png", "s.txt"}));
}

// The sweep starts at x = 0: a site there is applied by moving to it from
// just before, not by standing still (which applied nothing, for ever).
TEST(RenderCli, ASiteAtTheLeftBorderIsSteppedOver) {
  load_engine({{0.0, 0.5}, {0.0, 0.25}, {0.5, 0.2}, {0.5, 0.8}});
  int steps = 0;
  while (replay_next_event() && steps < 100)
    steps++;
  EXPECT_LT(steps, 100);
  EXPECT_EQ(alg_next_event(), nullptr);
  int applied_sites = 0;
  for (const node *n = alg_get_sched(); n; n = n->next)
    applied_sites += n->type == SITE && n->link != nullptr;
  EXPECT_EQ(applied_sites, 4);
  scratch_dir dir;
  write_points(dir.file("left.txt"), {{0.0, 0.5}, {0.5, 0.2}, {0.5, 0.8}});
  const run_result r = run_render({"--events", dir.file("left.txt"), dir.file("left.pdf")});
  EXPECT_EQ(r.status, 0) << r.err;
}
