// The line table: emptying it, and the four layout-string parsers with every token rule and
// malformed strings.
#include <gtest/gtest.h>

#include "engine/vx_engine.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"

namespace {

// Puts the global line table, font set and engine into one known state before each test, so every
// expected pixel can be worked out by hand: a screen 1024 wide, scale 1.28, two columns cut per
// glyph gap. The tests call the parsers on the fixture's own menu and read the results back from
// MenuLines.
class MenuLinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedEngine_ = Engine;
    engine_ = new TVXEngine();
    Engine = engine_;
    Engine->Width = 1024;
    ScaleX = ScaleY = 1.28f;
    FontState = TFontSet{};
    FontScaleX = FontScaleY = 1.28f;
    // Four different heights let the layout test tell from a line's Height which font its token
    // chose.
    for (int f = 0; f < 4; ++f) Fonts[f].Height = static_cast<std::int16_t>(20 + f);
    // "E", "X", "I", "T" each 20 wide in font 1 (at 1.28: 25.6 -> 26)
    for (int k = 0; k <= 60; ++k) Fonts[1].Boundaries[k] = static_cast<std::uint16_t>(20 * k);
    BaseLetterSpacing = 2;
    Menu = Menu ? Menu : new TMenu();
    Menu->InitDefaults();
    // The table is global and ClearItems keeps fields such as Height, Style and Hovered, so only
    // assigning fresh lines stops one test's values from reaching the next.
    for (TLine& l : MenuLines) l = TLine{};
    CurrentMenu = 1;
  }
  void TearDown() override {
    // The global pointer goes back first, so it never points at the deleted engine.
    Engine = savedEngine_;
    delete engine_;
  }
  TMenu menu;
  TVXEngine* engine_ = nullptr;
  TVXEngine* savedEngine_ = nullptr;
};

// Fills every field with a non-zero value, so that a field the call resets can be told from one it
// leaves alone.
TEST_F(MenuLinesTest, ClearItems) {
  for (int i = 0; i <= 25; ++i) {
    TLine& l = MenuLines[i];
    l.Text = "X";
    l.XOffset = l.Spacing = l.X = l.Y = l.Width = l.TextLength = l.BoxX = l.BoxY = 5;
    for (std::int32_t& h : l.HitRect) h = 5;
    l.Height = 7;
    l.Color = 0x123456;
    l.StyleValue = 9.5f;
    l.Speed = 30;
    l.Style = 3;
    l.Font = 2;
    l.Hovered = true;
    l.BoxColor = 0xABCDEF;
    l.BoxAlpha = 77;
    l.OptionCount = 3;
    l.Option = 2;
    l.HoverSound = l.LeaveSound = l.ClickSound = 4;
    l.TargetMenu = 2;
    l.LineType = 1;
    l.ShowsHelp = l.SwapButtons = l.Wraps = true;
  }
  // option lines keep their choice; a line without options aimed at the new screen loses it
  MenuLines[4].OptionCount = 0;
  MenuLines[4].TargetMenu = 4;
  MenuLines[5].OptionCount = 0;
  MenuLines[5].TargetMenu = 2;
  CurrentMenu = 4;
  MenuLineCount = 9;
  MenuTransition = TMenuTransition{};
  menu.ClearItems();
  for (int i = 1; i <= 25; ++i) {
    const TLine& l = MenuLines[i];
    EXPECT_TRUE(l.Text.empty());
    // The OR of the fields is 0 only if each of them is 0; a failure names the line but not the
    // field.
    EXPECT_EQ(l.XOffset | l.Spacing | l.X | l.Y | l.Width | l.TextLength | l.BoxX | l.BoxY, 0) << i;
    EXPECT_EQ(l.HitRect[0] | l.HitRect[1] | l.HitRect[2] | l.HitRect[3], 0) << i;
    EXPECT_EQ(l.OptionCount | l.HoverSound | l.LeaveSound | l.ClickSound | l.TargetMenu | l.LineType, 0) << i;
    EXPECT_FALSE(l.ShowsHelp || l.SwapButtons || l.Wraps) << i;
    // left as they were
    EXPECT_EQ(l.Height, 7);
    EXPECT_EQ(l.Color, 0x123456);
    EXPECT_EQ(l.StyleValue, 9.5f);
    EXPECT_EQ(l.Speed, 30.0f);
    EXPECT_EQ(l.Style, 3);
    EXPECT_EQ(l.Font, 2);
    EXPECT_TRUE(l.Hovered);
    EXPECT_EQ(l.BoxColor, 0xABCDEFu);
    EXPECT_EQ(l.BoxAlpha, 77);
    EXPECT_EQ(l.Option, i == 4 ? 0 : 2) << i;
  }
  EXPECT_EQ(MenuLines[0].Text, "X");  // index 0 is not a line
  // The count goes from 9 to the full 25, not to 0.
  EXPECT_EQ(MenuLineCount, 25);
  EXPECT_EQ(MenuTransition.FirstType, 3);
  EXPECT_EQ(MenuTransition.SecondType, 4);
  EXPECT_EQ(MenuTransition.FirstDuration, 250);
  EXPECT_EQ(MenuTransition.SecondDuration, 350);
}

