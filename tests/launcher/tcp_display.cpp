// An Xvfb on display 0 over TCP in a network namespace of the test's own.
#include "tcp_display.h"

#include <X11/Xutil.h>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

bool use_private_network() {
  // The new network namespace's loopback starts down, so lo is brought up here. Its flags are read
  // first so that adding IFF_UP keeps the others. Any failing step makes the result false.
  if (unshare(CLONE_NEWNET) != 0)
    return false;
  int sock = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request;
  memset(&request, 0, sizeof request);
  strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  bool up = sock >= 0 && ioctl(sock, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(sock, SIOCSIFFLAGS, &request) == 0;
  if (sock >= 0)
    close(sock);
  return up;
}

pid_t start_tcp_xvfb(const std::string &log) {
  int ready[2];
  if (pipe(ready) != 0)
    return -1;
  pid_t xvfb = fork();
  if (xvfb < 0)
    return -1;
  if (xvfb == 0) {
    close(ready[0]);
    int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err >= 0)
      dup2(err, STDERR_FILENO);
    std::string fd = std::to_string(ready[1]);
    // -displayfd makes Xvfb write its display number and a newline to the pipe once it accepts
    // connections. The two -nolisten options leave TCP as its only transport.
    execlp("Xvfb", "Xvfb", ":0", "-listen", "tcp", "-nolisten", "unix", "-nolisten", "local",
           "-nolock", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", nullptr);
    _exit(127);
  }
  // The parent closes its write end so that the read below sees end of file if Xvfb dies or the
  // exec fails with status 127.
  close(ready[1]);
  // Xvfb writes its display number once it accepts connections, or dies.
  std::string number;
  char c;
  ssize_t got;
  // Reads byte by byte up to the newline and retries reads cut short by a signal. Any number other
  // than "0" counts as failure.
  while (((got = read(ready[0], &c, 1)) == 1 && c != '\n') || (got < 0 && errno == EINTR))
    if (got == 1)
      number += c;
  close(ready[0]);
  return number == "0" ? xvfb : -1;
}

std::vector<Window> windows_of_class(Display *display, const char *window_class) {
  std::vector<Window> found;
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  // Only the root window's direct children are searched. The names XGetClassHint fills in are
  // freed each time it succeeds.
  if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
    return found;
  for (unsigned i = 0; i < count; ++i) {
    XClassHint hint;
    if (XGetClassHint(display, children[i], &hint)) {
      if (hint.res_class != nullptr && strcmp(hint.res_class, window_class) == 0)
        found.push_back(children[i]);
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

int silent_display(in_addr_t address) {
  int sock = socket(AF_INET, SOCK_STREAM, 0);
  int on = 1;
  // Port 6000 is display 0's TCP port. Nothing ever accepts on this socket, so connections wait in
  // its backlog of 16.
  setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in listen_at{};
  listen_at.sin_family = AF_INET;
  listen_at.sin_port = htons(6000);
  listen_at.sin_addr.s_addr = htonl(address);
  if (sock < 0 || bind(sock, reinterpret_cast<sockaddr *>(&listen_at), sizeof listen_at) != 0 ||
      listen(sock, 16) != 0) {
    if (sock >= 0)
      close(sock);
    return -1;
  }
  return sock;
}
