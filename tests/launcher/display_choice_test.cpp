// Arguments that would move the program to another display, judged against
// the X toolkit itself: the real viewer is started with each argument list
// and says which display it tried to open.
#include "webspawn.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Displays no X server serves, so the viewer fails at once and names the
// one it tried.
const std::string requester = ":9631";
const std::string other = ":9632";
// One of this process's own: the tests run side by side in processes of
// their own, each removing its file at the end.
const std::string include_file =
    "/tmp/webspawn-display-choice." + std::to_string(getpid()) + ".res";

using Args = std::vector<std::string>;

// The display the viewer tries to open when started with args and the
// requester's display in DISPLAY.
std::string display_tried(const Args &args) {
  int out[2];
  if (pipe(out) != 0)
    return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDERR_FILENO);
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("DISPLAY", requester.c_str(), 1);
    std::vector<char *> argv{const_cast<char *>("timeout"), const_cast<char *>("10"),
                             const_cast<char *>(VIEWER_PATH)};
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t got;
  while ((got = read(out[0], buffer, sizeof buffer)) > 0)
    text.append(buffer, static_cast<size_t>(got));
  close(out[0]);
  waitpid(pid, nullptr, 0);
  const std::string lead = "Can't open display: ";
  size_t at = text.find(lead);
  if (at == std::string::npos)
    return "no display error in: " + text;
  size_t end = text.find('\n', at);
  return text.substr(at + lead.size(), end - at - lead.size());
}

// webspawn's verdict: the index of the argument it refuses, 0 for none.
int verdict(const Args &args) {
  alloc_pieces();
  Args all{"quorel"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (const std::string &a : all)
    argv.push_back(const_cast<char *>(a.c_str()));
  take_args(static_cast<int>(argv.size()), argv.data());
  return display_choice();
}

class DisplayChoice : public ::testing::Test {
protected:
  static void SetUpTestSuite() { std::ofstream(include_file) << "*display: " << other << "\n"; }
  static void TearDownTestSuite() { remove(include_file.c_str()); }
};

TEST_F(DisplayChoice, EveryWayTheToolkitMovesTheDisplayIsRefused) {
  const Args moving[] = {
      {"-display", other},
      {"-d", other},
      {"-dis", other},
      {"-displa", other},
      {"-geometry", "400x300", "-di", other},
      {"-xrm", "*display: " + other},
      {"-xr", "*display: " + other},
      {"-xrm", "?.display: " + other},
      {"-xrm", "*.display: " + other},
      {"-xrm", "?*display: " + other},
      {"-xrm", " \t*display \t: " + other},
      {"-xrm", "#include \"" + include_file + "\""},
      {"-xrm", "#  include \"" + include_file + "\""},
  };
  for (const Args &args : moving) {
    SCOPED_TRACE(args.back());
    ASSERT_EQ(display_tried(args), other) << "the toolkit no longer moves the display this way";
    EXPECT_GT(verdict(args), 0);
  }
}

TEST_F(DisplayChoice, WhatTheToolkitMayReadOtherwiseIsRefusedToo) {
  // Forms that this toolkit ignores but a reading of the same arguments
  // elsewhere (another version, the class name, a second line) could take
  // for the display, and a few that are simply not worth telling apart.
  const Args suspect[] = {
      {"-display=" + other},
      {"-display" + other},
      {"-xrm", "*Display: " + other},
      {"-xrm", "*DISPLAY: " + other},
      {"-xrm", "quorel.display: " + other},
      {"-x", "*display: " + other},
      {"-xrm", "*disp\\\nlay: " + other},
      {"-xrm", "*background: red\n*display: " + other},
      {"-title", "-display", other},
      {"-xrm", "! *display: " + other},
  };
  for (const Args &args : suspect) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(display_tried(args), requester);
    EXPECT_GT(verdict(args), 0);
  }
}

TEST_F(DisplayChoice, OrdinaryArgumentsPassAndKeepTheDisplay) {
  const Args ordinary[] = {
      {},
      {"-geometry", "400x300"},
      {"-title", "display"},
      {"-name", "display"},
      {"-xrm", "*background: red"},
      {"-xrm", "*displayWidth: 3"},
      {"-xrm", "*display.foo: " + other},
      {"-foo"},
      {"-dpi", "96"},
      {"-"},
  };
  for (const Args &args : ordinary) {
    SCOPED_TRACE(args.empty() ? "no arguments" : args.back());
    EXPECT_EQ(verdict(args), 0);
    EXPECT_EQ(display_tried(args), requester);
  }
}

} // namespace
