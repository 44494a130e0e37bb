// webspawn as a web server runs it: its standard output, standard error and
// exit status, and the programs it starts or does not start.
#include "launch.h"

#include <csignal>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

const std::string chatter = CHATTER_PATH;
const std::string stay_alive = STAY_ALIVE_PATH;
const std::string not_executable = NOT_EXECUTABLE_PATH;
const char *const host = "client.example.org";

class Launcher : public ::testing::Test {
protected:
  static void SetUpTestSuite() { adopt_orphans(); }

  void SetUp() override {
    ASSERT_EQ(chatter.find('+'), std::string::npos) << "helpers must not live under a '+'";
    dir = make_temp_dir();
  }

  void TearDown() override {
    for (const Launch &launch : launches)
      forget(launch);
    remove_dir(dir);
  }

  Launch start(const std::vector<std::string> &args, const char *remote_host = host,
               bool refuse_fork = false) {
    launches.push_back(start_launcher(args, remote_host, dir, refuse_fork));
    return launches.back();
  }

  Result run(const std::vector<std::string> &args, const char *remote_host = host) {
    return finish_launcher(start(args, remote_host));
  }

  std::string dir;
  std::vector<Launch> launches;
};

// What the chatter helper writes, both streams together, when started with
// argv and the display setting display.
std::string chatter_says(const std::vector<std::string> &argv, const std::string &display) {
  std::string text = "argc " + std::to_string(argv.size()) + "\n";
  for (size_t i = 0; i < argv.size(); ++i)
    text += "argv[" + std::to_string(i) + "] <" + argv[i] + ">\n";
  return text + "DISPLAY <" + display + ">\n";
}

TEST_F(Launcher, RefusesWithoutStartingAnything) {
  const std::string usage = "usage: webspawn program[+argument]...\n";
  const std::string too_long_host(243, 'h');
  struct Case {
    const char *what;
    std::vector<std::string> args;
    const char *remote_host;
    std::string err;
  } cases[] = {
      {"no argument", {}, host, usage},
      {"two arguments", {chatter, "x"}, host, usage},
      {"REMOTE_HOST unset", {chatter}, nullptr, "webspawn: REMOTE_HOST is not set\n"},
      {"REMOTE_HOST empty", {chatter}, "", "webspawn: REMOTE_HOST is empty\n"},
      {"REMOTE_HOST too long",
       {chatter},
       too_long_host.c_str(),
       "webspawn: REMOTE_HOST is longer than 242 characters\n"},
      {"255 pieces, the last one empty",
       {chatter + std::string(254, '+')},
       host,
       "webspawn: the argument has more than 254 pieces\n"},
      {"a piece of 255 characters",
       {chatter + "+" + std::string(255, 'p')},
       host,
       "webspawn: piece 2 of the argument is longer than 254 characters\n"},
      {"missing program",
       {"/nonexistent/webspawn-test"},
       host,
       "/nonexistent/webspawn-test: No such file or directory\n"},
      {"missing program with arguments",
       {"/nonexistent/webspawn-test+-a+b"},
       host,
       "/nonexistent/webspawn-test: No such file or directory\n"},
      {"empty argument", {""}, host, ": No such file or directory\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Result result = run(c.args, c.remote_host);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
    EXPECT_TRUE(no_children()) << "a child was started";
  }
}

TEST_F(Launcher, ReportsAFailedProcessCreation) {
  Result result = finish_launcher(start({chatter + "+x"}, host, true));
  ASSERT_NE(result.status, 124) << "this system cannot refuse forks to a test";
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "webspawn: cannot start " + chatter + ": Resource temporarily unavailable\n");
  EXPECT_TRUE(no_children());
}

TEST_F(Launcher, CopiesEverythingAnEarlyDeathWrote) {
  const std::string long_host(242, 'h');
  const std::string long_piece(254, 'p');
  std::vector<std::string> full_argv{chatter, "first"};
  std::string full_arg = chatter + "+first";
  while (full_argv.size() < 253) {
    full_argv.push_back("");
    full_arg += "+";
  }
  full_argv.push_back(long_piece);
  full_arg += "+" + long_piece;

  struct Case {
    const char *what;
    std::string arg;
    std::string remote_host;
    std::string err;
  } cases[] = {
      {"program alone", chatter, host, chatter_says({chatter}, std::string(host) + ":0.0")},
      {"three words", chatter + "+-geometry+300x200+-foo", "127.0.0.1",
       chatter_says({chatter, "-geometry", "300x200", "-foo"}, "127.0.0.1:0.0")},
      {"empty pieces", chatter + "+a++b+", host,
       chatter_says({chatter, "a", "", "b", ""}, std::string(host) + ":0.0")},
      {"full table and longest host", full_arg, long_host,
       chatter_says(full_argv, long_host + ":0.0")},
      {"not executable", not_executable, host, not_executable + ": Permission denied\n"},
      {"not executable, with arguments", not_executable + "+x", host,
       not_executable + ": Permission denied\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Result result = run({c.arg}, c.remote_host.c_str());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(Launcher, NoticesADeathDuringTheWait) {
  Result result = run({"/bin/sh+-c+sleep 1; echo to stdout; echo to stderr >&2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "to stdout\nto stderr\n");
}

TEST_F(Launcher, ReportsASurvivorWithOneEmptyLineAndLeavesItRunning) {
  // Each run waits out the whole time, so they share it.
  Launch alone = start({stay_alive});
  Launch with_pieces = start({stay_alive + "+x++y+"});
  for (const Launch &launch : {alone, with_pieces}) {
    Result result = finish_launcher(launch);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(survivor_running(launch));
    EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
  }
}

} // namespace
