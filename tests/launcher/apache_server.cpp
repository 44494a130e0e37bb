// The shared pieces of the tests behind a real Apache.
#include "apache_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

bool in_ci() {
  const char *ci = getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

// The child's argv points into the strings of args and a null pointer ends it. execvp searches
// PATH. The parent waits for this one child only.
int run(const std::vector<std::string> &args) {
  pid_t pid = fork();
  if (pid == 0) {
    std::vector<char *> argv;
    for (const std::string &a : args)
      argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    // An exec that fails ends the child with 127, so a program that cannot be run reads as status
    // 127, not -1. _exit skips the atexit handlers and stdio buffers that the child copied from
    // the parent.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    ;
  // A child ended by a signal gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

Request::Request(int family, const std::string &path, const char *source) {
  sock = socket(family, SOCK_STREAM, 0);
  if (source != nullptr) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source, &from.sin_addr);
    if (bind(sock, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0) {
      close(sock);
      sock = -1;
      return;
    }
  }
  sockaddr_storage address{};
  socklen_t size;
  if (family == AF_INET6) {
    auto *in6 = reinterpret_cast<sockaddr_in6 *>(&address);
    in6->sin6_family = AF_INET6;
    in6->sin6_port = htons(80);
    in6->sin6_addr = in6addr_loopback;
    size = sizeof *in6;
  } else {
    auto *in = reinterpret_cast<sockaddr_in *>(&address);
    in->sin_family = AF_INET;
    in->sin_port = htons(80);
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    size = sizeof *in;
  }
  if (connect(sock, reinterpret_cast<sockaddr *>(&address), size) != 0) {
    close(sock);
    sock = -1;
    return;
  }
  // HTTP/1.0 without keep-alive makes the server close the connection after its answer, and
  // answer() reads until that close.
  std::string text = "GET " + path + " HTTP/1.0\r\nHost: localhost\r\n\r\n";
  // With MSG_NOSIGNAL, a closed peer gives an error instead of a SIGPIPE. A partial send counts as
  // failure.
  if (send(sock, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
    close(sock);
    sock = -1;
  }
}

Request::~Request() {
  if (sock >= 0)
    close(sock);
}

// Reads to the end of the stream and retries on EINTR. With no socket, head, body and status come
// out empty and 0. For "HTTP/1.1 503 Service Unavailable", atoi after the first space gives 503.
int Request::answer(std::string &body) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while (sock >= 0 &&
         ((got = recv(sock, buffer, sizeof buffer, 0)) > 0 || (got < 0 && errno == EINTR)))
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
  size_t blank = text.find("\r\n\r\n");
  body = blank == std::string::npos ? "" : text.substr(blank + 4);
  head = blank == std::string::npos ? text : text.substr(0, blank);
  return text.compare(0, 5, "HTTP/") == 0 && text.find(' ') != std::string::npos
             ? atoi(text.c_str() + text.find(' ') + 1)
             : 0;
}
