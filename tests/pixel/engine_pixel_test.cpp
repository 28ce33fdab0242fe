// The engine on a real window and the OpenGL device (run under an X server, e.g. Xvfb).
#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include <array>
#include <string>
#include <vector>

#include "engine/vx_engine.h"

namespace {

// One step of tolerance per channel leaves room for rounding in the blend.
void ExpectGrey(std::array<int, 3> p, int value, const std::string& what) {
  for (int c : p) EXPECT_NEAR(c, value, 1) << what;
}

// The engine's hooks are plain functions: they record into this.
std::vector<std::string> g_hooks;

// Logs every hook call as a short string. The hooks are set once the base SetUp has run, and the
// log is emptied first, so a test sees the calls of its own run alone.
class PixelTest : public PixelFixture {
 protected:
  PixelTest() : PixelFixture({.caption = "Pixel test", .clearColor = 0xFF808080u}) {}
  // Pixels sampled inside the frame callback; the tests check them after RunFrames has returned.
  std::vector<std::array<int, 3>> seen;
  void SetUp() override {
    g_hooks.clear();
    PixelFixture::SetUp();
    e->OnCreate = [] { g_hooks.push_back("create"); };
    e->OnCreateDeviceObjects = [] { g_hooks.push_back("createobjects"); };
    e->OnRestoreDeviceObjects = [] { g_hooks.push_back("restore"); };
    e->OnLoseDeviceObjects = [] { g_hooks.push_back("lose"); };
    e->OnSceneDone = [] { g_hooks.push_back("done"); };
    e->OnClose = [](bool&) { g_hooks.push_back("close"); };
    e->OnMouseDown = [](std::uint8_t b, TShiftFlags, std::int32_t x, std::int32_t y) {
      g_hooks.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    e->OnMouseUp = [](std::uint8_t b, TShiftFlags, std::int32_t, std::int32_t) { g_hooks.push_back("up " + std::to_string(b)); };
    e->OnMouseMove = [](TShiftFlags, std::int32_t x, std::int32_t y) {
      g_hooks.push_back("move " + std::to_string(x) + "," + std::to_string(y));
    };
    e->OnKeyDown = [](std::uint16_t k, TShiftFlags) { g_hooks.push_back("key " + std::to_string(k)); };
    e->OnKeyUp = [](std::uint16_t k, TShiftFlags) { g_hooks.push_back("keyup " + std::to_string(k)); };
  }
};

TEST_F(PixelTest, FramesClearToGreyAndTheOverlayBrightensAndDarkens) {
  RunFrames(
      [&](int frame) {
        static const int steps[] = {0, 18, -18, 100};
        // Frames 0 to 3 each apply one brightness step and sample the centre and two opposite
        // corners, which makes the 12 entries checked below.
        if (frame < 4) {
          Engine->SetBrightness(steps[frame]);
          Engine->DrawBrightness();
          seen.push_back(Pixel(160, 120));
          seen.push_back(Pixel(0, 0));
          seen.push_back(Pixel(319, 239));
        }
        if (frame == 5) Engine->RequestQuit();
      },
      [&] {
        EXPECT_TRUE(e->Windowed);
        ASSERT_TRUE(e->OverlayReady);
      });
  ASSERT_EQ(seen.size(), 12u);
  // The clear colour is 128 per channel: 128 + 18 = 146, 128 x 238/255 is about 119, and 128 + 100
  // = 228.
  const int expected[] = {128, 146, 119, 228};  // +18/255 of white; x (1 - 17/255); +100
  for (int f = 0; f < 4; ++f)
    for (int k = 0; k < 3; ++k) ExpectGrey(seen[f * 3 + k], expected[f], "frame " + std::to_string(f) + " point " + std::to_string(k));
  // The whole log is compared, so order matters and a stray input event would fail it. RequestQuit
  // has to end the run without calling OnClose.
  EXPECT_EQ(g_hooks, (std::vector<std::string>{"create", "createobjects", "restore", "lose", "done"}));
}

TEST_F(PixelTest, InputEventsReachTheHooksThroughTheLoop) {
  RunFrames([](int frame) {
    // The events are queued in frame 1 and the quit waits until frame 4, which leaves the loop
    // frames in which to deliver them.
    if (frame == 1) {
      SDL_Window* w = win32::SdlWindow(Engine->Wnd);
      SDL_Event ev{};
      ev.type = SDL_MOUSEMOTION;
      ev.motion.windowID = SDL_GetWindowID(w);
      ev.motion.x = 30;
      ev.motion.y = 40;
      SDL_PushEvent(&ev);
      // SDL_Event is a union, so it is cleared before it changes kind; otherwise bytes of the
      // motion event would show through as button fields.
      ev = SDL_Event{};
      ev.type = SDL_MOUSEBUTTONDOWN;
      ev.button.windowID = SDL_GetWindowID(w);
      ev.button.button = SDL_BUTTON_RIGHT;
      ev.button.x = 31;
      ev.button.y = 41;
      SDL_PushEvent(&ev);
      // The release reuses the press event, so window, button and position carry over.
      ev.type = SDL_MOUSEBUTTONUP;
      SDL_PushEvent(&ev);
      ev = SDL_Event{};
      ev.type = SDL_KEYDOWN;
      ev.key.windowID = SDL_GetWindowID(w);
      ev.key.keysym.sym = SDLK_g;
      ev.key.keysym.scancode = SDL_SCANCODE_G;
      SDL_PushEvent(&ev);
      ev.type = SDL_KEYUP;
      SDL_PushEvent(&ev);
    }
    if (frame == 4) Engine->RequestQuit();
  });
  // Looks for an entry anywhere in the log, because the start and shutdown hooks are recorded
  // there too.
  auto has = [](const std::string& s) { return std::find(g_hooks.begin(), g_hooks.end(), s) != g_hooks.end(); };
  EXPECT_TRUE(has("move 30,40"));
  // The hook numbers the right button 1, while SDL_BUTTON_RIGHT is 3.
  EXPECT_TRUE(has("down 1 31,41"));
  EXPECT_TRUE(has("up 1"));
  // Key codes arrive as Win32 virtual keys: 71 is the capital G, whereas SDLK_g is 103.
  EXPECT_TRUE(has("key 71"));
  EXPECT_TRUE(has("keyup 71"));
}

// The field order must match D3DFVF_XYZ | D3DFVF_DIFFUSE: three floats, then the packed colour.
// Its size is also the stride given to DrawPrimitiveUP.
struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
};

TEST_F(PixelTest, CullingDepthFoldAndViewportClear) {
  RunFrames([&](int frame) {
    if (frame == 0) {
      IDirect3DDevice8* d = Engine->Device;
      TD3DXMatrix id, proj;
      D3DXMatrixIdentity(&id);
      // With a 90 degree vertical angle the visible half height equals the depth. At z = 5 the
      // half width is 5 x 4/3 = 6.67, so x = -2 lands on column 160 - 160 x 2/6.67 = 112, the
      // first sample.
      D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 320.0f / 240.0f, 1.0f, 100.0f);
      d->SetTransform(D3DTS_WORLD, &id);
      d->SetTransform(D3DTS_VIEW, &id);
      d->SetTransform(D3DTS_PROJECTION, &proj);
      // The vertices carry no normals, so lighting is off and their own colours reach the screen.
      d->SetRenderState(D3DRS_LIGHTING, FALSE);
      d->SetTexture(0, nullptr);
      d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
      const ColorVertex tris[] = {
          {-3, 0, 5, 0xFFFF0000u}, {-2, 2, 5, 0xFFFF0000u}, {-1, 0, 5, 0xFFFF0000u},  // clockwise on screen
          {1, 0, 5, 0xFF00FF00u},  {3, 0, 5, 0xFF00FF00u},  {2, 2, 5, 0xFF00FF00u},   // counter-clockwise
          {-1, -2, 0.9f, 0xFF0000FFu}, {0, -1, 0.9f, 0xFF0000FFu}, {1, -2, 0.9f, 0xFF0000FFu},  // before the near plane
      };
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 3, tris, sizeof(ColorVertex));
      seen.push_back(Pixel(112, 103));  // left triangle
      seen.push_back(Pixel(208, 103));  // right triangle
      // Projected x = 0, y = -1.5/0.9 -> below the centre; must be clipped away.
      seen.push_back(Pixel(160, 120 + static_cast<int>(1.5f / 0.9f * 120 * 0.5f)));

      D3DVIEWPORT8 vp{10, 10, 50, 50, 0, 1};
      d->SetViewport(&vp);
      // Clear must paint even with colour writes masked off, as in Direct3D; a plain glClear would
      // obey the mask.
      d->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
      d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FFu, 1.0f, 0);
      // The viewport spans pixels 10 to 59, so the first point lies inside the cleared area and
      // the second must keep the grey.
      seen.push_back(Pixel(20, 20));
      seen.push_back(Pixel(200, 200));
      // Starts at 1 so that reading back 0 proves the call filled it in, and that Clear left the
      // caller's mask as it was.
      DWORD mask = 1;
      d->GetRenderState(D3DRS_COLORWRITEENABLE, &mask);
      seen.push_back({static_cast<int>(mask), 0, 0});
      d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    }
    if (frame == 1) Engine->RequestQuit();
  });
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], (std::array<int, 3>{255, 0, 0}));
  // The counter-clockwise triangle is culled, so the background shows.
  EXPECT_EQ(seen[1], (std::array<int, 3>{128, 128, 128}));
  EXPECT_EQ(seen[2], (std::array<int, 3>{128, 128, 128}));
  EXPECT_EQ(seen[3], (std::array<int, 3>{0, 0, 255}));
  EXPECT_EQ(seen[4], (std::array<int, 3>{128, 128, 128}));
  EXPECT_EQ(seen[5][0], 0);
}

}  // namespace
