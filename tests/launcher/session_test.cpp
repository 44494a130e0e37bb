// The browser mode's bookkeeping without a web server: tokens, the screen a
// request asks for, the page, the settings, and the reaping of sessions
// whose supervisor is gone.
#include "browser.h"
#include "launch.h"
#include "text.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Across 64 tokens, any ORs together the hex digits seen at each position and all ANDs them. Only
// if every bit was both set and clear at some point do they end as all 'f' and all '0'. A position
// that always reads '7' leaves '7' in both.
TEST(SessionToken, IsFreshRandomHexWithEveryBitInUse) {
  std::set<std::string> seen;
  std::string any(2 * TOKEN_BYTES, '0'), all(2 * TOKEN_BYTES, 'f');
  for (int i = 0; i < 64; ++i) {
    const std::string token = new_token();
    ASSERT_EQ(token.size(), 2 * TOKEN_BYTES);
    ASSERT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    seen.insert(token);
    // Which bits were ever set, and which were ever clear: a byte left
    // unfilled or a digit out of range shows as a bit that never changes.
    for (size_t i = 0; i < token.size(); ++i) {
      // The inner i shadows the outer loop's i.
      const int digit = std::stoi(token.substr(i, 1), nullptr, 16);
      any[i] = "0123456789abcdef"[std::stoi(any.substr(i, 1), nullptr, 16) | digit];
      all[i] = "0123456789abcdef"[std::stoi(all.substr(i, 1), nullptr, 16) & digit];
    }
  }
  EXPECT_EQ(seen.size(), 64u);
  EXPECT_EQ(any, std::string(2 * TOKEN_BYTES, 'f')) << "bits never set";
  EXPECT_EQ(all, std::string(2 * TOKEN_BYTES, '0')) << "bits never clear";
}

