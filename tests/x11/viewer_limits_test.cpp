// The viewer's own limits, in a private Xvfb: Export refuses a picture with
// more pixels than exportPixelLimit allows, in every file type; a drawing
// area destroyed by another client ends the viewer with status 0 after
// saving its sites in a recovery file; and a forgotten viewer ends by
// itself, when idle too long or when its lifetime is up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "text.h"
#include "x11_harness.h"

using namespace x11;
using namespace std::chrono_literals;

namespace {

testing::Environment *const server = register_server();

class ViewerLimits : public ViewerFixture {
protected:
  ViewerLimits() : ViewerFixture(QUOREL_PATH, "limits") {}

  // Keys with the pointer over the drawing area.
  void keys(const std::string &what) {
    // The pointer sits at (275, 200), the centre of the 550 x 400 drawing area, so the keys go to
    // the viewer's main window.
    pointer_to(simple, 275, 200);
    ASSERT_EQ(sh("xdotool key --delay 5 " + what), 0);
  }

  // Ctrl-e opens the file-name dialog. The name is typed with the pointer at a corner of the
  // drawing area, then confirmed with Return. The helper only returns once the dialog is no longer
  // viewable, so the checks that follow see the export's result.
  void export_as(const std::string &name) {
    keys("ctrl+e");
    Window input = find_toplevel("input", 10s);
    ASSERT_NE(input, 0u) << "dialog did not pop up";
    pointer_to(simple, 10, 390);
    ASSERT_EQ(sh("xdotool type --delay 5 '" + name + "'"), 0);
    ASSERT_EQ(sh("xdotool key Return"), 0);
    ASSERT_TRUE(wait_until([&] { return !viewable(input); }, 10s));
  }
};

TEST_F(ViewerLimits, ExportRefusesAPictureAboveThePixelLimitInEveryFileType) {
  // 550 x 400 is 220,000 pixels.
  start({"-xrm", "*exportPixelLimit: 200000"});
  // SCOPED_TRACE tags each failure with the file name. This tells the three file types apart in
  // the output.
  for (const std::string name : {"big.png", "big.svg", "big.pdf"}) {
    SCOPED_TRACE(name);
    export_as(name);
    const std::string message = name + ": the picture would have 550 x 400 pixels, more than the "
                                       "200000 that exportPixelLimit allows";
    // This polls the viewer's standard error for up to 10 seconds. The expected text quotes both
    // the picture's size and the configured limit.
    EXPECT_TRUE(wait_until([&] { return proc.err().find(message) != std::string::npos; }, 10s))
        << proc.err();
    // access with F_OK returns nonzero when no file exists at the path. So this passes only if
    // nothing was written.
    EXPECT_NE(access((dir + "/" + name).c_str(), F_OK), 0) << "the file was written";
  }
  EXPECT_TRUE(proc.running());
}

TEST_F(ViewerLimits, ExportWritesAPictureAtThePixelLimit) {
  // The limit equals 550 * 400 = 220000 exactly, so a picture at the limit must be written.
  start({"-xrm", "*exportPixelLimit: 220000"});
  export_as("fits.png");
  EXPECT_TRUE(wait_until([&] { return access((dir + "/fits.png").c_str(), R_OK) == 0; }, 10s))
      << proc.err();
}

TEST_F(ViewerLimits, ADestroyedDrawingAreaEndsTheViewerAfterSavingItsSites) {
  // TMPDIR is set only around start, so the recovery file lands in the test directory and later
  // tests don't inherit it.
  setenv("TMPDIR", dir.c_str(), 1);
  start();
  unsetenv("TMPDIR");
  // At 550 pixels per world unit, these clicks are the sites (0.2, 0.2) and (0.8, 0.3).
  pointer_to(simple, 110, 110);
  ASSERT_EQ(sh("xdotool click 1"), 0);
  pointer_to(simple, 440, 165);
  ASSERT_EQ(sh("xdotool click 1"), 0);
  // At least 40 blue pixels means both discs have been drawn.
  wait_for(
      simple, [](const image &i) { return i.count(blue) >= 40; }, "the two sites");
  destroy_window(simple);
  EXPECT_EQ(proc.wait_exit(20s), 0);
  const std::string said = "quorel: the drawing area was destroyed; its sites are saved in ";
  const std::string err = proc.err();
  const size_t at = err.find(said);
  ASSERT_NE(at, std::string::npos) << err;
  // The path runs from the end of the message to the line's end. If there is no newline, find
  // gives npos and substr takes the rest of stderr.
  const std::string path = err.substr(at + said.size(), err.find('\n', at) - at - said.size());
  // rfind at position 0 returning 0 is a prefix test.
  EXPECT_EQ(path.rfind(dir + "/quorel-recovery-", 0), 0u) << path;
  // Two site lines after the comment header.
  const std::string saved = read_file(path);
  int sites = 0;
  // Each non-empty line not starting with '#' counts as a site. A last line without a newline is
  // counted too.
  for (size_t start = 0; start < saved.size();) {
    size_t end = saved.find('\n', start);
    if (end == std::string::npos)
      end = saved.size();
    sites += end > start && saved[start] != '#';
    start = end + 1;
  }
  EXPECT_EQ(sites, 2) << saved;
}

struct Ending {
  const char *what;
  std::vector<std::string> args;
  // The other fields: what names the instance, args go to start, and message must appear on
  // stderr.
  const char *lifetime; // QUOREL_LIFETIME_LIMIT, or null
  const char *message;
};

class ForgottenViewer : public ViewerLimits, public testing::WithParamInterface<Ending> {};

TEST_P(ForgottenViewer, EndsByItselfWithStatusZero) {
  const Ending &e = GetParam();
  if (e.lifetime != nullptr)
    setenv("QUOREL_LIFETIME_LIMIT", e.lifetime, 1);
  start(e.args);
  // Unset right after start, so the limit reaches only this viewer.
  unsetenv("QUOREL_LIFETIME_LIMIT");
  // The 30-second wait leaves ample time past the 2-second limits.
  EXPECT_EQ(proc.wait_exit(30s), 0);
  EXPECT_NE(proc.err().find(e.message), std::string::npos) << proc.err();
}

INSTANTIATE_TEST_SUITE_P(
    Limits, ForgottenViewer,
    testing::Values(Ending{"Idle",
                           {"-xrm", "*idleTimeout: 2"},
                           nullptr,
                           "quorel: no input for 2 seconds (idleTimeout); ending"},
                    Ending{"Lifetime",
                           {"-xrm", "*idleTimeout: 0"},
                           "2",
                           "quorel: running for 2 seconds, the most allowed here; ending"}),
    [](const testing::TestParamInfo<Ending> &info) { return std::string(info.param.what); });

} // namespace