TEST_F(MenuLinesTest, HorizontalLayout) {
  struct Case {
    std::string layout;
    std::string text;
    std::int32_t xOffset, spacing;
    std::int32_t x, width, textLength;
    std::uint8_t font;
    bool help;
    const char* what;
  } cases[] = {
      // TextWidth("EXIT") = 4 x 26 = 104; step 4: 104 - Round(2 x 3 x 1.28) = 96; step 8: Round(96 - 11.52) = 84
      {"7-10,", "EXIT", 0, -3, 470, 84, 4, 1, false, "centred: Round(464 + 5.76)"},
      {"7b10,", "EXIT", 0, -3, 900, 84, 4, 1, false, "right edge 1/26 in: 1024 - Round(39.38 - 11.52) - 96"},
      {"7B11,", "EXIT", 0, -3, 39, 84, 4, 1, true, "left edge 1/26 in"},
      {"7A10,", "EXIT", 10, 0, 13, 96, 4, 1, false, "the offset is scaled: Round(12.8)"},
      {"7a10,", "EXIT", 0, 0, 928, 96, 4, 1, false, "right edge at the screen edge"},
      {"7Z10,", "EXIT", 0, 0, 985, 96, 4, 1, false, "Round(1024 x 25 / 26)"},
      {"7z10,", "EXIT", 0, 0, 0, 96, 4, 1, false, "a negative x becomes 0"},
      {"7-10,", "EXIT", -500, 0, 0, 96, 4, 1, false, "a centred line pushed off the left edge starts at 0"},
      {"07?12,", "", 0, -3, 509, 3, 0, 1, false, "no text: width -Round(-2.56), step 8 does not run"},
      {"7a10,", "EXIT", 5, -3, 946, 84, 4, 1, false, "right edge: 1024 - Round(-17.92) - 96"},
      {"7-31,", "A", 0, 0, 512, 0, 1, 3, true, "font 3"},
  };
  for (const Case& c : cases) {
    TLine& l = MenuLines[7];
    // A fresh line for each row, so a font, help flag or position from the row before cannot make
    // this one pass.
    l = TLine{};
    l.Text = c.text;
    l.XOffset = c.xOffset;
    l.Spacing = c.spacing;
    menu.LayoutItemsX(c.layout);
    EXPECT_EQ(l.X, c.x) << c.what;
    EXPECT_EQ(l.Width, c.width) << c.what;
    EXPECT_EQ(l.TextLength, c.textLength) << c.what;
    EXPECT_EQ(l.Font, c.font) << c.what;
    EXPECT_EQ(l.ShowsHelp, c.help) << c.what;
    const std::int32_t heights[4] = {26, 27, 28, 29};  // Round((20 + font) x 1.28)
    EXPECT_EQ(l.Height, heights[c.font]) << c.what;
  }
}

