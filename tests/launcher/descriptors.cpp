// Test helper: reports its open descriptors on standard output, one line
// each ("0 /dev/null", "1 unlinked file", "2 same as 1", "3 readiness pipe"
// for the pipe WEBSPAWN_READY_FD names), then exits, or with the argument
// "stay" says it is up on that pipe and keeps running until a signal ends
// it.
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv) {
  std::map<int, struct stat> open;
  DIR *listing = opendir("/proc/self/fd");
  if (listing == nullptr)
    return 2;
  while (dirent *entry = readdir(listing)) {
    int fd = atoi(entry->d_name);
    struct stat status;
    if (entry->d_name[0] != '.' && fd != dirfd(listing) && fstat(fd, &status) == 0)
      open[fd] = status;
  }
  closedir(listing);

  std::string report;
  for (const auto &[fd, status] : open) {
    std::string what;
    for (const auto &[earlier, seen] : open)
      if (earlier < fd && what.empty() && seen.st_dev == status.st_dev &&
          seen.st_ino == status.st_ino)
        what = "same as " + std::to_string(earlier);
    if (what.empty() && S_ISREG(status.st_mode) && status.st_nlink == 0)
      what = "unlinked file";
    const char *ready = getenv("WEBSPAWN_READY_FD");
    if (what.empty() && S_ISFIFO(status.st_mode) && ready != nullptr && atoi(ready) == fd)
      what = "readiness pipe";
    if (what.empty()) {
      char target[4096];
      ssize_t length =
          readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
      what = length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
    }
    report += std::to_string(fd) + " " + what + "\n";
  }
  if (write(STDOUT_FILENO, report.data(), report.size()) < 0)
    return 2;
  if (argc > 1 && std::string(argv[1]) == "stay") {
    const char *ready = getenv("WEBSPAWN_READY_FD");
    if (ready == nullptr || write(atoi(ready), "1", 1) != 1)
      return 2;
    for (;;)
      pause();
  }
  return 0;
}
