// Sprites, pictures and text on a real window and the OpenGL device, read back from the frame.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/pixel/pixel_fixture.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/vx_engine.h"
#include "tools/mkdata/mkdata.h"

namespace {

// Grey equals the clear colour 0xFF808080, so a probe that expects kGrey states that nothing was
// drawn at that pixel.
const Rgb kGrey{128, 128, 128}, kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kYellow{255, 255, 0},
    kWhite{255, 255, 255};

class SpritePixelTest : public PixelFixture {
 protected:
  SpritePixelTest() : PixelFixture({.caption = "Sprite test", .clearColor = 0xFF808080u, .startInSetUp = true}) {}
};

TEST_F(SpritePixelTest, ScaledSpritesCoverExactlyTheirRectanglesAndSourceRectanglesPickTheirTexels) {
  // One colour throughout, so stretching 300 x 200 to 120 x 50 can't change a probe's value. The
  // next line also pins that the texture reports the width asked for, not one rounded up to a
  // power of two.
  TVXTexture& solid = Keep(MakeTexture(300, 200, [](int, int) { return std::array<int, 4>{255, 0, 0, 255}; }));
  ASSERT_EQ(solid.Width, 300);
  // 16 x 16 in four 8 x 8 quadrants: red, green / blue, yellow.
  TVXTexture& quads = Keep(MakeTexture(16, 16, [](int x, int y) {
    if (y < 8) return x < 8 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
    return x < 8 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 255, 0, 255};
  }));
  Frame([&] {
    e->Sprites->DrawScaled(10, 20, 120, 50, solid, false, 0xFFFFFFFFu);
    // A RECT is left, top, right, bottom with the last two exclusive: {8, 0, 16, 8} is the 8 x 8
    // green quadrant and fills pixels 200..207 by 20..27.
    e->Sprites->DrawRect(200, 20, RECT{8, 0, 16, 8}, quads, 0xFFFFFFFFu);
    e->Sprites->DrawRect(200, 40, RECT{0, 8, 8, 16}, quads, 0xFFFFFFFFu);
    // Width and height are pixels when the flag is false. The 8 x 8 yellow quadrant grows by 4 and
    // ends at pixel (271, 51).
    e->Sprites->DrawRectScaled(240, 20, 32, 32, RECT{8, 8, 16, 16}, quads, false, 0xFFFFFFFFu);
    // Left and right are both 3, so a scale to 40 pixels would be 40 / 0. The draw must leave its
    // whole target grey.
    e->Sprites->DrawRectScaled(100, 150, 40, 40, RECT{3, 3, 3, 9}, quads, false, 0xFFFFFFFFu);  // zero width
    e->Sprites->DrawScaled(150, 150, 2, 3, quads, true, 0xFFFFFFFFu);  // by factor: 32 x 48
  });
  struct Probe {
    int x, y;
    Rgb want;
  };
  // Most rows pair the last pixel inside a rectangle with the first one outside. For 120 x 50 at
  // (10, 20) the last column is 10 + 120 - 1 = 129 and the last row 69, so an error of one pixel
  // on either side fails.
  const Probe probes[] = {
      {10, 20, kRed}, {129, 20, kRed}, {10, 69, kRed}, {129, 69, kRed},          // 120 x 50 at (10, 20)
      {9, 40, kGrey}, {130, 40, kGrey}, {60, 19, kGrey}, {60, 70, kGrey},
      {200, 20, kGreen}, {207, 27, kGreen}, {208, 24, kGrey}, {199, 24, kGrey}, {204, 28, kGrey},
      {200, 40, kBlue}, {207, 47, kBlue}, {204, 48, kGrey},
      {250, 30, kYellow}, {271, 51, kYellow}, {272, 40, kGrey}, {260, 52, kGrey},  // 32 x 32 at (240, 20)
      {110, 160, kGrey}, {120, 170, kGrey},                                        // the zero-width draw
      {150, 150, kRed}, {181, 150, kGreen}, {150, 197, kBlue}, {181, 197, kYellow}, {182, 170, kGrey},
      {170, 198, kGrey},
  };
  // Each channel may be off by 1 for rounding. The pixels are read after Frame and before Finish,
  // an order the other tests keep too.
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(Pixel(p.x, p.y), p.want, 1, "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"));
  Finish();
}

