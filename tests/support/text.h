// Text the tests compare with: pointers as the debug dumps print them,
// whole files, and the names in a directory.
#pragma once

#include <string>
#include <vector>

// The pointer in lower-case hexadecimal without "0x", as "%p" shows it
// after its prefix.
std::string hex(const void *p);

// The file's bytes; empty when it cannot be read.
std::string read_file(const std::string &path);

// Names in a directory, "." and ".." left out, sorted; empty when it cannot
// be read.
std::vector<std::string> names_in(const std::string &dir);