// The position uses the width before the line's own spacing is applied: 100 - Round(7.68) = 92, so
// centred is 466 + 5.76, rounded to 472. Width then takes off 3 x 3 x 1.28 = 11.52 more:
// Round(80.48) = 80.
TEST_F(MenuLinesTest, TheWorkedExample) {
  // screen 1024 wide at 1.28, "EXIT" measured 100 wide, two columns cut per glyph gap
  // TextWidth 100 from four glyphs: E 20 -> 26, X 19 -> 24, I 19 -> 24, T 20 -> 26
  const int widths[] = {20, 19, 19, 20};
  const int glyphs[] = {14, 33, 18, 29};
  // Each glyph's width is the distance to the next boundary. No two of the four glyph numbers are
  // neighbours, so moving one glyph's end leaves the starts of the others alone.
  for (int k = 0; k <= 60; ++k) Fonts[2].Boundaries[k] = static_cast<std::uint16_t>(k * 100);
  for (int i = 0; i < 4; ++i)
    Fonts[2].Boundaries[glyphs[i] + 1] = static_cast<std::uint16_t>(Fonts[2].Boundaries[glyphs[i]] + widths[i]);
  TLine& l = MenuLines[11];
  l.Text = "EXIT";
  l.Spacing = -3;
  ASSERT_EQ(menu.TextWidth("EXIT", 2), 100);
  const struct {
    const char* layout;
    std::int32_t x;
  } cases[] = {{"11-20,", 472}, {"11b20,", 904}, {"11B20,", 39}};
  for (const auto& c : cases) {
    // The same line is laid out three times without a reset; Width stays 80 because each call
    // measures the text anew.
    menu.LayoutItemsX(c.layout);
    EXPECT_EQ(l.X, c.x) << c.layout;
    EXPECT_EQ(l.Width, 80) << c.layout;
  }
}

TEST_F(MenuLinesTest, VerticalLayoutKindsAndWrapping) {
  menu.LayoutItemsY("11480,2000,025999,");
  EXPECT_EQ(MenuLines[11].Y, 614);  // Round(480 x 1.28)
  EXPECT_EQ(MenuLines[2].Y, 0);
  EXPECT_EQ(MenuLines[25].Y, 1279);  // Round(1278.72)

  struct Case {
    std::string layout;
    int line;
    std::uint8_t type, style;
    float speed;
    std::uint8_t options, target;
    const char* what;
  } cases[] = {
      {"111-A0104,", 11, 1, 1, 0, 1, 4, "the player line: a button in its own style, one option, menu 4"},
      {"021-A0104,", 2, 1, 1, 0, 1, 4, "leading zeros"},
      {"33-B0000,", 3, 3, 3, 30, 0, 0, "a label in style 3, speed B"},
      {"415M1299,", 4, 1, 5, 360, 12, 99, "style 5, speed M, 12 options, menu 99"},
      {"520Z0000,", 5, 2, 0, 750, 0, 0, "speed Z"},
  };
  // The last seven characters are type, style, speed letter, two option digits and two target
  // digits. A "-" as style takes the type's number, and speed grows by 30 per letter from A = 0,
  // so M is 12 x 30 = 360.
  for (const Case& c : cases) {
    TLine& l = MenuLines[c.line];
    l.Color = 0x00FF00;
    l.StyleValue = 3;
    menu.DefineItems(c.layout);
    EXPECT_EQ(l.LineType, c.type) << c.what;
    EXPECT_EQ(l.Style, c.style) << c.what;
    EXPECT_EQ(l.Speed, c.speed) << c.what;
    EXPECT_EQ(l.OptionCount, c.options) << c.what;
    EXPECT_EQ(l.TargetMenu, c.target) << c.what;
    EXPECT_EQ(l.Color, -1) << c.what;  // a colour set before is overwritten
    EXPECT_EQ(l.StyleValue, TextStyles[c.style].RestValue) << c.what;
  }

  menu.SetWrapItems("2,6,7,8,9,");
  for (int i = 1; i <= 25; ++i) EXPECT_EQ(MenuLines[i].Wraps, i == 2 || (i >= 6 && i <= 9)) << i;
}