// The device keeps a texture's pixels in OpenGL only: a later lock reads them back, and a write
// into part of a level keeps the rest of it.
TEST_F(SpritePixelTest, ALockAfterTheUploadReadsTheLevelBackAndAPartialWriteKeepsTheRest) {
  TVXTexture& t = Keep(MakeTexture(16, 8, [](int x, int) {
    return x < 8 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 255, 0, 255};
  }));
  ASSERT_NE(t.Texture, nullptr);
  // Each texel becomes a 4 x 4 block: pixel (20, 20) lies in texel (2, 2), in the red half.
  Frame([&] { e->Sprites->DrawScaled(10, 10, 64, 32, t, false, 0xFFFFFFFFu); });
  EXPECT_TRUE(Near(Pixel(20, 20), kRed, 1, "left before"));
  Finish();

  D3DSURFACE_DESC desc{};
  ASSERT_EQ(t.Texture->GetLevelDesc(0, &desc), D3D_OK);
  // The reads below take each texel as one 32-bit ARGB word, so any other format has to stop the
  // test here.
  ASSERT_EQ(desc.Format, D3DFMT_A8R8G8B8);
  EXPECT_EQ(desc.Size, 16u * 8u * 4u);
  D3DLOCKED_RECT lr{};
  ASSERT_EQ(t.Texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
  // Pitch counts bytes and the pointer steps in 32-bit words, hence the division: with a pitch of
  // 64, row 3 starts 48 words in.
  const auto* row = static_cast<const std::uint32_t*>(lr.pBits) + 3 * lr.Pitch / 4;
  EXPECT_EQ(row[2], 0xFFFF0000u);
  EXPECT_EQ(row[12], 0xFF00FF00u);
  // The level must be unlocked before it can be locked again for the write.
  ASSERT_EQ(t.Texture->UnlockRect(0), D3D_OK);

  // The right half's top rows turn blue.
  const RECT part{8, 0, 16, 4};
  // With a rectangle, pBits points at its top left texel, so the loops count from 0. The pitch is
  // still that of the whole level.
  ASSERT_EQ(t.Texture->LockRect(0, &lr, &part, 0), D3D_OK);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) static_cast<std::uint32_t*>(lr.pBits)[y * lr.Pitch / 4 + x] = 0xFF0000FFu;
  ASSERT_EQ(t.Texture->UnlockRect(0), D3D_OK);
  // Pixel (60, 14) shows texel (12, 1), inside the written part, and (60, 36) shows texel (12, 6),
  // below its last row 3. Pixel (20, 20) checks the untouched left half beside it.
  Frame([&] { e->Sprites->DrawScaled(10, 10, 64, 32, t, false, 0xFFFFFFFFu); });
  EXPECT_TRUE(Near(Pixel(20, 20), kRed, 1, "left after"));
  EXPECT_TRUE(Near(Pixel(60, 14), kBlue, 1, "written part"));
  EXPECT_TRUE(Near(Pixel(60, 36), kGreen, 1, "right half below it"));
  Finish();
}

// Whatever a lock writes, a later lock reads back bit for bit, in every format the device makes
// (bits a format leaves unused aside): the level goes to OpenGL at the unlock and comes back from
// it. A 256 x 256 level holds every value of a 16-bit texel; the second level and the 32-bit
// formats take a scrambled pattern.
TEST_F(SpritePixelTest, EveryFormatReadsBackExactlyWhatALockWroteBeforeTheUpload) {
  const struct {
    D3DFORMAT format;
    const char* name;
    std::uint32_t used;  // the bits the format keeps
  } formats[] = {{D3DFMT_A8R8G8B8, "A8R8G8B8", 0xFFFFFFFFu}, {D3DFMT_X8R8G8B8, "X8R8G8B8", 0x00FFFFFFu},
                 {D3DFMT_R5G6B5, "R5G6B5", 0xFFFFu},         {D3DFMT_X1R5G5B5, "X1R5G5B5", 0x7FFFu},
                 {D3DFMT_A1R5G5B5, "A1R5G5B5", 0xFFFFu},     {D3DFMT_A4R4G4B4, "A4R4G4B4", 0xFFFFu},
                 {D3DFMT_A8L8, "A8L8", 0xFFFFu},             {D3DFMT_A8, "A8", 0xFFu},
                 {D3DFMT_L8, "L8", 0xFFu}};
  constexpr UINT kSide = 256;
  // Texel i of a level: i itself on level 0, a scrambled word elsewhere and in 32-bit texels.
  auto texel = [](UINT level, std::uint32_t i, UINT bytes) {
    std::uint32_t v = i * 2654435761u + level * 40503u;
    v ^= v >> 15;
    return level == 0 && bytes < 4 ? i : v;
  };
  auto put = [](BYTE* p, std::uint32_t v, UINT bytes) { std::memcpy(p, &v, bytes); };
  auto get = [](const BYTE* p, UINT bytes) {
    std::uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
  };
  for (const auto& f : formats) {
    SCOPED_TRACE(f.name);
    IDirect3DTexture8* t = nullptr;
    ASSERT_EQ(e->Device->CreateTexture(kSide, kSide, 2, 0, f.format, D3DPOOL_MANAGED, &t), D3D_OK);
    D3DSURFACE_DESC desc{};
    ASSERT_EQ(t->GetLevelDesc(0, &desc), D3D_OK);
    const UINT bytes = desc.Size / (kSide * kSide);
    const std::uint32_t mask = f.used & (bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1);
    for (UINT level = 0; level < 2; ++level) {
      const UINT side = kSide >> level;
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(level, &lr, nullptr, 0), D3D_OK);
      for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x)
          put(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch + x * bytes, texel(level, y * side + x, bytes), bytes);
      ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    }
    // A frame that draws with it, as the game would before it locks again.
    TVXTexture shown{static_cast<std::int32_t>(kSide), static_cast<std::int32_t>(kSide), f.format, t};
    Frame([&] { e->Sprites->DrawScaled(0, 0, 64, 64, shown, false, 0xFFFFFFFFu); });
    Finish();
    for (UINT level = 0; level < 2; ++level) {
      SCOPED_TRACE("level " + std::to_string(level));
      const UINT side = kSide >> level;
      D3DLOCKED_RECT lr{};
      ASSERT_EQ(t->LockRect(level, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
      int wrong = 0;
      std::string first;
      for (UINT y = 0; y < side; ++y)
        for (UINT x = 0; x < side; ++x) {
          const std::uint32_t want = texel(level, y * side + x, bytes) & mask;
          const std::uint32_t got = get(static_cast<const BYTE*>(lr.pBits) + y * lr.Pitch + x * bytes, bytes) & mask;
          if (got != want && wrong++ == 0)
            first = "texel (" + std::to_string(x) + ", " + std::to_string(y) + "): wrote " + std::to_string(want) +
                    ", read " + std::to_string(got);
        }
      EXPECT_EQ(wrong, 0) << "first: " << first;
      ASSERT_EQ(t->UnlockRect(level), D3D_OK);
    }
    t->Release();
  }
}

