/* Preloaded into the program by the start-up benchmark: at each presented frame it writes the
   monotonic clock (nanoseconds, 8 bytes) to the file descriptor named in SKELVANE_BENCH_SWAP_FD
   (a pipe that never blocks: when it is full the time is dropped), then presents as the program
   asked. Nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*TSwap)(void*);

void SDL_GL_SwapWindow(void* window) {
  static TSwap real = 0;
  static int fd = -2;
  if (!real) real = (TSwap)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (fd == -2) {
    const char* name = getenv("SKELVANE_BENCH_SWAP_FD");
    fd = name ? atoi(name) : -1;
  }
  {
    if (fd >= 0) {
      struct timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      const int64_t ns = (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
      if (write(fd, &ns, sizeof ns) != (ssize_t)sizeof ns) { /* dropped */ }
    }
  }
  if (real) real(window);
}
