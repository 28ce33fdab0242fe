// Picture transitions and the cursor on a real window, read back from the frame.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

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
  return MakeTexture(w, h, [c](int, int) { return std::array<int, 4>{c[0], c[1], c[2], 255}; });
}

// The transition's pictures and the cursor live in the game's globals, which the tests swap and
// release by hand; TearDown lets go of whatever they hold at the end.
class EffectsPixelTest : public PixelFixture {
 protected:
  EffectsPixelTest() : PixelFixture({.caption = "Effects test", .startInSetUp = true}) {}
  TEffects effects;
  TCursor cursor;
  void SetUp() override {
    PixelFixture::SetUp();
    if (HasFatalFailure()) return;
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
    PixelFixture::TearDown();
  }
  void Frame(const std::function<void()>& draw) {
    PixelFixture::Frame(draw);
    ASSERT_EQ(e->Device->EndScene(), D3D_OK);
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
