// Hover and click on hand-made lines: option stepping, swapped buttons, the style animation over
// fixed frame times, the help fade, the hover and click sounds.
#include <gtest/gtest.h>

#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

class Hover : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    Menu->InitDefaults();
    Menu->ClearItems();
    CurrentMenu = 200;  // a screen without actions
  }
  // A still button at 100..200 x 100..130 in style 1.
  TLine& Button(int i, std::int32_t y = 100) {
    TLine& l = MenuLines[i];
    l.LineType = 1;
    l.Style = 1;
    l.X = 100;
    l.Y = y;
    l.Width = 100;
    l.Height = 30;
    l.StyleValue = TextStyles[1].RestValue;
    return l;
  }
  void Frame(float dt) {
    Engine->ElapsedTime = dt;
    Menu->UpdateHover();
    Menu->HandleClick();
  }
};

TEST_F(Hover, OptionSteppingTable) {
  struct Case {
    int option, count;
    bool wraps, swap, left, right;
    int after;
  } cases[] = {
      {1, 3, false, false, true, false, 1},  {3, 3, false, false, false, true, 3}, {1, 3, true, false, true, false, 3},
      {3, 3, true, false, false, true, 1},   {2, 3, false, false, true, false, 1}, {2, 3, false, false, false, true, 3},
      {0, 3, false, false, false, true, 1},  {0, 3, false, false, true, false, 3}, {7, 3, false, false, true, false, 1},
      {7, 3, false, false, false, true, 1},  {1, 1, true, false, true, false, 1},  {2, 3, false, true, true, false, 3},
      {2, 3, false, true, false, true, 1},   {2, 3, false, false, true, true, 1},  {2, 3, false, true, true, true, 1},
  };
  for (const Case& c : cases) {
    TLine& l = Button(1);
    l.Option = static_cast<std::uint8_t>(c.option);
    l.OptionCount = static_cast<std::uint8_t>(c.count);
    l.Wraps = c.wraps;
    l.SwapButtons = c.swap;
    Mouse.X = 150;
    Mouse.Y = 110;
    Mouse.LeftClicked = c.left;
    Mouse.RightClicked = c.right;
    Frame(0.01f);
    EXPECT_EQ(l.Option, c.after) << c.option << "/" << c.count << (c.wraps ? " wraps" : "") << (c.swap ? " swapped" : "")
                                 << (c.left ? " left" : "") << (c.right ? " right" : "");
    EXPECT_FALSE(Mouse.LeftClicked || Mouse.RightClicked);
  }
}

TEST_F(Hover, StillButtonRisesAndFallsOverFixedFrameTimes) {
  TLine& l = Button(1);
  Mouse.X = 150;
  Mouse.Y = 110;
  // style 1: rest 170, hover 255, 650 per second both ways
  const float expectUp[] = {202.5f, 235.0f, 255.0f, 255.0f};
  for (float e : expectUp) {
    Frame(0.05f);
    EXPECT_FLOAT_EQ(l.StyleValue, e);
  }
  EXPECT_EQ(HoveredLine, 1);
  Mouse.X = 500;
  const float expectDown[] = {222.5f, 190.0f, 170.0f, 170.0f};
  for (float e : expectDown) {
    Frame(0.05f);
    EXPECT_FLOAT_EQ(l.StyleValue, e);
  }
  EXPECT_EQ(HoveredLine, 0);
}

TEST_F(Hover, PulsingButtonSweepsItsMagnitude) {
  TLine& l = Button(1);
  l.Speed = 30;  // letter "B"
  l.StyleValue = -250;
  Frame(1.0f);
  EXPECT_FLOAT_EQ(l.StyleValue, -220);
  for (int i = 0; i < 3; ++i) Frame(1.0f);  // -130: below PulseMin in magnitude, jumps to +140
  EXPECT_FLOAT_EQ(l.StyleValue, 140);
  for (int i = 0; i < 3; ++i) Frame(1.0f);
  EXPECT_FLOAT_EQ(l.StyleValue, 230);
  Frame(1.0f);  // 260: beyond PulseMax, back to -250
  EXPECT_FLOAT_EQ(l.StyleValue, -250);
}

