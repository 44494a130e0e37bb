// The point-file module on its own, with a sink that records what reaches
// it and refuses what it is told to: the order in which refused and skipped
// lines are reported, what never reaches the sink, and the written text.
// Links no engine, which is the point of the module.
#include "pointfile.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "error.h"

namespace {

using Sites = std::vector<std::pair<double, double>>;

// The sink's state: a sink is a plain function, so it lives here and every
// test starts it afresh.
struct recording {
  Sites taken;                  // sites the sink accepted, in order
  Sites offered;                // every site offered, in order
  double refuse_above_y = 2.0;  // sites lower in the window than this are refused
  std::vector<long> batch_size; // sizes of the batches, in order
} sink_state;

long record(const double *xy, long count, void (*refused)(long, void *), void *context) {
  sink_state.batch_size.push_back(count);
  long refusals = 0;
  for (long i = 0; i < count; i++) {
    const double x = xy[2 * i], y = xy[2 * i + 1];
    sink_state.offered.emplace_back(x, y);
    if (y <= sink_state.refuse_above_y) {
      sink_state.taken.emplace_back(x, y);
      continue;
    }
    refusals++;
    error_set("no room for %g", y);
    if (refused)
      refused(i, context);
  }
  return refusals;
}

class PointfileRead : public testing::Test {
protected:
  void SetUp() override {
    sink_state = recording();
    char name[] = "/tmp/pointfile_test_XXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    close(fd);
    file = name;
  }
  void TearDown() override {
    unlink(file.c_str());
    sink_state = recording();
    error_clear();
  }
  // Reads `text` with the sink's sweep at `sweep`; returns what was written
  // to standard error.
  std::string read(const std::string &text, double sweep = 0.0) {
    std::ofstream(file, std::ios::binary) << text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(pointfile_read(file.c_str(), pointfile_sink{sweep, record}, report), 0);
    return testing::internal::GetCapturedStderr();
  }
  std::string framed(const std::string &message) const {
    return "<{" + file + ": " + message + "}>\n";
  }