TEST_F(SpritePixelTest, RotationByNinetyDegreesTurnsAboutTheCentre) {
  // Left half red, right half blue.
  TVXTexture& halves = Keep(MakeTexture(20, 20, [](int x, int) {
    return x < 10 ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{0, 0, 255, 255};
  }));
  Frame([&] {
    e->Sprites->DrawRectRotated(20, 100, 20, 20, RECT{0, 0, 20, 20}, halves, 0, 10, 10, false, 0xFFFFFFFFu);
    // A square turned by 90 degrees about its own centre covers the same pixels, 100..119 both
    // ways. The grey probes one pixel outside would catch a wrong pivot.
    e->Sprites->DrawRectRotated(100, 100, 20, 20, RECT{0, 0, 20, 20}, halves, 90, 10, 10, false, 0xFFFFFFFFu);
    // Mirrored by a factor of -1: the sprite lies left of its position with its halves swapped.
    e->Sprites->DrawRectRotatedScaled(200, 100, 1, 1, RECT{0, 0, 20, 20}, halves, 0, 0, 0, -1, 0, true, 0xFFFFFFFFu);
  });
  struct Probe {
    int x, y;
    Rgb want;
  };
  // The factor -1 flips both axes, so the third sprite also lies above its position, and its
  // probes sit at y = 90. Its red half starts at x = 199 and the blue half ends at 180.
  const Probe probes[] = {
      {22, 110, kRed}, {37, 110, kBlue},                       // unturned
      {110, 102, kBlue}, {110, 117, kRed},                     // +90 degrees: counter-clockwise, right side up
      {100, 100, kBlue}, {119, 119, kRed}, {99, 110, kGrey}, {120, 110, kGrey}, {110, 99, kGrey}, {110, 120, kGrey},
      {182, 90, kBlue}, {198, 90, kRed}, {200, 90, kGrey},     // mirrored through (200, 100)
  };
  for (const Probe& p : probes)
    EXPECT_TRUE(Near(Pixel(p.x, p.y), p.want, 1, "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"));
  Finish();
}

TEST_F(SpritePixelTest, ColourAndAlphaModulateAndTransparentTexelsStayOutAlsoAfterAReset) {
  TVXTexture& white = Keep(MakeTexture(4, 4, [](int, int) { return std::array<int, 4>{255, 255, 255, 255}; }));
  TVXTexture& tan = Keep(MakeTexture(4, 4, [](int, int) { return std::array<int, 4>{200, 100, 50, 255}; }));
  TVXTexture& holes = Keep(MakeTexture(8, 8, [](int x, int) {
    return x < 4 ? std::array<int, 4>{255, 255, 255, 0} : std::array<int, 4>{255, 255, 255, 255};
  }));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first device" : "after a reset");
    Frame([&] {
      e->Sprites->DrawScaled(10, 10, 40, 40, white, false, 0x80FF0000u);
      e->Sprites->DrawScaled(60, 10, 40, 40, tan, false, 0xFF808080u);
      e->Sprites->DrawScaled(110, 10, 8, 8, holes, true, 0xFFFFFFFFu);  // 64 x 64
    });
    EXPECT_TRUE(Near(Pixel(30, 30), {192, 64, 64}, 2, "half red over grey"));
    EXPECT_TRUE(Near(Pixel(80, 30), {100, 50, 25}, 2, "tan times half grey"));
    EXPECT_TRUE(Near(Pixel(120, 40), kGrey, 1, "transparent half"));
    EXPECT_TRUE(Near(Pixel(165, 40), kWhite, 1, "opaque half"));
    Finish();
    if (pass == 0) {
      ASSERT_EQ(e->ResetDevice3D(), S_OK);  // managed textures survive it
    }
  }
}

