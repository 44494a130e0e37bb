// Resolving a name inside one directory by hand, as the kernel would but
// stopping at its edge: each component is opened relative to the one before
// with O_NOFOLLOW, and a symbolic link met on the way is read and its text
// put in place of the component, so that "..", links and absolute names are
// all judged against the directory the walk has really reached.
#include "confine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

#include "error.h"

namespace {

// More links than any real name needs: a loop.
constexpr int max_links = 40;

void split_into(const std::string &path, std::deque<std::string> &parts) {
  std::deque<std::string> front;
  size_t at = 0;
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string::npos)
      slash = path.size();
    if (slash > at)
      front.push_back(path.substr(at, slash - at));
    at = slash + 1;
  }
  parts.insert(parts.begin(), front.begin(), front.end());
}

// `path` below the directory, when it is the directory or lies inside it
// (as named, or as its links resolve); false when outside.
bool inside(const std::string &path, const std::string &root, const std::string &real_root,
            std::string &rest) {
  for (const std::string &r : {root, real_root}) {
    if (r.empty())
      continue;
    std::string base = r;
    while (base.size() > 1 && base.back() == '/')
      base.pop_back();
    if (path == base) {
      rest.clear();
      return true;
    }
    if (path.compare(0, base.size() + 1, base + "/") == 0) {
      rest = path.substr(base.size() + 1);
      return true;
    }
  }
  return false;
}

// The directories walked through, the directory itself first; each entry
// is open (O_PATH) and closed when the walk leaves it.
struct walk {
  std::vector<int> dirs;
  ~walk() {
    for (int fd : dirs)
      close(fd);
  }
  int top() const { return dirs.back(); }
  void back_to_root() {
    while (dirs.size() > 1) {
      close(dirs.back());
      dirs.pop_back();
    }
  }
};

int outside(const char *name, const char *root) {
  error_set("%s: outside the directory files may be used in (%s)", name, root);
  return -1;
}

int cannot_open(const char *name) {
  error_set("%s: cannot open file", name);
  return -1;
}

} // namespace

const char *confine_directory() {
  const char *dir = getenv("QUOREL_FILE_DIR");
  return dir != nullptr && *dir != '\0' ? dir : nullptr;
}

int confine_open(const char *root, const char *name, confine_use use, confined_file &file) {
  file = confined_file();
  walk w;
  const int root_fd = open(root, O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (root_fd < 0)
    return cannot_open(name);
  w.dirs.push_back(root_fd);
  char real[PATH_MAX];
  const std::string real_root = realpath(root, real) != nullptr ? real : "";

  std::deque<std::string> parts;
  std::string rest = name;
  if (!rest.empty() && rest[0] == '/' && !inside(rest, root, real_root, rest))
    return outside(name, root);
  split_into(rest, parts);
  int links = 0;
  // A name ending in "/", "." or ".." names a directory, never a file.
  bool named_a_file = false;
  while (!parts.empty()) {
    const std::string part = parts.front();
    parts.pop_front();
    named_a_file = false;
    if (part == ".")
      continue;
    if (part == "..") {
      if (w.dirs.size() == 1)
        return outside(name, root);
      close(w.dirs.back());
      w.dirs.pop_back();
      continue;
    }
    struct stat st;
    const bool exists = fstatat(w.top(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && (errno != ENOENT || !parts.empty()))
      return cannot_open(name);
    if (exists && S_ISLNK(st.st_mode)) {
      if (++links > max_links)
        return cannot_open(name);
      char to[PATH_MAX];
      const ssize_t n = readlinkat(w.top(), part.c_str(), to, sizeof to);
      if (n <= 0 || n == (ssize_t)sizeof to)
        return cannot_open(name);
      std::string target(to, (size_t)n);
      if (target[0] == '/') {
        if (!inside(target, root, real_root, target))
          return outside(name, root);
        w.back_to_root();
      }
      split_into(target, parts);
      continue;
    }
    if (!parts.empty()) {
      const int fd = openat(w.top(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (fd < 0)
        return cannot_open(name);
      w.dirs.push_back(fd);
      continue;
    }
    // The last component: the file itself.
    named_a_file = true;
    if (exists && !S_ISREG(st.st_mode)) {
      error_set("%s: not a regular file", name);
      return -1;
    }
    if (use == confine_use::read) {
      if (!exists)
        return cannot_open(name);
      const int fd = openat(w.top(), part.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0)
        return cannot_open(name);
      file.file_fd = fd;
    }
    file.path = "/proc/self/fd/" + std::to_string(w.top()) + "/" + part;
    file.dir_fd = w.top();
    w.dirs.pop_back(); // kept open for the caller
  }
  if (!named_a_file) {
    error_set("%s: not a regular file", name);
    return -1;
  }
  return 0;
}

void confine_close(confined_file &file) {
  if (file.file_fd >= 0)
    close(file.file_fd);
  if (file.dir_fd >= 0)
    close(file.dir_fd);
  file = confined_file();
}

std::string confine_shown(const confined_file &file, const std::string &text, const char *name) {
  if (file.path.empty())
    return text;
  std::string out;
  size_t from = 0;
  for (size_t at; (at = text.find(file.path, from)) != std::string::npos;
       from = at + file.path.size())
    out += text.substr(from, at - from) + name;
  return out + text.substr(from);
}
