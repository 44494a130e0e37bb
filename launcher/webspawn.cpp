// The launcher's process handling: checks the request, starts the program
// as a child in a session of its own, under the limits, waits for it to say
// that its window is up, and reports. A program that does not come up in
// time is ended: nothing is left behind for a request that failed.
#include "webspawn.h"
#include "browser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

volatile sig_atomic_t dead = 0;

static FILE *capture = nullptr;
static sigset_t open_mask; // the signal mask from before SIGCHLD was held back
static int ready_pipe[2] = {-1, -1};
// The environment entries the program gets besides DISPLAY, made before the
// fork: the child only puts them in place.
static std::string ready_entry, display_timeout_entry, lifetime_entry, file_dir_entry;

void proc_died(int) {
  dead = 1;
}

void open_standard_descriptors() {
  // open() takes the lowest free number, so going upwards fills exactly
  // the closed ones.
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
    if (fcntl(fd, F_GETFD) < 0 && open("/dev/null", O_RDWR) != fd)
      exit(1); // nowhere to say why
}

static void catch_child() {
  struct sigaction action;
  memset(&action, 0, sizeof action);
  action.sa_handler = proc_died;
  sigemptyset(&action.sa_mask);
  // A child that is merely stopped has not ended.
  action.sa_flags = SA_NOCLDSTOP;
  if (sigaction(SIGCHLD, &action, nullptr) != 0)
    fail("cannot catch SIGCHLD: %s", strerror(errno));
}

static void open_capture() {
  capture = tmpfile();
  if (capture == nullptr)
    fail("cannot create the capture file: %s", strerror(errno));
}

static void check_program() {
  struct stat status;
  if (stat(pieces[0], &status) != 0) {
    fprintf(stderr, "%s: %s\n", shown(pieces[0]).c_str(), strerror(errno));
    exit(1);
  }
}

// Closes every descriptor above the readiness pipe: the program lives on
// long after the request, and must not keep the server's sockets, pipes or
// files.
static void close_other_descriptors() {
  if (close_range(READY_FD + 1, ~0U, 0) == 0)
    return;
  rlimit limit;
  int end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                ? static_cast<int>(limit.rlim_cur)
                : 65536;
  for (int fd = READY_FD + 1; fd < end; ++fd)
    close(fd);
}

// The readiness pipe's writing end at READY_FD, kept across exec.
static bool place_ready_pipe() {
  if (ready_pipe[1] == READY_FD)
    return fcntl(READY_FD, F_SETFD, 0) == 0;
  return dup2(ready_pipe[1], READY_FD) == READY_FD;
}

static bool limit_memory() {
  if (settings.memory_limit <= 0)
    return true;
  rlimit limit;
  limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(settings.memory_limit);
  return setrlimit(RLIMIT_AS, &limit) == 0;
}

// Runs in the child: never returns.
[[noreturn]] static void run_program() {
  sigprocmask(SIG_SETMASK, &open_mask, nullptr);
  int out = fileno(capture);
  // Whatever goes wrong here is written to the capture file, which the
  // parent copies out once it sees the child end. A session of its own
  // keeps the program out of the web server's process group, which the
  // server signals as a whole when it stops or restarts.
  int in = open("/dev/null", O_RDONLY);
  if (setsid() < 0 || in < 0 || putenv(display) != 0 || putenv(ready_entry.data()) != 0 ||
      putenv(display_timeout_entry.data()) != 0 || putenv(lifetime_entry.data()) != 0 ||
      putenv(file_dir_entry.data()) != 0 || dup2(in, STDIN_FILENO) < 0 ||
      dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0 || !place_ready_pipe() ||
      !limit_memory()) {
    // Raw: the parent escapes whatever the capture file holds.
    dprintf(out, "webspawn: cannot prepare %s: %s\n", pieces[0], strerror(errno));
    _exit(1);
  }
  close_other_descriptors();
  execv(pieces[0], pieces);
  dprintf(STDERR_FILENO, "%s: %s\n", pieces[0], strerror(errno));
  _exit(1);
}

static void prepare_child() {
  if (pipe2(ready_pipe, O_CLOEXEC) != 0)
    fail("cannot make the readiness pipe: %s", strerror(errno));
  ready_entry = std::string(READY_FD_VARIABLE) + "=" + std::to_string(READY_FD);
  display_timeout_entry = "QUOREL_DISPLAY_TIMEOUT=" + std::to_string(settings.display_timeout);
  lifetime_entry = "QUOREL_LIFETIME_LIMIT=" + std::to_string(settings.lifetime);
  file_dir_entry = "QUOREL_FILE_DIR=" + visitor_file_dir();
}

static pid_t start_child() {
  // SIGCHLD is held back outside the wait so that the child's end cannot slip
  // in between looking at `dead` and going to sleep.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &open_mask);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0)
    fail("cannot start %s: %s", shown(pieces[0]).c_str(), strerror(errno));
  if (pid == 0)
    run_program();
  return pid;
}

