// The processes of a browser session. The request (webspawn run by the web
// server) checks and counts it as it would a remote display's program,
// starts the shared bridge when it is not running, and starts the session's
// supervisor in a session of its own; the supervisor starts Xvnc on a free
// display number, its VNC front on a Unix socket in the session's directory
// (nothing on the network), and the program on it, and tells the request
// whether the program's window came up. The request answers with the page
// or the error; the supervisor stays until the program or the X server
// ends (the X server ends itself once no page has been connected for the
// grace period), or the lifetime is over, and then removes everything.
#include "browser.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct Session {
  std::string state_dir, id, dir, token;
  std::string file_dir; // the visitor's own, the only place its files may be
  ScreenSize screen;
};

// Milliseconds on the monotonic clock.
long long now_ms() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool write_all(int fd, const std::string &text) {
  return ::write_all(fd, text.data(), text.size());
}

// A file written whole under a temporary name and renamed into place, so
// that no reader sees it half written.
bool write_file_at(const std::string &path, const std::string &text, const std::string &scratch) {
  int fd = open(scratch.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const bool written = write_all(fd, text);
  close(fd);
  return written && rename(scratch.c_str(), path.c_str()) == 0;
}

bool append_line(const std::string &path, const std::string &line) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const bool written = write_all(fd, line);
  close(fd);
  return written;
}

// The last cap bytes of the file at fd (or of the file at path).
std::string tail(int fd, size_t cap) {
  std::string text;
  off_t end = lseek(fd, 0, SEEK_END);
  if (end < 0 || lseek(fd, std::max<off_t>(0, end - static_cast<off_t>(cap)), SEEK_SET) < 0)
    return text;
  char buffer[1024];
  ssize_t got;
  while (text.size() < cap &&
         ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
  return text;
}
std::string tail(const std::string &path, size_t cap) {
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return "";
  std::string text = tail(fd, cap);
  close(fd);
  return text;
}

// Standard input and output on /dev/null and standard error on err (or
// /dev/null too), every other descriptor but keep closed: what a process
// that outlives the request starts with, so that it never holds the web
// server's pipes.
bool detach_descriptors(int err, int keep) {
  int null = open("/dev/null", O_RDWR);
  if (null < 0 || dup2(null, STDIN_FILENO) < 0 || dup2(null, STDOUT_FILENO) < 0 ||
      dup2(err >= 0 ? err : null, STDERR_FILENO) < 0)
    return false;
  for (int fd : {null, err})
    if (fd > STDERR_FILENO && fd != keep)
      close(fd);
  // close_range where the kernel has it, else one by one.
  const int first = STDERR_FILENO + 1;
  if (keep < first) {
    if (close_range(first, ~0U, 0) == 0)
      return true;
  } else if ((keep == first || close_range(first, keep - 1, 0) == 0) &&
             close_range(keep + 1, ~0U, 0) == 0) {
    return true;
  }
  rlimit limit;
  const int end = getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                      ? static_cast<int>(limit.rlim_cur)
                      : 65536;
  for (int fd = first; fd < end; ++fd)
    if (fd != keep)
      close(fd);
  return true;
}

// An X authority file with one MIT-MAGIC-COOKIE-1 entry for any display
// of any host: the server and the program read the same one, and no other
// user's program gets onto the session's display.
bool write_x_authority(const std::string &path) {
  const std::string cookie_hex = random_hex(16);
  std::string cookie;
  for (size_t i = 0; i < cookie_hex.size(); i += 2)
    cookie += static_cast<char>(strtol(cookie_hex.substr(i, 2).c_str(), nullptr, 16));
  auto counted = [](const std::string &field) {
    return std::string{static_cast<char>(field.size() >> 8),
                       static_cast<char>(field.size() & 255)} +
           field;
  };
  const std::string entry = std::string("\xff\xff", 2) + counted("") + counted("") +
                            counted("MIT-MAGIC-COOKIE-1") + counted(cookie);
  return write_file_at(path, entry, path + ".new");
}

// The supervisor's signals, as a descriptor to poll.
int signal_descriptor() {
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGCHLD, SIGTERM, SIGHUP, SIGINT})
    sigaddset(&set, signo);
  sigprocmask(SIG_BLOCK, &set, nullptr);
  return signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
}

