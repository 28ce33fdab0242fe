// The bitmap font set: glyph numbers, text widths, metrics files and their row breaks, glyph
// rectangles, the style colour of a line, and the sample font set.
#include <gtest/gtest.h>

#include "tests/unit/test_cipher.h"
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "engine/u_Encrypt.h"
#include "engine_fixture.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"
#include "tools/mkdata/mkdata.h"

namespace {

namespace fs = std::filesystem;

// Every value a metrics file can set, as text, to see that a refused file changed nothing.
std::string FontValues() {
  std::ostringstream o;
  for (const TFontMetrics& f : Fonts) {
    for (std::uint16_t b : f.Boundaries) o << b << ' ';
    o << f.Height << ' ' << f.Reserved << ' ' << f.LetterSpacing << ' ' << f.OriginX << ' ' << f.OriginY << '|';
  }
  for (auto& r : FontRowStarts)
    for (std::uint16_t v : r) o << v << ' ';
  o << FontRowHeight << ' ' << int(BaseLetterSpacing) << ' ' << FontScalePercent << ' ' << FontScaleX << ' ';
  for (std::int8_t a : FontSpacingAdjust) o << int(a) << ' ';
  for (const TTextStyle& s : TextStyles)
    o << int(s.RestValue) << ' ' << int(s.HoverValue) << ' ' << s.RiseSpeed << ' ' << s.FallSpeed << ' ' << s.RestColor
      << ' ' << s.HoverColor << '|';
  return o.str();
}

void ResetFontValues() {
  FontState = TFontSet{};
  ScaleX = ScaleY = 1.0f;
  Menu = Menu ? Menu : new TMenu();
  Menu->InitDefaults();
}

// A metrics file of N+1 fonts, M+1 styles and G+1 boundaries per font; font f's boundaries are
// bounds (the same for every font), its letter spacing f, height 20 + f, origin (10 f, 30 f).
std::vector<std::string> Metrics(int N, int M, int G, const std::vector<int>& bounds) {
  std::vector<std::string> l;
  for (int f = 0; f <= 4; ++f) l.push_back(f <= N ? std::to_string(10 * f) : "junk");  // lines N+1..4 unread
  for (int v : {150, 40, N, M, G, -7}) l.push_back(std::to_string(v));
  for (int f = 0; f <= N; ++f)
    for (int v : {f, 99, 20 + f, 30 * f}) l.push_back(std::to_string(v));
  for (int s = 0; s <= M; ++s)
    for (long v : {200L + s, 10L + s, 100L, 200L, 0x112233L, 0x7F445566L}) l.push_back(std::to_string(v));
  for (int f = 0; f <= N; ++f)
    for (int k = 0; k <= G; ++k) l.push_back(std::to_string(bounds.at(k)));
  l.push_back("3");
  for (int f = 0; f <= N; ++f) l.push_back(std::to_string(-f));
  return l;
}

TStringList List(std::vector<std::string> lines) {
  TStringList l;
  l.Strings = std::move(lines);
  return l;
}

class FontSetTest : public ::testing::Test {
 protected:
  TTestCipher cipher_;
  void SetUp() override { ResetFontValues(); }
  TMenu menu;
};

TEST_F(FontSetTest, GlyphNumbers) {
  const std::string chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ !\"$%&()+,-./:<>?@_\xC4\xD6\xDC";
  for (std::size_t g = 0; g < chars.size(); ++g) EXPECT_EQ(menu.GlyphIndex(chars[g]), g) << "character " << chars[g];
  // lower case, the umlauts' small forms, sharp s and every other character have no glyph
  for (char c : std::string("az#'*;=[\\]^`{|}~\t\xE4\xF6\xFC\xDF\x80\xFF") + '\0')
    EXPECT_EQ(menu.GlyphIndex(c), 255) << "code " << int(static_cast<unsigned char>(c));
}

TEST_F(FontSetTest, TextWidths) {
  // glyph "A" 10 wide, "B" 13, blank 5
  Fonts[1].Boundaries[10] = 100;
  Fonts[1].Boundaries[11] = 110;
  Fonts[1].Boundaries[12] = 123;
  Fonts[1].Boundaries[36] = 200;
  Fonts[1].Boundaries[37] = 205;
  struct Case {
    std::string text;
    std::int16_t spacing;
    float scale;
    std::int32_t width;
  } cases[] = {
      {"", 2, 1.0f, 0},
      {"ab", 0, 1.0f, 0},              // no lower-case glyphs
      {"A", 2, 1.0f, 10},              // the spacing is added once and removed once
      {"A B", 2, 1.0f, 10 + 5 + 13 + 4},  // the blank is a glyph
      {"AbB", 0, 1.0f, 23},
      {"AB", 2, 1.28f, 15 + 19 - 3},   // Round(15.36) + Round(19.2) - Round(2.56)
      {"ab", -4, 1.0f, 4},             // no glyphs, but a negative spacing is still taken back
      {"A", -4, 1.0f, 6 + 4},          // a negative spacing is taken back too
  };
  for (const Case& c : cases) {
    Fonts[1].LetterSpacing = c.spacing;
    FontScaleX = c.scale;
    EXPECT_EQ(menu.TextWidth(c.text, 1), c.width) << c.text << " spacing " << c.spacing;
  }
  EXPECT_EQ(menu.TextWidth("AB", 4), 0);  // there is no font 4
}

TEST_F(FontSetTest, MetricsFileAndRowBreaks) {
  Fonts[2].Height = 77;  // fonts above N keep their values
  FontRowStarts[2][0] = 5;
  TextStyles[1].RestValue = 123;  // and so do styles above M
  std::string error;
  ScaleX = 1.25f;
  ASSERT_TRUE(ApplyFontMetrics(List(Metrics(1, 0, 5, {0, 100, 200, 300, 400, 500})), 256, error, "TEST3.OFS")) << error;
  EXPECT_EQ(FontScalePercent, 150);
  EXPECT_FLOAT_EQ(FontScaleX, 1.875f);
  EXPECT_FLOAT_EQ(FontScaleY, 1.5f);
  EXPECT_EQ(FontRowHeight, 40);
  EXPECT_EQ(Fonts[1].OriginX, 10);
  EXPECT_EQ(Fonts[1].LetterSpacing, 1);
  EXPECT_EQ(Fonts[1].Reserved, 99);
  EXPECT_EQ(Fonts[1].Height, 21);
  EXPECT_EQ(Fonts[1].OriginY, 30);
  EXPECT_EQ(Fonts[1].Boundaries[5], 500);
  EXPECT_EQ(Fonts[1].Boundaries[6], 0);  // not given by the file
  EXPECT_EQ(TextStyles[0].HoverValue, 200);
  EXPECT_EQ(TextStyles[0].RestValue, 10);
  EXPECT_EQ(TextStyles[0].RestColor, 0x112233u);
  EXPECT_EQ(TextStyles[0].HoverColor, 0x7F445566u);
  EXPECT_EQ(TextStyles[0].PulseMax, 250);  // not part of the file
  EXPECT_EQ(BaseLetterSpacing, 3);
  EXPECT_EQ(FontSpacingAdjust[1], -1);
  EXPECT_EQ(Fonts[2].Height, 77);
  EXPECT_EQ(FontRowStarts[2][0], 5);
  EXPECT_EQ(TextStyles[1].RestValue, 123);

  // 256 wide: rows start at 200 and 400
  for (int f = 0; f < 2; ++f) {
    EXPECT_EQ(FontRowStarts[f][0], 200);
    EXPECT_EQ(FontRowStarts[f][1], 400);
    EXPECT_EQ(FontRowStarts[f][2], 65535);
  }
  struct Rect {
    int glyph, left, top, right, bottom;
  } rects[] = {
      {0, 10, 30, 107, 51},  // row 0; origin (10, 30), height 21, 3 columns cut
      {1, 110, 30, 207, 51},
      {2, 10, 70, 107, 91},  // row 1 begins at strip x 200
      {3, 110, 70, 207, 91},
      {4, 10, 110, 107, 131},
  };
  for (const Rect& r : rects) {
    TGlyphRect g = menu.GlyphSourceRect(1, static_cast<std::uint8_t>(r.glyph));
    EXPECT_EQ((std::vector<int>{g.Left, g.Top, g.Right, g.Bottom}), (std::vector<int>{r.left, r.top, r.right, r.bottom}))
        << "glyph " << r.glyph;
  }

  // wide enough: no row breaks, every glyph in row 0
  ASSERT_TRUE(ApplyFontMetrics(List(Metrics(1, 0, 5, {0, 100, 200, 300, 400, 500})), 500, error, "TEST3.OFS")) << error;
  for (std::uint16_t v : FontRowStarts[0]) EXPECT_EQ(v, 65535);
  EXPECT_EQ(menu.GlyphSourceRect(0, 4).Top, 0);
  EXPECT_EQ(menu.GlyphSourceRect(0, 4).Left, 400);

  // a line 5 that is not a number gives 100 %
  std::vector<std::string> l = Metrics(0, 0, 1, {0, 10});
  l[5] = "big";
  ASSERT_TRUE(ApplyFontMetrics(List(l), 256, error, "TEST3.OFS")) << error;
  EXPECT_EQ(FontScalePercent, 100);
}

TEST_F(FontSetTest, BadMetricsFilesChangeNothing) {
  const std::vector<std::string> good = Metrics(1, 1, 5, {0, 100, 200, 300, 400, 500});
  std::string error;
  // every truncation fails
  for (std::size_t n = 0; n < good.size(); ++n) {
    const std::string before = FontValues();
    EXPECT_FALSE(ApplyFontMetrics(List({good.begin(), good.begin() + static_cast<long>(n)}), 256, error, "TEST3.OFS")) << n;
    EXPECT_EQ(error.find("TEST3.OFS, line "), 0u) << error;
    EXPECT_NE(error.find(": the file ends before this line"), std::string::npos) << error;
    EXPECT_EQ(FontValues(), before) << n;
  }
  struct Case {
    int line;
    std::string value;
    const char* what;
  } cases[] = {
      {7, "4", "five fonts"},       {8, "6", "seven styles"},      {9, "61", "62 boundaries"},
      {7, "-1", "no font"},         {0, "x", "origin not a number"}, {0, "32768", "origin too big"},
      {5, "-1", "negative size"},   {5, "65536", "size too big"}, {6, "70000", "row height"},
      {11, "1.5", "a fraction"},    {13, "", "an empty line"},      {19, "256", "hover value"},
      {20, "-1", "rest value"},     {23, "2147483648", "colour above 31 bits"},
      {31, "65536", "boundary"},    {43, "256", "base spacing"},  {44, "128", "spacing adjust"},
      {45, "-129", "spacing adjust"}, {13, "-5", "negative glyph height"}, {17, "0", "glyph height 0"},
      {33, "50", "a glyph that ends before it begins"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> l = good;
    l.at(c.line) = c.value;
    const std::string before = FontValues();
    EXPECT_FALSE(ApplyFontMetrics(List(l), 256, error, "TEST3.OFS")) << c.what;
    EXPECT_EQ(error.find("TEST3.OFS, line " + std::to_string(c.line + 1) + ": "), 0u) << c.what << ": " << error;
    EXPECT_EQ(FontValues(), before) << c.what;
  }
  // a strip that needs a sixth row
  const std::string before = FontValues();
  EXPECT_FALSE(ApplyFontMetrics(List(Metrics(0, 0, 6, {0, 100, 200, 300, 400, 500, 600})), 100, error, "TEST3.OFS"));
  EXPECT_NE(error.find("five glyph rows"), std::string::npos) << error;
  EXPECT_EQ(FontValues(), before);
  EXPECT_TRUE(ApplyFontMetrics(List(Metrics(0, 0, 5, {0, 100, 200, 300, 400, 500})), 100, error, "TEST3.OFS")) << error;
  EXPECT_EQ(FontRowStarts[0][3], 400);  // five rows fit
  // Blanks before a number are skipped, as the run-time's conversion does; none may follow it.
  std::vector<std::string> padded = good;
  padded[43] = "  3";
  EXPECT_TRUE(ApplyFontMetrics(List(padded), 256, error, "TEST3.OFS")) << error;
  padded[43] = "3 ";
  EXPECT_FALSE(ApplyFontMetrics(List(padded), 256, error, "TEST3.OFS"));
  EXPECT_EQ(error, "TEST3.OFS, line 44: \"3 \" is not an integer");
}

TEST_F(FontSetTest, StyleColour) {
  struct Case {
    std::uint8_t rest, hover;
    std::uint32_t restColor, hoverColor;
    float value;
    std::uint32_t color;
    const char* what;
  } cases[] = {
      {0, 255, 0x00FF00, 0x00FFFF, 0.0f, 0x00FF00, "at rest"},
      {0, 255, 0x00FF00, 0x00FFFF, 255.0f, 0x00FFFF, "hovered"},
      {0, 255, 0x00FF00, 0x00FFFF, 127.6f, 0x00FF80, "half way, the value rounds to 128"},
      {0, 255, 0x00FF00, 0x00FFFF, -127.6f, 0x00FF80, "a pulsing line's negative value"},
      {170, 255, 0xCC9900, 0xFFFF00, 212.5f, 0xE5CB00, "212.5 rounds to 212, the steps to nearest"},
      {0, 100, 0xFF8040, 0x000000, 25.0f, 0xBF6030, "falling channels"},
      {240, 240, 0x007777, 0x12345678, 10.0f, 0x12345678, "rest = hover gives the hover colour whole"},
      {0, 100, 0x7F000000 | 0x102030, 0x55000000 | 0x203040, 50.0f, 0x7F182838, "alpha of the rest colour"},
      {50, 100, 0x000080, 0x0000FF, 200.0f, 0x0000FF, "extrapolated beyond hover: clamped"},
      {50, 100, 0x000080, 0x0000FF, 0.0f, 0x000001, "extrapolated below rest"},
      {50, 100, 0x0000FF, 0x000080, 0.0f, 0x0000FF, "extrapolated beyond the channel: clamped"},
  };
  MenuLines[3].Style = 4;
  for (const Case& c : cases) {
    TextStyles[4].RestValue = c.rest;
    TextStyles[4].HoverValue = c.hover;
    TextStyles[4].RestColor = c.restColor;
    TextStyles[4].HoverColor = c.hoverColor;
    MenuLines[3].StyleValue = c.value;
    EXPECT_EQ(menu.ItemStyleColor(3), c.color) << c.what;
  }
  MenuLines[3].Style = 9;  // no such style
  EXPECT_EQ(menu.ItemStyleColor(3), 0u);
  EXPECT_EQ(menu.ItemStyleColor(0), 0u);
  EXPECT_EQ(menu.ItemStyleColor(26), 0u);
}

// A data folder with a FONTS.TXT and the font sets' files.
class FontSetFiles : public FontSetTest {
 protected:
  void SetUp() override {
    FontSetTest::SetUp();
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-fonts-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    writer_ = std::make_unique<TDataWriter>((dir_ / "DATAS").string());
    fs::current_path(dir_ / "DATAS");
    AssetKeyBase = DATA_FILE_KEY_BASE;
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  fs::path old_, dir_;
  std::unique_ptr<TDataWriter> writer_;
};

TEST_F(FontSetFiles, SetsThatCannotBeLoaded) {
  FontSetCount = 1;
  FontSet = 7;
  EXPECT_FALSE(menu.LoadFontSet(0));  // no FONTS.TXT
  EXPECT_EQ(FontSet, 7);
  writer_->WriteLines("FONTS.TXT", {"", "..\\UP", "NOPE"});
  writer_->WriteLines("FONTS\\NOPE3.OFS", Metrics(0, 0, 1, {0, 10}));
  const std::string before = FontValues();
  FontSetCount = 3;
  struct Case {
    std::uint8_t index, stored;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {200, 2}};  // empty name, a path, no texture; the last entry
  for (const Case& c : cases) {
    EXPECT_FALSE(menu.LoadFontSet(c.index)) << int(c.index);
    EXPECT_EQ(FontSet, c.stored) << int(c.index);
    EXPECT_EQ(FontValues(), before) << int(c.index);
  }
  FontSetCount = 0;
  EXPECT_FALSE(menu.LoadFontSet(0));
}

TEST_F(FontSetFiles, TheSampleFontSet) {
  WriteFonts(*writer_);
  TStringList names, metrics;
  Encrypt->LoadStringList("FONTS.TXT", 1, names, AssetKeyBase, false, true);
  ASSERT_EQ(names.Count(), 1);
  Encrypt->LoadStringList("FONTS\\" + names[0] + "3.OFS", 1, metrics, AssetKeyBase, false, true);
  EXPECT_EQ(metrics.Count(), 304);  // four fonts, six styles, 59 boundaries each
  // the texture is a PNG of the stated size
  TMemoryStream png;
  Encrypt->LoadFile("FONTS\\" + names[0] + "3.H4P", AssetKeyBase, png);
  ASSERT_GT(png.Size(), 24u);
  EXPECT_EQ(std::string(png.Memory.begin() + 1, png.Memory.begin() + 4), "PNG");
  auto be32 = [&](int at) {
    return int(png.Memory[at]) << 24 | int(png.Memory[at + 1]) << 16 | int(png.Memory[at + 2]) << 8 | png.Memory[at + 3];
  };
  const TSampleFontSet sample = BuildSampleFontSet();
  ASSERT_EQ(be32(16), sample.width);
  ASSERT_EQ(be32(20), sample.height);

  std::string error;
  ASSERT_TRUE(ApplyFontMetrics(metrics, sample.width, error, "TEST3.OFS")) << error;
  EXPECT_EQ(BaseLetterSpacing, 2);
  // every glyph rectangle lies inside the texture, holds its glyph's ink (the blank none), and no
  // ink lies outside the glyph rectangles but the box cell in the bottom-right corner
  std::vector<bool> covered(std::size_t(sample.width) * sample.height, false);
  for (int f = 0; f < 4; ++f) {
    EXPECT_GT(Fonts[f].Height, 10);
    for (int g = 0; g < 58; ++g) {
      TGlyphRect r = menu.GlyphSourceRect(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g));
      ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Right <= sample.width && r.Bottom <= sample.height && r.Left < r.Right)
          << "font " << f << " glyph " << g;
      int ink = 0;
      for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right + BaseLetterSpacing && x < sample.width; ++x) {
          covered[std::size_t(y) * sample.width + x] = true;
          if (x < r.Right) ink += sample.rgba[(std::size_t(y) * sample.width + x) * 4 + 3] > 128;
        }
      EXPECT_EQ(ink > 0, g != 36) << "font " << f << " glyph " << g;
    }
  }
  for (int y = 0; y < sample.height; ++y)
    for (int x = 0; x < sample.width; ++x) {
      const bool box = x >= sample.width - 15 && y >= sample.height - 15;
      if (!covered[std::size_t(y) * sample.width + x] && !box) {
        ASSERT_EQ(sample.rgba[(std::size_t(y) * sample.width + x) * 4 + 3], 0) << x << "," << y;
      }
    }
  EXPECT_EQ(sample.rgba[(std::size_t(sample.height - 8) * sample.width + sample.width - 8) * 4 + 3], 255);
  // the widths of the menu's words come out plausibly for a 28-pixel font
  FontScaleX = 1.0f;
  const std::int32_t w = menu.TextWidth("START GAME", 1);
  EXPECT_GT(w, 120);
  EXPECT_LT(w, 260);
}