TEST_F(MenuLinesTest, TokensAndMalformedStrings) {
  // a line named twice ends with its last token; text after the last "," does nothing
  menu.LayoutItemsY("3100,3200,3300");
  EXPECT_EQ(MenuLines[3].Y, 256);
  menu.LayoutItemsY("11480");
  menu.LayoutItemsY("");
  EXPECT_EQ(MenuLines[11].Y, 0);

  // malformed tokens are refused one by one and write nothing; the good tokens around them count
  for (TLine& l : MenuLines) l.Text = "EXIT";
  const TLine before = MenuLines[1];
  auto same = [&](int i) {
    const TLine& l = MenuLines[i];
    return l.X == before.X && l.Y == before.Y && l.Width == before.Width && l.Font == before.Font &&
           l.LineType == before.LineType && l.Style == before.Style && l.Color == before.Color && !l.Wraps &&
           l.TextLength == before.TextLength && l.OptionCount == before.OptionCount;
  };
  const struct {
    const char* what;
    void (TMenu::*parser)(const std::string&);
    std::string layout;
  } bad[] = {
      {"line 0", &TMenu::LayoutItemsY, "0100,"},
      {"line 26", &TMenu::LayoutItemsY, "26100,"},
      {"line 99", &TMenu::LayoutItemsX, "99-10,"},
      {"a huge line number", &TMenu::LayoutItemsY, "4294967297100,"},
      {"no line number", &TMenu::LayoutItemsY, "100,"},
      {"a sign", &TMenu::LayoutItemsY, "-1100,"},
      {"letters", &TMenu::LayoutItemsX, "x1-10,"},
      {"a blank", &TMenu::SetWrapItems, " 1,"},
      {"empty token", &TMenu::SetWrapItems, ","},
      {"font 4", &TMenu::LayoutItemsX, "1-40,"},
      {"font letter", &TMenu::LayoutItemsX, "1-F0,"},
      {"height letters", &TMenu::LayoutItemsY, "1ABC,"},
      {"negative height", &TMenu::LayoutItemsY, "1-10,"},
      {"type letter", &TMenu::DefineItems, "1X-A0104,"},
      {"style 6", &TMenu::DefineItems, "116A0104,"},
      {"type 7 with its own style", &TMenu::DefineItems, "17-A0104,"},
      {"options not digits", &TMenu::DefineItems, "11-A0x04,"},
      {"target not digits", &TMenu::DefineItems, "11-A01+4,"},
      {"too short", &TMenu::DefineItems, "1-A0104,"},
      {"a speed letter below A", &TMenu::DefineItems, "71200000,"},
      {"a small speed letter", &TMenu::DefineItems, "60-a0000,"},
      {"a speed byte above Z", &TMenu::DefineItems, "60-\xC4" "0000,"},
  };
  for (const auto& b : bad) {
    // All lines are put back before each row and all are compared afterwards, so a token that
    // lands on the wrong line is caught too.
    for (int i = 1; i <= 25; ++i) MenuLines[i] = before;
    (menu.*(b.parser))(b.layout);
    for (int i = 1; i <= 25; ++i) EXPECT_TRUE(same(i)) << b.what << ", line " << i;
  }
  for (int i = 1; i <= 25; ++i) MenuLines[i] = before;
  menu.LayoutItemsY("2100,26100,3200,");
  EXPECT_EQ(MenuLines[2].Y, 128);
  EXPECT_EQ(MenuLines[3].Y, 256);

  // a string longer than 255 characters is refused whole
  std::string longLayout;
  while (longLayout.size() <= 255) longLayout += "5100,";
  MenuLines[5].Y = 0;
  menu.LayoutItemsY(longLayout);
  EXPECT_EQ(MenuLines[5].Y, 0);
  // The loop stops at 260 characters. The first 255 are exactly 51 whole tokens, the longest
  // string accepted, and give Round(100 x 1.28) = 128.
  menu.LayoutItemsY(longLayout.substr(0, 255));
  EXPECT_EQ(MenuLines[5].Y, 128);
}

}  // namespace
