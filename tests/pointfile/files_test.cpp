// Point files on a real file system, beyond the text: names confined to one
// directory (no way out through "..", links or absolute names, no special
// files), and saves that keep the owner, group and mode of the file they
// replace, writing in place where a rename could not.
#include "confine.h"
#include "file_replace.h"
#include "pointfile.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "error.h"

namespace {

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Files : public testing::Test {
protected:
  void SetUp() override {
    char tmpl[] = "/tmp/pointfile_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    std::system(("chmod -R u+w " + dir + " 2>/dev/null; rm -rf " + dir).c_str());
    error_clear();
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  void put(const std::string &name, const std::string &text) const {
    std::ofstream(path(name), std::ios::binary) << text;
  }
  std::string dir;
};

const char saved[] = "#\n#\tquorel pointset (generated)\n#\n0.500000 0.250000\n";
const double one_site[] = {0.5, 0.25};

// The visitor's directory is "box"; "outside.txt" lies beside it.
TEST_F(Files, ConfinedNamesStayInsideTheirDirectory) {
  mkdir(path("box").c_str(), 0700);
  mkdir(path("box/sub").c_str(), 0700);
  put("outside.txt", "0.1 0.1\n");
  put("box/in.txt", "0.2 0.2\n");
  put("box/sub/deep.txt", "0.3 0.3\n");
  mkfifo(path("box/fifo").c_str(), 0600);
  const std::string box = path("box");
  auto link = [&](const std::string &to, const std::string &name) {
    ASSERT_EQ(symlink(to.c_str(), path("box/" + name).c_str()), 0);
  };
  link("../outside.txt", "up");
  link(path("outside.txt"), "abs-out");
  link("/tmp", "dir-out");
  link("sub/deep.txt", "in-link");
  link(path("box/sub/deep.txt"), "abs-in");
  link("sub/..", "dot-dot-in");
  link("loop", "loop");
  link("fifo", "to-fifo");

  const std::string outside = ": outside the directory files may be used in (" + box + ")";
  struct confine_case {
    std::string name;
    confine_use use;
    std::string refusal; // empty: found, and (for reading) "file" holds `text`
    std::string text = "";
  };
  const confine_use r = confine_use::read, w = confine_use::write;
  const confine_case cases[] = {
      {"in.txt", r, "", "0.2 0.2\n"},
      {"sub/deep.txt", r, "", "0.3 0.3\n"},
      {"./sub/../in.txt", r, "", "0.2 0.2\n"},
      {box + "/in.txt", r, "", "0.2 0.2\n"},
      {"in-link", r, "", "0.3 0.3\n"},
      {"abs-in", r, "", "0.3 0.3\n"},
      {"dot-dot-in/in.txt", r, "", "0.2 0.2\n"},
      {"new.txt", w, ""},
      {"sub/new.txt", w, ""},
      {"../outside.txt", r, outside},
      {"sub/../../outside.txt", w, outside},
      {path("outside.txt"), r, outside},
      {"/etc/passwd", r, outside},
      {"up", r, outside},
      {"up", w, outside},
      {"abs-out", w, outside},
      {"dir-out/x.txt", w, outside},
      {"fifo", r, ": not a regular file"},
      {"to-fifo", w, ": not a regular file"},
      {"sub", w, ": not a regular file"},
      {"sub/..", w, ": not a regular file"},
      {"loop", r, ": cannot open file"},
      {"missing.txt", r, ": cannot open file"},
  };
  for (const confine_case &c : cases) {
    SCOPED_TRACE(c.name + (c.use == r ? " (read)" : " (write)"));
    confined_file file;
    testing::internal::CaptureStderr();
    const int result = confine_open(box.c_str(), c.name.c_str(), c.use, file);
    const std::string err = testing::internal::GetCapturedStderr();
    if (!c.refusal.empty()) {
      EXPECT_EQ(result, -1);
      EXPECT_EQ(err, "<{" + c.name + c.refusal + "}>\n");
      EXPECT_EQ(file.dir_fd, -1);
      error_clear();
      continue;
    }
    ASSERT_EQ(result, 0) << err;
    if (c.use == r) {
      char buf[64] = {};
      EXPECT_GT(read(file.file_fd, buf, sizeof buf - 1), 0);
      EXPECT_EQ(std::string(buf), c.text);
    } else {
      ASSERT_EQ(pointfile_write(file.path.c_str(), one_site, 1, c.name.c_str()), 0);
      EXPECT_EQ(read_file(path("box/" + c.name)), saved);
    }
    confine_close(file);
  }
  EXPECT_EQ(read_file(path("outside.txt")), "0.1 0.1\n") << "a file outside was changed";
}

// A message of code that took the made-up path names the file as typed.
TEST_F(Files, ConfinedWriteMessagesNameTheFileAsTyped) {
  mkdir(path("box").c_str(), 0700);
  mkdir(path("box/ro").c_str(), 0500);
  confined_file file;
  ASSERT_EQ(confine_open(path("box").c_str(), "ro/new.txt", confine_use::write, file), 0);
  EXPECT_EQ(confine_shown(file, "at " + file.path + ": full; " + file.path, "ro/new.txt"),
            "at ro/new.txt: full; ro/new.txt");
  // Root may write in a read-only directory: there is no failure to see.
  if (geteuid() != 0) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(pointfile_write(file.path.c_str(), one_site, 1, "ro/new.txt"), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "<{ro/new.txt: cannot open file}>\n");
  }
  confine_close(file);
}

// Runs `body` in a child process as the user `uid` with the groups
// `groups`, or as this user when uid is 0; true when it passed.
bool as_user(uid_t uid, const std::vector<gid_t> &groups, const std::function<void()> &body) {
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (uid != 0 &&
        (setgroups(groups.size(), groups.data()) != 0 ||
         setresgid(groups[0], groups[0], groups[0]) != 0 || setresuid(uid, uid, uid) != 0))
      _exit(2);
    body();
    fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

struct kept {
  uid_t uid;
  gid_t gid;
  unsigned mode;
  ino_t ino;
};
kept kept_of(const std::string &name) {
  struct stat st {};
  stat(name.c_str(), &st);
  return {st.st_uid, st.st_gid, st.st_mode & 07777u, st.st_ino};
}

// A file of one user, writable through its group, saved by another member
// of the group: a renamed new file would be the saver's, and the owner
// could lose it. It is written in place and stays the owner's.
TEST_F(Files, SaveByAnotherUserKeepsTheOwnerAndGroup) {
  if (geteuid() != 0)
    GTEST_SKIP() << "needs root to act as two users";
  constexpr uid_t owner = 41001, saver = 41002;
  constexpr gid_t shared = 41010, savers_own = 41011;
  chmod(dir.c_str(), 0777); // the directory would take the saver's new file
  put("shared.txt", "# the owner's\n");
  ASSERT_EQ(chown(path("shared.txt").c_str(), owner, shared), 0);
  ASSERT_EQ(chmod(path("shared.txt").c_str(), 0664), 0);
  const kept before = kept_of(path("shared.txt"));
  EXPECT_TRUE(as_user(saver, {savers_own, shared}, [&] {
    ASSERT_EQ(pointfile_write(path("shared.txt").c_str(), one_site, 1), 0);
  })) << "the save failed";
  const kept after = kept_of(path("shared.txt"));
  EXPECT_EQ(read_file(path("shared.txt")), saved);
  EXPECT_EQ(after.uid, before.uid);
  EXPECT_EQ(after.gid, before.gid);
  EXPECT_EQ(after.mode, before.mode);
  EXPECT_EQ(after.ino, before.ino) << "the file was replaced, not written in place";
}

// A writable file in a directory that takes no new file is saved in place;
// where the new text does not fit, the old file stays whole.
TEST_F(Files, WritableFileInAReadOnlyDirectoryIsSavedInPlace) {
  // Root may write in any directory; another user sees the mode.
  const uid_t user = geteuid() == 0 ? 41003 : 0;
  mkdir(path("ro").c_str(), 0755);
  put("ro/points.txt", "# old\n");
  chmod(dir.c_str(), 0755);
  if (user != 0) {
    ASSERT_EQ(chown(path("ro/points.txt").c_str(), user, 41003), 0);
  }
  ASSERT_EQ(chmod(path("ro/points.txt").c_str(), 0666), 0);
  ASSERT_EQ(chmod(path("ro").c_str(), 0555), 0);
  EXPECT_TRUE(as_user(user, {41003}, [&] {
    ASSERT_EQ(pointfile_write(path("ro/points.txt").c_str(), one_site, 1), 0);
    EXPECT_EQ(read_file(path("ro/points.txt")), saved);

    // 20,000 sites do not fit under a size limit of 4 kB.
    std::vector<double> many(40000, 0.125);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {4096, 4096};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(pointfile_write(path("ro/points.txt").c_str(), many.data(), 20000), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "<{" + path("ro/points.txt") + ": cannot write file}>\n");
    EXPECT_EQ(read_file(path("ro/points.txt")), saved) << "the old file was damaged";
  })) << "the save in place failed its checks";
}

} // namespace
