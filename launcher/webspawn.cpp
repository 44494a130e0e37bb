// The launcher's process handling: checks the request, starts the program
// as a child in a session of its own, waits five ticks for it and reports.
#include "webspawn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

volatile sig_atomic_t dead = 0;

static FILE *capture = nullptr;
static sigset_t open_mask; // the signal mask from before SIGCHLD was held back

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

// Closes every descriptor above standard error: the program lives on long
// after the request, and must not keep the server's sockets, pipes or files.
static void close_other_descriptors() {
  if (close_range(STDERR_FILENO + 1, ~0U, 0) == 0)
    return;
  rlimit limit;
  int end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                ? static_cast<int>(limit.rlim_cur)
                : 65536;
  for (int fd = STDERR_FILENO + 1; fd < end; ++fd)
    close(fd);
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
  if (setsid() < 0 || in < 0 || putenv(display) != 0 || dup2(in, STDIN_FILENO) < 0 ||
      dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) {
    dprintf(out, "webspawn: cannot prepare %s: %s\n", shown(pieces[0]).c_str(), strerror(errno));
    _exit(1);
  }
  close_other_descriptors();
  execv(pieces[0], pieces);
  dprintf(STDERR_FILENO, "%s: %s\n", shown(pieces[0]).c_str(), strerror(errno));
  _exit(1);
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

// True when the child is still alive after WAIT_TICKS ticks of the wall
// clock's seconds, false as soon as it has ended. Only the child's own end
// counts: webspawn may have inherited other children across exec.
static bool child_survives(pid_t child) {
  // SIGCHLD is let through during the sleep even when webspawn was started
  // with it blocked.
  sigset_t wait_mask = open_mask;
  sigdelset(&wait_mask, SIGCHLD);
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t start = now.tv_sec;
  for (;;) {
    if (dead) {
      dead = 0;
      int status;
      if (waitpid(child, &status, WNOHANG) == child)
        return false;
    }
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - start >= WAIT_TICKS)
      return true;
    // Sleep until the tick that ends the wait; SIGCHLD cuts the sleep short.
    timespec left;
    left.tv_sec = start + WAIT_TICKS - now.tv_sec - 1;
    left.tv_nsec = 1000000000L - now.tv_nsec;
    if (left.tv_nsec == 1000000000L) {
      ++left.tv_sec;
      left.tv_nsec = 0;
    }
    ppoll(nullptr, 0, &left, &wait_mask);
  }
}

static bool write_all(int fd, const char *data, size_t size) {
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

static void copy_capture() {
  int in = fileno(capture);
  if (lseek(in, 0, SEEK_SET) < 0)
    fail("cannot read the capture file: %s", strerror(errno));
  char buffer[COPY_SIZE];
  for (;;) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail("cannot read the capture file: %s", strerror(errno));
    if (got == 0 || !write_all(STDERR_FILENO, buffer, static_cast<size_t>(got)))
      return;
  }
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
  allow_program(getenv("WEBSPAWN_ALLOW"), own_directory().c_str());
  refuse_display_choice();
  make_display(getenv("REMOTE_HOST"), getenv("REMOTE_ADDR"));
  open_capture();
  check_program();
  pid_t child = start_child();
  if (child_survives(child)) {
    write_all(STDOUT_FILENO, "\n", 1);
    return 0;
  }
  copy_capture();
  return 1;
}
