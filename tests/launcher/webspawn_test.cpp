// webspawn as a web server runs it: its standard output, standard error and
// exit status, and the programs it starts or does not start.
#include "launch.h"
#include "text.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The helper paths come from the build. missing names no file but is still put on the allow-list,
// so tests get past the list to the point where starting the program fails.
const std::string chatter = CHATTER_PATH;
const std::string stay_alive = STAY_ALIVE_PATH;
const std::string descriptors = DESCRIPTORS_PATH;
const std::string not_executable = NOT_EXECUTABLE_PATH;
const std::string missing = "/nonexistent/webspawn-test";
const char *const host = "client.example.org";

// rfind returns npos when there is no slash, and npos + 1 wraps to 0, so a bare name comes back
// whole; "/a/b" gives "b".
std::string basename_of(const std::string &path) {
  return path.substr(path.rfind('/') + 1);
}

class Launcher : public ::testing::Test {
protected:
  static void SetUpTestSuite() { adopt_orphans(); }

  void SetUp() override {
    // A helper path that held a plus would itself be cut into pieces when passed as one argument.
    ASSERT_EQ(chatter.find('+'), std::string::npos) << "helpers must not live under a '+'";
    dir = make_temp_dir();
    allowed = dir + "/allow";
    // The list holds a comment line, an empty line, each helper, missing and /bin/sh. /bin/bash is
    // left off for the refusal tests.
    write_file(allowed, "# the test's programs\n" + chatter + "\n" + stay_alive + "\n\n" +
                            descriptors + "\n" + not_executable + "\n" + missing + "\n/bin/sh\n");
  }

  void TearDown() override {
    // Every launch that start recorded is forgotten before the directory is removed, including
    // launches that a failed assertion left unfinished.
    for (const Launch &launch : launches)
      forget(launch);
    remove_dir(dir);
  }

  // A plain request: REMOTE_HOST set, the test's allow-list in force, the
  // programs counted in the test's own state directory, and room for the
  // few that tests start at once.
  Setting plain() const {
    Setting setting;
    setting.allow_list = allowed;
    // A state directory inside the test's own directory keeps this run's counts apart from others.
    // Allowing 8 per address lets several programs from one address run side by side.
    setting.env = {"WEBSPAWN_STATE_DIR=" + dir + "/state", "WEBSPAWN_MAX_PER_ADDRESS=8"};
    return setting;
  }

  Launch start(const std::vector<std::string> &args, const Setting &setting) {
    // Recording the launch here is what lets TearDown forget it later.
    launches.push_back(start_launcher(args, dir, setting));
    return launches.back();
  }
  Launch start(const std::vector<std::string> &args) { return start(args, plain()); }

  Result run(const std::vector<std::string> &args, const Setting &setting) {
    return finish_launcher(start(args, setting));
  }
  Result run(const std::vector<std::string> &args) { return run(args, plain()); }

  // Checks that the launcher refused with the one line message and started nothing.
  void expect_refused(const Result &result, const std::string &message) {
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, message);
    EXPECT_TRUE(no_children()) << "a child was started";
  }

  // Namespaces need root: outside CI a test that needs them is skipped.
  bool namespaces_refused(const Result &result) {
    // The status NO_PRIVATE_ETC means the launcher could not overlay /etc. When CI is "true" this
    // also records a failure. In both cases the caller is told to skip.
    if (result.status != NO_PRIVATE_ETC)
      return false;
    if (getenv("CI") != nullptr && std::string(getenv("CI")) == "true")
      ADD_FAILURE() << "cannot overlay /etc in a mount namespace (CI needs root)";
    return true;
  }

  std::string dir, allowed;
  std::vector<Launch> launches;
};

// What the chatter helper writes, both streams together, when started with
// argv and the display setting display.
std::string chatter_says(const std::vector<std::string> &argv, const std::string &display) {
  // For argv {"p", "x"} and display "h:0.0" this gives "argc 2\nargv[0] <p>\nargv[1] <x>\nDISPLAY
  // <h:0.0>\n".
  std::string text = "argc " + std::to_string(argv.size()) + "\n";
  for (size_t i = 0; i < argv.size(); ++i)
    text += "argv[" + std::to_string(i) + "] <" + argv[i] + ">\n";
  return text + "DISPLAY <" + display + ">\n";
}

// The display the tests expect for a request made with plain().
const std::string plain_display = std::string(host) + ":0.0";

