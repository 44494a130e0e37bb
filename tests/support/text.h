// Text the tests compare with: pointers as the debug dumps print them, and
// whole files.
#pragma once

#include <string>

// The pointer in lower-case hexadecimal without "0x", as "%p" shows it
// after its prefix.
std::string hex(const void *p);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string &path);
