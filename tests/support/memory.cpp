// Running out of memory on purpose (see memory.h).
#include "memory.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

bool low_memory_supported() {
#if defined(__SANITIZE_ADDRESS__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return false;
#else
  return true;
#endif
#else
  return true;
#endif
}

void *volatile memory_sink;

void exhaust_memory() {
  long pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  rlim_t used = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{used, used};
  setrlimit(RLIMIT_AS, &limit);
  // Chain the blocks so that the allocations cannot be optimised away.
  void **chain = nullptr;
  for (size_t size = 1 << 20; size >= 16; size = size > 4096 ? size / 2 : size - 16)
    while (void **block = static_cast<void **>(std::malloc(size))) {
      *block = chain;
      chain = block;
    }
  memory_sink = chain;
}
