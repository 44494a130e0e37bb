// Arguments that would choose the display. The program must open the
// display of the host that sent the request; the X toolkit lets its command
// line override that with -display (or any unique abbreviation of it, down
// to -d) and with a display resource given through -xrm, whose line may
// also #include a file of further resources.
#include "webspawn.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

// True when piece is at least `least` characters (its dash counted) that
// begin the option, or the whole option and anything after it.
static bool abbreviates(const char *piece, const char *option, size_t least) {
  size_t length = strlen(piece);
  return length >= least && strncmp(piece, option, std::min(length, strlen(option))) == 0;
}

bool is_display_option(const char *piece) {
  // No other toolkit option starts with "-d".
  return abbreviates(piece, "-display", 2);
}

bool is_resource_option(const char *piece) {
  // "-x" alone is ambiguous to the toolkit (-xnllanguage, -xtsessionID);
  // taking it as -xrm anyway costs only a refusal of a display resource.
  return abbreviates(piece, "-xrm", 2);
}

// True when one line of a resource value could set the display.
static bool line_sets_display(const std::string &line) {
  size_t start = line.find_first_not_of(" \t");
  if (start != std::string::npos && line[start] == '#')
    return true;
  // The resource's name runs to the colon. The toolkit ignores blanks
  // around it; leaving out every blank and backslash can only make more
  // names end in "display". A comment ("!") is judged like any other line.
  std::string name;
  for (char c : line.substr(0, line.find(':')))
    if (c != ' ' && c != '\t' && c != '\\')
      name += static_cast<char>(tolower(static_cast<unsigned char>(c)));
  const std::string last = "display";
  return name.size() >= last.size() &&
         name.compare(name.size() - last.size(), last.size(), last) == 0;
}

bool is_display_resource(const char *value) {
  // The toolkit reads only the first line, but every line is checked so
  // that no later reading of the value can find a display in it. A
  // backslash before a line end continues the line.
  std::string text;
  for (const char *c = value; *c != '\0'; ++c)
    if (c[0] == '\\' && c[1] == '\n')
      ++c;
    else
      text += *c;
  size_t start = 0;
  for (;;) {
    size_t end = text.find('\n', start);
    if (line_sets_display(text.substr(start, end - start)))
      return true;
    if (end == std::string::npos)
      return false;
    start = end + 1;
  }
}

int display_choice() {
  // The program's own name (piece 0) is no option.
  for (int i = 1; i < piece_count; ++i) {
    if (is_display_option(pieces[i]))
      return i;
    if (is_resource_option(pieces[i]) && i + 1 < piece_count && is_display_resource(pieces[i + 1]))
      return i + 1;
  }
  return 0;
}

void refuse_display_choice() {
  int choice = display_choice();
  if (choice > 0)
    fail("%s \"%s\" would choose the display",
         is_display_option(pieces[choice]) ? "argument" : "resource",
         shown(pieces[choice]).c_str());
}
