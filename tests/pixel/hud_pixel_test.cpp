// The head-up panel and a message on a real window: the panel cell follows the attempt, the
// message box sits where the layout puts it, and the message text is drawn on its row.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include "engine/vx_engine.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "ui/u_Menu.h"

namespace {

// Draws the in-game panel, its message box and text with tiny hand-made textures in flat colours,
// then reads single pixels back. SetUp puts the layout, messages, fonts and fade values into the
// program's globals, and a test changes a few of them before it calls Draw. Draw stores the
// picture in frame, which At then reads, so a check made before the first Draw has no picture to
// look at.
const Rgb kGrey{128, 128, 128}, kBlue{0, 0, 255}, kGreen{0, 255, 0}, kWhite{255, 255, 255}, kYellow{255, 255, 0};

class HudPixelTest : public PixelFixture {
 protected:
  HudPixelTest() : PixelFixture({.caption = "Head-up test", .clearColor = 0xFF808080u, .startInSetUp = true}) {}
  TMainGame Game;
  Image frame;

  void SetUp() override {
    PixelFixture::SetUp();
    if (HasFatalFailure()) return;
    delete Menu;  // a fresh menu, not one another test left
    Menu = new TMenu();
    Menu->InitDefaults();
    Menu->ClearItems();
    FontState = TFontSet{};
    BaseLetterSpacing = 1;
    ScaleX = ScaleY = 1.0f;
    // Font 2: "A" (glyph 10) is the white strip 0..6, ten rows high.
    TFontMetrics& f = Fonts[2];
    for (int k = 0; k <= 60; ++k) f.Boundaries[k] = k <= 10 ? 0 : 6;
    f.Height = 10;
    FontTexture = Keep(MakeTexture(64, 32, [](int x, int y) -> std::array<int, 4> {
      return x < 5 && y < 10 ? std::array<int, 4>{255, 255, 255, 255} : std::array<int, 4>{0, 0, 0, 0};
    }));
    // The atlas: play bar blue, solved bar green (32 x 16 each), the message box white (16 x 8).
    PanelTexture = Keep(MakeTexture(64, 64, [](int x, int y) -> std::array<int, 4> {
      if (y < 16) return x < 32 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{0, 255, 0, 255};
      if (y >= 32 && y < 40 && x < 16) return {255, 255, 255, 255};
      return {0, 0, 0, 0};
    }));
    PanelLayout = TPanelLayout{};
    PanelLayout.PanelX = 10;
    PanelLayout.PanelY = 20;
    PanelLayout.PanelRight[0] = 32;
    PanelLayout.PanelBottom[0] = 16;
    PanelLayout.PanelLeft[1] = 32;
    PanelLayout.PanelRight[1] = 64;
    PanelLayout.PanelBottom[1] = 16;
    PanelLayout.BoxTop[0] = 32;
    PanelLayout.BoxRight[0] = 16;
    PanelLayout.BoxBottom[0] = 40;
    PanelLayout.BoxX[0] = 100;
    PanelLayout.BoxY[0] = 20;
    PanelLayout.MessageY[1] = 150;
    PanelLayout.MessageY[2] = 170;
    PanelLayout.MessageY[3] = 190;
    LanguageCount = 1;
    Language = 0;
    LevelMessages.Clear();
    LevelMessages.Add("AAA;;;0");
    LevelMessages.Add("SOLVED;;;0");
    MessageCounts[0] = MessageCounts[1] = 1;
    MessageCounts[2] = 0;
    HudColors[2] = 0xFFFF00;
    Tutorial = TTutorialState{};
    LevelSolved = false;
    FailedStone = 0;
    PlacedCount = 0;
    CameraIntro = false;
    MenuLineCount = 9;
    FrameTick = 1000;
    PanelDeadline = FrameTick + 5000;
    PanelFade = 255;
    MessageDue = 255;
    e->ElapsedTime = 0;
  }
  void TearDown() override {
    FontTexture = PanelTexture = TVXTexture{};
    delete Menu;
    Menu = nullptr;
    MenuLineCount = 0;
    PixelFixture::TearDown();
  }
  void Draw() {
    Frame([this] {
      Game.DrawPanel();
      Game.UpdateHudTexts(0);
      Menu->DrawItems();
    });
    frame = ReadImage();
    Finish();
  }
  Rgb At(int x, int y) const { return frame[std::size_t(y) * 320 + x]; }
};

TEST_F(HudPixelTest, PanelBoxAndTheStartMessage) {
  Draw();
  EXPECT_TRUE(Near(At(12, 22), kBlue, 2, "panel"));
  EXPECT_TRUE(Near(At(40, 34), kBlue, 2, "panel corner"));
  EXPECT_TRUE(Near(At(43, 22), kGrey, 2, "right of the panel"));
  EXPECT_TRUE(Near(At(102, 22), kWhite, 2, "message box"));
  EXPECT_TRUE(Near(At(102, 29), kGrey, 2, "below the message box"));
  // "AAA" in yellow on the middle row, centred: three glyphs of 5 lit columns.
  int lit = 0, minY = 240, maxY = -1, minX = 320, maxX = -1;
  // The whole frame is scanned, so a stray yellow pixel anywhere would spoil the count or the
  // bounds.
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      if (Near(At(x, y), kYellow, 8, "").operator bool()) {
        ++lit;
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
      }
  EXPECT_EQ(lit, 3 * 5 * 10);
  EXPECT_EQ(minY, 170);
  EXPECT_EQ(maxY, 179);
  EXPECT_NEAR((minX + maxX) / 2.0, 160, 3);
}

TEST_F(HudPixelTest, SolvedPanelCellAndNothingOnceFadedOut) {
  LevelSolved = true;
  Draw();
  EXPECT_TRUE(Near(At(12, 22), kGreen, 2, "solved panel"));
  // Faded out: nothing is drawn.
  LevelSolved = false;
  // LevelSolved is false again, so a panel drawn by mistake would show as blue, not grey.
  PlacedCount = 1;
  PanelFade = 0;
  e->ElapsedTime = 0.1f;
  Draw();
  EXPECT_TRUE(Near(At(12, 22), kGrey, 2, "no panel"));
  EXPECT_TRUE(Near(At(102, 22), kGrey, 2, "no box"));
}

}  // namespace
