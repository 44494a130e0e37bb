// Error reporting: the recorded error with its framed echo, unframed
// diagnostics, and fatal messages that end the program.
#include "error.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int error = 0;

namespace {
// vsnprintf cuts a longer message to fit, so the buffer never overflows.
char err[1024] = "";
} // namespace

void error_set(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vsnprintf(err, sizeof err, format, args);
  va_end(args);
  error = 1;
  fprintf(stderr, "<{%s}>\n", err);
  fflush(stderr);
}

const char *error_get() {
  return err;
}

void error_clear() {
  error = 0;
  strcpy(err, "<no error>");
}

void error_fatal(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  exit(1);
}

void warn(const char *format, ...) {
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fflush(stderr);
}
