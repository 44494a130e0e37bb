// Test helper: a program that says it is up, as the viewer does once its
// window is mapped (one byte on the descriptor WEBSPAWN_READY_FD names),
// then keeps running until a signal ends it. With the argument "late" it
// says so only after two seconds; with "silent", never.
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main(int argc, char **argv) {
  const char *how = argc > 1 ? argv[1] : "";
  const char *fd = getenv("WEBSPAWN_READY_FD");
  if (strcmp(how, "late") == 0)
    sleep(2);
  if (fd != nullptr && strcmp(how, "silent") != 0) {
    if (write(atoi(fd), "1", 1) != 1)
      return 2;
    close(atoi(fd));
  }
  for (;;)
    pause();
}
