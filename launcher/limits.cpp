// How many programs visitors have running, so that no visitor, and no crowd
// of them, can fill the machine: a state directory holds one record per
// program started (its process id, start time and visitor), and a lock
// file keeps two requests from counting at once. A program that has ended,
// however it ended, is noticed by its process being gone (or being another
// process by now, which its start time tells) and its record forgotten.
#include "webspawn.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::string state_dir_used;

namespace {} // namespace

std::string start_time(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  FILE *file = fopen(path, "r");
  if (file == nullptr)
    return "";
  char buffer[1024];
  size_t got = fread(buffer, 1, sizeof buffer - 1, file);
  fclose(file);
  buffer[got] = '\0';
  // The command name, in parentheses, may hold blanks and parentheses.
  char *field = strrchr(buffer, ')');
  if (field == nullptr || field[1] != ' ' || field[2] == 'Z' || field[2] == 'X')
    return "";
  field += 2; // field 3, the state
  for (int number = 3; number < 22 && field != nullptr; ++number) {
    field = strchr(field, ' ');
    if (field != nullptr)
      ++field;
  }
  if (field == nullptr)
    return "";
  return std::string(field, strcspn(field, " "));
}

namespace {

// A directory that belongs to this user alone, made when it is missing:
// anything else there (another user's directory, a link) could let another
// user fake the counts.
bool own_directory_at(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    return false;
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    return false;
  errno = 0; // not a system error: the message says what is wrong
  return S_ISDIR(status.st_mode) && status.st_uid == geteuid() && (status.st_mode & 022) == 0;
}

std::string choose_state_dir() {
  if (!settings.state_dir.empty()) {
    if (!own_directory_at(settings.state_dir))
      fail("cannot use the state directory %s: %s", shown(settings.state_dir.c_str()).c_str(),
           errno != 0 ? strerror(errno) : "not a directory of this user's own");
    return settings.state_dir;
  }
  // /run/webspawn when the administrator has made it for the server's user
  // (or webspawn may make it), else a directory of this user's under /tmp.
  if (own_directory_at("/run/webspawn"))
    return "/run/webspawn";
  const std::string fallback = "/tmp/webspawn-" + std::to_string(geteuid());
  if (!own_directory_at(fallback))
    fail("cannot use the state directory %s: %s", fallback.c_str(),
         errno != 0 ? strerror(errno) : "not a directory of this user's own");
  return fallback;
}

} // namespace

int admit_program() {
  state_dir_used = choose_state_dir();
  const std::string lock_path = state_dir_used + "/lock";
  int lock = open(lock_path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (lock < 0)
    fail("cannot open %s: %s", shown(lock_path.c_str()).c_str(), strerror(errno));
  while (flock(lock, LOCK_EX) != 0)
    if (errno != EINTR)
      fail("cannot lock %s: %s", shown(lock_path.c_str()).c_str(), strerror(errno));

  long running = 0, for_visitor = 0;
  DIR *listing = opendir(state_dir_used.c_str());
  if (listing == nullptr)
    fail("cannot read %s: %s", shown(state_dir_used.c_str()).c_str(), strerror(errno));
  while (dirent *entry = readdir(listing)) {
    const char *name = entry->d_name;
    if (name[0] == '\0' || strspn(name, "0123456789") != strlen(name))
      continue;
    const std::string path = state_dir_used + "/" + name;
    FILE *record = fopen(path.c_str(), "r");
    char line[2 * DISPLAY_SIZE] = "";
    if (record != nullptr) {
      if (fgets(line, sizeof line, record) == nullptr)
        line[0] = '\0';
      fclose(record);
    }
    // "<start time> <visitor>\n"
    std::string text = line;
    if (!text.empty() && text.back() == '\n')
      text.pop_back();
    const size_t blank = text.find(' ');
    const pid_t pid = static_cast<pid_t>(atol(name));
    if (blank == std::string::npos || start_time(pid) != text.substr(0, blank)) {
      unlink(path.c_str());
      continue;
    }
    ++running;
    if (text.substr(blank + 1) == visitor)
      ++for_visitor;
  }
  closedir(listing);

  if (running >= settings.max_viewers)
    refuse_busy("%ld programs are running, as many as this server allows; try again later",
                running);
  if (for_visitor >= settings.max_per_address)
    refuse_busy("%ld programs are running for %s, as many as one visitor may have; end one "
                "first",
                for_visitor, visitor.c_str());
  return lock;
}

void record_program(int lock, pid_t pid) {
  const std::string path = state_dir_used + "/" + std::to_string(pid);
  const std::string text = start_time(pid) + " " + visitor + "\n";
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  // A record that cannot be written leaves the program uncounted, which
  // only errs towards letting more in; the request itself is fine.
  if (fd >= 0) {
    ssize_t written = write(fd, text.data(), text.size());
    (void)written;
    close(fd);
  }
  close(lock); // lets the lock go
}
