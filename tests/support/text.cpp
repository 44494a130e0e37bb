// Pointers and files as text (see text.h).
#include "text.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>

std::string hex(const void *p) {
  char text[32];
  snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  return text;
}

std::string read_file(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