// What a child of the supervisor starts with: no signals held back, and
// the session's memory limit.
void child_defaults() {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
}

pid_t start_x_server(const Session &s, int display_fd) {
  pid_t pid = fork();
  if (pid != 0)
    return pid;
  child_defaults();
  int log = open((s.dir + "/xvnc.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (!detach_descriptors(log, display_fd))
    _exit(127);
  const std::string fd = std::to_string(display_fd);
  const std::string size = std::to_string(s.screen.width) + "x" + std::to_string(s.screen.height);
  const std::string grace = std::to_string(settings.grace);
  const std::string name = pieces[0] + std::string(pieces[0]).rfind('/') + 1;
  const std::string auth = s.dir + "/Xauthority", socket = s.dir + "/vnc.sock";
  // The VNC front only on a socket that only this user can open; no
  // password, as nobody else reaches it (the bridge admits by token). The
  // X server takes only clients with the cookie, and only on this host.
  execl(VNC_SERVER, "Xvnc", "-displayfd", fd.c_str(), "-auth", auth.c_str(), "-nolisten", "tcp",
        "-geometry", size.c_str(), "-depth", "24", "-desktop", name.c_str(), "-SecurityTypes",
        "None", "-rfbport", "-1", "-rfbunixpath", socket.c_str(), "-rfbunixmode", "0600",
        "-MaxDisconnectionTime", grace.c_str(), "-AcceptSetDesktopSize=0", nullptr);
  dprintf(STDERR_FILENO, "%s: %s\n", VNC_SERVER, strerror(errno));
  _exit(127);
}

pid_t start_program(const Session &s, int display, int capture, int ready) {
  pid_t pid = fork();
  if (pid != 0)
    return pid;
  child_defaults();
  std::string entries[] = {
      "DISPLAY=:" + std::to_string(display),
      "XAUTHORITY=" + s.dir + "/Xauthority",
      std::string(READY_FD_VARIABLE) + "=" + std::to_string(READY_FD),
      "QUOREL_DISPLAY_TIMEOUT=" + std::to_string(settings.display_timeout),
      "QUOREL_LIFETIME_LIMIT=" + std::to_string(settings.lifetime),
      "QUOREL_FILE_DIR=" + s.file_dir,
  };
  for (std::string &entry : entries)
    putenv(entry.data());
  rlimit memory;
  memory.rlim_cur = memory.rlim_max = static_cast<rlim_t>(settings.memory_limit);
  // Files the program writes without a directory land in the session's,
  // which goes with it.
  if (dup2(ready, READY_FD) != READY_FD || !detach_descriptors(capture, READY_FD) ||
      chdir(s.dir.c_str()) != 0 ||
      (settings.memory_limit > 0 && setrlimit(RLIMIT_AS, &memory) != 0)) {
    dprintf(STDERR_FILENO, "webspawn: cannot prepare %s: %s\n", pieces[0], strerror(errno));
    _exit(127);
  }
  execv(pieces[0], pieces);
  dprintf(STDERR_FILENO, "%s: %s\n", pieces[0], strerror(errno));
  _exit(127);
}

// Waits until fd has something to read, a signal comes, or deadline_ms
// passes; returns the revents of fd (0 when it has none). A signal that
// asks the session to end sets `stop`; a child's end only cuts the wait
// short, for the caller to see which one ended.
short wait_for(int fd, int signals, long long deadline_ms, bool &stop) {
  for (;;) {
    const long long left = deadline_ms - now_ms();
    if (left <= 0)
      return 0;
    pollfd watch[2] = {{signals, POLLIN, 0}, {fd, POLLIN, 0}};
    if (poll(watch, 2, static_cast<int>(std::min(left, 1000LL))) < 0 && errno != EINTR)
      return 0;
    if (watch[0].revents != 0) {
      signalfd_siginfo info;
      while (read(signals, &info, sizeof info) == sizeof info)
        if (info.ssi_signo != SIGCHLD)
          stop = true;
      return 0;
    }
    if (watch[1].revents != 0)
      return watch[1].revents;
  }
}

// True when the child has ended (and is reaped now).
bool ended(pid_t child) {
  int status;
  return child > 0 && waitpid(child, &status, WNOHANG) == child;
}

// Ends the session: the token first, so that no new page gets in, then the
// program and the X server (asked, then made to), then the files.
[[noreturn]] void end_session(const Session &s, int signals, pid_t program, pid_t server) {
  unlink((tokens_dir(s.state_dir) + "/" + s.id).c_str());
  std::vector<pid_t> left;
  for (pid_t pid : {program, server})
    if (pid > 0 && !ended(pid)) {
      kill(pid, SIGTERM);
      left.push_back(pid);
    }
  const long long deadline = now_ms() + 2000;
  while (!left.empty() && now_ms() < deadline) {
    bool stop = false;
    wait_for(-1, signals, std::min(deadline, now_ms() + 50), stop);
    left.erase(std::remove_if(left.begin(), left.end(), ended), left.end());
  }
  for (pid_t pid : left) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  remove_tree(s.dir);
  _exit(0);
}

// Tells the request that the session failed: a first line saying what
// happened, then the program's or the X server's own output.
[[noreturn]] void give_up(const Session &s, int report, int signals, pid_t program, pid_t server,
                          const std::string &what, const std::string &output) {
  write_all(report, what + "\n" + output);
  close(report);
  end_session(s, signals, program, server);
}

[[noreturn]] void supervise(const Session &s, int report) {
  setsid();
  signal(SIGPIPE, SIG_IGN); // a request that is gone must not end the session
  const bool detached = detach_descriptors(-1, report);
  const int signals_fd = signal_descriptor();
  if (!detached || signals_fd < 0 || !write_x_authority(s.dir + "/Xauthority"))
    give_up(s, report, signals_fd, -1, -1, "could not be prepared", strerror(errno));

  int display_pipe[2];
  if (pipe2(display_pipe, O_CLOEXEC) != 0)
    give_up(s, report, signals_fd, -1, -1, "could not be prepared", strerror(errno));
  fcntl(display_pipe[1], F_SETFD, 0);
  const pid_t server = start_x_server(s, display_pipe[1]);
  close(display_pipe[1]);
  append_line(s.dir + "/children", process_line(server));

  // The X server writes its display number once it takes connections.
  std::string number;
  const long long server_deadline = now_ms() + SERVER_START_SECONDS * 1000LL;
  bool stop = false;
  while (number.find('\n') == std::string::npos) {
    if (wait_for(display_pipe[0], signals_fd, server_deadline, stop) == 0) {
      if (now_ms() < server_deadline && !ended(server) && !stop)
        continue;
      give_up(s, report, signals_fd, -1, server, "could not start its X server",
              tail(s.dir + "/xvnc.log", 1024));
    }
    char buffer[16];
    ssize_t got = read(display_pipe[0], buffer, sizeof buffer);
    if (got == 0)
      give_up(s, report, signals_fd, -1, server, "could not start its X server",
              tail(s.dir + "/xvnc.log", 1024));
    if (got > 0)
      number.append(buffer, static_cast<size_t>(got));
  }
  close(display_pipe[0]);
  const int display = atoi(number.c_str());

  int ready[2];
  int capture = open(s.dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (capture < 0 || pipe2(ready, O_CLOEXEC) != 0)
    give_up(s, report, signals_fd, -1, server, "could not be prepared", strerror(errno));
  const pid_t program = start_program(s, display, capture, ready[1]);
  close(ready[1]);
  append_line(s.dir + "/children", process_line(program));

  // As for a remote display: the program's window, within its own display
  // timeout and a margin.
  const long long window_deadline =
      now_ms() + (std::min(settings.display_timeout, 86400L) + WAIT_MARGIN_TICKS) * 1000LL;
  for (;;) {
    const short got = wait_for(ready[0], signals_fd, window_deadline, stop);
    char byte;
    if (got != 0 && read(ready[0], &byte, 1) == 1)
      break;
    if (ended(program))
      give_up(s, report, signals_fd, -1, server, "ended", tail(capture, LOG_CAP + 1));
    if (ended(server))
      give_up(s, report, signals_fd, program, -1, "lost its X server",
              tail(s.dir + "/xvnc.log", 1024));
    if (now_ms() >= window_deadline || stop)
      give_up(s, report, signals_fd, program, server,
              "did not show its window within " +
                  std::to_string(std::min(settings.display_timeout, 86400L) + WAIT_MARGIN_TICKS) +
                  " seconds",
              tail(capture, LOG_CAP + 1));
    if (got != 0) { // the program let go of the pipe without a word
      close(ready[0]);
      ready[0] = -1;
    }
  }
  close(ready[0]);

  // Only now may the bridge admit the token.
  if (!write_file_at(tokens_dir(s.state_dir) + "/" + s.id, token_line(s.token, s.dir + "/vnc.sock"),
                     s.dir + "/token.new"))
    give_up(s, report, signals_fd, program, server, "could not be given a token", strerror(errno));
  write_all(report, "ready\n");
  close(report);

  // The program ends itself when idle or at its lifetime; this is the
  // backstop for one that does not.
  const long long end =
      settings.lifetime > 0 ? now_ms() + (settings.lifetime + WAIT_MARGIN_TICKS) * 1000LL : -1;
  for (;;) {
    wait_for(-1, signals_fd, end > 0 ? end : now_ms() + 3600 * 1000LL, stop);
    if (ended(program))
      end_session(s, signals_fd, -1, server);
    if (ended(server))
      end_session(s, signals_fd, program, -1);
    if (stop || (end > 0 && now_ms() >= end))
      end_session(s, signals_fd, program, server);
  }
}

} // namespace

void ensure_bridge(const std::string &state_dir) {
  const std::string record = state_dir + "/bridge";
  // A live bridge of webspawn's own is taken as it is.
  {
    int fd = open(record.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
      std::string line = tail(fd, 64);
      close(fd);
      const size_t blank = line.find(' ');
      if (!line.empty() && line.back() == '\n')
        line.pop_back();
      if (blank != std::string::npos &&
          start_time(static_cast<pid_t>(atol(line.c_str()))) == line.substr(blank + 1))
        return;
    }
  }
  const std::string log_path = state_dir + "/bridge.log";
  const std::string listen = "127.0.0.1:" + std::to_string(settings.bridge_port);
  const std::string tokens = tokens_dir(state_dir);
  fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0)
    fail("cannot start the WebSocket bridge: %s", strerror(errno));
  if (pid == 0) {
    setsid();
    child_defaults();
    int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (!detach_descriptors(log, -1))
      _exit(127);
    // The heartbeat keeps a page whose picture stands still from looking
    // idle to the web server's proxy, which would cut it off.
    execl(BRIDGE_PROGRAM, "websockify", "--heartbeat=30", "--token-plugin", "TokenFile",
          "--token-source", tokens.c_str(), listen.c_str(), nullptr);
    dprintf(STDERR_FILENO, "%s: %s\n", BRIDGE_PROGRAM, strerror(errno));
    _exit(127);
  }
  const std::string line = process_line(pid);
  write_file_at(record, line, record + ".new");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(settings.bridge_port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const long long deadline = now_ms() + SERVER_START_SECONDS * 1000LL;
  for (;;) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid)
      fail("the WebSocket bridge %s ended: %s", BRIDGE_PROGRAM,
           shown(tail(log_path, 1024).c_str()).c_str());
    int sock = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool up =
        sock >= 0 && connect(sock, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (sock >= 0)
      close(sock);
    if (up)
      return;
    if (now_ms() >= deadline) {
      kill(pid, SIGKILL);
      fail("the WebSocket bridge %s does not take connections on %s", BRIDGE_PROGRAM,
           listen.c_str());
    }
    usleep(20000);
  }
}

int browser_main() {
  allow_program(getenv("WEBSPAWN_ALLOW"), own_directory().c_str());
  refuse_display_choice();
  settings_from_environment();
  // Not for a display: the visitor, whom the limits count.
  make_display(getenv("REMOTE_HOST"), getenv("REMOTE_ADDR"));
  struct stat status;
  if (stat(pieces[0], &status) != 0)
    fail("%s: %s", shown(pieces[0]).c_str(), strerror(errno));
  Session s;
  s.screen = screen_for_request();

  const int lock = admit_program();
  s.state_dir = state_dir_used;
  s.file_dir = visitor_file_dir();
  reap_stale_sessions(s.state_dir);
  for (const std::string &dir : {sessions_dir(s.state_dir), tokens_dir(s.state_dir)})
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
      fail("cannot make %s: %s", shown(dir.c_str()).c_str(), strerror(errno));
  ensure_bridge(s.state_dir);
  s.token = new_token();
  s.id = random_hex(8);
  s.dir = sessions_dir(s.state_dir) + "/" + s.id;
  if (mkdir(s.dir.c_str(), 0700) != 0)
    fail("cannot make %s: %s", shown(s.dir.c_str()).c_str(), strerror(errno));

  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0)
    fail("cannot make a pipe: %s", strerror(errno));
  fflush(nullptr);
  const pid_t supervisor = fork();
  if (supervisor < 0)
    fail("cannot start %s: %s", shown(pieces[0]).c_str(), strerror(errno));
  if (supervisor == 0) {
    close(report[0]);
    close(lock);
    supervise(s, report[1]);
  }
  close(report[1]);
  // Counted and known as a session before the lock goes.
  append_line(s.dir + "/session", process_line(supervisor));
  record_program(lock, supervisor);

  std::string answer;
  const long long deadline =
      now_ms() +
      (SERVER_START_SECONDS + std::min(settings.display_timeout, 86400L) + WAIT_MARGIN_TICKS + 2) *
          1000LL;
  for (;;) {
    const long long left = deadline - now_ms();
    pollfd watch = {report[0], POLLIN, 0};
    if (left <= 0 || (poll(&watch, 1, static_cast<int>(left)) < 0 && errno != EINTR)) {
      kill(supervisor, SIGTERM);
      fail("%s: the session did not come up in time", shown(pieces[0]).c_str());
    }
    char buffer[1024];
    ssize_t got = read(report[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR)
      continue;
    if (got <= 0 || answer.size() > LOG_CAP + 256)
      break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  if (answer != "ready\n") {
    const size_t end = answer.find('\n');
    std::string what = answer.substr(0, end), output;
    if (end != std::string::npos)
      output = answer.substr(end + 1);
    if (what.empty())
      what = "ended without a word";
    if (!output.empty() && output.size() <= LOG_CAP && output.back() == '\n')
      output.pop_back();
    const std::string text = shown(output.data(), output.size(), LOG_CAP);
    fail("%s %s%s%s", shown(pieces[0]).c_str(), shown(what.c_str()).c_str(),
         text.empty() ? "" : ": ", text.c_str());
  }
  const std::string page = "Content-Type: text/html; charset=utf-8\r\n"
                           "Cache-Control: no-store\r\n"
                           "Referrer-Policy: no-referrer\r\n"
                           "\r\n" +
                           browser_page(BROWSER_PAGE_TEMPLATE, s.token, pieces[0]);
  write_all(STDOUT_FILENO, page);
  return 0;
}
