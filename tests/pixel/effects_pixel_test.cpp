// Picture transitions and the cursor on a real window, read back from the frame.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "tests/pixel/pixel_readback.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/vx_engine.h"
#include "game/u_Variables.h"
#include "tools/mkdata/mkdata.h"

namespace {


void ExpectNear(const Rgb& got, const Rgb& want, int tol, const std::string& where) {
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(got[i], want[i], tol) << where << " channel " << i << " got " << got[0] << "," << got[1] << "," << got[2];
}

TVXTexture Solid(int w, int h, Rgb c) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < w * h; ++i) px.insert(px.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2]), 255});
  TMemoryStream s;
  s.Memory = EncodePng(w, h, 4, px);
  TVXTexture t;
  EXPECT_EQ(LoadTextureFromStream(s, static_cast<std::int32_t>(s.Size()), 0, 1, t), D3D_OK);
  return t;
}

class EffectsPixelTest : public ::testing::Test {
 protected:
  TVXEngine* e = nullptr;
  TEffects effects;
  TCursor cursor;
  void SetUp() override {
    e = new TVXEngine();
    Engine = e;
    e->Width = 320;
    e->Height = 240;
    e->Caption = "Effects test";
    ASSERT_EQ(e->Start(), S_OK);
    ScreenSettings.DesignWidth = 320;
    ScreenSettings.DesignHeight = 240;
    ScaleX = ScaleY = 1;
    TransitionShowsPreview = false;
    BackgroundTexture = Solid(64, 48, {255, 0, 0});
    NextBackgroundTexture = Solid(64, 48, {0, 0, 255});
  }
  void TearDown() override {
    for (TVXTexture* t : {&BackgroundTexture, &NextBackgroundTexture, &CursorTexture}) {
      if (t->Texture) t->Texture->Release();
      *t = TVXTexture{};
    }
    delete e;
    Engine = nullptr;
    delete Camera;
    Camera = nullptr;
  }
  void Frame(const std::function<void()>& draw) {
    IDirect3DDevice8* d = e->Device;
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1, 0), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    e->Sprites->BeginDraw();
    draw();
    e->Sprites->EndDraw();
    ASSERT_EQ(d->EndScene(), D3D_OK);
    glFinish();
  }
};

TEST_F(EffectsPixelTest, CrossFadeAndWipe) {
  EffectType = 3;
  EffectDuration = 1000;
  EffectSpan = 0;
  FrameTick = 5000;
  Frame([&] { effects.Render(0, true, true); });
  ExpectNear(Pixel(160, 120), {255, 0, 0}, 2, "first frame shows the old picture");
  FrameTick = 5500;  // p = 128: the old picture at alpha 127 over the new one
  Frame([&] { effects.Render(0, true, true); });
  ExpectNear(Pixel(160, 120), {127, 0, 128}, 3, "halfway");
  FrameTick = 6000;
  Frame([&] { effects.Render(0, true, true); });
  EXPECT_EQ(EffectType, 0);
  EXPECT_EQ(BackgroundTexture.Texture, NextBackgroundTexture.Texture);

  // The wipe uncovers the new picture from the bottom: its top row is stretched over the rest.
  BackgroundTexture.Texture->Release();  // each record held its own reference
  BackgroundTexture = TVXTexture{};
  NextBackgroundTexture.Texture->Release();
  NextBackgroundTexture.Texture = nullptr;
  std::vector<std::uint8_t> px;  // upper half green, lower half blue
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) px.insert(px.end(), {0, std::uint8_t(y < 24 ? 255 : 0), std::uint8_t(y < 24 ? 0 : 255), 255});
  TMemoryStream s;
  s.Memory = EncodePng(64, 48, 4, px);
  ASSERT_EQ(LoadTextureFromStream(s, static_cast<std::int32_t>(s.Size()), 0, 1, NextBackgroundTexture), D3D_OK);
  EffectType = 1;
  EffectSpan = 0;
  FrameTick = 8000;
  Frame([&] { effects.Render(0, true, true); });
  FrameTick = 8000 + 1000 * 60 / 240;  // p = 60 of 240: a quarter uncovered, the lower half still blue
  Frame([&] { effects.Render(0, true, true); });
  ExpectNear(Pixel(160, 230), {0, 0, 255}, 2, "bottom");
  ExpectNear(Pixel(160, 10), {0, 0, 255}, 2, "top is the stretched boundary row (still blue)");
  FrameTick = 8000 + 1000 * 200 / 240;  // most uncovered: the boundary row is green now
  Frame([&] { effects.Render(0, true, true); });
  ExpectNear(Pixel(160, 10), {0, 255, 0}, 2, "top");
  ExpectNear(Pixel(160, 230), {0, 0, 255}, 2, "bottom");
}

TEST_F(EffectsPixelTest, CursorAtTheMouseClampedToTheEdge) {
  CursorTexture = Solid(8, 8, {255, 255, 0});
  Mouse.X = 100;
  Mouse.Y = 50;
  Frame([&] { cursor.Draw(-3, -2, 1.0f, 0xFFFFFFFFu); });
  ExpectNear(Pixel(98, 49), {255, 255, 0}, 2, "inside");
  ExpectNear(Pixel(96, 47), {0, 0, 0}, 2, "left of the hot spot");
  Mouse.X = 1;
  Mouse.Y = 1;
  Frame([&] { cursor.Draw(-5, -5, 2.0f, 0xFFFFFFFFu); });
  ExpectNear(Pixel(0, 0), {255, 255, 0}, 2, "clamped to 0");
  ExpectNear(Pixel(15, 15), {255, 255, 0}, 2, "scaled by 2");
  ExpectNear(Pixel(17, 17), {0, 0, 0}, 2, "outside");
}

}  // namespace
