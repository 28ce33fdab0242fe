// Reading back what a pixel test drew: one pixel of the back buffer, in top-left coordinates.
// A multisampled back buffer is resolved into a single-sampled copy first.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/vx_engine.h"

using Rgb = std::array<int, 3>;

// The framebuffer entry points the resolve needs (other tests include gl.h without prototypes).
struct ReadbackGL {
  PFNGLGENFRAMEBUFFERSPROC glGenFramebuffers;
  PFNGLGENRENDERBUFFERSPROC glGenRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC glBindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC glRenderbufferStorage;
  PFNGLBINDFRAMEBUFFERPROC glBindFramebuffer;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC glFramebufferRenderbuffer;
  PFNGLBLITFRAMEBUFFERPROC glBlitFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC glDeleteFramebuffers;
  PFNGLDELETERENDERBUFFERSPROC glDeleteRenderbuffers;
  // The lookup happens once, on the first call, which therefore needs a current OpenGL context;
  // later calls reuse the same pointers.
  static const ReadbackGL& Get() {
    static ReadbackGL g{
        reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glGenFramebuffers")),
        reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(SDL_GL_GetProcAddress("glGenRenderbuffers")),
        reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(SDL_GL_GetProcAddress("glBindRenderbuffer")),
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(SDL_GL_GetProcAddress("glRenderbufferStorage")),
        reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBindFramebuffer")),
        reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(SDL_GL_GetProcAddress("glFramebufferRenderbuffer")),
        reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(SDL_GL_GetProcAddress("glBlitFramebuffer")),
        reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteFramebuffers")),
        reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(SDL_GL_GetProcAddress("glDeleteRenderbuffers"))};
    return g;
  }
};

// The pixels x .. x + n - 1 of row y.
inline std::vector<Rgb> PixelRow(int x, int y, int n) {
  // Four bytes per pixel keep the row a multiple of four, so OpenGL's default pack alignment adds
  // no padding.
  std::vector<unsigned char> p(static_cast<std::size_t>(n) * 4);
  GLint h = static_cast<GLint>(Engine->PresentParams.BackBufferHeight);
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  // glReadPixels fails on a multisampled framebuffer, so the samples are first averaged into a
  // plain renderbuffer by a blit.
  if (samples > 0) {
    const ReadbackGL& gl = ReadbackGL::Get();
    GLint w = static_cast<GLint>(Engine->PresentParams.BackBufferWidth), drawn = 0;
    // The framebuffer being drawn to need not be 0, so its name is remembered, both as the source
    // of the blit and to bind it again afterwards.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
    GLuint fbo = 0, rb = 0;
    gl.glGenFramebuffers(1, &fbo);
    gl.glGenRenderbuffers(1, &rb);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, rb);
    // As large as the back buffer, because a resolving blit cannot scale: source and destination
    // rectangles must have the same size.
    gl.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    gl.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    gl.glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
    // The scissor test also clips blits and would leave part of the copy unwritten.
    glDisable(GL_SCISSOR_TEST);
    gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // The copy was the blit's destination; it must become the read framebuffer before glReadPixels
    // can see it.
    gl.glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
    // OpenGL counts rows from the bottom: with a height of 240, row 0 is read as row 239.
    glReadPixels(x, h - 1 - y, n, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
    // GL_FRAMEBUFFER sets the draw and read bindings together, so drawing goes on in the old
    // framebuffer before the temporary one is deleted.
    gl.glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
    gl.glDeleteFramebuffers(1, &fbo);
    gl.glDeleteRenderbuffers(1, &rb);
  } else {
    glReadPixels(x, h - 1 - y, n, 1, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  }
  std::vector<Rgb> row;
  for (int i = 0; i < n; ++i) row.push_back({p[i * 4], p[i * 4 + 1], p[i * 4 + 2]});
  return row;
}

// On a multisampled back buffer each call resolves the whole frame again; for neighbouring pixels
// one PixelRow call is cheaper.
inline Rgb Pixel(int x, int y) { return PixelRow(x, y, 1)[0]; }

// The tolerance is inclusive and holds per channel, so 0 asks for the exact colour. The first
// channel outside it ends the comparison, and the message shows both colours in full.
inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << where << ": got (" << got[0] << "," << got[1] << "," << got[2]
                                           << ") want (" << want[0] << "," << want[1] << "," << want[2] << ")";
  return ::testing::AssertionSuccess();
}
