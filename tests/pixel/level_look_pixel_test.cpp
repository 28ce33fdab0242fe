// Sample levels drawn through the environment and stone passes on the OpenGL device, compared
// with an expected picture. SKELVANE_WRITE_EXPECTED=1 writes the picture of this run in its place
// (look at it before committing it).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/pixel/level_scene.h"
#include "tests/pixel/pixel_fixture.h"
#include "tests/unit/sample_data.h"
#include "tools/mkdata/mkdata.h"

namespace {

const std::string kExpectedDir = std::string(SKELVANE_SOURCE_DIR) + "/tests/pixel/expected/";

// The sample data, written once for the tests here.
std::string SampleData() { return SampleDataDir("look_pixels").string(); }

std::vector<std::uint8_t> FrameBytes() {
  std::vector<std::uint8_t> rgb;
  for (const Rgb& p : ReadImage())
    for (int c : p) rgb.push_back(static_cast<std::uint8_t>(c));
  return rgb;
}

void WritePng(const std::string& path, int w, int h, const std::vector<std::uint8_t>& rgb) {
  const TBytes png = EncodePng(w, h, 3, rgb);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
}

class LevelLookPixelTest : public PixelFixture {
 protected:
  static constexpr int W = 320, H = 240;
  LevelLookPixelTest() : PixelFixture(PixelWindow{"Level look test", W, H}) {}
  TLevelScene scene;
  void SetUp() override {
    PixelFixture::SetUp();
    TLevelScene::InstallTargetHooks(e);
    ASSERT_EQ(e->Start(), S_OK);
  }
  void TearDown() override {
    scene.Close();
    PixelFixture::TearDown();
    TLevelScene::LoseTarget();
  }
  std::vector<std::uint8_t> Draw() {
    scene.DrawScene();
    glFinish();
    std::vector<std::uint8_t> rgb = FrameBytes();
    e->Device->Present(nullptr, nullptr, nullptr, nullptr);
    return rgb;
  }
  Rgb At(const std::vector<std::uint8_t>& rgb, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * W + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
};

TEST_F(LevelLookPixelTest, ComicLevelWithSkyStonesShadowsOutlinesAndRecordTowerMatchesItsPicture) {
  ASSERT_TRUE(scene.Open(SampleData(), 6)) << scene.Error;
  ASSERT_TRUE(ComixMode);
  ASSERT_TRUE(Level.ShowModelTower);
  scene.PlaceStones(6, 3);
  scene.SetCamera(7, -18, 2);
  const std::vector<std::uint8_t> rgb = Draw();
  const std::string expected = kExpectedDir + "comic_level.png";
  if (std::getenv("SKELVANE_WRITE_EXPECTED")) WritePng(expected, W, H, rgb);

  int w = 0, h = 0, n = 0;
  stbi_uc* want = stbi_load(expected.c_str(), &w, &h, &n, 3);
  ASSERT_NE(want, nullptr) << "no expected picture " << expected;
  ASSERT_EQ(w, W);
  ASSERT_EQ(h, H);
  // Rasterisers differ in the last bit and along edges: most pixels within a few levels, a few
  // along edges further off, none of the picture's parts missing.
  int near = 0;
  double total = 0;
  for (int i = 0; i < W * H; ++i) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(rgb[i * 3 + c]) - int(want[i * 3 + c])));
    near += d <= 12;
    total += d;
  }
  stbi_image_free(want);
  EXPECT_GE(near, W * H * 97 / 100);
  EXPECT_LE(total / (W * H), 3.0);

  // What the passes add: the shadows darken (and only darken) what they cover by the level's
  // shadow alpha; the outlines change the picture around the stones; the sky is at the top.
  ShadowsOn = false;
  const std::vector<std::uint8_t> unshadowed = Draw();
  ShadowsOn = true;
  int shadowed = 0, lighter = 0;
  const float keep = 1.0f - ShadowAlpha / 255.0f;
  for (int i = 0; i < W * H; ++i) {
    if (std::memcmp(&rgb[i * 3], &unshadowed[i * 3], 3) == 0) continue;
    ++shadowed;
    for (int c = 0; c < 3; ++c)
      if (std::abs(rgb[i * 3 + c] - unshadowed[i * 3 + c] * keep) > 2.5f) ++lighter;
  }
  EXPECT_GT(shadowed, 1000);
  EXPECT_EQ(lighter, 0) << "a shadowed pixel is the unshadowed one times " << keep;
  ComixMode = false;
  const std::vector<std::uint8_t> plain = Draw();
  ComixMode = true;
  int outlined = 0;
  for (int i = 0; i < W * H; ++i) outlined += std::memcmp(&rgb[i * 3], &plain[i * 3], 3) != 0;
  EXPECT_GT(outlined, 300);
  const Rgb sky = At(rgb, 160, 5);
  EXPECT_GT(sky[2], sky[0] + 50) << "sky";
}

TEST_F(LevelLookPixelTest, GlassStonesRefractWhatLiesBehindThem) {
  ASSERT_TRUE(scene.Open(SampleData(), 5)) << scene.Error;
  ASSERT_TRUE(RenderTargetReady);
  ASSERT_TRUE(DistortionOn);
  ASSERT_NE(DistortionTexture.Texture, nullptr);
  scene.PlaceStones(6, 3);
  scene.SetCamera(7, -18, 2);
  const std::vector<std::uint8_t> glass = Draw();
  if (std::getenv("SKELVANE_WRITE_EXPECTED")) WritePng(std::string(SKELVANE_BIN_DIR) + "/glass_level.png", W, H, glass);
  // Without offsets the stones show the picture behind them undisturbed; with them it moves.
  const float strength = DistortionStrength;
  DistortionStrength = 0;
  const std::vector<std::uint8_t> flat = Draw();
  DistortionStrength = strength;
  // The stones on the sockle (and the preview column) change; the ground in front of the sockle
  // and the sky to the right, where no stone is, do not.
  int differ = 0, outside = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const bool d = At(glass, x, y) != At(flat, x, y);
      if (x > 100 && x < 220 && y > 40 && y < 200) differ += d;
      if (y >= 200 || (x >= 220 && y <= 100)) outside += d;
    }
  EXPECT_GT(differ, 300);
  EXPECT_EQ(outside, 0) << "only the stones show the distortion";
}

}  // namespace