// 254 plus signs after the path make 255 pieces, and the 255-character piece is the second one.
// 255 separate arguments go past the same limit of 254. A missing program is reported as its path
// and the error text with no "webspawn:" prefix, in both the split form and the form with several
// arguments.
TEST_F(Launcher, RefusesWithoutStartingAnything) {
  const std::string usage = "usage: webspawn program[+argument]...\n"
                            "       webspawn program argument...\n";
  struct Case {
    const char *what;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no argument", {}, usage},
      {"255 pieces, the last one empty",
       {chatter + std::string(254, '+')},
       "webspawn: the argument has more than 254 pieces\n"},
      {"a piece of 255 characters",
       {chatter + "+" + std::string(255, 'p')},
       "webspawn: piece 2 of the argument is longer than 254 characters\n"},
      {"255 arguments", std::vector<std::string>(255, chatter),
       "webspawn: there are more than 254 arguments\n"},
      {"an argument of 255 characters",
       {chatter, "-title", std::string(255, 'p')},
       "webspawn: argument 3 is longer than 254 characters\n"},
      {"missing program", {missing}, missing + ": No such file or directory\n"},
      {"missing program with arguments",
       {missing + "+-a+b"},
       missing + ": No such file or directory\n"},
      {"missing program, several arguments",
       {missing, "-a", "b"},
       missing + ": No such file or directory\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    expect_refused(run(c.args), c.err);
  }
}

TEST_F(Launcher, ReportsAFailedProcessCreation) {
  Setting setting = plain();
  setting.refuse_fork = true;
  Result result = run({chatter + "+x"}, setting);
  // The assertion's message reads status 124 as this system being unable to refuse the fork, in
  // which case the expected refusal could not follow.
  ASSERT_NE(result.status, 124) << "this system cannot refuse forks to a test";
  expect_refused(result,
                 "webspawn: cannot start " + chatter + ": Resource temporarily unavailable\n");
}

TEST_F(Launcher, ReportsEverythingAnEarlyDeathWroteInOneEscapedLine) {
  const std::string long_host(242, 'h');
  const std::string long_piece(254, 'p');
  std::vector<std::string> full_argv{chatter, "first"};
  std::string full_arg = chatter + "+first";
  // Fills the table. After chatter and "first", empty pieces are added until there are 253, and
  // the 254-character piece makes 254, the most one argument may hold. full_arg gets the matching
  // 253 plus signs.
  while (full_argv.size() < 253) {
    full_argv.push_back("");
    full_arg += "+";
  }
  full_argv.push_back(long_piece);
  full_arg += "+" + long_piece;

  // A name given as REMOTE_HOST with no address stands in the display, even 127.0.0.1. A file that
  // is not executable is reported as an ending with exec's Permission denied, unlike a missing
  // file, which is refused before anything starts.
  struct Case {
    const char *what;
    std::string arg;
    std::string remote_host;
    std::string err;
  } cases[] = {
      {"program alone", chatter, host, ended_line(chatter, chatter_says({chatter}, plain_display))},
      {"three words", chatter + "+-geometry+300x200+-foo", "127.0.0.1",
       ended_line(chatter,
                  chatter_says({chatter, "-geometry", "300x200", "-foo"}, "127.0.0.1:0.0"))},
      {"empty pieces", chatter + "+a++b+", host,
       ended_line(chatter, chatter_says({chatter, "a", "", "b", ""}, plain_display))},
      // More than the log takes: cut, and marked so.
      {"full table and longest host", full_arg, long_host,
       ended_line(chatter, chatter_says(full_argv, long_host + ":0.0"))},
      {"not executable", not_executable, host,
       ended_line(not_executable, not_executable + ": Permission denied\n")},
      {"not executable, with arguments", not_executable + "+x", host,
       ended_line(not_executable, not_executable + ": Permission denied\n")},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Setting setting = plain();
    setting.remote_host = c.remote_host.c_str();
    Result result = run({c.arg}, setting);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(Launcher, NoticesADeathDuringTheWait) {
  // The shell waits a second before writing to both streams and exiting, so its end comes while
  // the launcher is still waiting. Both streams then reach the launcher's standard error as one
  // line.
  Result result = run({"/bin/sh+-c+sleep 1; echo to stdout; echo to stderr >&2"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ended_line("/bin/sh", "to stdout\nto stderr\n"));
}

TEST_F(Launcher, ReportsASurvivorWithOneEmptyLineAndLeavesItRunning) {
  // Each run waits out the whole time, so they share it.
  Launch alone = start({stay_alive});
  Launch with_pieces = start({stay_alive + "+x++y+"});
  for (const Launch &launch : {alone, with_pieces}) {
    // A program that stays up makes the launcher exit 0 with a lone newline. end_survivors must
    // find exactly that one process still running.
    Result result = finish_launcher(launch);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, "\n");
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(survivor_running(launch));
    EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
  }
}

TEST_F(Launcher, StartsOnlyWhatTheAllowListNames) {
  const std::string chatter_dir = chatter.substr(0, chatter.rfind('/'));
  const std::string relative_list = dir + "/relative";
  write_file(relative_list, chatter + "\nwebspawn_chatter\n");
  struct Case {
    const char *what;
    std::string arg;
    std::string list;
    std::string err;
  } cases[] = {
      {"a shell", "/bin/bash+-c+id", allowed,
       "webspawn: /bin/bash is not on the allow-list " + allowed + "\n"},
      {"a listed name behind ../", chatter_dir + "/../launcher/" + basename_of(chatter), allowed,
       "webspawn: " + chatter_dir + "/../launcher/" + basename_of(chatter) +
           " is not on the allow-list " + allowed + "\n"},
      {"a listed name under another directory", "./" + basename_of(chatter), allowed,
       "webspawn: ./" + basename_of(chatter) + " is not on the allow-list " + allowed + "\n"},
      {"an unlisted bare name", "bash+-c+id", allowed,
       "webspawn: bash is not on the allow-list " + allowed + "\n"},
      // A bare name is a whole last component, never the end of one.
      {"the end of a listed name", basename_of(chatter).substr(3), allowed,
       "webspawn: " + basename_of(chatter).substr(3) + " is not on the allow-list " + allowed +
           "\n"},
      {"the end of a listed name's last letter", "h+-c+id", allowed,
       "webspawn: h is not on the allow-list " + allowed + "\n"},
      {"an empty name", "+-c+id", allowed, "webspawn:  is not on the allow-list " + allowed + "\n"},
      {"a list that does not exist", chatter, dir + "/none",
       "webspawn: cannot read the allow-list " + dir + "/none: No such file or directory\n"},
      {"a list with a relative path", chatter, relative_list,
       "webspawn: " + relative_list + ", line 2: not an absolute path\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Setting setting = plain();
    setting.allow_list = c.list;
    expect_refused(run({c.arg}, setting), c.err);
  }

  // A bare name finds the listed program, which gets its full path as argument 0.
  Result by_name = run({basename_of(chatter) + "+-geometry+400x300"});
  EXPECT_EQ(by_name.status, 1);
  EXPECT_EQ(by_name.err,
            ended_line(chatter, chatter_says({chatter, "-geometry", "400x300"}, plain_display)));
}

TEST_F(Launcher, TakesTheAllowListFromEtcWhenTheServerNamesNone) {
  Setting setting = plain();
  // With no list from the server, the test expects the launcher to read /etc/webspawn.allow, which
  // here holds etc_allow.
  setting.allow_list.clear();
  setting.private_etc = true;
  setting.etc_allow = "# only the chatter\n" + chatter + "\n";
  Result listed = run({basename_of(chatter)}, setting);
  // The test is skipped, not failed, where /etc cannot be overlaid, except under CI, where
  // namespaces_refused has already recorded a failure.
  if (namespaces_refused(listed))
    GTEST_SKIP() << "cannot overlay /etc here (needs root)";
  EXPECT_EQ(listed.err, ended_line(chatter, chatter_says({chatter}, plain_display)));

  expect_refused(run({stay_alive}, setting),
                 "webspawn: " + stay_alive + " is not on the allow-list /etc/webspawn.allow\n");

  // The server's list wins over /etc's.
  setting.allow_list = dir + "/server";
  write_file(setting.allow_list, stay_alive + "\n");
  expect_refused(run({chatter}, setting),
                 "webspawn: " + chatter + " is not on the allow-list " + setting.allow_list + "\n");
}

TEST_F(Launcher, WithoutAnyListStartsOnlyTheQuorelBesideIt) {
  // A copy of webspawn with a chatter named quorel beside it.
  const std::string bin = dir + "/bin";
  std::filesystem::create_directory(bin);
  // The copy of webspawn and the quorel beside it sit in the test's own bin directory, so the
  // directory the launcher looks in is one the test controls.
  std::filesystem::copy_file(WEBSPAWN_PATH, bin + "/webspawn");
  std::filesystem::copy_file(chatter, bin + "/quorel");
  Setting setting = plain();
  setting.allow_list.clear();
  setting.private_etc = true;
  setting.program = bin + "/webspawn";
  Result by_name = run({"quorel+-foo"}, setting);
  if (namespaces_refused(by_name))
    GTEST_SKIP() << "cannot overlay /etc here (needs root)";
  EXPECT_EQ(by_name.err,
            ended_line(bin + "/quorel", chatter_says({bin + "/quorel", "-foo"}, plain_display)));
  Result by_path = run({bin + "/quorel"}, setting);
  EXPECT_EQ(by_path.err,
            ended_line(bin + "/quorel", chatter_says({bin + "/quorel"}, plain_display)));
  // Any other path, even a helper that other tests start, is refused, and the message names the
  // one program allowed.
  expect_refused(run({chatter}, setting), "webspawn: " + chatter +
                                              " is not allowed: with no /etc/webspawn.allow only " +
                                              bin + "/quorel is\n");

  // Linked into a CGI directory, webspawn still looks beside its own file.
  const std::string cgi_bin = dir + "/cgi-bin";
  std::filesystem::create_directory(cgi_bin);
  // The expected argv[0] is bin/quorel, not cgi-bin/quorel: the launcher looks beside the file the
  // link points to.
  std::filesystem::create_symlink(bin + "/webspawn", cgi_bin + "/webspawn");
  setting.program = cgi_bin + "/webspawn";
  EXPECT_EQ(run({"quorel"}, setting).err,
            ended_line(bin + "/quorel", chatter_says({bin + "/quorel"}, plain_display)));
}

TEST_F(Launcher, RefusesArgumentsThatChooseTheDisplay) {
  // Refused are -display and its abbreviations -d and -disp, and the -display= form. Also refused
  // is -xrm, or its abbreviation -xr, when the resource names the display in any case or through a
  // ? wildcard, or when it holds #include. %3A is not decoded before the check.
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{chatter + "+-display+:74"}, "webspawn: argument \"-display\" would choose the display\n"},
      {{chatter, "-d", ":74"}, "webspawn: argument \"-d\" would choose the display\n"},
      {{chatter + "+-geometry+400x300+-disp+:74"},
       "webspawn: argument \"-disp\" would choose the display\n"},
      {{chatter + "+-display=:74"},
       "webspawn: argument \"-display=:74\" would choose the display\n"},
      {{chatter, "-xrm", "*display: :74"},
       "webspawn: resource \"*display: :74\" would choose the display\n"},
      {{chatter + "+-xr+?.Display:%3A74"},
       "webspawn: resource \"?.Display:%3A74\" would choose the display\n"},
      {{chatter, "-xrm", " #include \"/tmp/x\""},
       "webspawn: resource \" #include \"/tmp/x\"\" would choose the display\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.args.back());
    expect_refused(run(c.args), c.err);
  }
}

TEST_F(Launcher, TakesSeveralArgumentsAsThePieces) {
  // As a web server passes "chatter+-geometry+400x300+a%2Bb+" after
  // splitting it at "+" and decoding each part.
  Result result = run({chatter, "-geometry", "400x300", "a+b", ""});
  // The launcher cuts no further: "a+b" stays one argument and the empty last argument is kept.
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            ended_line(chatter,
                       chatter_says({chatter, "-geometry", "400x300", "a+b", ""}, plain_display)));
}

// Whether this machine's resolver gives 127.0.0.1 for `name` (a bare
// chroot has no /etc/hosts, and then not even localhost resolves).
static bool resolves_to_loopback(const char *name) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo *found = nullptr;
  if (getaddrinfo(name, nullptr, &hints, &found) != 0)
    return false;
  bool loopback = false;
  for (addrinfo *a = found; a; a = a->ai_next)
    loopback |=
        reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr.s_addr == htonl(INADDR_LOOPBACK);
  freeaddrinfo(found);
  return loopback;
}

TEST_F(Launcher, FallsBackToRemoteAddrAndRefusesHostsThatAreNone) {
  // The display expected for localhost depends on this machine's resolver, so the lookup is done
  // first.
  const bool localhost = resolves_to_loopback("localhost");
  struct Started {
    const char *remote_host, *remote_addr;
    std::string display;
  } started[] = {
      {nullptr, "192.0.2.7", "192.0.2.7:0.0"},
      {"", "192.0.2.7", "192.0.2.7:0.0"},
      // A name is used only when it resolves back to the address.
      {"localhost", "127.0.0.1", localhost ? "localhost:0.0" : "127.0.0.1:0.0"},
      {"localhost", "::ffff:127.0.0.1", localhost ? "localhost:0.0" : "[::ffff:127.0.0.1]:0.0"},
      {"localhost", "192.0.2.7", "192.0.2.7:0.0"},
      {"client.example.org", "192.0.2.7", "192.0.2.7:0.0"},
      {"0", "192.0.2.7", "192.0.2.7:0.0"},
      {"unix/evil", "192.0.2.7", "192.0.2.7:0.0"},
      {"127.0.0.1", "192.0.2.7", "192.0.2.7:0.0"},
      // With no address to check it against, the server's name stands.
      {"client.example.org", nullptr, "client.example.org:0.0"},
      {nullptr, "::1", "[::1]:0.0"},
      {nullptr, "2001:db8::7", "[2001:db8::7]:0.0"},
      {"[2001:db8::7]", nullptr, "[2001:db8::7]:0.0"},
      {nullptr, "::ffff:192.0.2.7", "[::ffff:192.0.2.7]:0.0"},
      // A link-local address means nothing without its interface.
      {nullptr, "fe80::5%lo", "[fe80::5%lo]:0.0"},
      {nullptr, "fe80::1%eth0", "[fe80::1%eth0]:0.0"},
  };
  // When an address is given, a name is kept only if it resolves to that address, IPv4-mapped
  // forms included. Otherwise the address is used, IPv6 in brackets with a link-local zone kept.
  for (const Started &s : started) {
    SCOPED_TRACE(s.display);
    Setting setting = plain();
    setting.remote_host = s.remote_host;
    setting.remote_addr = s.remote_addr;
    EXPECT_EQ(run({chatter}, setting).err, ended_line(chatter, chatter_says({chatter}, s.display)));
  }

  const std::string too_long(243, 'h');
  struct Refused {
    const char *remote_host, *remote_addr;
    std::string err;
  } refused[] = {
      {nullptr, nullptr, "webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n"},
      {"", "", "webspawn: neither REMOTE_HOST nor REMOTE_ADDR is set\n"},
      {too_long.c_str(), nullptr, "webspawn: REMOTE_HOST is longer than 242 characters\n"},
      {nullptr, too_long.c_str(), "webspawn: REMOTE_ADDR is longer than 242 characters\n"},
      {"unix/evil", nullptr, "webspawn: REMOTE_HOST \"unix/evil\" is not a host name or address\n"},
      {"unix", nullptr, "webspawn: REMOTE_HOST \"unix\" is not a host name or address\n"},
      {"evil\nhost", nullptr,
       "webspawn: REMOTE_HOST \"evil\\nhost\" is not a host name or address\n"},
      {"evil:1", nullptr, "webspawn: REMOTE_HOST \"evil:1\" is not a host name or address\n"},
      {"tcp/evil", nullptr, "webspawn: REMOTE_HOST \"tcp/evil\" is not a host name or address\n"},
      {nullptr, "192.0.2.7:1",
       "webspawn: REMOTE_ADDR \"192.0.2.7:1\" is not a host name or address\n"},
      {nullptr, "2001:db8::1%eth0",
       "webspawn: REMOTE_ADDR \"2001:db8::1%eth0\" is not a host name or address\n"},
      {nullptr, "fe80::1%", "webspawn: REMOTE_ADDR \"fe80::1%\" is not a host name or address\n"},
      {nullptr, "fe80::1%eth0/x",
       "webspawn: REMOTE_ADDR \"fe80::1%eth0/x\" is not a host name or address\n"},
      {nullptr, "fe80::1%eth0:1",
       "webspawn: REMOTE_ADDR \"fe80::1%eth0:1\" is not a host name or address\n"},
      {nullptr, "[::1", "webspawn: REMOTE_ADDR \"[::1\" is not a host name or address\n"},
  };
  // These cases are refused: a name with a slash, a colon or a newline (shown escaped), the bare
  // name unix, an address with a port, a zone on an address that is not link-local, an empty zone
  // or one holding / or :, and an unclosed bracket. unix/evil is refused here only because no
  // address is given to fall back to.
  for (const Refused &r : refused) {
    SCOPED_TRACE(r.err);
    Setting setting = plain();
    setting.remote_host = r.remote_host;
    setting.remote_addr = r.remote_addr;
    expect_refused(run({chatter}, setting), r.err);
  }
}

TEST_F(Launcher, ReportsAnEarlyDeathWhenStartedWithSigchldBlocked) {
  Setting setting = plain();
  // A SIGCHLD blocked by the launcher's parent must not hide the program's early end.
  setting.sigchld_blocked = true;
  Result result = run({chatter}, setting);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, ended_line(chatter, chatter_says({chatter}, plain_display)));
}

