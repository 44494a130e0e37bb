// Test helper: reports its arguments and its DISPLAY, one line per write,
// alternating between standard output and standard error, then exits.
#include <cstdlib>
#include <string>
#include <unistd.h>

static void say(int line, const std::string &text) {
  std::string out = text + "\n";
  // Unbuffered writes, so the order of the lines is the order of the writes.
  if (write(line % 2 == 0 ? STDOUT_FILENO : STDERR_FILENO, out.data(), out.size()) < 0)
    exit(2);
}

int main(int argc, char **argv) {
  int line = 0;
  say(line++, "argc " + std::to_string(argc));
  for (int i = 0; i < argc; ++i)
    say(line++, "argv[" + std::to_string(i) + "] <" + argv[i] + ">");
  const char *display = getenv("DISPLAY");
  say(line++, display != nullptr ? std::string("DISPLAY <") + display + ">" : "no DISPLAY");
  return 3;
}
