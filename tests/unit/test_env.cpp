// The unit tests run without a display: SDL's dummy video driver gives windows without OpenGL.
#include <cstdlib>

namespace {
const int kHeadless = [] {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  return 0;
}();
}  // namespace
