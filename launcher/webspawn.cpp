#include "webspawn.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

volatile sig_atomic_t dead = 0;
char *pieces[PIECES];
int piece_count = 0;
char display[DISPLAY_SIZE];

// The buffers stay apart from pieces[] so that the null entry closing the
// argument vector never loses one of them.
static char *buffers[PIECES];
static FILE *capture = nullptr;
static sigset_t open_mask; // the signal mask from before SIGCHLD was held back

// The longest REMOTE_HOST that fits beside "DISPLAY=", ":0.0" and the NUL.
constexpr int HOST_MAX = DISPLAY_SIZE - 1 - (int)(sizeof "DISPLAY=" - 1) - (int)(sizeof ":0.0" - 1);

void proc_died(int) {
  dead = 1;
}

void fail(const char *format, ...) {
  va_list args;
  va_start(args, format);
  fputs("webspawn: ", stderr);
  vfprintf(stderr, format, args);
  fputc('\n', stderr);
  va_end(args);
  exit(1);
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

void alloc_pieces() {
  for (int i = 0; i < PIECES; ++i) {
    if (buffers[i] == nullptr)
      buffers[i] = static_cast<char *>(malloc(PIECE_SIZE));
    if (buffers[i] == nullptr)
      fail("out of memory");
  }
}

int split_arg(const char *arg) {
  int count = 0;
  int length = 0;
  for (const char *c = arg;; ++c) {
    if (*c == '+' || *c == '\0') {
      buffers[count][length] = '\0';
      pieces[count] = buffers[count];
      ++count;
      if (*c == '\0')
        break;
      if (count == PIECES - 1)
        fail("the argument has more than %d pieces", PIECES - 1);
      length = 0;
    } else {
      if (length == PIECE_SIZE - 1)
        fail("piece %d of the argument is longer than %d characters", count + 1, PIECE_SIZE - 1);
      buffers[count][length++] = *c;
    }
  }
  pieces[count] = nullptr;
  piece_count = count;
  return count;
}

void make_display(const char *host) {
  if (host == nullptr)
    fail("REMOTE_HOST is not set");
  if (*host == '\0')
    fail("REMOTE_HOST is empty");
  if (strlen(host) > static_cast<size_t>(HOST_MAX))
    fail("REMOTE_HOST is longer than %d characters", HOST_MAX);
  snprintf(display, sizeof display, "DISPLAY=%s:0.0", host);
}

static void open_capture() {
  capture = tmpfile();
  if (capture == nullptr)
    fail("cannot create the capture file: %s", strerror(errno));
}

static void check_program() {
  struct stat status;
  if (stat(pieces[0], &status) != 0) {
    fprintf(stderr, "%s: %s\n", pieces[0], strerror(errno));
    exit(1);
  }
}

// Runs in the child: never returns.
[[noreturn]] static void run_program() {
  sigprocmask(SIG_SETMASK, &open_mask, nullptr);
  int out = fileno(capture);
  // Whatever goes wrong here is written to the capture file, which the
  // parent copies out once it sees the child end.
  if (putenv(display) != 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(out, STDERR_FILENO) < 0) {
    dprintf(out, "webspawn: cannot prepare %s: %s\n", pieces[0], strerror(errno));
    _exit(1);
  }
  if (out > STDERR_FILENO)
    close(out);
  execv(pieces[0], pieces);
  dprintf(STDERR_FILENO, "%s: %s\n", pieces[0], strerror(errno));
  _exit(1);
}

static void start_child() {
  // SIGCHLD is held back outside the wait so that the child's end cannot slip
  // in between looking at `dead` and going to sleep.
  sigset_t chld;
  sigemptyset(&chld);
  sigaddset(&chld, SIGCHLD);
  sigprocmask(SIG_BLOCK, &chld, &open_mask);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0)
    fail("cannot start %s: %s", pieces[0], strerror(errno));
  if (pid == 0)
    run_program();
}

// True when the child is still alive after WAIT_TICKS ticks of the wall
// clock's seconds, false as soon as it has ended.
static bool child_survives() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  const time_t start = now.tv_sec;
  for (;;) {
    if (dead)
      return false;
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec - start >= WAIT_TICKS)
      return true;
    // Sleep until the tick that ends the wait; SIGCHLD, let through only
    // here, cuts the sleep short.
    timespec left;
    left.tv_sec = start + WAIT_TICKS - now.tv_sec - 1;
    left.tv_nsec = 1000000000L - now.tv_nsec;
    if (left.tv_nsec == 1000000000L) {
      ++left.tv_sec;
      left.tv_nsec = 0;
    }
    ppoll(nullptr, 0, &left, &open_mask);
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
  catch_child();
  if (argc != 2) {
    fputs("usage: webspawn program[+argument]...\n", stderr);
    return 1;
  }
  alloc_pieces();
  split_arg(argv[1]);
  make_display(getenv("REMOTE_HOST"));
  open_capture();
  check_program();
  start_child();
  if (child_survives()) {
    write_all(STDOUT_FILENO, "\n", 1);
    return 0;
  }
  copy_capture();
  return 1;
}
