// The engine on a real window for the pixel tests (run under an X server, e.g. Xvfb), and reading
// back what a test drew, in top-left coordinates.
#pragma once
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/vx_engine.h"
#include "tools/mkdata/mkdata.h"

using Rgb = std::array<int, 3>;
using Image = std::vector<Rgb>;  // row 0 at the top

// The framebuffer entry points the resolve below needs (gl.h is included without prototypes).
struct ReadbackGL {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers;
  static const ReadbackGL& Get() {
    auto get = [](const char* n) { return SDL_GL_GetProcAddress(n); };
    static const ReadbackGL g{reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers")),
                              reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers")),
                              reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer")),
                              reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage")),
                              reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer")),
                              reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer")),
                              reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer")),
                              reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers")),
                              reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"))};
    return g;
  }
};

// RGBA bytes of the back-buffer rectangle x, y (OpenGL's bottom-left origin), w x h. A
// multisampled back buffer is resolved into a single-sampled copy first.
inline void ReadBackBuffer(int x, int y, int w, int h, unsigned char* out) {
  GLint samples = 0;
  glGetIntegerv(GL_SAMPLE_BUFFERS, &samples);
  if (samples <= 0) {
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
    return;
  }
  const ReadbackGL& gl = ReadbackGL::Get();
  const GLint W = static_cast<GLint>(Engine->PresentParams.BackBufferWidth);
  const GLint H = static_cast<GLint>(Engine->PresentParams.BackBufferHeight);
  GLint drawn = 0;
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  GLuint fbo = 0, rb = 0;
  gl.GenFramebuffers(1, &fbo);
  gl.GenRenderbuffers(1, &rb);
  gl.BindRenderbuffer(GL_RENDERBUFFER, rb);
  gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
  gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  gl.FramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
  glDisable(GL_SCISSOR_TEST);
  gl.BlitFramebuffer(0, 0, W, H, 0, 0, W, H, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out);
  gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
  gl.DeleteFramebuffers(1, &fbo);
  gl.DeleteRenderbuffers(1, &rb);
}

// One pixel of the back buffer.
inline Rgb Pixel(int x, int y) {
  unsigned char p[4] = {};
  ReadBackBuffer(x, static_cast<GLint>(Engine->PresentParams.BackBufferHeight) - 1 - y, 1, 1, p);
  return {p[0], p[1], p[2]};
}

// The whole back buffer.
inline Image ReadImage() {
  const int w = static_cast<int>(Engine->PresentParams.BackBufferWidth);
  const int h = static_cast<int>(Engine->PresentParams.BackBufferHeight);
  std::vector<unsigned char> p(std::size_t(w) * h * 4);
  ReadBackBuffer(0, 0, w, h, p.data());
  Image img(std::size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const unsigned char* q = &p[(std::size_t(h - 1 - y) * w + x) * 4];
      img[std::size_t(y) * w + x] = {q[0], q[1], q[2]};
    }
  return img;
}

inline ::testing::AssertionResult Near(const Rgb& got, const Rgb& want, int tolerance, const std::string& where) {
  for (int i = 0; i < 3; ++i)
    if (std::abs(got[i] - want[i]) > tolerance)
      return ::testing::AssertionFailure() << where << ": got (" << got[0] << "," << got[1] << "," << got[2]
                                           << ") want (" << want[0] << "," << want[1] << "," << want[2] << ")";
  return ::testing::AssertionSuccess();
}

// A texture of w x h from f(x, y) -> RGBA, through the PNG loader. The caller owns its reference.
inline TVXTexture MakeTexture(int w, int h, const std::function<std::array<int, 4>(int, int)>& f) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c : f(x, y)) px.push_back(static_cast<std::uint8_t>(c));
  TMemoryStream s;
  s.Memory = EncodePng(w, h, 4, px);
  TVXTexture t;
  EXPECT_EQ(LoadTextureFromStream(s, static_cast<std::int32_t>(s.Size()), 0, 1, t), D3D_OK);
  return t;
}

// The window a fixture opens.
struct PixelWindow {
  std::string caption;
  std::uint32_t width = 320, height = 240;
  D3DCOLOR clearColor = 0xFF000000u;
  std::uint32_t minStencilBits = 0;
  bool startInSetUp = false;  // for tests that draw their frames by hand
};

// One engine per test: made in SetUp, its frames run through the test's frame function, and all
// of it - the textures the test kept included - torn down in TearDown.
class PixelFixture : public ::testing::Test {
 protected:
  explicit PixelFixture(PixelWindow window) : window_(std::move(window)) {}

  TVXEngine* e = nullptr;

  void SetUp() override {
    e = new TVXEngine();
    Engine = e;
    e->Width = window_.width;
    e->Height = window_.height;
    e->ClearColor = window_.clearColor;
    e->Caption = window_.caption;
    e->MinStencilBits = window_.minStencilBits;
    running_ = this;
    e->OnRender = [] {
      if (running_->frame_) running_->frame_(running_->frames_);
      ++running_->frames_;
    };
    if (window_.startInSetUp) {
      ASSERT_EQ(e->Start(), S_OK);
      started_ = true;
    }
  }

  void TearDown() override {
    for (TVXTexture& t : kept_)
      if (t.Texture) t.Texture->Release();
    kept_.clear();
    frame_ = nullptr;
    running_ = nullptr;
    delete e;
    e = nullptr;
    Engine = nullptr;
    delete Camera;
    Camera = nullptr;
  }

  // Starts the engine (unless SetUp did) and runs its loop; the frame function draws frame 0, 1,
  // ... until it asks to quit. Started, if given, looks at the engine between the two.
  void RunFrames(std::function<void(int)> frame, const std::function<void()>& started = nullptr) {
    frame_ = std::move(frame);
    frames_ = 0;
    if (!started_) {
      ASSERT_EQ(e->Start(), S_OK);
      started_ = true;
    }
    if (started) {
      started();
      if (HasFatalFailure()) return;
    }
    EXPECT_EQ(e->Run(), 0);
  }

  // One frame by hand: the clear colour, then the drawing (inside a sprite batch); checks read
  // the frame before Finish.
  void Frame(const std::function<void()>& draw, bool batch = true) {
    IDirect3DDevice8* d = e->Device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, e->ClearColor, 1, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    if (batch) e->Sprites->BeginDraw();
    draw();
    if (batch) e->Sprites->EndDraw();
    glFinish();
  }
  void Finish() {
    e->Device->EndScene();
    e->Device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // Keeps a texture the test made until TearDown releases it; references stay valid.
  TVXTexture& Keep(TVXTexture t) {
    kept_.push_back(t);
    return kept_.back();
  }

 private:
  inline static PixelFixture* running_ = nullptr;
  PixelWindow window_;
  std::function<void(int)> frame_;
  int frames_ = 0;
  bool started_ = false;
  std::deque<TVXTexture> kept_;
};
