// Reading back what a pixel test drew: one pixel of the back buffer, in top-left coordinates.
#pragma once
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

#include "engine/vx_engine.h"

using Rgb = std::array<int, 3>;

inline Rgb Pixel(int x, int y) {
  unsigned char p[4] = {};
  glReadPixels(x, static_cast<GLint>(Engine->PresentParams.BackBufferHeight) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2]};
}

inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << where << ": got (" << got[0] << "," << got[1] << "," << got[2]
                                           << ") want (" << want[0] << "," << want[1] << "," << want[2] << ")";
  return ::testing::AssertionSuccess();
}
