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

void refuse_busy(const char *format, ...) {
  char message[2 * PIECE_SIZE + PATH_MAX];
  va_list args;
  va_start(args, format);
  vsnprintf(message, sizeof message, format, args);
  va_end(args);
  // The page first: once the server has it, the log line is only a record.
  char page[sizeof message + 128];
  int length = snprintf(page, sizeof page,
                        "Status: 503 Service Unavailable\r\n"
                        "Content-Type: text/plain\r\n"
                        "\r\n"
                        "%s\n",
                        message);
  ssize_t written = write(STDOUT_FILENO, page, static_cast<size_t>(length));
  (void)written; // a server that is gone has no page to show
  fail("%s", message);
}

std::string shown(const char *name) {
  return shown(name, strlen(name), std::string::npos);
}

std::string shown(const char *data, size_t size, size_t cap) {
  std::string text;
  for (const char *c = data; c != data + size; ++c) {
    if (text.size() >= cap) {
      text.resize(cap);
      return text + "...";
    }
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
  if (text.size() > cap) {
    text.resize(cap);
    text += "...";
  }
  return text;
}