// A size needs both numbers, so "800x" and "x600" have none, and a position alone has none.
// "99999999x1" is refused outright here, while the bounds of the screen are checked elsewhere.
TEST(SessionScreen, ReadsTheSizeOfAnXGeometry) {
  struct Case {
    const char *geometry;
    bool has_size;
    int width, height;
  } cases[] = {
      {"800x600", true, 800, 600},
      {"=640X480+10-20", true, 640, 480},
      {"1024x768+0+0", true, 1024, 768},
      {"+10+10", false, 0, 0},
      {"800", false, 0, 0},
      {"x600", false, 0, 0},
      {"800x", false, 0, 0},
      {"99999999x1", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case &c : cases) {
    ScreenSize size;
    EXPECT_EQ(size_of_geometry(c.geometry, size), c.has_size) << c.geometry;
    if (c.has_size) {
      EXPECT_EQ(std::to_string(size.width) + "x" + std::to_string(size.height),
                std::to_string(c.width) + "x" + std::to_string(c.height))
          << c.geometry;
    }
  }
  // Every prefix of -geometry down to -g counts. Longer forms, a second dash, and the capital -G
  // do not.
  for (const char *option : {"-g", "-geom", "-geometry"})
    EXPECT_TRUE(is_geometry_option(option)) << option;
  for (const char *option : {"-", "-geometryx", "-gx", "--geometry", "geometry", "-G"})
    EXPECT_FALSE(is_geometry_option(option)) << option;
}

class SessionRequest : public ::testing::Test {
protected:
  void SetUp() override { alloc_pieces(); }
  // pieces_text joins the pieces with spaces and flags an array that lacks its closing null.
  std::string pieces_text() const {
    std::string text;
    for (int i = 0; i < piece_count; ++i)
      text += std::string(i ? " " : "") + pieces[i];
    return pieces[piece_count] == nullptr ? text : text + " (not closed)";
  }
};

TEST_F(SessionRequest, TheScreenFitsTheRequestedGeometryElseTheProgramFillsTheDefault) {
  // The request is split on '+'. The final -geometry is the value of -xrm, so only -geom gives the
  // size.
  split_arg("quorel+-geom+800x600+-xrm+-geometry");
  ScreenSize size = screen_for_request();
  EXPECT_EQ(size.width, 800);
  EXPECT_EQ(size.height, 600);
  EXPECT_EQ(pieces_text(), "quorel -geom 800x600 -xrm -geometry");

  // Here -xrm takes "-geometry" as its value, so 5000x5000 is a plain argument. No size is asked
  // for, the default applies, and a matching -geometry is appended.
  split_arg("quorel+-xrm+-geometry+5000x5000");
  size = screen_for_request();
  EXPECT_EQ(size.width, DEFAULT_SCREEN.width);
  EXPECT_EQ(pieces_text(), "quorel -xrm -geometry 5000x5000 -geometry 1024x768+0+0");
}

using SessionRequestDeathTest = SessionRequest;
TEST_F(SessionRequestDeathTest, RefusesAScreenOutsideItsBounds) {
  // 5000 exceeds the 3840 width, and 100x100 is below 200x150.
  for (const char *request : {"quorel+-geometry+5000x600", "quorel+-g+100x100"}) {
    split_arg(request);
    EXPECT_EXIT(screen_for_request(), ::testing::ExitedWithCode(1),
                "webspawn: geometry \"[0-9x]+\" is not from 200x150 to 3840x2160");
  }
}

TEST(SessionPage, FillsEveryNameAndEscapesTheProgram) {
  // The program's path appears only as its last part, HTML-escaped in the title, which is why
  // "/opt/" must be absent.
  const std::string page = browser_page(BROWSER_PAGE_TEMPLATE, "0123abcd", "/opt/a<b>&\"c'");
  EXPECT_EQ(page.find("{{"), std::string::npos) << "a name was left unfilled";
  EXPECT_NE(page.find("/webspawn/bridge?token=0123abcd\""), std::string::npos);
  EXPECT_NE(page.find("import RFB from \"/novnc/core/rfb.js\""), std::string::npos);
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&#39;</title>"), std::string::npos);
  EXPECT_EQ(page.find("/opt/"), std::string::npos);
}

// settings is shared, so it is reset at the end. The refused takes run in the death tests'
// children and leave this process's settings unchanged.
TEST(SessionSettingsDeathTest, RefusesAPortOrAPathThePageCannotCarry) {
  EXPECT_TRUE(take_setting("bridge_port", "6081", "test"));
  EXPECT_EQ(settings.bridge_port, 6081);
  EXPECT_TRUE(take_setting("novnc_url", "/static/novnc-1.3", "test"));
  EXPECT_EQ(settings.novnc_url, "/static/novnc-1.3");
  EXPECT_EXIT(take_setting("bridge_port", "65536", "test"), ::testing::ExitedWithCode(1),
              "bridge_port \"65536\" is not a port number");
  EXPECT_EXIT(take_setting("bridge_port", "0", "test"), ::testing::ExitedWithCode(1),
              "is not a port number");
  for (const char *url : {"novnc", "/a\"b", "/a b", "/a?b", ""})
    EXPECT_EXIT(take_setting("bridge_url", url, "test"), ::testing::ExitedWithCode(1),
                "bridge_url .* is not a path starting with")
        << url;
  EXPECT_EXIT(take_setting("grace", "0", "test"), ::testing::ExitedWithCode(1), "grace");
  settings = Settings();
}

// A child that waits to be ended; reaped by the caller.
pid_t sleeper() {
  pid_t pid = fork();
  if (pid == 0) {
    // pause returns only once a signal that is handled arrives; SIGKILL ends the child first.
    pause();
    _exit(0);
  }
  return pid;
}

// Whether the child was ended by SIGKILL within the wait (and reaps it).
bool killed(pid_t pid) {
  // The poll lasts up to 200 × 10 ms, 2 seconds. On timeout the child is killed and reaped, and
  // the result is false.
  for (int tries = 0; tries < 200; ++tries) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return false;
}

class StaleSessions : public ::testing::Test {
protected:
  void SetUp() override {
    // Each test has its own state directory with empty sessions and tokens subdirectories.
    state = make_temp_dir();
    std::filesystem::create_directory(sessions_dir(state));
    std::filesystem::create_directory(tokens_dir(state));
  }
  void TearDown() override { remove_dir(state); }

  // A session with a supervisor and children as recorded lines.
  void make_session(const std::string &id, const std::string &supervisor,
                    const std::string &children) {
    const std::string dir = sessions_dir(state) + "/" + id;
    std::filesystem::create_directory(dir);
    // The session file records the supervisor's process line, and children records the programs to
    // end. The token points at the session's socket.
    write_file(dir + "/session", supervisor);
    write_file(dir + "/children", children);
    write_file(dir + "/vnc.sock", "");
    write_file(tokens_dir(state) + "/" + id, token_line("t-" + id, dir + "/vnc.sock"));
  }
  bool exists(const std::string &path) { return std::filesystem::exists(path); }

  std::string state;
};

TEST_F(StaleSessions, AreEndedAndRemovedWhileLiveOnesAndOtherProcessesStay) {
  // orphan plays a session's program. stranger is a live process whose number is recorded with a
  // wrong start time.
  const pid_t orphan = sleeper(), stranger = sleeper();
  const std::string orphan_line = process_line(orphan);
  ASSERT_FALSE(orphan_line.empty());
  // A supervisor that is gone: a live process's id with another start time,
  // as when the number has been given out again.
  const std::string gone = std::to_string(stranger) + " 1\n";
  // This test process supervises live, so live stays. Its child line is the orphan, which stale
  // lists too.
  make_session("live", process_line(getpid()), orphan_line);
  make_session("stale", gone, orphan_line + gone);
  // Empty records count as a session with no supervisor.
  make_session("unrecorded", "", "");
  // A token with no session directory behind it.
  write_file(tokens_dir(state) + "/lost", "t-lost: unix_socket:/nowhere\n");

  // Two are counted, while three ids vanish from both directories.
  EXPECT_EQ(reap_stale_sessions(state), 2);
  EXPECT_TRUE(exists(sessions_dir(state) + "/live/session"));
  EXPECT_TRUE(exists(tokens_dir(state) + "/live"));
  for (const char *id : {"stale", "unrecorded", "lost"}) {
    EXPECT_FALSE(exists(sessions_dir(state) + "/" + id)) << id;
    EXPECT_FALSE(exists(tokens_dir(state) + "/" + id)) << id;
  }
  // The orphan is ended through stale's record even though live also lists it.
  EXPECT_TRUE(killed(orphan)) << "the stale session's program was left running";
  // The stranger matches by number only, since its start time is recorded as 1, so it must live.
  EXPECT_EQ(kill(stranger, 0), 0) << "a process that only had a recorded number was ended";
  kill(stranger, SIGKILL);
  waitpid(stranger, nullptr, 0);
}

} // namespace