TEST_F(Launcher, TheEndOfAnInheritedChildIsNotTheProgramsEnd) {
  Setting setting = plain();
  setting.inherits_child = true;
  // The inherited child ends a second into the wait, the program says it
  // is up a second later.
  Launch launch = start({stay_alive + "+late"}, setting);
  Result result = finish_launcher(launch);
  // The program must be reported up with status 0 even though another child of the launcher ended
  // first.
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out, "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
}

// What the descriptors helper reports when it has exactly null input, the
// capture file as both outputs and the readiness pipe.
const std::string only_capture = "0 /dev/null\n1 unlinked file\n2 same as 1\n3 readiness pipe\n";

TEST_F(Launcher, ProgramGetsNullInputTheCaptureFileAndNothingElse) {
  Setting setting = plain();
  // 200 extra open descriptors and a request body on standard input: the program must see none of
  // them, only the four that only_capture lists.
  setting.extra_descriptors = 200;
  setting.input = "the request's body\n";
  Result result = run({descriptors}, setting);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, ended_line(descriptors, only_capture));
}

TEST_F(Launcher, ClosedStandardDescriptorsAreNotTakenByTheCaptureFile) {
  // Each run waits out the whole time, so they share it.
  std::vector<Launch> started;
  // One launch per closed descriptor, all started before any is finished, so started[closed] is
  // the launch for that descriptor.
  for (int closed : {0, 1, 2}) {
    Setting setting = plain();
    setting.closed = {closed};
    started.push_back(start({descriptors + "+stay"}, setting));
  }
  for (int closed : {0, 1, 2}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    const Launch &launch = started[closed];
    EXPECT_EQ(finish_launcher(launch).status, 0);
    std::vector<pid_t> left = survivors(launch);
    ASSERT_EQ(left.size(), 1u);
    // The survivor's standard output is the capture file: its own report,
    // and not the launcher's newline.
    EXPECT_EQ(read_file("/proc/" + std::to_string(left[0]) + "/fd/1"), only_capture);
    EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
  }
}

