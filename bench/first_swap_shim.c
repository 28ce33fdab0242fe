/* Preloaded into the program by the start-up benchmark: at the first presented frame it writes
   the monotonic clock (nanoseconds, 8 bytes) to the file descriptor named in
   SKELVANE_BENCH_SWAP_FD, then presents as the program asked. Nothing else changes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef void (*TSwap)(void*);

void SDL_GL_SwapWindow(void* window) {
  static TSwap real = 0;
  static int told = 0;
  if (!real) real = (TSwap)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
  if (!told) {
    told = 1;
    const char* fd = getenv("SKELVANE_BENCH_SWAP_FD");
    if (fd) {
      struct timespec t;
      clock_gettime(CLOCK_MONOTONIC, &t);
      const int64_t ns = (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
      if (write(atoi(fd), &ns, sizeof ns) != (ssize_t)sizeof ns) { /* the benchmark reports no frame */ }
    }
  }
  if (real) real(window);
}
