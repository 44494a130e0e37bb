// End to end: webspawn starts the viewer on display 0 of 127.0.0.1, served by
// Xvfb over TCP, reports success, and leaves the viewer running there.
#include "launch.h"
#include "text.h"

#include <gtest/gtest.h>
// After GoogleTest: Xlib defines macros such as None that would clash.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <net/if.h>
#include <sched.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Display 0 on TCP port 6000 is wanted, which another X server on this
// machine may hold: a network namespace of the test's own gives it a
// loopback and port of its own. Without the right to make one, the machine's
// own loopback is used.
bool use_private_network() {
  if (unshare(CLONE_NEWNET) != 0)
    return false;
  int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request;
  memset(&request, 0, sizeof request);
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = sock >= 0 && ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  if (sock >= 0)
    close(sock);
  return up;
}

// True once a top-level window of class window_class is on the display.
bool has_window(Display *display, const char *window_class) {
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return false;
  bool found = false;
  for (unsigned i = 0; i < count && !found; ++i) {
    XClassHint hint;
    if (XGetClassHint(display, children[i], &hint)) {
      found = hint.res_class != nullptr && strcmp(hint.res_class, window_class) == 0;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

class LauncherEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    adopt_orphans();
    if (!use_private_network())
      std::cerr << "no private network: using this machine's display 0\n";
    dir = make_temp_dir();
    start_xvfb();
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

  void start_xvfb() {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::string log = dir + "/xvfb.log";
    xvfb = fork();
    ASSERT_GE(xvfb, 0);
    if (xvfb == 0) {
      close(ready[0]);
      int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err >= 0)
        dup2(err, STDERR_FILENO);
      std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", ":0", "-listen", "tcp", "-nolisten", "unix", "-nolisten", "local",
             "-nolock", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", nullptr);
      _exit(127);
    }
    close(ready[1]);
    // Xvfb writes its display number once it accepts connections, or dies.
    std::string number;
    char c;
    ssize_t got;
    while (((got = read(ready[0], &c, 1)) == 1 && c != '\n') || (got < 0 && errno == EINTR))
      if (got == 1)
        number += c;
    close(ready[0]);
    ASSERT_EQ(number, "0") << "Xvfb did not come up on display 0:\n" << read_file(log);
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
    shown = has_window(display, VIEWER_CLASS);
    if (!shown)
      usleep(100000);
  }
  EXPECT_TRUE(shown) << "no " << VIEWER_CLASS << " window on 127.0.0.1:0";

  EXPECT_EQ(end_survivors(launch, SIGTERM), 1) << "the viewer was not running until ended";
}

} // namespace