TEST_F(Launcher, EscapesControlCharactersInEchoedNames) {
  // A listed program whose name holds an escape character and a backslash,
  // once missing and once not executable.
  const std::string odd = dir + "/odd\x1b[2J\\name";
  // Mode 0644 leaves the file not executable, so exec fails with Permission denied.
  write_file(odd, "#!/bin/sh\n", 0644);
  const std::string odd_shown = dir + "/odd\\x1b[2J\\\\name";
  const std::string odd_missing = missing + "\t\x7f";
  write_file(allowed, odd + "\n" + odd_missing + "\n");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"/bin/sh\n[error] forged+-c+id"},
       "webspawn: /bin/sh\\n[error] forged is not on the allow-list " + allowed + "\n"},
      {{odd_missing}, missing + "\\t\\x7f: No such file or directory\n"},
      {{odd}, "webspawn: " + odd_shown + " ended: " + odd_shown + ": Permission denied\n"},
      {{odd, "-display\r"}, "webspawn: argument \"-display\\r\" would choose the display\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.err);
    Result result = run(c.args);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, c.err);
  }
}

TEST_F(Launcher, ProgramOutlivesTheServersProcessGroup) {
  Launch launch = start({stay_alive});
  ASSERT_EQ(finish_launcher(launch).status, 0);
  std::vector<pid_t> left = survivors(launch);
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(getsid(left[0]), left[0]) << "the program leads no session of its own";
  // What a web server does to its own process group when it stops. A
  // fatal signal settles the exit status as it is sent, so a SIGKILL that
  // follows ends the program only if the SIGTERM never reached it.
  kill(-launch.pid, SIGTERM);
  EXPECT_EQ(end_survivors(launch, SIGKILL), 1) << "the program ended with the server's group";
}

} // namespace