TEST_F(Hover, HelpFadesInAndOutWithTheHoveredButton) {
  TLine& l = Button(2);
  l.ShowsHelp = true;
  CurrentMenu = MENU_SETUP;
  Language = 0;
  Mouse.X = Mouse.Y = 500;
  Frame(0.01f);
  // help style 0 fades: 850 per second up to 255, 1250 down to 0
  Mouse.X = 150;
  Mouse.Y = 110;
  Frame(0.1f);
  EXPECT_EQ(HelpLines.SourceLine, 2);
  EXPECT_EQ(HelpLines.Texts[3], "CHANGE SCREEN RESOLUTION");
  EXPECT_TRUE(HelpLines.Texts[1].empty());
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 85);
  Frame(0.5f);
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 255);
  Mouse.X = 500;
  Frame(0.1f);
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 130);
  Frame(0.2f);
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 0);
  // a help style that does not fade: at once on, at once off
  HelpLines.Style = 1;
  Mouse.X = 150;
  Frame(0.01f);
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 255999.0f);
  Mouse.X = 500;
  Frame(0.01f);
  EXPECT_FLOAT_EQ(HelpLines.Visibility, 0);
}

TEST_F(Hover, HoverAndClickSoundSlots) {
  ASSERT_EQ(MusicEngine->LoadSegment("SOUNDS\\X.H4V", 0, 1, AssetKeyBase, false, true), S_OK);
  for (int n = 0; n < 3; ++n)
    ASSERT_EQ(MusicEngine->LoadSegment("SOUNDS\\S" + std::to_string(n) + ".H4V", 0, 1, AssetKeyBase, false, true), S_OK);
  SoundOn = true;
  TLine& l = Button(1);
  l.HoverSound = 1;
  l.ClickSound = 2;
  TLine& grey = Button(2, 200);
  grey.LineType = 2;
  grey.ClickSound = 3;
  Mouse.X = 150;
  Mouse.Y = 110;
  Frame(0.01f);
  EXPECT_TRUE(MusicEngine->IsSegmentPlaying(2));  // hover: slot 2
  EXPECT_FALSE(MusicEngine->IsSegmentPlaying(3));
  MusicEngine->StopSegment(0);
  Frame(0.01f);
  EXPECT_FALSE(MusicEngine->IsSegmentPlaying(2));  // no replay while it stays hovered
  Mouse.LeftClicked = true;
  Frame(0.01f);
  EXPECT_TRUE(MusicEngine->IsSegmentPlaying(3));  // click: slot 3
  MusicEngine->StopSegment(0);
  // a greyed line: no hover sound, but its click sound (slot 4) once a button cleared the flags
  Mouse.Y = 210;
  Frame(0.01f);
  EXPECT_FALSE(MusicEngine->IsSegmentPlaying(2));
  grey.Hovered = true;
  Mouse.LeftClicked = true;
  Frame(0.01f);
  EXPECT_TRUE(MusicEngine->IsSegmentPlaying(4));
  // sound off: nothing
  MusicEngine->StopSegment(0);
  SoundOn = false;
  Mouse.Y = 110;
  Frame(0.01f);
  Mouse.LeftClicked = true;
  Frame(0.01f);
  for (int s = 1; s <= 4; ++s) EXPECT_FALSE(MusicEngine->IsSegmentPlaying(s)) << s;
}

TEST_F(Hover, HitTestBounds) {
  TLine& l = Button(1);
  Fonts[l.Font].LetterSpacing = 4;
  l.HitRect[0] = 300, l.HitRect[1] = 320, l.HitRect[2] = 10, l.HitRect[3] = 20;
  const struct {
    int x, y;
    bool in;
  } cases[] = {{100, 100, true}, {196, 130, true}, {197, 110, false}, {99, 110, false}, {150, 131, false},
               {300, 10, true},  {320, 20, true},  {321, 20, false},  {310, 21, false}};
  for (const auto& c : cases) EXPECT_EQ(LineUnderMouse(l, c.x, c.y), c.in) << c.x << "," << c.y;
  // an all-zero rectangle holds the window's corner
  TLine bare = l;
  std::fill(std::begin(bare.HitRect), std::end(bare.HitRect), 0);
  EXPECT_TRUE(LineUnderMouse(bare, 0, 0));
  Fonts[l.Font].LetterSpacing = 0;
}

}  // namespace
}  // namespace frontend_test
