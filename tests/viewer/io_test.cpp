// Point-set files against the real engine: what a line must look like to
// become a site, what a written file holds, and how unopenable files and
// refused sites are reported.
#include "io.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "alg.h"
#include "error.h"
#include "text.h"

namespace {

using Sites = std::vector<std::pair<double, double>>;

const char header[] = "#\n#\tquorel pointset (generated)\n#\n";

Sites sites() {
  Sites out;
  for (const node *n = alg_get_sched(); n; n = n->next)
    if (n->type == SITE)
      out.emplace_back(n->x, n->y);
  return out;
}

// The file io_write_points should make of the engine's current sites.
std::string file_of_sites() {
  std::string text = header;
  char line[64];
  for (auto [x, y] : sites()) {
    snprintf(line, sizeof line, "%lf %lf\n", x, y);
    text += line;
  }
  return text;
}

int count(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

class PointFiles : public testing::Test {
protected:
  void SetUp() override {
    alg_reset();
    char tmpl[] = "/tmp/quorel_io_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    alg_reset();
    if (DIR *d = opendir(dir.c_str())) {
      while (dirent *e = readdir(d))
        if (e->d_name[0] != '.')
          unlink((dir + "/" + e->d_name).c_str());
      closedir(d);
    }
    rmdir(dir.c_str());
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  std::string put(const std::string &content, const std::string &name = "in.txt") const {
    std::ofstream(path(name), std::ios::binary) << content;
    return path(name);
  }
  std::string get(const std::string &name) const { return read_file(path(name)); }
  // Reads `content` as a point file and returns what io_read_points printed.
  std::string load(const std::string &content, int expect_result = 0) {
    const std::string file = put(content);
    testing::internal::CaptureStderr();
    EXPECT_EQ(io_read_points(file.c_str()), expect_result);
    return testing::internal::GetCapturedStderr();
  }

  std::string dir;
};

struct ReadCase {
  const char *what;
  std::string content;
  Sites want;
  // "line N: why" for each line reported as skipped.
  std::vector<std::string> skipped = {};
};

// What io_read_points writes to standard error for the skipped lines of `file`.
std::string skip_report(const std::string &file, const std::vector<std::string> &skipped) {
  std::string out;
  for (const std::string &s : skipped)
    out += "<{" + file + ": " + s + "}>\n";
  return out;
}

TEST_F(PointFiles, ReadsSiteLinesAndReportsTheLinesItSkips) {
  const char nul_text[] = "0.2 0.3\n\0 0.4 0.4\n0.5 0.5\n";
  const std::string with_nul(nul_text, sizeof nul_text - 1);
  const std::string not_two = ": not two numbers", outside = ": outside the unit square";
  const ReadCase cases[] = {
      {"comments and blanks only", "#\n# 0.1 0.2\n\n   \n\t\n  \t # 0.3 0.3\n", {}},
      {"words after the numbers", "0.3 0.4 word\n", {{0.3, 0.4}}},
      {"one number", "0.5\n", {}, {"line 1" + not_two}},
      {"words before the numbers", "# c\nsite 0.5 0.5\n", {}, {"line 2" + not_two}},
      {"x out of range", "1.5 0.2\n", {}, {"line 1" + outside}},
      {"x negative", "-0.1 0.5\n", {}, {"line 1" + outside}},
      {"y out of range", "0.5 1.0000001\n", {}, {"line 1" + outside}},
      {"not a number", "nan 0.5\n0.5 nan\n", {}, {"line 1" + outside, "line 2" + outside}},
      {"corners of the square", "1 1\n0 0\n", {{0, 0}, {1, 1}}},
      {"indented with blanks and tabs", "   0.2 0.7\n\t\t0.6 0.1\n", {{0.2, 0.7}, {0.6, 0.1}}},
      {"any decimal form", "+25e-2 .75\n1E-1\t0.5\n", {{0.1, 0.5}, {0.25, 0.75}}},
      {"tab between the numbers", "0.4\t0.6\n", {{0.4, 0.6}}},
      {"no newline at the end", "0.7 0.3", {{0.7, 0.3}}},
      {"good lines among bad",
       "0.1 0.1\nrubbish\n2 2\n0.9 0.9\n",
       {{0.1, 0.1}, {0.9, 0.9}},
       {"line 2" + not_two, "line 3" + outside}},
      {"a line holding a NUL byte is skipped and said to",
       with_nul,
       {{0.2, 0.3}, {0.5, 0.5}},
       {"line 2: holds a NUL byte"}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    EXPECT_EQ(load(c.content), skip_report(path("in.txt"), c.skipped));
    EXPECT_EQ(sites(), c.want);
    EXPECT_EQ(::error, 0) << "a skipped line is reported and forgotten";
  }
}

// Files from spreadsheets and other systems: a byte-order mark, CRLF line
// ends, numbers separated by a comma.
TEST_F(PointFiles, ReadsFilesWrittenElsewhere) {
  const std::string bom = "\xEF\xBB\xBF";
  const ReadCase cases[] = {
      {"byte-order mark before the first site",
       bom + "0.3 0.4\n0.5 0.6\n",
       {{0.3, 0.4}, {0.5, 0.6}}},
      {"byte-order mark before a comment", bom + "# pts\n0.5 0.6\n", {{0.5, 0.6}}},
      {"byte-order mark alone on its line", bom + "\r\n0.5 0.6\r\n", {{0.5, 0.6}}},
      {"a mark inside the file is no mark",
       "0.1 0.1\n" + bom + "0.5 0.6\n",
       {{0.1, 0.1}},
       {"line 2: not two numbers"}},
      {"CRLF line ends, blank and comment lines too",
       "# c\r\n\r\n  \r\n0.7 0.3\r\n0.2 0.1\r\n",
       {{0.2, 0.1}, {0.7, 0.3}}},
      {"comma between the numbers", "0.3,0.4\n", {{0.3, 0.4}}},
      {"comma and blanks",
       "0.3, 0.4\n0.5 ,0.6\n\t0.7 , 0.8 \n",
       {{0.3, 0.4}, {0.5, 0.6}, {0.7, 0.8}}},
      {"comma with CRLF", "0.3,0.4\r\n", {{0.3, 0.4}}},
      {"more comma-separated fields", "0.3,0.4,site a\n", {{0.3, 0.4}}},
      {"spreadsheet export",
       bom + "x,y\r\n0.25,0.5\r\n0.75,0.125\r\n",
       {{0.25, 0.5}, {0.75, 0.125}},
       {"line 1: not two numbers"}},
      // Decimal commas must not turn into other numbers.
      {"decimal commas", "0,1 0,2\n", {}, {"line 1: not two numbers"}},
      {"two commas", "0.3,,0.4\n", {}, {"line 1: not two numbers"}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    EXPECT_EQ(load(c.content), skip_report(path("in.txt"), c.skipped));
    EXPECT_EQ(sites(), c.want);
  }
}

// A large damaged file once wrote a message for every line it skipped: only
// the first few are reported, with their line numbers, then their count.
TEST_F(PointFiles, ManySkippedLinesAreReportedOnceAndCounted) {
  struct FloodCase {
    const char *what;
    double sweep;
    std::string bad_line;
    const char *why;
  };
  const FloodCase cases[] = {
      {"lines that are not sites", 0, "0.5;0.5\n", "not two numbers"},
      {"sites outside the square", 0, "2 0.5\n", "outside the unit square"},
      {"sites behind the sweep line", 0.6, "0.5 0.5\n", "behind the sweep line"},
  };
  for (const FloodCase &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    alg_set_sweep(c.sweep);
    std::string text = "# header\n0.7 0.7\n";
    for (int i = 0; i < 1000; i++)
      text += c.bad_line;
    text += "0.8 0.8\n";
    std::vector<std::string> skipped;
    for (int line = 3; line <= 7; line++)
      skipped.push_back("line " + std::to_string(line) + ": " + c.why);
    skipped.push_back("... and 995 more lines skipped");
    EXPECT_EQ(load(text), skip_report(path("in.txt"), skipped));
    EXPECT_EQ(sites(), (Sites{{0.7, 0.7}, {0.8, 0.8}}));
    EXPECT_EQ(::error, 0);
  }
}

TEST_F(PointFiles, SkippedLinesAreNumberedAsTheFileIs) {
  // A long line is judged in pieces but counts as one line; CRLF and a
  // byte-order mark do not change the numbering.
  const std::string long_bad = std::string(120, ' ') + "0.123456789 0.5\n";
  const std::string text = "\xEF\xBB\xBF"
                           "bad\r\n\r\n" +
                           long_bad + "0.1 0.1\nbad\n";
  EXPECT_EQ(load(text),
            skip_report(path("in.txt"), {"line 1: not two numbers", "line 3: not two numbers",
                                         "line 5: not two numbers"}));
  EXPECT_EQ(sites(), (Sites{{0.1, 0.1}}));
}

TEST_F(PointFiles, LongLinesAreReadIn127CharacterPieces) {
  const ReadCase cases[] = {
      // 200 characters: the first 127 and the other 73 are two lines.
      {"two sites in one long line",
       "0.1 0.2" + std::string(120, ' ') + "0.3 0.4" + std::string(65, ' ') + "\n",
       {{0.1, 0.2}, {0.3, 0.4}}},
      {"a site starting at character 128", std::string(127, 'x') + "0.7 0.8\n", {{0.7, 0.8}}},
      // The cut falls inside the first number: neither piece is a site.
      {"a number cut in two", std::string(120, ' ') + "0.123456789 0.5\n", {}},
      {"a comment's tail is judged by itself",
       "#" + std::string(126, '-') + "0.6 0.6\n",
       {{0.6, 0.6}}},
      {"exactly 127 characters and the newline",
       "0.9 0.9" + std::string(120, ' ') + "\n0.8 0.8\n",
       {{0.8, 0.8}, {0.9, 0.9}}},
  };
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    load(c.content);
    EXPECT_EQ(sites(), c.want);
  }
}

TEST_F(PointFiles, SitesBehindTheSweepAreRefusedAndForgotten) {
  alg_set_sweep(0.5);
  const std::string err = load("0.2 0.2\n0.5 0.3\n0.7 0.4\n0.4999 0.9\n0.9 0.1\n");
  EXPECT_EQ(sites(), (Sites{{0.5, 0.3}, {0.7, 0.4}, {0.9, 0.1}}));
  // Each refusal is reported framed on a line of its own; the reader then
  // clears the error state and goes on.
  EXPECT_EQ(count(err, "<{"), 2) << err;
  EXPECT_EQ(count(err, "}>\n"), 2) << err;
  EXPECT_EQ(count(err, ": behind the sweep line}>"), 2) << err;
  EXPECT_EQ(::error, 0);
  EXPECT_STREQ(error_get(), "<no error>");
}

TEST_F(PointFiles, LoadingTwiceAddsNothingNew) {
  const std::string file = put("0.3 0.3\n0.6 0.2\n");
  ASSERT_EQ(io_read_points(file.c_str()), 0);
  const Sites once = sites();
  ASSERT_EQ(once.size(), 2u);
  ASSERT_EQ(io_read_points(file.c_str()), 0);
  EXPECT_EQ(sites(), once);
}

TEST_F(PointFiles, LoadingAddsToTheSitesAlreadyThere) {
  ASSERT_EQ(alg_add_site(0.45, 0.45), 0);
  load("0.3 0.3\n");
  EXPECT_EQ(sites(), (Sites{{0.3, 0.3}, {0.45, 0.45}}));
}

// The sites of a file go to the engine together; the schedule they make
// must be the one of adding them one at a time in the file's order:
// duplicates of earlier lines and of sites already there dropped, sites of
// one x in the order their lines come, with the sweep at the start and
// with events applied.
TEST_F(PointFiles, AFileLoadsAsItsSitesAddedOneAtATime) {
  Sites before, lines;
  for (int i = 0; i < 40; i++)
    before.emplace_back((i % 7) / 7.0, (i * 37 % 40) / 40.0);
  for (int i = 0; i < 3000; i++) {
    double x = (i * 7919 % 1000) / 1000.0, y = (i * 104729 % 997) / 997.0;
    lines.emplace_back(x, y);
    if (i % 5 == 0)
      lines.emplace_back(x, y + 0.6e-5);
    if (i % 11 == 0)
      lines.push_back(before[i % before.size()]);
  }
  for (double sweep : {0.0, 0.3}) {
    SCOPED_TRACE("sweep at " + std::to_string(sweep));
    std::string text;
    char line[96];
    for (size_t i = 0; i < lines.size(); i++) {
      snprintf(line, sizeof line, "%.17g %.17g\n", lines[i].first, lines[i].second);
      text += line;
      if (i % 97 == 0)
        text += "2 0.5\nno site here\n";
    }
    std::vector<std::string> want;
    auto schedule = [] {
      std::vector<std::string> walk;
      char record[128];
      for (const node *n = alg_get_sched(); n; n = n->next) {
        snprintf(record, sizeof record, "%d %a %d %a", n->type, n->x, n->subkey, n->y);
        walk.push_back(record);
      }
      return walk;
    };
    auto start = [&] {
      alg_reset();
      for (auto [x, y] : before)
        alg_add_site(x, y);
      alg_set_sweep(sweep);
    };
    start();
    for (auto [x, y] : lines)
      if (x >= sweep)
        alg_add_site(x, y);
    want = schedule();
    start();
    load(text);
    EXPECT_EQ(schedule(), want);
    EXPECT_EQ(io_last_read.sites,
              std::count_if(lines.begin(), lines.end(), [&](auto p) { return p.first >= sweep; }));
  }
}

TEST_F(PointFiles, EmptyEngineWritesOnlyTheHeader) {
  ASSERT_EQ(io_write_points(path("out.txt").c_str()), 0);
  EXPECT_EQ(get("out.txt"), header);
}

TEST_F(PointFiles, WritesSitesInScheduleOrderWithSixDecimals) {
  ASSERT_EQ(alg_add_site(0.5, 0.25), 0);
  ASSERT_EQ(alg_add_site(0.8, 0.1), 0);
  ASSERT_EQ(alg_add_site(0.2, 0.9), 0);
  ASSERT_EQ(alg_add_site(0.1234567, 1), 0);
  ASSERT_EQ(io_write_points(path("out.txt").c_str()), 0);
  EXPECT_EQ(get("out.txt"), std::string(header) + "0.123457 1.000000\n"
                                                  "0.200000 0.900000\n"
                                                  "0.500000 0.250000\n"
                                                  "0.800000 0.100000\n");
}

TEST_F(PointFiles, EqualXKeepsTheScheduleTieBreak) {
  ASSERT_EQ(alg_add_site(0.4, 0.1), 0);
  ASSERT_EQ(alg_add_site(0.4, 0.7), 0);
  ASSERT_EQ(alg_add_site(0.400001, 0.5), 0);
  ASSERT_EQ(io_write_points(path("out.txt").c_str()), 0);
  EXPECT_EQ(get("out.txt"), file_of_sites());
}

TEST_F(PointFiles, CircleEventsAreNotWritten) {
  // Two sites on one vertical squeeze the arc of an earlier site between
  // them: a circle event is pending once the sweep has passed them.
  ASSERT_EQ(alg_add_site(0.1, 0.5), 0);
  ASSERT_EQ(alg_add_site(0.3, 0.2), 0);
  ASSERT_EQ(alg_add_site(0.3, 0.8), 0);
  alg_set_sweep(0.4);
  int circles = 0;
  for (const node *n = alg_get_sched(); n; n = n->next)
    circles += n->type != SITE;
  ASSERT_GT(circles, 0) << "the sweep should have scheduled a circle event";
  ASSERT_EQ(io_write_points(path("out.txt").c_str()), 0);
  ASSERT_EQ(sites().size(), 3u);
  EXPECT_EQ(get("out.txt"), file_of_sites());
}

TEST_F(PointFiles, RoundTripKeepsTheSitesToSixDecimals) {
  const Sites original = {{0.123456789, 0.987654321},   {0.5, 0.5},       {1, 0}, {0, 1},
                          {0.3333333333, 0.6666666667}, {0.75, 0.0000004}};
  for (auto [x, y] : original)
    ASSERT_EQ(alg_add_site(x, y), 0);
  ASSERT_EQ(io_write_points(path("a.txt").c_str()), 0);
  alg_reset();
  ASSERT_EQ(io_read_points(path("a.txt").c_str()), 0);
  Sites want;
  for (auto [x, y] : original) {
    char buf[64];
    snprintf(buf, sizeof buf, "%lf %lf", x, y);
    double rx, ry;
    ASSERT_EQ(sscanf(buf, "%lf %lf", &rx, &ry), 2);
    want.emplace_back(rx, ry);
  }
  Sites got = sites();
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, want);
  // Written again, the file is the same.
  ASSERT_EQ(io_write_points(path("b.txt").c_str()), 0);
  EXPECT_EQ(get("b.txt"), get("a.txt"));
}

TEST_F(PointFiles, UnopenableFilesAreReportedAndChangeNothing) {
  ASSERT_EQ(alg_add_site(0.5, 0.5), 0);
  const std::string missing = path("no/such/dir.txt");
  const std::string framed = "<{" + missing + ": cannot open file}>\n";

  testing::internal::CaptureStderr();
  EXPECT_EQ(io_read_points(missing.c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), framed);
  EXPECT_EQ(::error, 1);
  EXPECT_EQ(error_get(), missing + ": cannot open file");

  error_clear();
  testing::internal::CaptureStderr();
  EXPECT_EQ(io_write_points(missing.c_str()), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), framed);
  EXPECT_EQ(::error, 1);
  EXPECT_EQ(sites(), (Sites{{0.5, 0.5}}));
}

} // namespace

// What the status line says after a load: sites taken, lines skipped, and
// where and why the first skip happened.
TEST_F(PointFiles, ReadReportCountsSitesAndNamesTheFirstSkippedLine) {
  struct Case {
    const char *what;
    std::string content;
    int sites, skipped, first;
    std::string why;
  };
  const Case cases[] = {
      {"clean file", "# c\n0.1 0.1\n\n0.2 0.2\n", 2, 0, 0, ""},
      {"words", "0.1 0.1\nhello\n0.2 0.2\nworld\n", 2, 2, 2, "not two numbers"},
      {"out of the square first", "# c\n2 0.5\n0.5 x\n", 0, 2, 2, "outside the unit square"},
      {"a long line keeps one line number for its pieces",
       "0.5 0.5" + std::string(200, ' ') + "7 7\nbad\n", 1, 2, 1, "outside the unit square"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    alg_reset();
    load(c.content);
    EXPECT_EQ(io_last_read.sites, c.sites);
    EXPECT_EQ(io_last_read.skipped, c.skipped);
    EXPECT_EQ(io_last_read.first_skipped, c.first);
    EXPECT_EQ(std::string(io_last_read.first_why), c.why);
  }
}

TEST_F(PointFiles, ReadReportNamesSitesBehindTheSweep) {
  alg_set_sweep(0.5);
  load("0.2 0.2\n0.7 0.7\n");
  EXPECT_EQ(io_last_read.sites, 1);
  EXPECT_EQ(io_last_read.skipped, 1);
  EXPECT_EQ(io_last_read.first_skipped, 1);
  EXPECT_EQ(std::string(io_last_read.first_why), "behind the sweep line");
}