namespace {

// A request from the address addr, counted in the test's state directory,
// under the limits of the allow-list (the environment sets none).
Setting from(const Setting &plain, const char *addr) {
  Setting setting = plain;
  setting.remote_host = nullptr;
  setting.remote_addr = addr;
  // Only the state directory setting is kept, which drops WEBSPAWN_MAX_PER_ADDRESS=8 so that the
  // allow-list's limits apply.
  setting.env = {plain.env[0]};
  return setting;
}

TEST_F(Launcher, RefusesBeyondTheLimitsWith503AndStartsNothing) {
  // The allow-list also takes settings: 3 programs in all and 2 per address.
  write_file(allowed, read_file(allowed) + "max_viewers=3\nmax_per_address=2\n");
  const Setting a = from(plain(), "192.0.2.1"), b = from(plain(), "192.0.2.2"),
                c = from(plain(), "2001:db8::3");
  const std::string per_address = "2 programs are running for 192.0.2.1, as many as one visitor "
                                  "may have; end one first";
  const std::string in_all = "3 programs are running, as many as this server allows; try again "
                             "later";
  auto expect_busy = [&](const Setting &setting, const std::string &message) {
    SCOPED_TRACE(message);
    Launch launch = start({stay_alive}, setting);
    Result result = finish_launcher(launch);
    EXPECT_EQ(result.status, 1);
    // A refusal is a CGI response with CRLF line ends: a 503 status, a plain-text type, a blank
    // line, then the message as the body. The same message goes to standard error.
    EXPECT_EQ(result.out, "Status: 503 Service Unavailable\r\nContent-Type: text/plain\r\n\r\n" +
                              message + "\n");
    EXPECT_EQ(result.err, "webspawn: " + message + "\n");
    EXPECT_FALSE(survivor_running(launch)) << "a program was started";
  };

  // Two from one address start side by side; a third is one too many.
  Launch first = start({stay_alive}, a), second = start({stay_alive}, a);
  EXPECT_EQ(finish_launcher(first).status, 0);
  EXPECT_EQ(finish_launcher(second).status, 0);
  expect_busy(a, per_address);
  // Another address has its own count, up to the total.
  Launch third = start({stay_alive}, b);
  EXPECT_EQ(finish_launcher(third).status, 0);
  expect_busy(c, in_all);
  expect_busy(b, in_all);

  // A program that crashed leaves its room, though nobody told webspawn.
  EXPECT_EQ(end_survivors(first, SIGKILL), 1);
  Launch again = start({stay_alive}, c);
  EXPECT_EQ(finish_launcher(again).status, 0);
  expect_busy(a, in_all);

  // The server's environment wins over the list.
  Setting more = a;
  // With 4 in all and 3 per address, a's next program reaches neither limit.
  more.env.push_back("WEBSPAWN_MAX_VIEWERS=4");
  more.env.push_back("WEBSPAWN_MAX_PER_ADDRESS=3");
  Launch fourth = start({stay_alive}, more);
  EXPECT_EQ(finish_launcher(fourth).status, 0);
  // The four programs still running; first was already ended above.
  for (const Launch &launch : {second, third, again, fourth})
    EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
}

TEST_F(Launcher, KeepsItsCountWhereNoOtherUserCanFakeIt) {
  struct Case {
    const char *what;
    std::function<std::string(const std::string &)> make; // the directory, made as this asks
    std::string err;
  } cases[] = {
      {"open to others",
       [](const std::string &d) {
         // chmod follows mkdir because the umask can strip bits from the mode mkdir is given.
         mkdir(d.c_str(), 0777);
         chmod(d.c_str(), 0777);
         return d;
       },
       ": not a directory of this user's own\n"},
      {"a symbolic link",
       [this](const std::string &d) {
         mkdir((dir + "/real").c_str(), 0700);
         symlink((dir + "/real").c_str(), d.c_str());
         return d;
       },
       ": not a directory of this user's own\n"},
      {"under a missing folder", [](const std::string &d) { return d + "/missing/state"; },
       ": No such file or directory\n"},
  };
  // Each case gets a fresh directory name, so one case's directory cannot affect the next.
  int serial = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string state = c.make(dir + "/state" + std::to_string(serial++));
    Setting setting = plain();
    // Only the state directory is set here, in place of plain()'s whole environment.
    setting.env = {"WEBSPAWN_STATE_DIR=" + state};
    expect_refused(run({stay_alive}, setting),
                   "webspawn: cannot use the state directory " + state + c.err);
  }
}