// Loading whole font sets onto the recording device.
class FontSetLoad : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    ResetFontValues();
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-fontload-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    writer_ = std::make_unique<TDataWriter>((dir_ / "DATAS").string());
    fs::current_path(dir_ / "DATAS");
    AssetKeyBase = DATA_FILE_KEY_BASE;
    if (FontTexture.Texture) FontTexture.Texture->Release();
    FontTexture = TVXTexture{};
  }
  void TearDown() override {
    if (FontTexture.Texture) FontTexture.Texture->Release();
    FontTexture = TVXTexture{};
    fs::current_path(old_);
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }
  fs::path old_, dir_;
  std::unique_ptr<TDataWriter> writer_;
  TMenu menu;
};

TEST_F(FontSetLoad, TheSampleSetAndBrokenOnes) {
  WriteFonts(*writer_);
  const TSampleFontSet sample = BuildSampleFontSet();
  FontSetCount = 1;
  ScaleX = 1.28f;
  ScaleY = 1.25f;
  ASSERT_TRUE(menu.LoadFontSet(5));  // past the end: the last entry
  EXPECT_EQ(FontSet, 0);
  ASSERT_NE(FontTexture.Texture, nullptr);
  EXPECT_EQ(FontTexture.Width, sample.width);
  EXPECT_EQ(FontTexture.Height, sample.height);
  EXPECT_FLOAT_EQ(FontScaleX, 1.28f);
  EXPECT_FLOAT_EQ(FontScaleY, 1.25f);
  EXPECT_EQ(Fonts[3].Boundaries[58], std::stoi(sample.metrics[63 + 3 * 59 + 58]));
  IDirect3DTexture8* loaded = FontTexture.Texture;
  const std::string good = FontValues();

  // a texture that is no picture, and a metrics file that ends early: nothing changes
  writer_->WriteLines("FONTS.TXT", {"PLAIN", "BROKEN", "SHORT"});
  FontSetCount = 3;
  writer_->WriteAsset("FONTS\\BROKEN3.H4P", ToBytes("not a picture"));
  writer_->WriteLines("FONTS\\BROKEN3.OFS", sample.metrics);
  writer_->WriteAsset("FONTS\\SHORT3.H4P", EncodePng(sample.width, sample.height, 4, sample.rgba));
  writer_->WriteLines("FONTS\\SHORT3.OFS", {sample.metrics.begin(), sample.metrics.begin() + 300});
  const char* reasons[3] = {"", "BROKEN3.H4P is not a picture", "FONTS\\SHORT3.OFS, line 301: the file ends before this line"};
  for (std::uint8_t set : {1, 2}) {
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(menu.LoadFontSet(set)) << int(set);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(reasons[set]), std::string::npos) << int(set);
    EXPECT_EQ(FontSet, set);
    EXPECT_EQ(FontTexture.Texture, loaded) << int(set);
    EXPECT_EQ(FontValues(), good) << int(set);
  }
  // no metrics file at all
  fs::remove(dir_ / "DATAS" / "FONTS" / "SHORT3.OFS");
  EXPECT_FALSE(menu.LoadFontSet(2));
  EXPECT_EQ(FontTexture.Texture, loaded);
}

}  // namespace
