// Feeds arbitrary bytes to the point-set reader as a file. The first byte
// places the sweep line first, so refusals of sites behind it are exercised
// too; the sites read are then written out again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "alg.h"
#include "io.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static int in = memfd_create("points_in", 0);
  static int out = memfd_create("points_out", 0);
  static char in_name[64], out_name[64];
  if (in < 0 || out < 0)
    return 0;
  if (!in_name[0]) {
    snprintf(in_name, sizeof in_name, "/proc/self/fd/%d", in);
    snprintf(out_name, sizeof out_name, "/proc/self/fd/%d", out);
  }
  if (ftruncate(in, 0) != 0 || pwrite(in, data, size, 0) != ssize_t(size))
    return 0;

  alg_reset();
  if (size > 0)
    alg_set_sweep(data[0] / 255.0);
  io_read_points(in_name);
  io_write_points(out_name);
  alg_reset();
  return 0;
}
