// Error reporting: recorded errors, diagnostics and fatal messages, all on
// standard error. Include as "error.h" (quoted) so the system's <error.h>
// is not picked up instead.
#pragma once

extern int error;

void error_set(const char *format, ...) __attribute__((format(printf, 1, 2)));
const char *error_get();
void error_clear();
[[noreturn]] void error_fatal(const char *format, ...) __attribute__((format(printf, 1, 2)));
void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));
