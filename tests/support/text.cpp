// Pointers, files and directories as text (see text.h).
#include "text.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string hex(const void *p) {
  char text[32];
  // The address goes through uintptr_t and unsigned long so that "%lx" prints it, 0x1f becoming
  // "1f"; 32 characters hold the 16 digits of a 64-bit pointer.
  snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that failed to open gives no characters, and the result stays empty.
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> names_in(const std::string &dir) {
  std::vector<std::string> out;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
        out.push_back(e->d_name);
    closedir(d);
  }
  // readdir returns names in whatever order the file system keeps them, so they are sorted to be
  // comparable with a fixed list.
  std::sort(out.begin(), out.end());
  return out;
}