// Draws through the engine's loop: a picture of the sample data over the whole window, a sprite
// and a line of text on top, read back in the frame.
TEST_F(SpritePixelTest, TextSpritesAndAPictureInTheLoop) {
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(SKELVANE_BIN_DIR "/DATAS"), 0);
  TVXTexture& picture = Keep(TVXTexture{});
  HRESULT hr = LoadTexture("GRAPHICS\\DEFAULT.H4G", 0, 1, picture, 1, DATA_FILE_KEY_BASE, false, true);
  // The old directory comes back before hr is checked, because a failed ASSERT leaves the test at
  // once and later tests would run in DATAS.
  ASSERT_EQ(chdir(cwd), 0);
  ASSERT_EQ(hr, D3D_OK);
  EXPECT_EQ(picture.Width, 512);
  const TVXTexture& sprite = Keep(MakeTexture(8, 8, [](int, int) { return std::array<int, 4>{0, 255, 0, 255}; }));
  std::vector<Rgb> seen;
  int textPixels = 0, strayPixels = 0, textLeft = 999, textTop = 999;
  // The loop body only gathers values, all in frame 0; the checks follow once the loop has ended.
  RunFrames([&](int frame) {
    if (frame == 0) {
      Engine->Sprites->BeginDraw();
      Engine->Sprites->DrawScaled(0, 0, 320, 240, picture, false, 0xFFFFFFFFu);
      Engine->Sprites->DrawScaled(280, 200, 4, 4, sprite, true, 0xFFFFFFFFu);
      Engine->Sprites->EndDraw();
      seen.push_back(Pixel(1, 1));      // the picture's frame
      seen.push_back(Pixel(160, 120));  // its middle
      seen.push_back(Pixel(290, 210));  // the sprite
      // Text on a black band, so that every lit pixel is the text's.
      Engine->Device->Clear(1, std::array<D3DRECT, 1>{D3DRECT{20, 40, 200, 100}}.data(), D3DCLEAR_TARGET,
                            0xFF000000u, 1, 0);
      Engine->Font->DrawText(40, 60, "Skelvane \xC4", 0xFFFFFF00u);
      // The scan covers exactly the cleared band, x 20..199 and y 40..99, so picture pixels can't
      // be counted.
      for (int y = 40; y < 100; ++y)
        for (int x = 20; x < 200; ++x) {
          Rgb p = Pixel(x, y);
          if (p[0] + p[1] + p[2] == 0) continue;
          // Text pixels count as yellow at any brightness: red and green nearly equal, hardly any
          // blue. A half covered edge such as (128, 128, 0) over black still qualifies.
          bool inBox = x >= 40 && x < 160 && y >= 60 && y < 76;
          if (!inBox) ++strayPixels;
          else if (p[2] < 40 && std::abs(p[0] - p[1]) < 8) ++textPixels;
          // Any lit pixel moves these minimums. Without one they stay at 999 and the upper bounds
          // below fail.
          textLeft = std::min(textLeft, x);
          textTop = std::min(textTop, y);
        }
    }
    if (frame == 2) Engine->RequestQuit();
  });
  // Guards the indexing below, and fails if frame 0 never ran.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(Near(seen[0], {200, 190, 120}, 4, "picture frame"));
  // The middle must differ from both the clear colour and the picture's frame, so a picture that
  // is missing or flat fails.
  EXPECT_FALSE(Near(seen[1], kGrey, 10, "picture middle"));
  EXPECT_FALSE(Near(seen[1], {200, 190, 120}, 10, "picture middle"));
  EXPECT_TRUE(Near(seen[2], kGreen, 1, "sprite"));
  EXPECT_GT(textPixels, 60);
  EXPECT_EQ(strayPixels, 0);
  EXPECT_GE(textLeft, 40);
  EXPECT_LE(textLeft, 43);
  EXPECT_GE(textTop, 60);
  EXPECT_LE(textTop, 64);
}

}  // namespace
