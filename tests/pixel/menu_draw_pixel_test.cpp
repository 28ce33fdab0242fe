// Menu line texts, the highlight box, the menu pictures and the frame-rate text on a real window,
// read back from the frame.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/u_Effects.h"
#include "engine/vx_engine.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"
#include "tools/mkdata/mkdata.h"

namespace {

const Rgb kGrey{128, 128, 128};

struct Box {
  int left, top, right, bottom;  // right and bottom exclusive
  bool Has(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A hand-made font texture, 64 x 32: glyph "A" is the strip 0..6, "B" 6..14, ten rows high; the
// last column of each cell (the letter spacing cut off when drawn) is red, the glyph white. The
// 14 x 14 box cell one pixel in from the bottom-right corner is white, ringed by red.
TVXTexture MakeFontTexture() {
  return MakeTexture(64, 32, [](int x, int y) -> std::array<int, 4> {
    if (y < 10 && x < 14) return (x == 5 || x == 13) ? std::array<int, 4>{255, 0, 0, 255} : std::array<int, 4>{255, 255, 255, 255};
    if (x >= 49 && x < 63 && y >= 17 && y < 31) return {255, 255, 255, 255};
    if (x >= 48 && y >= 16) return {255, 0, 0, 255};
    return {0, 0, 0, 0};
  });
}

class MenuDrawPixelTest : public PixelFixture {
 protected:
  MenuDrawPixelTest() : PixelFixture({.caption = "Menu drawing test", .clearColor = 0xFF808080u, .startInSetUp = true}) {}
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
    HoveredLine = 0;
    // Font 0: "A" (glyph 10) 6 wide, "B" (11) 8 wide; every later glyph has no cell.
    TFontMetrics& f = Fonts[0];
    for (int k = 0; k <= 60; ++k) f.Boundaries[k] = k <= 10 ? 0 : (k == 11 ? 6 : 14);
    f.Height = 10;
    FontTexture = Keep(MakeFontTexture());
  }
  void TearDown() override {
    FontTexture = TextureSlot1 = TextureSlot2 = TextureSlot3 = TVXTexture{};
    Menu->ClearItems();
    delete Menu;
    Menu = nullptr;
    MenuLineCount = 0;
    HoveredLine = 0;
    PixelFixture::TearDown();
  }
  TLine& Line(int i, const std::string& text, int x, int y, std::int32_t color, std::uint8_t style = 1) {
    TLine& l = MenuLines[i];
    l.Text = text;
    l.TextLength = static_cast<std::int32_t>(text.size());
    l.X = x;
    l.Y = y;
    l.Color = color;
    l.Style = style;
    l.LineType = 1;
    l.Font = 0;
    return l;
  }
  // One frame: grey, the drawing inside a sprite batch, then the whole frame read back.
  void Frame(const std::function<void()>& draw, bool batch = true) {
    PixelFixture::Frame(draw, batch);
    frame = ReadImage();
    Finish();
  }
  Rgb At(int x, int y) const { return frame[std::size_t(y) * 320 + x]; }
  // Every pixel inside one of the boxes has its colour (within tolerance), every pixel outside
  // all of them is the grey background. Inset skips that many pixels at each box's edge (the
  // filtered border of a stretched sprite).
  void ExpectOnly(const std::vector<std::pair<Box, Rgb>>& boxes, int inset = 0, int tolerance = 1) {
    int wrongInside = 0, wrongOutside = 0;
    std::string first;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const Rgb p = At(x, y);
        const std::pair<Box, Rgb>* in = nullptr;
        bool edge = false;
        for (const auto& b : boxes)
          if (b.first.Has(x, y)) {
            const Box& r = b.first;
            edge = edge || x < r.left + inset || x >= r.right - inset || y < r.top + inset || y >= r.bottom - inset;
            in = &b;
          }
        const Rgb want = in ? in->second : kGrey;
        if (in && edge) continue;
        bool ok = true;
        for (int c = 0; c < 3; ++c) ok = ok && std::abs(p[c] - want[c]) <= tolerance;
        if (ok) continue;
        (in ? wrongInside : wrongOutside)++;
        if (first.empty())
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(p[0]) + "," +
                  std::to_string(p[1]) + "," + std::to_string(p[2]);
      }
    EXPECT_EQ(wrongInside, 0) << first;
    EXPECT_EQ(wrongOutside, 0) << first;
  }
};

TEST_F(MenuDrawPixelTest, GlyphsLandWhereThePenPutsThemAndNowhereElse) {
  // Spacing 2: "A" advances 6 - 1 + 2 = 7, "B" 8 - 1 + 2 = 9; lower case and control characters
  // neither draw nor move the pen.
  Line(1, "AbB\x01" "A", 20, 30, 0x00FF00).Spacing = 2;
  Line(2, "AB", 100, 30, 0x0000FF).Font = 7;  // no such font
  Line(3, "AB", 100, 50, 0x0000FF).LineType = 0;  // not a drawn line
  Line(4, "A", 100, 70, 0x00FFFF).TextLength = 200;  // shortened without a new layout
  Line(5, "Z#a\xE4", 150, 70, 0xFFFFFF);  // only characters without a cell or glyph
  Line(6, "A", 200, 30, -1, 0).StyleValue = 0;  // style colour, fading style at rest: invisible
  Line(7, "A", 200, 50, 0x00FF00, 0).StyleValue = -128.2f;  // fading: alpha |Round| = 128
  Line(8, "A", 200, 70, 0x7F0000FF, 1);  // a colour with an alpha byte: the style's alpha holds
  Line(9, "B", 300, 200, 0x00FF00);  // beyond MenuLineCount
  MenuLineCount = 8;
  Frame([] { Menu->DrawItems(); });
  ExpectOnly({
      {{20, 30, 25, 40}, {0, 255, 0}},
      {{27, 30, 34, 40}, {0, 255, 0}},
      {{36, 30, 41, 40}, {0, 255, 0}},
      {{100, 70, 105, 80}, {0, 255, 255}},
      {{200, 50, 205, 60}, {64, 192, 64}},
      {{200, 70, 205, 80}, {0, 0, 255}},
  }, 0, 2);

  // At rest the fading line is invisible; as its style value rises it becomes opaque.
  MenuLineCount = 6;
  MenuLines[6].StyleValue = 255;
  Frame([] { Menu->DrawItems(); });
  const std::uint32_t c = Menu->ItemStyleColor(6);
  const Rgb styleColour{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  EXPECT_EQ(c, TextStyles[0].HoverColor);
  ExpectOnly({
      {{20, 30, 25, 40}, {0, 255, 0}},
      {{27, 30, 34, 40}, {0, 255, 0}},
      {{36, 30, 41, 40}, {0, 255, 0}},
      {{100, 70, 105, 80}, {0, 255, 255}},
      {{200, 30, 205, 40}, styleColour},
  }, 0, 2);
}

TEST_F(MenuDrawPixelTest, SampleFontSetLineLiesInsideItsLaidOutRectangle) {
  const TSampleFontSet set = BuildSampleFontSet();
  std::string error;
  TStringList metrics;
  metrics.Strings = set.metrics;
  ASSERT_TRUE(ApplyFontMetrics(metrics, set.width, error, "TEST3.OFS")) << error;
  TMemoryStream png;
  png.Memory = EncodePng(set.width, set.height, 4, set.rgba);
  TVXTexture sample;
  ASSERT_EQ(LoadTextureFromStream(png, static_cast<std::int32_t>(png.Size()), 0, 1, sample), D3D_OK);
  FontTexture = Keep(sample);
  for (float scale : {1.0f, 0.8f}) {
    SCOPED_TRACE("font scale " + std::to_string(scale));
    FontScaleX = FontScaleY = scale;
    Menu->ClearItems();
    MenuLines[1].Text = "START GAME!";
    Menu->DefineItems("0111A0000,");
    Menu->LayoutItemsX("01*10,");
    Menu->LayoutItemsY("01100,");
    MenuLines[1].Color = 0x00FF00;
    const TLine& l = MenuLines[1];
    ASSERT_GT(l.Width, 40);
    Frame([] { Menu->DrawItems(); });
    int lit = 0, outside = 0, left = 999, right = -1;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x) {
        const Rgb p = At(x, y);
        if (p == kGrey) continue;
        ++lit;
        if (x < l.X || x >= l.X + l.Width || y < l.Y || y >= l.Y + l.Height) ++outside;
        left = std::min(left, x);
        right = std::max(right, x);
      }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(outside, 0) << "line at " << l.X << "," << l.Y << " size " << l.Width << " x " << l.Height;
    EXPECT_LE(left - l.X, 4);
    EXPECT_LE(l.X + l.Width - 1 - right, 6);
  }
}

TEST_F(MenuDrawPixelTest, ScaledGlyphsStretchByBothFontScalesAndThePenMovesByTheRoundedAdvance) {
  FontScaleX = 2.0f;
  FontScaleY = 3.0f;
  // Spacing -3 at 2.0: "A" advances Round((6 - 1 - 3) x 2) = 4, so "B" starts 4 pixels on; the
  // blank has no cell and advances Round((0 - 1 - 3) x 2) = -8.
  Line(1, "AB", 20, 40, 0x00FF00).Spacing = -3;
  Line(2, "BA", 100, 40, 0x0000FF).Spacing = 1;  // "B" advances Round((8 - 1 + 1) x 2) = 16
  MenuLineCount = 2;
  Frame([] { Menu->DrawItems(); });
  ExpectOnly({
      {{20, 40, 30, 70}, {0, 255, 0}},
      {{24, 40, 38, 70}, {0, 255, 0}},
      {{100, 40, 114, 70}, {0, 0, 255}},
      {{116, 40, 126, 70}, {0, 0, 255}},
  }, 1, 2);
}

TEST_F(MenuDrawPixelTest, HighlightBoxStretchesTheCornerCellBehindTheHoveredLine) {
  TLine& l = Line(3, "A", 10, 10, 0x00FF00);
  l.LineType = 0;  // the box only
  l.BoxX = 150;
  l.BoxY = 100;
  l.Width = 40;
  l.Height = 20;
  l.BoxColor = 0xFF0000FF;  // an alpha byte in the colour does not add to BoxAlpha
  l.BoxAlpha = 255;
  MenuLineCount = 3;
  struct Case {
    std::uint8_t hovered;
    std::int32_t boxY;
    bool drawn;
  } cases[] = {{3, 100, true}, {0, 100, false}, {3, 0, false}, {2, 100, false}, {200, 100, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("hovered " + std::to_string(c.hovered) + " box y " + std::to_string(c.boxY));
    HoveredLine = c.hovered;
    l.BoxY = c.boxY;
    Frame([] { Menu->DrawHighlightBox(); });
    if (c.drawn)
      ExpectOnly({{{150, 100, 190, 120}, {0, 0, 255}}}, 1, 2);  // no red of the ring at the centre
    else
      ExpectOnly({});
  }
  // Half alpha over the grey.
  HoveredLine = 3;
  l.BoxY = 100;
  l.BoxAlpha = 128;
  Frame([] { Menu->DrawHighlightBox(); });
  ExpectOnly({{{150, 100, 190, 120}, {64, 64, 192}}}, 1, 3);
}

TEST_F(MenuDrawPixelTest, MenuPicturesCoverTheirScaledRectanglesWithTheFrameOnTop) {
  ScaleX = ScaleY = 0.4f;
  // The preview is red but for its last row and column (outside the source rectangle), which are
  // blue; the frames are transparent but for their first ten columns. Each is one pixel larger
  // than its place on the screen, so that it is drawn texel for texel.
  auto pictures = [&](int w, int h) {
    TextureSlot1 = MakeTexture(w, h, [w, h](int x, int y) {
      return x == w - 1 || y == h - 1 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{255, 0, 0, 255};
    });
    auto frameTexture = [](int r, int g) {
      return [r, g](int x, int) { return x < 10 ? std::array<int, 4>{r, g, 0, 255} : std::array<int, 4>{0, 0, 0, 0}; };
    };
    TextureSlot2 = MakeTexture(w, h, frameTexture(0, 255));    // large frame: green
    TextureSlot3 = MakeTexture(w, h, frameTexture(255, 255));  // small frame: yellow
    for (const TVXTexture& t : {TextureSlot1, TextureSlot2, TextureSlot3}) Keep(t);
  };
  // Main menu: (Round(7.6), Round(7.6)) = (8, 8), 80 x 60.
  pictures(81, 61);
  CurrentMenu = 1;
  Frame([] { Menu->DrawMenuPictures(); });
  ExpectOnly({{{8, 8, 88, 68}, {255, 0, 0}}, {{8, 8, 18, 68}, {255, 255, 0}}}, 0, 2);
  // Level menu: (100, Round(41.6)) = (100, 42), 120 x 90.
  pictures(121, 91);
  CurrentMenu = 4;
  Frame([] { Menu->DrawMenuPictures(); });
  ExpectOnly({{{100, 42, 220, 132}, {255, 0, 0}}, {{100, 42, 110, 132}, {0, 255, 0}}}, 0, 2);
  // Without a preview picture nothing is drawn.
  TextureSlot1 = TVXTexture{};
  Frame([] { Menu->DrawMenuPictures(); });
  ExpectOnly({});
}

TEST_F(MenuDrawPixelTest, FrameRateTextInRedWithItsShadowInTheTopLeftCorner) {
  e->FrameCount = 0;
  e->FPSTime = 0;
  e->FPS = 0;
  e->ElapsedTime = 0.25f;
  Frame([] { Menu->DrawFps(); }, false);
  EXPECT_EQ(e->FrameCount, 2);  // each pass counts a frame
  int red = 0, shadow = 0, stray = 0, left = 999;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      const Rgb p = At(x, y);
      if (p == kGrey) continue;
      if (x > 120 || y < 10 || y > 30) ++stray;
      if (p[0] > 240 && p[1] < 20 && p[2] < 20) ++red;
      if (p[0] < 110 && p[0] > 40 && p[1] < 60) ++shadow;
      left = std::min(left, x);
    }
  EXPECT_GT(red, 15);
  EXPECT_GT(shadow, 0);
  EXPECT_EQ(stray, 0);
  EXPECT_GE(left, 1);
  EXPECT_LE(left, 4);
  // Half a second of two calls a frame completes the summed second: the value is renewed.
  Frame([] { Menu->DrawFps(); }, false);
  EXPECT_EQ(e->FPS, 4);
  EXPECT_EQ(e->FrameCount, 0);
}

}  // namespace
