// End to end: webspawn starts the viewer on display 0 of 127.0.0.1, served by
// Xvfb over TCP, reports success, and leaves the viewer running there.
#include "launch.h"
#include "text.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None that would clash.
#include "tcp_display.h"

#include <arpa/inet.h>
#include <csignal>
#include <iostream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class LauncherEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    adopt_orphans();
    if (!use_private_network())
      std::cerr << "no private network: using this machine's display 0\n";
    dir = make_temp_dir();
    xvfb = start_tcp_xvfb(dir + "/xvfb.log");
    ASSERT_GT(xvfb, 0) << "Xvfb did not come up on display 0:\n" << read_file(dir + "/xvfb.log");
  }

  void TearDown() override {
    if (display != nullptr)
      XCloseDisplay(display);
    forget(launch);
    if (xvfb > 0) {
      kill(xvfb, SIGTERM);
      waitpid(xvfb, nullptr, 0);
    }
    remove_dir(dir);
  }

  std::string dir;
  pid_t xvfb = -1;
  Launch launch;
  Display *display = nullptr;
};

TEST_F(LauncherEndToEnd, ViewerStartsOnTheRequestingHostsDisplayAndOutlivesTheLauncher) {
  Setting setting;
  setting.remote_host = "127.0.0.1";
  setting.allow_list = dir + "/allow";
  setting.env = viewer_settings(dir);
  write_file(setting.allow_list, std::string(VIEWER_PATH) + "\n");
  launch = start_launcher({VIEWER_PATH}, dir, setting);
  Result result = finish_launcher(launch);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.out, "\n");
  ASSERT_EQ(result.status, 0);
  ASSERT_TRUE(survivor_running(launch)) << "the viewer ended with the launcher";

  display = XOpenDisplay("127.0.0.1:0");
  ASSERT_NE(display, nullptr);
  // The window is normally up long before the launcher is done; the bound
  // only keeps a broken viewer from hanging the test.
  bool shown = false;
  for (int tries = 0; tries < 300 && !shown && survivor_running(launch); ++tries) {
    shown = !windows_of_class(display, VIEWER_CLASS).empty();
    if (!shown)
      usleep(100000);
  }
  EXPECT_TRUE(shown) << "no " << VIEWER_CLASS << " window on 127.0.0.1:0";

  EXPECT_EQ(end_survivors(launch, SIGTERM), 1) << "the viewer was not running until ended";
}

// A display that takes the connection and never answers: the viewer gives
// up when its display time is out, and webspawn reports that with the
// viewer's own words and leaves nothing running.
TEST_F(LauncherEndToEnd, ADisplayThatNeverAnswersFailsTheRequestInTime) {
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);
  xvfb = -1;
  const int silent = silent_display(INADDR_LOOPBACK);
  ASSERT_GE(silent, 0) << "cannot listen on port 6000";
  Setting setting;
  setting.remote_host = "127.0.0.1";
  setting.allow_list = dir + "/allow";
  setting.env = viewer_settings(dir);
  setting.env.push_back("WEBSPAWN_DISPLAY_TIMEOUT=2");
  write_file(setting.allow_list, std::string(VIEWER_PATH) + "\n");
  launch = start_launcher({VIEWER_PATH}, dir, setting);
  Result result = finish_launcher(launch);
  close(silent);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, std::string("webspawn: ") + VIEWER_PATH +
                            " ended: quorel: no answer from the display 127.0.0.1:0.0 within 2 "
                            "seconds\n");
  EXPECT_FALSE(survivor_running(launch)) << "the viewer was left behind";
}

} // namespace
