// Files kept inside one directory. A viewer that a web server starts for
// anyone may read and write only the files of the directory made for its
// visitor: a name is resolved one component at a time from that directory,
// never through "..", a symbolic link or an absolute name that leads out of
// it, and only to a regular file. What is found is held open, so that the
// name cannot be changed under the caller between the check and the use.
#pragma once

#include <string>

// The directory the files are confined to: the value of QUOREL_FILE_DIR, or
// null when files are not confined.
const char *confine_directory();

enum class confine_use { read, write };

// A file found inside the directory.
struct confined_file {
  int dir_fd = -1;  // the directory the file lies in, open
  int file_fd = -1; // for reading: the file itself, open for reading
  // For writing: a name of the file that goes through dir_fd (under
  // /proc/self/fd), for code that takes names.
  std::string path;
};

// Finds `name` inside the directory `root`: a relative name is taken from
// the directory, an absolute one must lie inside it. For reading the file
// must exist; for writing it may be new. Returns 0, or -1 with the reason
// recorded by error_set: "<name>: outside the directory files may be used
// in (<root>)", "<name>: not a regular file" or "<name>: cannot open file".
int confine_open(const char *root, const char *name, confine_use use, confined_file &file);

// Closes what confine_open left open.
void confine_close(confined_file &file);

// `text` with the made-up path of `file` shown as `name`, the name the user
// typed: messages of code that took the path.
std::string confine_shown(const confined_file &file, const std::string &text, const char *name);
