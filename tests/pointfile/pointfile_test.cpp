// The point-file module on its own, with a sink that records what reaches
// it and refuses what it is told to: the order in which refused and skipped
// lines are reported, what never reaches the sink, and the written text.
// Links no engine, which is the point of the module.
#include "pointfile.h"

#include <gtest/gtest.h>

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
