// The piece table: how the argument is cut at "+" and where the table ends.
#include "webspawn.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PieceTable : public ::testing::Test {
protected:
  // alloc_pieces runs before every test in this suite, so each test's split_arg calls come after
  // it.
  void SetUp() override { alloc_pieces(); }

  // Runs split_arg on arg and checks the table it leaves. The returned count must match
  // piece_count, and the entry after the last piece must be null. The pieces are then copied out
  // as strings, so "prog+a+" comes back as {"prog", "a", ""} with pieces[3] null.
  static std::vector<std::string> split(const std::string &arg) {
    int count = split_arg(arg.c_str());
    EXPECT_EQ(count, piece_count);
    EXPECT_EQ(pieces[count], nullptr) << "the argument vector must end after the last piece";
    return std::vector<std::string>(pieces, pieces + count);
  }

  // A run of n plus signs, each of them a cut: pluses(3) is "+++", which on its own splits into
  // four empty pieces.
  static std::string pluses(int n) { return std::string(n, '+'); }
};

using Pieces = std::vector<std::string>;
// GoogleTest runs suites named *DeathTest first.
using PieceTableDeathTest = PieceTable;

// Every plus is a cut, so n plus signs give n+1 pieces, and empty pieces are kept at the start, in
// the middle and at the end. An empty argument is one empty piece. Percent codes, backslashes and
// quotes pass through unchanged.
TEST_F(PieceTable, CutsAtEveryPlusAndNowhereElse) {
  struct Case {
    const char *arg;
    Pieces expected;
  } cases[] = {
      {"/usr/bin/quorel", {"/usr/bin/quorel"}},
      {"prog+one+two+three", {"prog", "one", "two", "three"}},
      {"prog+a++b", {"prog", "a", "", "b"}},
      {"prog+a+", {"prog", "a", ""}},
      {"+prog", {"", "prog"}},
      {"+", {"", ""}},
      {"++", {"", "", ""}},
      {"", {""}},
      {"prog+a b+%2B+\\+'x y'+\"q\"", {"prog", "a b", "%2B", "\\", "'x y'", "\"q\""}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(split(c.arg), c.expected) << "argument \"" << c.arg << "\"";
}

TEST_F(PieceTable, FillsTheTableToItsLastEntry) {
  // 254 pieces, the longest with 254 characters: the null entry is the 255th.
  std::string longest(254, 'x');
  // 252 plus signs, then one more before longest: 253 cuts give 254 pieces. These are "prog", 252
  // empty pieces and the 254-character piece.
  std::string arg = "prog" + pluses(252) + "+" + longest;
  Pieces got = split(arg);
  ASSERT_EQ(got.size(), 254u);
  EXPECT_EQ(got.front(), "prog");
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got.back(), longest);
}

// Each case is one past a limit and must end the process with status 1 and exactly one line.
// "prog" followed by 254 plus signs is 255 pieces. A third piece of 255 characters is reported as
// piece 3, so pieces are counted from 1. A lone argument of 300 characters is piece 1.
TEST_F(PieceTableDeathTest, RefusesWhatTheTableCannotHold) {
  EXPECT_EXIT(split_arg(("prog" + pluses(254)).c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: the argument has more than 254 pieces\n$");
  EXPECT_EXIT(split_arg(("prog+ok+" + std::string(255, 'x')).c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: piece 3 of the argument is longer than 254 characters\n$");
  EXPECT_EXIT(split_arg(std::string(300, 'x').c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: piece 1 of the argument is longer than 254 characters\n$");
}

// make_display fills display from the remote host and address. The cases expect the address
// whenever one is given, and the name only when the address is null. An empty name counts as
// unset, and an IPv6 address is put in brackets. 242 characters is the longest name taken:
// "DISPLAY=" (8) + 242 + ":0.0" (4) makes 254 characters.
TEST(DisplaySetting, NamesDisplayZeroOfTheRemoteHost) {
  const std::string longest(242, 'h');
  struct Case {
    const char *remote_host, *remote_addr;
    std::string setting;
  } cases[] = {
      // The name does not resolve to the address: the address it is.
      {"client.example.org", "192.0.2.1", "DISPLAY=192.0.2.1:0.0"},
      {"client.example.org", nullptr, "DISPLAY=client.example.org:0.0"},
      {longest.c_str(), nullptr, "DISPLAY=" + longest + ":0.0"},
      {nullptr, "192.0.2.1", "DISPLAY=192.0.2.1:0.0"},
      {"", "192.0.2.1", "DISPLAY=192.0.2.1:0.0"},
      // The X library reads the display number after the last ":".
      {nullptr, "::1", "DISPLAY=[::1]:0.0"},
      {"[::1]", nullptr, "DISPLAY=[::1]:0.0"},
  };
  for (const Case &c : cases) {
    make_display(c.remote_host, c.remote_addr);
    EXPECT_EQ(std::string(display), c.setting);
  }
}

// Null or empty inputs end the process in the same way, and one character over 242 is refused
// rather than cut.
TEST(DisplaySettingDeathTest, RefusesAMissingOrOversizedHost) {
  EXPECT_EXIT(make_display(nullptr, nullptr), ::testing::ExitedWithCode(1),
              "^webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n$");
  EXPECT_EXIT(make_display("", ""), ::testing::ExitedWithCode(1),
              "^webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n$");
  EXPECT_EXIT(make_display(std::string(243, 'h').c_str(), nullptr), ::testing::ExitedWithCode(1),
              "^webspawn: REMOTE_HOST is longer than 242 characters\n$");
}

} // namespace

namespace {

// The wait for the program's window, five ticks begun in second 1000: how
// long is left at each moment, up to the tick that ends it and not one
// tick beyond (an end a tick late would wait a second more, with nothing
// left to sleep for in it).
TEST(WaitBound, EndsOnItsLastTickAndSleepsUpToIt) {
  // The cases read wait_left(start, now, ticks, left) as follows. It returns true while now is
  // before start + ticks seconds, here 1005.0, and sets left to the time until then. At 1000.4
  // that is 4.6 seconds, and at 1004.999999999 it is one nanosecond. From 1005.0 on it returns
  // false.
  struct Case {
    time_t sec;
    long nsec;
    bool waiting;
    time_t left_sec;
    long left_nsec;
  } cases[] = {
      {1000, 0, true, 5, 0},
      {1000, 400000000, true, 4, 600000000},
      {1004, 400000000, true, 0, 600000000},
      {1004, 999999999, true, 0, 1},
      {1005, 0, false, 0, 0},
      {1005, 800000000, false, 0, 0},
      {1009, 0, false, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.sec << "." << c.nsec);
    const timespec now = {c.sec, c.nsec};
    // -7 in both fields matches none of the expected values, so a true return that leaves left
    // unwritten fails the checks below.
    timespec left = {-7, -7};
    ASSERT_EQ(wait_left(1000, now, 5, left), c.waiting);
    if (c.waiting) {
      EXPECT_EQ(left.tv_sec, c.left_sec);
      EXPECT_EQ(left.tv_nsec, c.left_nsec);
    }
  }
}

// What reaches the server's log of a program's output: one line, however
// many the output had, and no more than the cap.
TEST(LogText, EscapesEveryControlByteAndCutsAtTheCap) {
  struct Case {
    std::string data;
    size_t cap;
    std::string shown;
  } cases[] = {
      {"plain text", 100, "plain text"},
      {"two\nlines\r\n", 100, "two\\nlines\\r\\n"},
      {std::string("nul\0byte", 8), 100, "nul\\x00byte"},
      {"\x1b[2J\x7f\\", 100, "\\x1b[2J\\x7f\\\\"},
      {"[Thu Jan 01 00:00:00] [core:crit] forged\n", 100,
       "[Thu Jan 01 00:00:00] [core:crit] forged\\n"},
      {"abcdef", 6, "abcdef"},
      {"abcdefg", 6, "abcdef..."},
      {"abc\ndef", 4, "abc\\..."},
  };
  // shown escapes newline and carriage return as \n and \r, writes other control bytes and 0x7f as
  // \xHH, and doubles each backslash, so the output stays on one line. cap limits the escaped
  // text, not the input. "abcdef" at cap 6 fits exactly and gets no marker, while "abcdefg"
  // becomes six characters plus "...". "abc\ndef" at cap 4 keeps "abc\", which splits the escape.
  for (const Case &c : cases)
    EXPECT_EQ(shown(c.data.data(), c.data.size(), c.cap), c.shown);
}

class SettingValues : public ::testing::Test {
protected:
  // settings is global. Resetting it to a default Settings before and after each test keeps values
  // set in one test from reaching the next.
  void SetUp() override { settings = Settings(); }
  void TearDown() override { settings = Settings(); }
};
using SettingValuesDeathTest = SettingValues;

// take_setting stores the parsed value and returns true; an unknown name returns false instead of
// ending the process. M multiplies by 2^20 and G by 2^30, so 512M is 536870912. m multiplies by 60
// and h by 3600, so 90m is 5400.
TEST_F(SettingValues, TakeTheirUnits) {
  struct Case {
    const char *name, *value;
    long Settings::*field;
    long expected;
  } cases[] = {
      {"max_viewers", "5", &Settings::max_viewers, 5},
      {"max_per_address", "0", &Settings::max_per_address, 0},
      {"memory_limit", "512M", &Settings::memory_limit, 512L << 20},
      {"memory_limit", "2G", &Settings::memory_limit, 2L << 30},
      {"memory_limit", "0", &Settings::memory_limit, 0},
      {"display_timeout", "3", &Settings::display_timeout, 3},
      {"lifetime", "90m", &Settings::lifetime, 5400},
      {"lifetime", "2h", &Settings::lifetime, 7200},
  };
  for (const Case &c : cases) {
    EXPECT_TRUE(take_setting(c.name, c.value, "test"));
    EXPECT_EQ(settings.*c.field, c.expected) << c.name << "=" << c.value;
  }
  EXPECT_TRUE(take_setting("state_dir", "/run/elsewhere", "test"));
  EXPECT_EQ(settings.state_dir, "/run/elsewhere");
  EXPECT_FALSE(take_setting("colour", "red", "test"));
}

// Each bad value must end the process with status 1 and a message naming its source ("here"), the
// setting and the value in quotes. 99999999999G is refused because 99999999999 × 2^30 is about
// 1.07e20, beyond what a long holds. Patterns without "\n$" match only the start of the message.
TEST_F(SettingValuesDeathTest, RefuseWhatTheyCannotTake) {
  struct Case {
    const char *name, *value, *message;
  } cases[] = {
      {"max_viewers", "many", "^webspawn: here: max_viewers \"many\" is not a count\n$"},
      {"max_viewers", "-1", "^webspawn: here: max_viewers \"-1\" is not a count\n$"},
      {"max_viewers", "5s", "^webspawn: here: max_viewers \"5s\" is not a count\n$"},
      {"memory_limit", "1T",
       "^webspawn: here: memory_limit \"1T\" is not a number of bytes \\(K, M or G may "
       "follow\\)\n$"},
      {"display_timeout", "0",
       "^webspawn: here: display_timeout \"0\" is not a number of seconds, at least 1 \\(m or h "
       "may follow\\)\n$"},
      {"lifetime", "", "^webspawn: here: lifetime \"\" is not a number of seconds"},
      {"state_dir", "run/webspawn",
       "^webspawn: here: state_dir \"run/webspawn\" is not an absolute path\n$"},
      {"memory_limit", "99999999999G", "^webspawn: here: memory_limit \"99999999999G\" is not"},
  };
  for (const Case &c : cases)
    EXPECT_EXIT(take_setting(c.name, c.value, "here"), ::testing::ExitedWithCode(1), c.message)
        << c.name << "=" << c.value;
}

} // namespace
