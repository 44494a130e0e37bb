// The directory a visitor's viewer may read and write files in: one for
// each visitor address, under the state directory, made when first needed
// and belonging to the server's user alone. The viewer is told of it in
// QUOREL_FILE_DIR and takes every file name inside it, so that a visitor
// can neither read nor overwrite the server's own files nor another
// visitor's.
#include "webspawn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The visitor as a file name: letters, digits, '.', '-' and ':' as they
// are, every other byte as "%XX", and a leading '.' too, so that no visitor
// can be "..", a hidden name or another visitor's.
std::string file_name_of(const std::string &who) {
  std::string name;
  for (size_t i = 0; i < who.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(who[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == ':' || (c == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(c);
    } else {
      char escaped[4];
      snprintf(escaped, sizeof escaped, "%%%02X", c);
      name += escaped;
    }
  }
  return name.empty() ? "%" : name;
}

// A directory of this user's that no one else may enter, made when missing.
void private_directory(const std::string &path) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
    fail("cannot make the directory %s: %s", shown(path.c_str()).c_str(), strerror(errno));
  struct stat status;
  if (lstat(path.c_str(), &status) != 0)
    fail("cannot use the directory %s: %s", shown(path.c_str()).c_str(), strerror(errno));
  if (!S_ISDIR(status.st_mode) || status.st_uid != geteuid())
    fail("cannot use the directory %s: not a directory of this user's own",
         shown(path.c_str()).c_str());
  if ((status.st_mode & 077) != 0 && chmod(path.c_str(), 0700) != 0)
    fail("cannot use the directory %s: %s", shown(path.c_str()).c_str(), strerror(errno));
}

} // namespace

std::string visitor_file_dir() {
  const std::string files = state_dir_used + "/files";
  private_directory(files);
  const std::string mine = files + "/" + file_name_of(visitor);
  private_directory(mine);
  return mine;
}
