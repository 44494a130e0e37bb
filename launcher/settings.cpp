// The administrator's settings: the limits on what visitors may start and
// where they are counted. They come from the allow-list ("name=value"
// lines) and from the environment the web server sets (WEBSPAWN_<NAME>),
// never from the request.
#include "webspawn.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

Settings settings;

namespace {

// A number with an optional unit; units[i] names a unit and scale[i] is
// what it multiplies by. -1 when text is none.
long amount(const std::string &text, const char *units, const long *scale) {
  if (text.empty() || !isdigit(static_cast<unsigned char>(text[0])))
    return -1;
  errno = 0;
  char *end;
  long value = strtol(text.c_str(), &end, 10);
  if (errno != 0)
    return -1;
  long factor = 1;
  if (*end != '\0') {
    const char *unit = end[1] == '\0' ? strchr(units, *end) : nullptr;
    if (unit == nullptr)
      return -1;
    factor = scale[unit - units];
  }
  return value > LONG_MAX / factor ? -1 : value * factor;
}

const char duration_units[] = "smh";
const long duration_scale[] = {1, 60, 3600};
const char size_units[] = "KMG";
const long size_scale[] = {1L << 10, 1L << 20, 1L << 30};

enum Kind { COUNT, SECONDS, BYTES, PATH, URL_PATH, PORT };

struct Setting {
  const char *name;
  long Settings::*number;      // null for a text
  std::string Settings::*text; // null for a number
  Kind kind;
  long least;       // the smallest value that makes sense
  const char *what; // what the value must be, for the message
};

const Setting table[] = {
    {"max_viewers", &Settings::max_viewers, nullptr, COUNT, 0, "a count"},
    {"max_per_address", &Settings::max_per_address, nullptr, COUNT, 0, "a count"},
    {"state_dir", nullptr, &Settings::state_dir, PATH, 0, "an absolute path"},
    {"memory_limit", &Settings::memory_limit, nullptr, BYTES, 0,
     "a number of bytes (K, M or G may follow)"},
    {"display_timeout", &Settings::display_timeout, nullptr, SECONDS, 1,
     "a number of seconds, at least 1 (m or h may follow)"},
    {"lifetime", &Settings::lifetime, nullptr, SECONDS, 0,
     "a number of seconds (m or h may follow)"},
    {"grace", &Settings::grace, nullptr, SECONDS, 1,
     "a number of seconds, at least 1 (m or h may follow)"},
    {"bridge_port", &Settings::bridge_port, nullptr, PORT, 1, "a port number from 1 to 65535"},
    {"novnc_url", nullptr, &Settings::novnc_url, URL_PATH, 0,
     "a path starting with \"/\" (letters, digits and /._~- only)"},
    {"bridge_url", nullptr, &Settings::bridge_url, URL_PATH, 0,
     "a path starting with \"/\" (letters, digits and /._~- only)"},
};

// The page quotes the URL paths inside HTML and JavaScript strings: only
// characters that need no quoting there.
bool plain_url_path(const std::string &value) {
  return !value.empty() && value[0] == '/' &&
         value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                 "0123456789/._~-") == std::string::npos;
}

} // namespace

bool take_setting(const std::string &name, const std::string &value, const char *where) {
  for (const Setting &s : table) {
    if (name != s.name)
      continue;
    long got = 0;
    if (s.kind == PATH)
      got = !value.empty() && value[0] == '/' ? 0 : -1;
    else if (s.kind == URL_PATH)
      got = plain_url_path(value) ? 0 : -1;
    else if (s.kind == PORT)
      got = amount(value, "", nullptr) > 65535 ? -1 : amount(value, "", nullptr);
    else if (s.kind == BYTES)
      got = amount(value, size_units, size_scale);
    else if (s.kind == SECONDS)
      got = amount(value, duration_units, duration_scale);
    else
      got = amount(value, "", nullptr);
    if (got < s.least)
      fail("%s: %s \"%s\" is not %s", where, s.name, shown(value.c_str()).c_str(), s.what);
    if (s.text != nullptr)
      settings.*s.text = value;
    else
      settings.*s.number = got;
    return true;
  }
  return false;
}

void settings_from_environment() {
  for (const Setting &s : table) {
    std::string variable = "WEBSPAWN_";
    for (const char *c = s.name; *c != '\0'; ++c)
      variable += static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    const char *value = getenv(variable.c_str());
    if (value != nullptr)
      take_setting(s.name, value, variable.c_str());
  }
}
