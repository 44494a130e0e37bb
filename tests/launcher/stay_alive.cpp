// Test helper: a program that keeps running until a signal ends it.
#include <unistd.h>

int main() {
  for (;;)
    pause();
}
