// How webspawn reports a refusal: one line on standard error, which the web
// server copies into its error log, so nothing from the request may break
// that line or forge another.
#include "webspawn.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

void fail(const char *format, ...) {
  // One write for the whole line: a web server logs each piece it reads
  // from standard error as a log entry of its own.
  char line[2 * PIECE_SIZE + 4 * PATH_MAX];
  int length = snprintf(line, sizeof line, "webspawn: ");
  va_list args;
  va_start(args, format);
  vsnprintf(line + length, sizeof line - length - 1, format, args);
  va_end(args);
  strcat(line, "\n");
  ssize_t written = write(STDERR_FILENO, line, strlen(line));
  (void)written; // when even this fails, there is nowhere left to say so
  exit(1);
}

std::string shown(const char *name) {
  std::string text;
  for (const char *c = name; *c != '\0'; ++c) {
    unsigned char byte = static_cast<unsigned char>(*c);
    switch (byte) {
    case '\n':
      text += "\\n";
      break;
    case '\t':
      text += "\\t";
      break;
    case '\r':
      text += "\\r";
      break;
    // A backslash is escaped too, so that an escape in the log always
    // stands for a control character and never for the name's own text.
    case '\\':
      text += "\\\\";
      break;
    default:
      if (byte < 0x20 || byte == 0x7f) {
        char escape[5];
        snprintf(escape, sizeof escape, "\\x%02x", byte);
        text += escape;
      } else {
        text += *c;
      }
    }
  }
  return text;
}
