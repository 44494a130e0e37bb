// The bookkeeping of browser sessions: tokens, the screen a request asks
// for, the page, and the files a session keeps in the state directory.
//
// A session is a directory sessions/<id> holding "session" (its
// supervisor's process line, written by the request that started it while
// it holds the state directory's lock), "children" (the X server's and the
// program's lines, added by the supervisor), the X authority file, the VNC
// server's socket and its log; and a file tokens/<id> that the bridge reads
// to admit the session's token. A process line pairs a process id with its
// start time, so that a number the system has given to another process since
// is never taken for the session's.
#include "browser.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <string>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

std::string random_hex(size_t count) {
  std::string bytes(count, '\0');
  size_t have = 0;
  while (have < count) {
    // Blocks only until the kernel's pool has been seeded after boot.
    ssize_t got = getrandom(&bytes[have], count - have, 0);
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      fail("cannot read the kernel's random source: %s", strerror(errno));
    have += static_cast<size_t>(got);
  }
  static const char digits[] = "0123456789abcdef";
  std::string text;
  for (unsigned char byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 15];
  }
  return text;
}

bool is_geometry_option(const char *piece) {
  // No other toolkit option starts with "-g"; like the toolkit, take any
  // beginning of the option from "-g" on.
  const size_t length = strlen(piece);
  return length >= 2 && length <= strlen("-geometry") && strncmp(piece, "-geometry", length) == 0;
}

// Reads the decimal number at text; false when there is none or it is out
// of the range a screen could have.
static bool dimension(const char *&text, int &value) {
  if (*text < '0' || *text > '9')
    return false;
  long number = 0;
  while (*text >= '0' && *text <= '9') {
    number = number * 10 + (*text++ - '0');
    if (number > 1000000)
      return false;
  }
  value = static_cast<int>(number);
  return true;
}

bool size_of_geometry(const char *geometry, ScreenSize &size) {
  const char *at = geometry;
  if (*at == '=')
    ++at;
  ScreenSize got;
  if (!dimension(at, got.width) || (*at != 'x' && *at != 'X'))
    return false;
  ++at;
  if (!dimension(at, got.height))
    return false;
  size = got;
  return true;
}

// The pieces added for a request that gives no geometry of its own.
static std::string added_option, added_geometry;

ScreenSize screen_for_request() {
  const char *geometry = nullptr;
  for (int i = 1; i + 1 < piece_count; ++i) {
    if (is_geometry_option(pieces[i]))
      geometry = pieces[++i];
    else if (is_resource_option(pieces[i]))
      ++i; // a resource line, not an option
  }
  ScreenSize size = DEFAULT_SCREEN;
  if (geometry == nullptr) {
    if (piece_count + 2 > PIECES - 1)
      fail("the argument has too many pieces to add the program's geometry");
    added_option = "-geometry";
    added_geometry = std::to_string(size.width) + "x" + std::to_string(size.height) + "+0+0";
    pieces[piece_count++] = added_option.data();
    pieces[piece_count++] = added_geometry.data();
    pieces[piece_count] = nullptr;
    return size;
  }
  if (!size_of_geometry(geometry, size))
    return DEFAULT_SCREEN; // a position alone: the program keeps its own size
  if (size.width < SMALLEST_SCREEN.width || size.height < SMALLEST_SCREEN.height ||
      size.width > LARGEST_SCREEN.width || size.height > LARGEST_SCREEN.height)
    fail("geometry \"%s\" is not from %dx%d to %dx%d, the sizes a browser session's screen may "
         "have",
         shown(geometry).c_str(), SMALLEST_SCREEN.width, SMALLEST_SCREEN.height,
         LARGEST_SCREEN.width, LARGEST_SCREEN.height);
  return size;
}

std::string token_line(const std::string &token, const std::string &socket_path) {
  return token + ": unix_socket:" + socket_path + "\n";
}

std::string html_escaped(const std::string &text) {
  std::string out;
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&#39;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

static void replace_all(std::string &text, const std::string &name, const std::string &value) {
  for (size_t at = 0; (at = text.find(name, at)) != std::string::npos; at += value.size())
    text.replace(at, name.size(), value);
}

std::string browser_page(const std::string &page_template, const std::string &token,
                         const std::string &program) {
  std::string page = page_template;
  replace_all(page, "{{program}}", html_escaped(program.substr(program.rfind('/') + 1)));
  replace_all(page, "{{novnc}}", settings.novnc_url);
  replace_all(page, "{{bridge}}", settings.bridge_url);
  // Last: nothing filled in before can hold the name of another.
  replace_all(page, "{{token}}", token);
  return page;
}

std::string sessions_dir(const std::string &state_dir) {
  return state_dir + "/sessions";
}

std::string tokens_dir(const std::string &state_dir) {
  return state_dir + "/tokens";
}

std::string process_line(pid_t pid) {
  const std::string start = start_time(pid);
  return start.empty() ? "" : std::to_string(pid) + " " + start + "\n";
}

static std::string contents(const std::string &path) {
  std::string text;
  int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return text;
  char buffer[512];
  ssize_t got;
  while (text.size() < 4096 &&
         ((got = read(fd, buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)))
    if (got > 0)
      text.append(buffer, static_cast<size_t>(got));
  close(fd);
  return text;
}

// True when line (without its end) names a live process, which pid is then set to.
static bool names_live_process(const std::string &line, pid_t &pid) {
  const size_t blank = line.find(' ');
  if (blank == std::string::npos || blank == 0 || line.find_first_not_of("0123456789") != blank)
    return false;
  pid = static_cast<pid_t>(atol(line.c_str()));
  return pid > 0 && start_time(pid) == line.substr(blank + 1);
}

static int remove_entry(const char *path, const struct stat *, int type, FTW *) {
  if (type == FTW_DP)
    rmdir(path);
  else
    unlink(path);
  return 0;
}

void remove_tree(const std::string &path) {
  nftw(path.c_str(), remove_entry, 8, FTW_DEPTH | FTW_PHYS);
}

int reap_stale_sessions(const std::string &state_dir) {
  const std::string sessions = sessions_dir(state_dir), tokens = tokens_dir(state_dir);
  int reaped = 0;
  if (DIR *listing = opendir(sessions.c_str())) {
    while (dirent *entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..")
        continue;
      const std::string dir = sessions + "/" + name;
      std::string supervisor = contents(dir + "/session");
      if (!supervisor.empty() && supervisor.back() == '\n')
        supervisor.pop_back();
      pid_t pid;
      if (names_live_process(supervisor, pid))
        continue;
      // The supervisor is gone without cleaning up: what it started may
      // still run, with nobody left to end it.
      const std::string children = contents(dir + "/children");
      for (size_t start = 0, end; start < children.size(); start = end + 1) {
        end = children.find('\n', start);
        if (end == std::string::npos)
          end = children.size();
        if (names_live_process(children.substr(start, end - start), pid))
          kill(pid, SIGKILL);
      }
      unlink((tokens + "/" + name).c_str());
      remove_tree(dir);
      ++reaped;
    }
    closedir(listing);
  }
  // A token whose session is gone admits nobody, but must not linger
  // either. Supervisors write theirs in their own directory and rename it
  // into place, so nothing half-written is here.
  if (DIR *listing = opendir(tokens.c_str())) {
    while (dirent *entry = readdir(listing)) {
      const std::string name = entry->d_name;
      struct stat status;
      if (name != "." && name != ".." && lstat((sessions + "/" + name).c_str(), &status) != 0)
        unlink((tokens + "/" + name).c_str());
    }
    closedir(listing);
  }
  return reaped;
}
