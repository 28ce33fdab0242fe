// The sample bitmap font set: four sizes of a bold sans face rendered with FreeType into one
// strip texture (white glyphs on transparent), its metrics file and FONTS.TXT.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "tools/mkdata/mkdata.h"

namespace {

const char* const kFaceFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// The small font is the face narrowed to this share of its width: the help lines, labels and
// in-game messages are long lines that must fit the window and the message frame.
constexpr double kNarrowWidth = 0.82;

// The characters of glyphs 0..57 (Unicode), in glyph order.
std::vector<unsigned> GlyphCharacters() {
  std::vector<unsigned> cs;
  for (unsigned c = '0'; c <= '9'; ++c) cs.push_back(c);
  for (unsigned c = 'A'; c <= 'Z'; ++c) cs.push_back(c);
  for (char c : std::string(" !\"$%&()+,-./:<>?@_")) cs.push_back(static_cast<unsigned char>(c));
  for (unsigned c : {0xC4u, 0xD6u, 0xDCu}) cs.push_back(c);
  return cs;
}

struct TRendered {
  int advance = 0;  // pixels
  int left = 0, top = 0, width = 0, rows = 0;
  std::vector<std::uint8_t> coverage;
};

struct TSampleFont {
  int ascender = 0, height = 0;
  std::vector<TRendered> glyphs;
};

TSampleFont Render(FT_Library lib, int pixels, double widthShare) {
  FT_Face face = nullptr;
  if (FT_New_Face(lib, kFaceFile, 0, &face)) throw std::runtime_error(std::string("cannot open ") + kFaceFile);
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  FT_Matrix narrow{static_cast<FT_Fixed>(std::lround(widthShare * 0x10000)), 0, 0, 0x10000};
  FT_Set_Transform(face, &narrow, nullptr);  // outlines and advances
  TSampleFont font;
  font.ascender = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  font.height = font.ascender + static_cast<int>((-face->size->metrics.descender + 63) >> 6);
  for (unsigned c : GlyphCharacters()) {
    if (FT_Load_Char(face, c, FT_LOAD_RENDER)) {
      FT_Done_Face(face);
      throw std::runtime_error("cannot render character " + std::to_string(c));
    }
    const FT_GlyphSlot s = face->glyph;
    TRendered g;
    g.advance = static_cast<int>((s->advance.x + 32) >> 6);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.width = static_cast<int>(s->bitmap.width);
    g.rows = static_cast<int>(s->bitmap.rows);
    for (int y = 0; y < g.rows; ++y)
      for (int x = 0; x < g.width; ++x) g.coverage.push_back(s->bitmap.buffer[y * s->bitmap.pitch + x]);
    font.glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  return font;
}

}  // namespace

TSampleFontSet BuildSampleFontSet() {
  const int sizes[4] = {28, 28, 17, 20};  // back lines and arrows, menu lines, labels and help, page texts and head-up
  const double widths[4] = {1, 1, kNarrowWidth, 1};
  const int kPad = 2;                      // blank columns right of every glyph, cut when drawn
  const int kWidth = 512;
  const std::size_t kGlyphs = GlyphCharacters().size();

  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) throw std::runtime_error("cannot start FreeType");
  std::vector<TSampleFont> fonts;
  try {
    for (int f = 0; f < 4; ++f) fonts.push_back(Render(lib, sizes[f], widths[f]));
  } catch (...) {
    FT_Done_FreeType(lib);
    throw;
  }
  FT_Done_FreeType(lib);

  int rowHeight = 0;
  for (const TSampleFont& f : fonts) rowHeight = std::max(rowHeight, f.height + 2);

  // Boundaries and row breaks per font: a row ends before the first glyph whose right boundary,
  // measured from the row's start, lies beyond the texture width.
  struct TLaidOut {
    std::vector<int> bounds;
    std::vector<int> rowOf, rowStartOf;
    int rows = 1, originY = 0;
  };
  std::vector<TLaidOut> laid(4);
  int nextY = 0;
  for (int f = 0; f < 4; ++f) {
    TLaidOut& l = laid[f];
    l.bounds.push_back(0);
    for (const TRendered& g : fonts[f].glyphs) {
      int cell = std::max(g.advance, g.left + g.width) + kPad;
      l.bounds.push_back(l.bounds.back() + cell);
    }
    int rowStart = 0, row = 0;
    for (std::size_t k = 0; k < kGlyphs; ++k) {
      if (l.bounds[k + 1] > kWidth + rowStart) {
        rowStart = l.bounds[k];
        ++row;
      }
      l.rowOf.push_back(row);
      l.rowStartOf.push_back(rowStart);
    }
    if (row > 4) throw std::runtime_error("a sample font needs more than five glyph rows");
    l.rows = row + 1;
    l.originY = nextY;
    nextY += l.rows * rowHeight;
  }
  int height = 64;
  while (height < nextY + 16) height *= 2;  // the 14 x 14 box cell sits below the glyphs

