// The sprite draws of the menu line texts and the highlight box, recorded: what a malformed line
// table or font set makes them draw, and the shadow pass.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/vx_engine.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"
#include "platform/d3dx8/d3dx8core.h"
#include "tests/unit/recording_sprite.h"

namespace {

class MenuDrawTest : public ::testing::Test {
 protected:
  TRecordingSprite sprite;
  int textureStandIn = 0;  // the recording sprite never looks at the texture
  TMenu menu;

  void SetUp() override {
    Engine = new TVXEngine();
    Engine->Sprites = new TVXSpriteEngine();
    Engine->Sprites->Sprite = &sprite;
    menu.InitDefaults();
    for (TLine& l : MenuLines) l = TLine{};  // the fields ClearItems keeps (font, style) too
    menu.ClearItems();
    FontState = TFontSet{};
    BaseLetterSpacing = 1;
    // Font 0: every glyph g has the strip g x 4 .. g x 4 + 4, ten rows high, in a 256 x 16 texture.
    for (int k = 0; k <= 60; ++k) Fonts[0].Boundaries[k] = static_cast<std::uint16_t>(4 * k);
    Fonts[0].Height = 10;
    FontTexture.Width = 256;
    FontTexture.Height = 16;
    FontTexture.Texture = reinterpret_cast<IDirect3DTexture8*>(&textureStandIn);
    HoveredLine = 0;
    TextShadow = TTextShadow{};
  }
  void TearDown() override {
    Engine->Sprites->Sprite = nullptr;
    delete Engine;
    Engine = nullptr;
    FontTexture = TVXTexture{};
    TextShadow = TTextShadow{};
    menu.ClearItems();
    MenuLineCount = 0;
    HoveredLine = 0;
  }
  TLine& Line(int i, const std::string& text, int x, int y) {
    TLine& l = MenuLines[i];
    l.Text = text;
    l.TextLength = static_cast<std::int32_t>(text.size());
    l.X = x;
    l.Y = y;
    l.Color = 0x00FF00;
    l.Style = 1;
    l.LineType = 1;
    return l;
  }
  // Every draw takes a non-empty source rectangle inside the font texture.
  void ExpectInsideTexture() {
    for (const TSpriteDraw& d : sprite.draws) {
      EXPECT_GE(d.src.left, 0);
      EXPECT_GE(d.src.top, 0);
      EXPECT_GT(d.src.right, d.src.left);
      EXPECT_GT(d.src.bottom, d.src.top);
      EXPECT_LE(d.src.right, FontTexture.Width);
      EXPECT_LE(d.src.bottom, FontTexture.Height);
    }
  }
};

TEST_F(MenuDrawTest, MalformedLinesDrawOnlyRealGlyphsInsideTheTexture) {
  std::string everyByte;
  for (int c = 1; c < 256; ++c) everyByte += static_cast<char>(c);
  Line(1, everyByte, 0, 0);  // 58 characters have a glyph
  Line(2, "AB", 0, 20).Font = 7;  // no such font
  Line(3, "A", 0, 40).TextLength = 100000;  // longer than its text
  Line(4, "AB", 0, 60).TextLength = -5;
  TLine& nan = Line(5, "A", 0, 80);
  nan.Style = 0;  // fading
  nan.StyleValue = std::numeric_limits<float>::quiet_NaN();
  Line(6, "A", 0, 100).Style = 200;  // no such style: drawn opaque
  Line(7, "AAAA", 65528, 120);  // the pen runs past the last screen point: that glyph is not drawn
  TLine& big = Line(8, "A", 0, 140);
  big.Style = 0;
  big.StyleValue = 1e9f;  // beyond the alpha byte: opaque
  MenuLineCount = 255;  // only the table's 25 lines exist
  Line(9, "A", 0, 0).LineType = 0;
  menu.DrawItems();
  std::vector<float> rows;
  for (const TSpriteDraw& d : sprite.draws) rows.push_back(d.y);
  std::vector<float> want(58, 0.0f);
  for (float y : {40.0f, 80.0f, 100.0f, 120.0f, 120.0f, 120.0f, 140.0f}) want.push_back(y);
  EXPECT_EQ(rows, want);
  ExpectInsideTexture();
  ASSERT_EQ(sprite.draws.size(), want.size());
  EXPECT_EQ(sprite.draws[59].color, 0x0000FF00u);  // alpha |Round(NaN)| is 0
  EXPECT_EQ(sprite.draws[60].color, 0xFF00FF00u);
  EXPECT_EQ(sprite.draws[61].x, 65528);  // advance 3: 65528, 65531, 65534, and 65537 is no point
  EXPECT_EQ(sprite.draws[63].x, 65534);
  EXPECT_EQ(sprite.draws[64].color, 0xFF00FF00u);

  // A font set whose strip is shorter than the glyph table, or that points outside its texture.
  sprite.draws.clear();
  menu.ClearItems();
  Fonts[0].Boundaries[11] = 20000;  // "A" (10) would reach far past the texture
  for (int k = 30; k <= 60; ++k) Fonts[0].Boundaries[k] = 0;  // glyphs 29.. end before they begin
  Line(1, "0AT5", 0, 0);
  menu.DrawItems();
  ASSERT_EQ(sprite.draws.size(), 2u);  // "0" and "5"; "A" and "T" have no cell in the texture
  ExpectInsideTexture();
}

TEST_F(MenuDrawTest, ShadowPassAndHighlightBoxDraws) {
  TextShadow = TTextShadow{true, 2, 2, 0};  // a divisor of 0 counts as 1
  FontScaleX = FontScaleY = 1.5f;
  TLine& l = Line(1, "AB", 10, 20);
  l.Style = 0;
  l.StyleValue = -200;
  menu.DrawItems();
  ASSERT_EQ(sprite.draws.size(), 4u);
  const TSpriteDraw& shadow = sprite.draws[0];
  EXPECT_EQ(shadow.x, 13);  // Round(2 x 1.5)
  EXPECT_EQ(shadow.y, 23);
  EXPECT_EQ(shadow.color, 0xC8000000u);  // black, alpha |-200 div 1|
  EXPECT_FLOAT_EQ(shadow.sx, 1.5f);
  EXPECT_FLOAT_EQ(shadow.sy, 1.5f);
  EXPECT_EQ(sprite.draws[1].x, 10);
  EXPECT_EQ(sprite.draws[1].color >> 24, 200u);
  EXPECT_EQ(sprite.draws[3].x, 10 + 4);  // Round((4 - 1) x 1.5) = Round(4.5) = 4, halves to even

  // The box: the 14 x 14 cell one pixel in from the texture's corner, stretched to the line.
  sprite.draws.clear();
  MenuLineCount = 1;
  l.BoxX = 5;
  l.BoxY = 7;
  l.Width = 28;
  l.Height = 7;
  l.BoxColor = 0x123456;
  l.BoxAlpha = 0x80;
  for (std::uint8_t hovered : {0, 26, 255}) {
    HoveredLine = hovered;
    menu.DrawHighlightBox();
  }
  EXPECT_TRUE(sprite.draws.empty());
  HoveredLine = 1;
  menu.DrawHighlightBox();
  ASSERT_EQ(sprite.draws.size(), 1u);
  const TSpriteDraw& box = sprite.draws[0];
  EXPECT_EQ(box.src.left, 241);
  EXPECT_EQ(box.src.top, 1);
  EXPECT_EQ(box.src.right, 255);
  EXPECT_EQ(box.src.bottom, 15);
  EXPECT_FLOAT_EQ(box.sx, 2.0f);
  EXPECT_FLOAT_EQ(box.sy, 0.5f);
  EXPECT_EQ(box.x, 5);
  EXPECT_EQ(box.y, 7);
  EXPECT_EQ(box.color, 0x80123456u);
  FontTexture.Width = 10;  // no room for the cell
  sprite.draws.clear();
  menu.DrawHighlightBox();
  EXPECT_TRUE(sprite.draws.empty());
}

}  // namespace
