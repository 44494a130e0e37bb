// The piece table: the program and its arguments, taken from the request,
// and the argument vector of the child.
#include "webspawn.h"

#include <cstdlib>
#include <cstring>

char *pieces[PIECES];
int piece_count = 0;

// The buffers stay apart from pieces[] so that the null entry closing the
// argument vector never loses one of them.
static char *buffers[PIECES];

void alloc_pieces() {
  for (int i = 0; i < PIECES; ++i) {
    if (buffers[i] == nullptr)
      buffers[i] = static_cast<char *>(malloc(PIECE_SIZE));
    if (buffers[i] == nullptr)
      fail("out of memory");
  }
}

int split_arg(const char *arg) {
  int count = 0;
  int length = 0;
  for (const char *c = arg;; ++c) {
    if (*c == '+' || *c == '\0') {
      buffers[count][length] = '\0';
      pieces[count] = buffers[count];
      ++count;
      if (*c == '\0')
        break;
      if (count == PIECES - 1)
        fail("the argument has more than %d pieces", PIECES - 1);
      length = 0;
    } else {
      if (length == PIECE_SIZE - 1)
        fail("piece %d of the argument is longer than %d characters", count + 1, PIECE_SIZE - 1);
      buffers[count][length++] = *c;
    }
  }
  pieces[count] = nullptr;
  piece_count = count;
  return count;
}

int take_args(int count, char *const *args) {
  if (count > PIECES - 1)
    fail("there are more than %d arguments", PIECES - 1);
  for (int i = 0; i < count; ++i) {
    if (strlen(args[i]) > PIECE_SIZE - 1)
      fail("argument %d is longer than %d characters", i + 1, PIECE_SIZE - 1);
    strcpy(buffers[i], args[i]);
    pieces[i] = buffers[i];
  }
  pieces[count] = nullptr;
  piece_count = count;
  return count;
}
