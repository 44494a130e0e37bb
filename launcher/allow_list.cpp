// Which programs a request may start. The request names the program, so
// only the administrator's list decides what runs: one absolute path a
// line, in a file that the web server's configuration names and a request
// cannot. The same file may hold the settings ("name=value" lines).
#include "webspawn.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

// The entry the request named; pieces[0] points into it from then on.
static std::string allowed;

// True when the entry is the program the request asks for: the same path,
// or, for a request without "/", the same last component (so that a bare
// "quorel" keeps working while "../" tricks never match).
static bool entry_names(const std::string &entry, const char *wanted) {
  if (strchr(wanted, '/') != nullptr)
    return entry == wanted;
  return *wanted != '\0' && entry.compare(entry.rfind('/') + 1, std::string::npos, wanted) == 0;
}

// Reads the entries of an open list and takes its settings; a line that is
// neither an absolute path nor a setting spoils the whole list, so that a
// typing error is noticed rather than half obeyed. Empty lines and lines
// starting with "#" are skipped.
static std::vector<std::string> read_entries(FILE *file, const char *path) {
  std::vector<std::string> entries;
  char *line = nullptr;
  size_t size = 0;
  ssize_t length;
  for (int number = 1; (length = getline(&line, &size, file)) >= 0; ++number) {
    if (length > 0 && line[length - 1] == '\n')
      --length;
    if (length == 0 || line[0] == '#')
      continue;
    const std::string text(line, static_cast<size_t>(length));
    if (line[0] == '/') {
      entries.push_back(text);
      continue;
    }
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
      fail("%s, line %d: not an absolute path", shown(path).c_str(), number);
    const std::string where = shown(path) + ", line " + std::to_string(number);
    if (!take_setting(text.substr(0, equals), text.substr(equals + 1), where.c_str()))
      fail("%s: no setting is called \"%s\"", where.c_str(),
           shown(text.substr(0, equals).c_str()).c_str());
  }
  free(line);
  if (ferror(file))
    fail("cannot read the allow-list %s: %s", shown(path).c_str(), strerror(errno));
  return entries;
}

static void use(const std::string &entry) {
  allowed = entry;
  pieces[0] = allowed.data();
}

void allow_program(const char *allow_env, const char *self_dir) {
  const char *wanted = pieces[0];
  const char *path = allow_env != nullptr ? allow_env : SYSTEM_ALLOW_LIST;
  FILE *file = fopen(path, "r");
  if (file == nullptr && (allow_env != nullptr || errno != ENOENT))
    fail("cannot read the allow-list %s: %s", shown(path).c_str(), strerror(errno));
  if (file == nullptr) {
    const std::string only = std::string(self_dir) + "/quorel";
    if (*self_dir != '\0' && entry_names(only, wanted))
      return use(only);
    fail("%s is not allowed: with no %s only %s is", shown(wanted).c_str(), SYSTEM_ALLOW_LIST,
         *self_dir != '\0' ? shown(only.c_str()).c_str() : "the quorel beside webspawn");
  }
  std::vector<std::string> entries = read_entries(file, path);
  fclose(file);
  for (const std::string &entry : entries)
    if (entry_names(entry, wanted))
      return use(entry);
  fail("%s is not on the allow-list %s", shown(wanted).c_str(), shown(path).c_str());
}

std::string own_directory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return "";
  std::string self(path, static_cast<size_t>(length));
  size_t slash = self.rfind('/');
  return slash == std::string::npos ? "" : self.substr(0, slash);
}