  std::string file;
  pointfile_report report{};
};

// A site the sink refuses is reported in its place among the skipped lines:
// after the lines before it, before the lines after it, with the sink's own
// message first.
TEST_F(PointfileRead, RefusedSitesAreReportedInTheirLinesPlace) {
  sink_state.refuse_above_y = 0.5;
  const std::string err = read("0.1 0.1\n"
                               "0.2 0.9\n"
                               "bad\n"
                               "0.3 0.8\n"
                               "0.4 0.2\n");
  EXPECT_EQ(err, "<{no room for 0.9}>\n" + framed("line 2: no room for 0.9") +
                     framed("line 3: not two numbers") + "<{no room for 0.8}>\n" +
                     framed("line 4: no room for 0.8"));
  EXPECT_EQ(sink_state.taken, (Sites{{0.1, 0.1}, {0.4, 0.2}}));
  EXPECT_EQ(report.sites, 2);
  EXPECT_EQ(report.skipped, 3);
  EXPECT_EQ(report.first_skipped, 2);
  EXPECT_STREQ(report.first_why, "no room for 0.9");
  EXPECT_EQ(::error, 0) << "a refusal is reported and forgotten";
}

// Lines the reader itself rejects never reach the sink: out of the square,
// or left of the sink's sweep position.
TEST_F(PointfileRead, OnlySitesInTheSquareAndAheadOfTheSweepReachTheSink) {
  const std::string err = read("0.2 0.5\n1.5 0.5\n0.6 0.5\n0.5 -1\n0.5 0.5\n", 0.5);
  EXPECT_EQ(sink_state.offered, (Sites{{0.6, 0.5}, {0.5, 0.5}}));
  EXPECT_EQ(err, framed("line 1: behind the sweep line") +
                     framed("line 2: outside the unit square") +
                     framed("line 4: outside the unit square"));
  EXPECT_EQ(report.sites, 2);
}

// Past the few reported lines, skipped lines are only counted: the sites
// around them reach the sink together, in the file's order, and a site the
// sink refuses there is counted with them.
TEST_F(PointfileRead, SitesBetweenCountedLinesGoInOneBatch) {
  sink_state.refuse_above_y = 0.9;
  std::string text;
  Sites want;
  for (int i = 0; i < 100; i++) {
    text += "bad\n";
    const double y = (i % 10) / 10.0 + 0.05;
    char line[64];
    snprintf(line, sizeof line, "0.5 %.2f\n", y);
    text += line;
    want.emplace_back(0.5, std::strtod(line + 4, nullptr));
  }
  const std::string err = read(text);
  EXPECT_EQ(sink_state.offered, want);
  // Five bad lines reported, each after the sites before it; then one
  // batch for the rest.
  EXPECT_EQ(sink_state.batch_size, (std::vector<long>{0, 1, 1, 1, 1, 96}));
  EXPECT_EQ(report.skipped, 100 + 10);
  EXPECT_EQ(report.sites, 90);
  EXPECT_NE(err.find(framed("... and 105 more lines skipped")), std::string::npos) << err;
}

// Files that once lost sites without a word, or held the reader far too
// long: each is read in full and reported, or refused or cut with a message
// that says why.
TEST_F(PointfileRead, CapsAndEncodingsAreReportedInsteadOfLosingSites) {
  std::string cr_only;
  for (int i = 0; i < 1000; i++)
    cr_only += "0.5 " + std::to_string((i + 0.5) / 1000.0) + "\r";
  std::string twenty_lines;
  for (int i = 0; i < 20; i++)
    twenty_lines += "0.5 0." + std::to_string(10 + i) + "\n";
  const std::string utf16le("0\0.\0"
                            "5\0 \0"
                            "0\0.\0"
                            "5\0\n\0",
                            16);
  const std::string utf16be("\0"
                            "0\0.\0"
                            "5\0 \0"
                            "0\0.\0"
                            "5\0\n",
                            16);
  const std::string nul_line("0.1 0.1\n\0"
                             "0.2 0.2\n0.3 0.3\n",
                             25);
  pointfile_limits small;
  small.bytes = 100;
  small.lines = 10;
  struct read_case {
    const char *what;
    std::string text;
    pointfile_limits limits;
    int result;
    long sites_taken;
    std::string message; // a part of what is written to standard error
    int cr_line_ends = 0;
    long nul_bytes = 0;
  };
  const read_case cases[] = {
      {"CR-only line ends",
       cr_only,
       {},
       0,
       1000,
       "1000 lines ended by a carriage return alone, read as line ends",
       1000},
      {"CRLF line ends are not CR-only", "0.1 0.1\r\n0.2 0.2\r\n", {}, 0, 2, "", 0},
      {"a line with a NUL byte", nul_line, {}, 0, 2, "line 2: holds a NUL byte", 0, 1},
      {"UTF-16LE with its byte-order mark",
       "\xFF\xFE" + utf16le,
       {},
       -1,
       0,
       "the file is UTF-16LE text"},
      {"UTF-16BE with its byte-order mark",
       "\xFE\xFF" + utf16be,
       {},
       -1,
       0,
       "the file is UTF-16BE text"},
      {"UTF-16LE without a mark", utf16le, {}, -1, 0, "the file is UTF-16LE text"},
      {"UTF-16BE without a mark", utf16be, {}, -1, 0, "the file is UTF-16BE text"},
      {"over the size cap", std::string(101, '#'), small, -1, 0,
       "101 bytes, more than the 100 bytes a file may have here"},
      {"at the size cap", std::string(99, '#') + "\n", small, 0, 0, ""},
      {"over the line cap", twenty_lines, pointfile_limits{1000, 10, 30}, -1, 10,
       "stopped after line 10: more lines than a file may have here; 10 sites were"},
      {"at the line cap", twenty_lines.substr(0, 90), pointfile_limits{1000, 10, 30}, 0, 10, ""},
      {"past the time allowed", std::string(200000, '#') + "\n0.5 0.5\n",
       pointfile_limits{1 << 20, 100, -1}, -1, 0, "reading took too long"},
  };
  for (const read_case &c : cases) {
    SCOPED_TRACE(c.what);
    sink_state = recording();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
    testing::internal::CaptureStderr();
    EXPECT_EQ(pointfile_read(file.c_str(), pointfile_sink{0.0, record}, report, c.limits),
              c.result);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ((long)sink_state.taken.size(), c.sites_taken);
    EXPECT_EQ(report.cr_line_ends, c.cr_line_ends);
    EXPECT_EQ(report.nul_bytes, c.nul_bytes);
    if (!c.message.empty())
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else
      EXPECT_EQ(err, "");
    error_clear();
  }
}

// Files under /proc and /dev that are endless, or claim to be huge, end
// the read at once with a message instead of holding it for hours.
TEST(PointfileSpecialFiles, ProcAndDevFilesEndQuicklyWithAMessage) {
  struct special {
    const char *name;
    const char *message; // a part of the recorded reason
  };
  const special cases[] = {
      // Refused by its size, or cut at the size cap where it claims none.
      {"/proc/self/pagemap", "a file may have here"},
      {"/dev/zero", "not a regular file"},
      {"/dev/urandom", "not a regular file"},
      {"/proc/self/mem", "cannot read file"},
  };
  for (const special &c : cases) {
    SCOPED_TRACE(c.name);
    if (access(c.name, R_OK) != 0)
      continue; // not on this system
    fflush(stderr);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // A read that does not end is killed here and fails below.
      alarm(5);
      dup2(pipe_fds[1], 2);
      pointfile_report report{};
      const int result = pointfile_read(c.name, pointfile_sink{0.0, record}, report);
      _exit(result == -1 ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string err;
    char buf[512];
    for (ssize_t n; (n = read(pipe_fds[0], buf, sizeof buf)) > 0;)
      err.append(buf, (size_t)n);
    close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "the read did not end within five seconds";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the file was read as points";
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
}

TEST(PointfileWrite, WritesTheHeaderAndOneLineASite) {
  char name[] = "/tmp/pointfile_write_XXXXXX";
  const int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  const double xy[] = {0.5, 0.25, 0.1234567, 1.0};
  ASSERT_EQ(pointfile_write(name, xy, 2), 0);
  std::ifstream in(name, std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text, "#\n#\tquorel pointset (generated)\n#\n"
                  "0.500000 0.250000\n"
                  "0.123457 1.000000\n");
  unlink(name);
}

} // namespace