  TSampleFontSet set;
  set.width = kWidth;
  set.height = height;
  set.rgba.assign(std::size_t(kWidth) * height * 4, 0);
  auto put = [&](int x, int y, std::uint8_t a) {
    std::uint8_t* p = &set.rgba[(std::size_t(y) * kWidth + x) * 4];
    p[0] = p[1] = p[2] = 255;
    p[3] = std::max(p[3], a);
  };
  for (int f = 0; f < 4; ++f) {
    const TLaidOut& l = laid[f];
    for (std::size_t k = 0; k < kGlyphs; ++k) {
      const TRendered& g = fonts[f].glyphs[k];
      const int cellX = l.bounds[k] - l.rowStartOf[k];  // origin x 0
      const int cellRight = l.bounds[k + 1] - l.rowStartOf[k] - kPad;
      const int cellY = l.originY + l.rowOf[k] * rowHeight;
      const int baseline = cellY + fonts[f].ascender;
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
          const int tx = cellX + std::max(0, g.left) + x, ty = baseline - g.top + y;
          if (tx < cellX || tx >= cellRight || tx >= kWidth || ty < cellY || ty >= cellY + fonts[f].height) continue;
          put(tx, ty, g.coverage[std::size_t(y) * g.width + x]);
        }
    }
  }
  for (int y = height - 15; y < height - 1; ++y)
    for (int x = kWidth - 15; x < kWidth - 1; ++x) put(x, y, 255);

  // The metrics file.
  const int N = 3, M = 5, G = static_cast<int>(kGlyphs);  // G + 1 boundaries per font
  auto& out = set.metrics;
  for (int f = 0; f <= 4; ++f) out.push_back("0");  // OriginX of fonts 0..3; line 4 is not read
  out.push_back("100");                              // FontScalePercent
  out.push_back(std::to_string(rowHeight));
  out.push_back(std::to_string(N));
  out.push_back(std::to_string(M));
  out.push_back(std::to_string(G));
  out.push_back("0");
  for (int f = 0; f <= N; ++f) {
    out.push_back("0");  // LetterSpacing
    out.push_back("0");  // Reserved
    out.push_back(std::to_string(fonts[f].height));
    out.push_back(std::to_string(laid[f].originY));
  }
  // The built-in text styles: hover value, rest value, rise, fall, rest colour, hover colour.
  const long styles[6][6] = {
      {255, 0, 850, 1250, 0x00FF00, 0x00FFFF},  {255, 170, 650, 650, 0xCC9900, 0xFFFF00},
      {170, 170, 750, 450, 0xAA0000, 0xAA0000}, {240, 240, 750, 450, 0x00FF00, 0x00FF00},
      {240, 240, 750, 450, 0x007777, 0x00FFFF}, {240, 240, 750, 450, 0x007777, 0x007777},
  };
  for (const auto& s : styles)
    for (long v : s) out.push_back(std::to_string(v));
  for (int f = 0; f <= N; ++f)
    for (int b : laid[f].bounds) out.push_back(std::to_string(b));
  out.push_back(std::to_string(kPad));  // BaseLetterSpacing
  // FontSpacingAdjust: the menus draw their lines 2 to 4 design pixels tighter than measured,
  // the head-up messages and help lines (font 2) 4 to 5; these faces need that room back.
  for (int f = 0; f <= N; ++f) out.push_back(f == 2 ? "5" : "2");
  return set;
}

void WriteFonts(TDataWriter& w) {
  TSampleFontSet set = BuildSampleFontSet();
  w.WriteLines("FONTS.TXT", {"PLAIN"});
  w.WriteAsset("FONTS\\PLAIN3.H4P", EncodePng(set.width, set.height, 4, set.rgba));
  w.WriteLines("FONTS\\PLAIN3.OFS", set.metrics);
}
