// Recorded errors, diagnostics and fatal messages on standard error.
#include "error.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(ErrorSet, RecordsTheTextAndEchoesItFramedOnOneLine) {
  error_clear();
  CaptureStderr();
  // One call both echoes the framed text with a newline and keeps it for error_get, setting the
  // flag to one.
  error_set("tree insane");
  EXPECT_EQ(GetCapturedStderr(), "<{tree insane}>\n");
  EXPECT_STREQ(error_get(), "tree insane");
  EXPECT_EQ(error, 1);
}

TEST(ErrorSet, FormatsItsArguments) {
  CaptureStderr();
  error_set("tree_insert: bad pos %d", 7);
  EXPECT_EQ(GetCapturedStderr(), "<{tree_insert: bad pos 7}>\n");
  EXPECT_STREQ(error_get(), "tree_insert: bad pos 7");
}

TEST(ErrorSet, EachCallReplacesThePreviousMessage) {
  CaptureStderr();
  error_set("first %s", "message");
  // Each call echoes, so both texts reach standard error, but only the last is kept.
  error_set("second");
  EXPECT_EQ(GetCapturedStderr(), "<{first message}>\n<{second}>\n");
  EXPECT_STREQ(error_get(), "second");
  EXPECT_EQ(error, 1);
}

TEST(ErrorClear, ResetsTheFlagAndTextSilently) {
  error_set("something");
  CaptureStderr();
  error_clear();
  EXPECT_EQ(GetCapturedStderr(), "");
  // After clearing, error_get gives a fixed placeholder, not an empty text.
  EXPECT_STREQ(error_get(), "<no error>");
  EXPECT_EQ(error, 0);
}

TEST(Warn, WritesExactlyTheTextWithoutTouchingTheRecordedError) {
  error_set("kept");
  CaptureStderr();
  // warn adds no framing and no newline, so successive calls join into one line.
  warn("edges");
  warn("->0x%x", 0xbeefu);
  warn("->0\n");
  EXPECT_EQ(GetCapturedStderr(), "edges->0xbeef->0\n");
  EXPECT_STREQ(error_get(), "kept");
  EXPECT_EQ(error, 1);
}

// The buffer holds 1023 characters and the terminator; anything longer is
// cut rather than written past the end.
TEST(ErrorSet, LongMessagesAreCutToTheBuffer) {
  struct Case {
    size_t length;
    size_t kept;
  };
  // Lengths just under, at, one over and far over the buffer; kept is the stored length, so 5000
  // characters keep 1023.
  for (Case c : {Case{1022, 1022}, Case{1023, 1023}, Case{1024, 1023}, Case{5000, 1023}}) {
    SCOPED_TRACE(c.length);
    std::string text(c.length, 'x');
    // A letter every hundred characters means a cut taken from the wrong place would not match the
    // prefix.
    for (size_t i = 0; i < c.length; i += 100)
      text[i] = static_cast<char>('a' + (i / 100) % 26);
    CaptureStderr();
    error_set("%s", text.c_str());
    std::string echoed = GetCapturedStderr();
    EXPECT_EQ(std::string(error_get()), text.substr(0, c.kept));
    EXPECT_EQ(error, 1);
    ASSERT_GE(echoed.size(), 5u);
    EXPECT_EQ(echoed.substr(0, 2), "<{");
    EXPECT_EQ(echoed.substr(echoed.size() - 3), "}>\n");
    // The only newline is the last character, so even a cut message is echoed on one line.
    EXPECT_EQ(echoed.find('\n'), echoed.size() - 1);
  }
}

// What the exit handler sees proves both that the exit was an ordinary one
// and that the recorded error was left alone.
static void report_recorded_error() {
  std::fprintf(stderr, "[%s|%d]", error_get(), error);
}

TEST(ErrorFatalDeathTest, WritesTheTextAsIsAndExitsWithStatusOne) {
  EXPECT_EXIT(
      {
        error_clear();
        std::atexit(report_recorded_error);
        error_fatal("malloc returned zero");
      },
      testing::ExitedWithCode(1), "^malloc returned zero\\[<no error>\\|0\\]$");
}

TEST(ErrorFatalDeathTest, FormatsItsArguments) {
  // The formatted text is written bare, with no framing or newline, and the status is one.
  EXPECT_EXIT(error_fatal("out of %s [%d]", "memory", 96), testing::ExitedWithCode(1),
              "^out of memory \\[96\\]$");
}
