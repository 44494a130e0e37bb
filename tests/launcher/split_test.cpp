// The piece table: how the argument is cut at "+" and where the table ends.
#include "webspawn.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class PieceTable : public ::testing::Test {
protected:
  void SetUp() override { alloc_pieces(); }

  static std::vector<std::string> split(const std::string &arg) {
    int count = split_arg(arg.c_str());
    EXPECT_EQ(count, piece_count);
    EXPECT_EQ(pieces[count], nullptr) << "the argument vector must end after the last piece";
    return std::vector<std::string>(pieces, pieces + count);
  }

  static std::string pluses(int n) { return std::string(n, '+'); }
};

using Pieces = std::vector<std::string>;
// GoogleTest runs suites named *DeathTest first.
using PieceTableDeathTest = PieceTable;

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
  std::string arg = "prog" + pluses(252) + "+" + longest;
  Pieces got = split(arg);
  ASSERT_EQ(got.size(), 254u);
  EXPECT_EQ(got.front(), "prog");
  EXPECT_EQ(got[1], "");
  EXPECT_EQ(got.back(), longest);
}

TEST_F(PieceTableDeathTest, RefusesWhatTheTableCannotHold) {
  EXPECT_EXIT(split_arg(("prog" + pluses(254)).c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: the argument has more than 254 pieces\n$");
  EXPECT_EXIT(split_arg(("prog+ok+" + std::string(255, 'x')).c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: piece 3 of the argument is longer than 254 characters\n$");
  EXPECT_EXIT(split_arg(std::string(300, 'x').c_str()), ::testing::ExitedWithCode(1),
              "^webspawn: piece 1 of the argument is longer than 254 characters\n$");
}

TEST(DisplaySetting, NamesDisplayZeroOfTheRemoteHost) {
  const std::string longest(242, 'h');
  struct Case {
    const char *remote_host, *remote_addr;
    std::string setting;
  } cases[] = {
      {"client.example.org", "192.0.2.1", "DISPLAY=client.example.org:0.0"},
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

TEST(DisplaySettingDeathTest, RefusesAMissingOrOversizedHost) {
  EXPECT_EXIT(make_display(nullptr, nullptr), ::testing::ExitedWithCode(1),
              "^webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n$");
  EXPECT_EXIT(make_display("", ""), ::testing::ExitedWithCode(1),
              "^webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n$");
  EXPECT_EXIT(make_display(std::string(243, 'h').c_str(), nullptr), ::testing::ExitedWithCode(1),
              "^webspawn: REMOTE_HOST is longer than 242 characters\n$");
}

} // namespace
