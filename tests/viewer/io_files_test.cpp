// Point files on a real file system: special files that would block or
// never end, saves that fail half way on a full disk, symbolic links and
// permissions of the file a save replaces.
#include "io.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "alg.h"
#include "error.h"
#include "text.h"

namespace {

void add_sites(int n, unsigned seed) {
  srand(seed);
  for (int i = 0; i < n; i++)
    ASSERT_EQ(alg_add_site(rand() / (double)RAND_MAX, rand() / (double)RAND_MAX), 0);
}

// A call that may block for good, run in a child process that is killed
// after five seconds: a hang fails the test instead of stopping it.
struct outcome {
  bool ended = false;
  int result = 0; // the call's result; 2 when the child saw sites loaded
  std::string err;
};

outcome within_five_seconds(const std::function<int()> &call) {
  int fds[2];
  EXPECT_EQ(pipe(fds), 0);
  fflush(stderr);
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 2);
    alarm(5);
    int result = call();
    _exit(result == 0 ? 0 : result == -1 ? 1 : 2);
  }
  close(fds[1]);
  outcome o;
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0)
    o.err.append(buf, (size_t)n);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  o.ended = WIFEXITED(status);
  if (o.ended)
    o.result = WEXITSTATUS(status) == 1 ? -1 : WEXITSTATUS(status);
  return o;
}

class FileSystem : public testing::Test {
protected:
  void SetUp() override {
    alg_reset();
    char tmpl[] = "/tmp/quorel_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
  }
  void TearDown() override {
    alg_reset();
    std::system(("rm -rf " + dir).c_str());
  }
  std::string path(const std::string &name) const { return dir + "/" + name; }
  void put(const std::string &name, const std::string &content) const {
    std::ofstream(path(name), std::ios::binary) << content;
  }

  // A tmpfs of `size` bytes on a new directory `name`, in a mount namespace
  // of the calling process only, which it keeps to its end. False when the
  // system does not allow it.
  bool small_file_system(const std::string &name, const std::string &size) {
    if (unshare(CLONE_NEWNS) != 0 && !own_user_namespace())
      return false;
    // Mounts made from here on stay in this namespace.
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return false;
    mkdir(path(name).c_str(), 0755);
    return mount("tmpfs", path(name).c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
  }

  // Without the privilege for a mount namespace, a user namespace of its
  // own (this user as its root) gives it.
  static bool own_user_namespace() {
    const uid_t uid = geteuid();
    const gid_t gid = getegid();
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
      return false;
    auto write = [](const char *file, const std::string &text) {
      std::ofstream f(file);
      f << text;
      f.close();
      return !f.fail();
    };
    return write("/proc/self/setgroups", "deny") &&
           write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  }

  std::string dir;
};

struct special_case {
  const char *what;
  std::function<std::string(const std::string &dir)> make; // returns the name
};

TEST_F(FileSystem, LoadRefusesWhatIsNotARegularFileWithoutBlocking) {
  const special_case cases[] = {
      {"FIFO with no writer",
       [](const std::string &d) {
         mkfifo((d + "/fifo").c_str(), 0644);
         return d + "/fifo";
       }},
      {"endless device", [](const std::string &) { return std::string("/dev/zero"); }},
      {"endless random device", [](const std::string &) { return std::string("/dev/urandom"); }},
      {"empty device", [](const std::string &) { return std::string("/dev/null"); }},
      {"directory", [](const std::string &d) { return d; }},
  };
  for (const special_case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.make(dir);
    outcome o = within_five_seconds([&] {
      int result = io_read_points(name.c_str());
      return alg_get_sched() ? 2 : result;
    });
    ASSERT_TRUE(o.ended) << "the load blocked or never ended";
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.err, "<{" + name + ": not a regular file}>\n");
  }
}

