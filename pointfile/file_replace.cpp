// Safe replacement of a file. Truncating the old file first, as a plain
// fopen(name, "w") does, loses it when the disk fills up half way; writing a
// temporary file in the same directory and renaming it over the old one
// swaps the two in one step, so a reader sees either the old file or the
// whole new one.
#include "file_replace.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keeps the reason of a failure for callers that name it.
replace_result failure(file_replacement &r, replace_result result) {
  r.error = errno;
  return result;
}

// Where a chain of symbolic links ends, even when the last one points at a
// file that does not exist yet (saving through it creates that file, as
// editors do). A chain too long to be real is left to fail later.
std::string link_end(const std::string &name) {
  std::string path = name;
  for (int hops = 0; hops < 40; hops++) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      break;
    char buf[PATH_MAX];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    if (n <= 0 || n == (ssize_t)sizeof buf)
      break;
    std::string to(buf, (size_t)n);
    size_t slash = path.rfind('/');
    if (to[0] != '/' && slash != std::string::npos)
      to = path.substr(0, slash + 1) + to;
    path = to;
  }
  return path;
}

std::string directory_of(const std::string &path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

unsigned int new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// The rename is on the disk only once the directory is.
void sync_directory(const std::string &dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

// The old file is overwritten where it is: an open file reached through
// /proc (a descriptor's link, as for a memfd) has no name in any directory
// to put a temporary file beside, and a renamed file would not keep another
// user's ownership. The new text waits in an unnamed temporary file until
// it is complete and the space for it is reserved.
replace_result begin_in_place(const char *name, file_replacement &r) {
  r.target_fd = open(name, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (r.target_fd < 0)
    return failure(r, replace_result::cannot_open);
  struct stat st;
  if (fstat(r.target_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    r.error = errno;
    close(r.target_fd);
    r.target_fd = -1;
    return replace_result::not_regular;
  }
  r.out = tmpfile();
  if (!r.out) {
    failure(r, replace_result::cannot_open);
    close(r.target_fd);
    r.target_fd = -1;
    return replace_result::cannot_open;
  }
  r.in_place = true;
  return replace_result::done;
}

// Copies the finished text over the old file. Only once its whole size is
// reserved is the old text touched, so a full disk or a size limit leaves it
// as it was; a file system that cannot reserve space is written all the same.
bool copy_in_place(file_replacement &r) {
  const int from = fileno(r.out);
  const off_t size = lseek(from, 0, SEEK_END);
  if (size < 0)
    return false;
  if (size > 0) {
    const int reserved = posix_fallocate(r.target_fd, 0, size);
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != ENOSYS && reserved != EINVAL) {
      errno = reserved;
      return false;
    }
  }
  char buffer[1 << 16];
  for (off_t at = 0; at < size;) {
    const ssize_t got = pread(from, buffer, sizeof buffer, at);
    if (got <= 0)
      return false;
    for (ssize_t done = 0; done < got;) {
      const ssize_t put = pwrite(r.target_fd, buffer + done, (size_t)(got - done), at + done);
      if (put < 0 && errno == EINTR)
        continue;
      if (put <= 0)
        return false;
      done += put;
    }
    at += got;
  }
  return ftruncate(r.target_fd, size) == 0 && fsync(r.target_fd) == 0;
}

} // namespace

replace_result replace_begin(const char *name, file_replacement &r) {
  r = file_replacement();
  struct stat file;
  const bool exists = stat(name, &file) == 0;
  if (!exists && errno != ENOENT)
    return failure(r, replace_result::cannot_open);
  if (exists && !S_ISREG(file.st_mode)) {
    r.error = S_ISDIR(file.st_mode) ? EISDIR : 0;
    return replace_result::not_regular;
  }
  // The rename would replace a file the user may not write.
  if (exists && access(name, W_OK) != 0)
    return failure(r, replace_result::cannot_open);
  r.target = link_end(name);
  struct stat named;
  if (exists && (lstat(r.target.c_str(), &named) != 0 || named.st_dev != file.st_dev ||
                 named.st_ino != file.st_ino))
    return begin_in_place(name, r);
  r.mode = exists ? file.st_mode & 07777 : new_file_mode();
  r.temp = directory_of(r.target) + "/.quorel-save-XXXXXX";
  int fd = mkostemp(&r.temp[0], O_CLOEXEC);
  if (fd < 0 && exists && (errno == EACCES || errno == EPERM || errno == EROFS)) {
    // A writable file in a directory that takes no new one.
    r.temp.clear();
    return begin_in_place(name, r);
  }
  if (fd < 0)
    return failure(r, replace_result::cannot_open);
  // Only the owner's own groups are open to a user: a file renamed in
  // would belong to whoever saved it, and its owner might lose it.
  struct stat made;
  if (exists && fstat(fd, &made) == 0 &&
      (made.st_uid != file.st_uid || made.st_gid != file.st_gid) &&
      fchown(fd, file.st_uid, file.st_gid) != 0) {
    close(fd);
    unlink(r.temp.c_str());
    r.temp.clear();
    return begin_in_place(name, r);
  }
  r.out = fdopen(fd, "w");
  if (!r.out) {
    failure(r, replace_result::cannot_open);
    close(fd);
    unlink(r.temp.c_str());
    return replace_result::cannot_open;
  }
  return replace_result::done;
}

replace_result replace_commit(file_replacement &r) {
  // A write that failed earlier may have left no errno behind.
  errno = 0;
  bool failed = fflush(r.out) != 0 || ferror(r.out);
  if (r.in_place) {
    failed = failed || !copy_in_place(r);
    if (failed)
      r.error = errno != 0 ? errno : EIO;
    fclose(r.out);
    r.out = nullptr;
    close(r.target_fd);
    r.target_fd = -1;
    return failed ? replace_result::cannot_write : replace_result::done;
  }
  int fd = fileno(r.out);
  failed = failed || fchmod(fd, r.mode) != 0 || fsync(fd) != 0;
  if (failed)
    r.error = errno != 0 ? errno : EIO;
  if (fclose(r.out) != 0 && !failed) {
    failed = true;
    r.error = errno;
  }
  r.out = nullptr;
  if (!failed && rename(r.temp.c_str(), r.target.c_str()) != 0) {
    failed = true;
    r.error = errno;
  }
  if (failed) {
    unlink(r.temp.c_str());
    return replace_result::cannot_write;
  }
  sync_directory(directory_of(r.target));
  return replace_result::done;
}

void replace_abandon(file_replacement &r) {
  if (r.out == nullptr)
    return;
  fclose(r.out);
  r.out = nullptr;
  if (r.in_place) {
    close(r.target_fd);
    r.target_fd = -1;
  } else {
    unlink(r.temp.c_str());
  }
}
