// A private Xvfb for the viewer's tests and benchmark: it picks a free
// display number itself (-displayfd) and ends with the process that
// started it, however that ends.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <string>

// Returns the display name (":N"), or an empty string when no server
// started; `pid` receives the server's process. `screen` is Xvfb's
// WIDTHxHEIGHTxDEPTH.
inline std::string start_private_xvfb(const char *program, pid_t &pid,
                                      const char *screen = "1024x768x24") {
  int fds[2];
  if (pipe(fds) != 0)
    return "";
  pid = fork();
  if (pid < 0)
    return "";
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    close(fds[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(fds[1]);
    execlp(program, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
           "-ac", (char *)nullptr);
    _exit(127);
  }
  close(fds[1]);
  std::string number;
  char c;
  while (read(fds[0], &c, 1) == 1 && c != '\n')
    number += c;
  close(fds[0]);
  return number.empty() ? "" : ":" + number;
}