TEST_F(FileSystem, SaveRefusesWhatIsNotARegularFileWithoutBlocking) {
  ASSERT_EQ(alg_add_site(0.5, 0.5), 0);
  const special_case cases[] = {
      {"FIFO with no reader",
       [](const std::string &d) {
         mkfifo((d + "/fifo").c_str(), 0644);
         return d + "/fifo";
       }},
      {"symbolic link to a FIFO",
       [](const std::string &d) {
         mkfifo((d + "/fifo2").c_str(), 0644);
         symlink("fifo2", (d + "/to-fifo").c_str());
         return d + "/to-fifo";
       }},
      {"device that takes nothing", [](const std::string &) { return std::string("/dev/full"); }},
      {"directory",
       [](const std::string &d) {
         mkdir((d + "/sub").c_str(), 0755);
         return d + "/sub";
       }},
  };
  for (const special_case &c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = c.make(dir);
    struct stat before;
    ASSERT_EQ(stat(name.c_str(), &before), 0);
    outcome o = within_five_seconds([&] { return io_write_points(name.c_str()); });
    ASSERT_TRUE(o.ended) << "the save blocked";
    EXPECT_EQ(o.result, -1);
    EXPECT_EQ(o.err, "<{" + name + ": not a regular file}>\n");
    struct stat after;
    ASSERT_EQ(stat(name.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the special file was replaced";
  }
  EXPECT_EQ(names_in(dir), (std::vector<std::string>{"fifo", "fifo2", "sub", "to-fifo"}))
      << "a temporary file was left behind";
}

// A save that fails half way (the disk fills up) once left the old file
// truncated in the middle of a number. `where` is an empty directory; with
// `size_limit` the process may write no file larger than 40 kB.
void expect_failed_save_keeps_the_old_file(const std::string &where, bool size_limit) {
  // The old file: 1,003 sites, about 18 kB.
  alg_reset();
  add_sites(1003, 1);
  const std::string target = where + "/points.txt";
  ASSERT_EQ(io_write_points(target.c_str()), 0);
  const std::string old = read_file(target);
  ASSERT_GT(old.size(), 18000u);

  // The new one, 5,000 sites (about 90 kB), does not fit.
  alg_reset();
  add_sites(5000, 2);
  struct rlimit saved;
  getrlimit(RLIMIT_FSIZE, &saved);
  if (size_limit) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = {40000, saved.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  }
  testing::internal::CaptureStderr();
  const int result = io_write_points(target.c_str());
  const std::string err = testing::internal::GetCapturedStderr();
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, SIG_DFL);

  EXPECT_EQ(result, -1);
  EXPECT_EQ(err, "<{" + target + ": cannot write file}>\n");
  EXPECT_EQ(read_file(target), old) << "the old file was damaged";
  EXPECT_EQ(names_in(where), std::vector<std::string>{"points.txt"})
      << "the temporary file was left behind";
}

TEST_F(FileSystem, FailedSaveKeepsTheOldFileAtTheFileSizeLimit) {
  mkdir(path("plain").c_str(), 0755);
  expect_failed_save_keeps_the_old_file(path("plain"), true);
}

// The namespaces the small file system needs stay with the process that
// enters them, and a user namespace would change whom the later tests run
// as: a child enters them and makes the checks. Its failures are printed by
// the child and counted here.
TEST_F(FileSystem, FailedSaveKeepsTheOldFileOnAFullFileSystem) {
  constexpr int cannot_mount = 77;
  fflush(stdout);
  fflush(stderr);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (!small_file_system("small", "64k"))
      _exit(cannot_mount);
    expect_failed_save_keeps_the_old_file(path("small"), false);
    fflush(stdout);
    _exit(testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended abnormally";
  if (WEXITSTATUS(status) == cannot_mount)
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs a private mount namespace: "
                    "root, or unprivileged user namespaces)";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the save on the full file system failed its checks";
}

TEST_F(FileSystem, SaveThroughASymbolicLinkReplacesTheFileItNames) {
  struct link_case {
    const char *what;
    std::vector<std::pair<std::string, std::string>> links; // (link, its contents)
    std::string save_as, written;
  };
  const link_case cases[] = {
      {"link to a file beside it", {{"link", "data.txt"}}, "link", "data.txt"},
      {"link into another directory", {{"up/link", "../data.txt"}}, "up/link", "data.txt"},
      {"link to a link", {{"outer", "inner"}, {"inner", "data.txt"}}, "outer", "data.txt"},
      {"absolute link", {{"abs", ""}}, "abs", "data.txt"},
      {"link to a file not yet there", {{"dangling", "new.txt"}}, "dangling", "new.txt"},
  };
  ASSERT_EQ(alg_add_site(0.5, 0.25), 0);
  const std::string saved = "#\n#\tquorel pointset (generated)\n#\n0.500000 0.250000\n";
  for (const link_case &c : cases) {
    SCOPED_TRACE(c.what);
    std::system(("rm -rf " + dir + "/*").c_str());
    mkdir(path("up").c_str(), 0755);
    put("data.txt", "# old\n");
    for (auto [link, to] : c.links)
      ASSERT_EQ(symlink((to.empty() ? path("data.txt") : to).c_str(), path(link).c_str()), 0);

    ASSERT_EQ(io_write_points(path(c.save_as).c_str()), 0);
    EXPECT_EQ(read_file(path(c.written)), saved);
    for (auto [link, to] : c.links) {
      struct stat st;
      ASSERT_EQ(lstat(path(link).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << link << " is no longer a link";
    }
    if (c.written != "data.txt") {
      EXPECT_EQ(read_file(path("data.txt")), "# old\n");
    }
    for (const std::string &d : {dir, path("up")}) {
      for (const std::string &name : names_in(d))
        EXPECT_EQ(name.find(".quorel"), std::string::npos) << "left behind: " << name;
    }
  }
}

// A file open in this process and known only by its descriptor's link
// under /proc (the fuzz target saves to a memfd so) has no directory to
// rename in: it is written in place, not beside a name that does not exist.
TEST_F(FileSystem, SaveToAFileKnownOnlyThroughProcWritesItInPlace) {
  int fd = memfd_create("points", 0);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "# old\n", 6), 6);
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  ASSERT_EQ(alg_add_site(0.5, 0.25), 0);
  ASSERT_EQ(io_write_points(name.c_str()), 0);
  char buf[256] = {};
  ASSERT_GT(pread(fd, buf, sizeof buf - 1, 0), 0);
  EXPECT_STREQ(buf, "#\n#\tquorel pointset (generated)\n#\n0.500000 0.250000\n");
  close(fd);
}

TEST_F(FileSystem, SaveKeepsThePermissionsOfTheFileItReplaces) {
  ASSERT_EQ(alg_add_site(0.5, 0.25), 0);
  for (unsigned mode : {0600u, 0640u, 0604u, 0755u}) {
    SCOPED_TRACE(mode);
    put("kept.txt", "# old\n");
    ASSERT_EQ(chmod(path("kept.txt").c_str(), mode), 0);
    ASSERT_EQ(io_write_points(path("kept.txt").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(path("kept.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  // A new file gets what the user's umask leaves of read and write for all.
  mode_t old_mask = umask(027);
  ASSERT_EQ(io_write_points(path("new.txt").c_str()), 0);
  umask(old_mask);
  struct stat st;
  ASSERT_EQ(stat(path("new.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}

} // namespace
