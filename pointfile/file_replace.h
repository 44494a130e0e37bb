// Replacing a file so that no failure can cost its old contents: the new
// text goes to a temporary file beside it, reaches the disk, and only then
// is renamed over the old one. Point-file saves and the renderer's pictures
// both write this way. Where the renamed file could not keep the old one's
// owner and group (another user's file, writable through its group), or no
// file can be made beside it (a read-only directory), the new text goes to
// a temporary file elsewhere and is copied over the old file once the space
// for it is reserved, as editors do.
#pragma once

#include <cstdio>
#include <string>

enum class replace_result { done, cannot_open, not_regular, cannot_write };

struct file_replacement {
  FILE *out = nullptr;   // the temporary file, open for writing
  std::string temp;      // its name
  std::string target;    // the file it replaces: the end of any symbolic links
  unsigned int mode = 0; // permissions the finished file gets
  bool in_place = false; // the old file is overwritten: `out` is an unnamed temporary
  int target_fd = -1;    // then the old file, open for writing
  int error = 0;         // after a failure, its errno (EISDIR for a directory); 0 if none
};

// Starts replacing `name`. A symbolic link is followed to the file it
// names, and the link stays. Refuses what is not a regular file without
// opening it (a FIFO would block), and a file the user may not write. An
// open file known only through /proc is written in place, and so is a file
// whose owner or group a new file could not have, or whose directory takes
// no new file.
replace_result replace_begin(const char *name, file_replacement &r);

// Flushes the written text to the disk and renames it over the target.
// On any failure the temporary file is removed and the target is as before.
replace_result replace_commit(file_replacement &r);

// Gives up a replacement begun and not committed: the temporary file is
// closed and removed, the target left as it was.
void replace_abandon(file_replacement &r);