bool wait_left(time_t start, const timespec &now, int ticks, timespec &left) {
  if (now.tv_sec - start >= ticks)
    return false;
  left.tv_sec = start + ticks - now.tv_sec - 1;
  left.tv_nsec = 1000000000L - now.tv_nsec;
  if (left.tv_nsec == 1000000000L) {
    ++left.tv_sec;
    left.tv_nsec = 0;
  }
  return true;
}

enum class Outcome { ready, ended, late };

// Waits until the child says its window is up (a byte on the readiness
// pipe), ends, or has had `ticks` ticks of the wall clock's seconds. Only
// the child's own end counts: webspawn may have inherited other children
// across exec.
static Outcome wait_for_window(pid_t child, int ticks) {
  // SIGCHLD is let through during the sleep even when webspawn was started
  // with it blocked.
  sigset_t wait_mask = open_mask;
  sigdelset(&wait_mask, SIGCHLD);
  int ready = ready_pipe[0];
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t start = now.tv_sec;
  for (;;) {
    if (dead) {
      dead = 0;
      int status;
      if (waitpid(child, &status, WNOHANG) == child)
        return Outcome::ended;
    }
    clock_gettime(CLOCK_REALTIME, &now);
    timespec left;
    if (!wait_left(start, now, ticks, left))
      return Outcome::late;
    // Sleep until the tick that ends the wait; SIGCHLD or the pipe cuts the
    // sleep short.
    pollfd watch = {ready, POLLIN, 0};
    if (ppoll(&watch, ready >= 0 ? 1 : 0, &left, &wait_mask) <= 0 || watch.revents == 0)
      continue;
    char byte;
    ssize_t got = read(ready, &byte, 1);
    if (got == 1)
      return Outcome::ready;
    if (got < 0 && errno == EINTR)
      continue;
    // The program let go of the pipe without a word (it ended, or closed
    // it): only its end or the time left can settle the wait now.
    close(ready);
    ready = -1;
  }
}

bool write_all(int fd, const char *data, size_t size) {
  while (size > 0) {
    ssize_t done = write(fd, data, size);
    if (done < 0 && errno == EINTR)
      continue;
    if (done <= 0)
      return false;
    data += done;
    size -= static_cast<size_t>(done);
  }
  return true;
}

// Reports the child's failure in one line of the server's log, its output
// escaped and cut at LOG_CAP bytes: the output is the visitor's to choose
// (resource values from their own X server), and must not write lines of
// its own into the log.
[[noreturn]] static void report_failure(const char *what) {
  int in = fileno(capture);
  if (lseek(in, 0, SEEK_SET) < 0)
    fail("cannot read the capture file: %s", strerror(errno));
  std::string output(LOG_CAP + 1, '\0');
  size_t have = 0;
  while (have < output.size()) {
    ssize_t got = read(in, &output[have], output.size() - have);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail("cannot read the capture file: %s", strerror(errno));
    if (got == 0)
      break;
    have += static_cast<size_t>(got);
  }
  output.resize(have);
  if (have <= LOG_CAP && !output.empty() && output.back() == '\n')
    output.pop_back();
  const std::string text = shown(output.data(), output.size(), LOG_CAP);
  fail("%s %s%s%s", shown(pieces[0]).c_str(), what, text.empty() ? "" : ": ", text.c_str());
}

// Ends what is left of the child's session: the program (unless it has
// ended and been reaped already, when its number may be another's by now)
// and anything it started.
static void end_child(pid_t child, bool reaped) {
  kill(-child, SIGKILL);
  if (reaped)
    return;
  kill(child, SIGKILL);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR)
    ;
}

int webspawn_main(int argc, char **argv) {
  open_standard_descriptors();
  catch_child();
  if (argc < 2) {
    fputs("usage: webspawn program[+argument]...\n"
          "       webspawn program argument...\n",
          stderr);
    return 1;
  }
  alloc_pieces();
  if (argc == 2)
    split_arg(argv[1]);
  else
    take_args(argc - 1, argv + 1);
  if (strcmp(pieces[0], BROWSER_PIECE) == 0) {
    if (piece_count == 1)
      fail("the request names no program to show in the browser");
    // The rest is a request as for a remote display.
    for (int i = 0; i < piece_count; ++i)
      pieces[i] = pieces[i + 1];
    --piece_count;
    return browser_main();
  }
  allow_program(getenv("WEBSPAWN_ALLOW"), own_directory().c_str());
  refuse_display_choice();
  settings_from_environment();
  make_display(getenv("REMOTE_HOST"), getenv("REMOTE_ADDR"));
  open_capture();
  check_program();
  const int lock = admit_program();
  prepare_child();
  pid_t child = start_child();
  close(ready_pipe[1]);
  record_program(lock, child);
  // A day is more than any display needs, and keeps the count in an int.
  const int ticks =
      static_cast<int>(std::min(settings.display_timeout, 86400L)) + WAIT_MARGIN_TICKS;
  switch (wait_for_window(child, ticks)) {
  case Outcome::ready:
    write_all(STDOUT_FILENO, "\n", 1);
    return 0;
  case Outcome::ended:
    end_child(child, true);
    report_failure("ended");
  case Outcome::late:
    end_child(child, false);
    char late[64];
    snprintf(late, sizeof late, "did not show its window within %d seconds", ticks);
    report_failure(late);
  }
  return 1;
}