TEST_F(Launcher, EndsAProgramThatDoesNotComeUpInTime) {
  // Given a second for the display, it has three more to say it is up.
  Setting setting = plain();
  setting.env.push_back("WEBSPAWN_DISPLAY_TIMEOUT=1");
  // The silent helper never writes to the readiness descriptor, so the wait runs out. One second
  // plus three more gives the 4 seconds in the message, and after that the program must not be
  // left running.
  Launch launch = start({stay_alive + "+silent"}, setting);
  Result result = finish_launcher(launch);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "webspawn: " + stay_alive + " did not show its window within 4 seconds\n");
  EXPECT_FALSE(survivor_running(launch)) << "the program was left behind";
}

TEST_F(Launcher, RunsTheProgramUnderItsLimits) {
  if (built_with_address_sanitizer)
    GTEST_SKIP() << "needs an address-space limit, not usable under AddressSanitizer";
  struct Case {
    std::vector<std::string> env;
    std::string address_space, display_timeout, lifetime;
  } cases[] = {
      {{}, "1073741824", "10", "43200"},
      {{"WEBSPAWN_MEMORY_LIMIT=256M", "WEBSPAWN_DISPLAY_TIMEOUT=2", "WEBSPAWN_LIFETIME=1h"},
       "268435456",
       "2",
       "3600"},
      {{"WEBSPAWN_MEMORY_LIMIT=0", "WEBSPAWN_LIFETIME=0"}, "unlimited", "10", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.address_space);
    Setting setting = plain();
    setting.env.insert(setting.env.end(), c.env.begin(), c.env.end());
    Launch launch = start({stay_alive}, setting);
    ASSERT_EQ(finish_launcher(launch).status, 0);
    std::vector<pid_t> left = survivors(launch);
    ASSERT_EQ(left.size(), 1u);
    const std::string limits = read_file("/proc/" + std::to_string(left[0]) + "/limits");
    const size_t line = limits.find("Max address space");
    ASSERT_NE(line, std::string::npos);
    // After the name, the line holds the soft limit, the hard limit and the unit, so the first two
    // words read are the limits.
    std::istringstream fields(limits.substr(line + strlen("Max address space")));
    std::string soft, hard;
    fields >> soft >> hard;
    EXPECT_EQ(soft, c.address_space);
    EXPECT_EQ(hard, c.address_space) << "the program could lift its own limit";
    // The display timeout and the lifetime reach the program through its environment, not as
    // limits on the process.
    EXPECT_EQ(environment_of(left[0], "QUOREL_DISPLAY_TIMEOUT"), c.display_timeout);
    EXPECT_EQ(environment_of(left[0], "QUOREL_LIFETIME_LIMIT"), c.lifetime);
    EXPECT_EQ(end_survivors(launch, SIGTERM), 1);
  }
}

TEST_F(Launcher, PutsAFloodOfOutputIntoOneCappedLine) {
  // 2,000 lines that look like the server's own, with terminal escapes.
  const std::string script = "i=0; while [ $i -lt 2000 ]; do printf '[Thu Jan 01 00:00:00.000000 "
                             "2026] [core:crit] [pid 1] forged %d\\n\\033[2J' $i; i=$((i+1)); "
                             "done";
  Result result = run({"/bin/sh", "-c", script});
  EXPECT_EQ(result.status, 1);
  const std::string start = "webspawn: /bin/sh ended: [Thu Jan 01 00:00:00.000000 2026] "
                            "[core:crit] [pid 1] forged 0\\n\\x1b[2J[Thu";
  // The first line's newline and escape show as text, and the second line follows with no break.
  EXPECT_EQ(result.err.compare(0, start.size(), start), 0) << result.err.substr(0, 200);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1);
  EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
  // The prefix, 4096 characters of escaped output, then "..." and the newline: the cap is 4096
  // characters.
  EXPECT_EQ(result.err.size(), std::string("webspawn: /bin/sh ended: ").size() + 4096 + 4);
  EXPECT_EQ(result.err.substr(result.err.size() - 4), "...\n");
}

} // namespace
