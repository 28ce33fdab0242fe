/*
 * Turns a font set's texture and its list of integers into the glyph tables that menu text is
 * measured and drawn with. LoadFontSet picks the set, loads both parts and lets ApplyFontMetrics
 * check and publish the numbers; the new texture replaces the old one only after that succeeds.
 * The other methods read the published tables: GlyphIndex maps a character to its place in the
 * glyph strip, GlyphSourceRect finds that glyph's cell, TextWidth sums advances and ItemStyleColor
 * blends a line's colours. The tables are globals shared with the drawing code, so a change to
 * their meaning affects both.
 */
#include "ui/u_Menu_internal.h"
#include "engine/u_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/u_Cursor.h"
#include "engine/u_SharedState.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"


// ---- The bitmap font set ----

namespace {

// Everything a font set's metrics file sets, staged so that a bad file changes nothing.
struct TFontSetState {
  TFontMetrics fonts[4];
  // For each font, the strip positions at which rows 1 to 4 begin. Row 0 needs no entry because it
  // starts at 0, and 65535 marks a row that is not used.
  std::uint16_t rowStarts[4][4];
  std::uint16_t rowHeight;
  std::uint8_t baseLetterSpacing;
  std::int8_t spacingAdjust[4];
  std::uint16_t scalePercent;
  TTextStyle styles[6];

  // A file may describe fewer fonts, styles or boundaries than the tables hold. Starting from the
  // current values gives the entries it leaves out a defined value when Commit copies the tables
  // whole.
  void Take() {
    std::copy(std::begin(Fonts), std::end(Fonts), fonts);
    std::copy(&FontRowStarts[0][0], &FontRowStarts[0][0] + 16, &rowStarts[0][0]);
    rowHeight = FontRowHeight;
    baseLetterSpacing = BaseLetterSpacing;
    std::copy(std::begin(FontSpacingAdjust), std::end(FontSpacingAdjust), spacingAdjust);
    scalePercent = FontScalePercent;
    std::copy(std::begin(TextStyles), std::end(TextStyles), styles);
  }
  void Commit() const {
    std::copy(std::begin(fonts), std::end(fonts), Fonts);
    std::copy(&rowStarts[0][0], &rowStarts[0][0] + 16, &FontRowStarts[0][0]);
    FontRowHeight = rowHeight;
    BaseLetterSpacing = baseLetterSpacing;
    std::copy(std::begin(spacingAdjust), std::end(spacingAdjust), FontSpacingAdjust);
    FontScalePercent = scalePercent;
    std::copy(std::begin(styles), std::end(styles), TextStyles);
    // The file's percentage is combined with the screen scale: 150 percent at a ScaleX of 2 gives
    // 3.0.
    FontScaleX = FontScalePercent * ScaleX / 100.0f;
    FontScaleY = FontScalePercent * ScaleY / 100.0f;
  }
};

void FontSetFailure(const std::string& what) {
  FontSetError = what;
  ReportError("font set: " + what);
}

}  // namespace

std::string FontSetError;

bool ApplyFontMetrics(const TStringList& Lines, std::int32_t TextureWidth, std::string& Error,
                      const std::string& FileName) {
  Error.clear();
  // One integer per line; the first bad line refuses the whole set.
  TIntegerLines in(Lines, FileName);
  TFontSetState st;
  st.Take();
  long n = 0, m = 0, g = 0, unused = 0;
  auto fail = [&] {
    Error = in.Error();
    return false;
  };
  if (!in.ReadAs(7, 0, 3, n) || !in.ReadAs(8, 0, 5, m) || !in.ReadAs(9, 0, 60, g)) return fail();
  for (long f = 0; f <= n; ++f)
    if (!in.ReadAs(f, -32768, 32767, st.fonts[f].OriginX)) return fail();
  // The scale: a line that is not an integer gives 100.
  std::int64_t percent = 100;
  if (!in.Has(5)) return fail();
  if (!TryStrToInt64(in.Text(5), percent)) percent = 100;
  if (!in.InRange(5, percent, 0, 65535)) return fail();
  st.scalePercent = static_cast<std::uint16_t>(percent);
  if (!in.ReadAs(6, 0, 65535, st.rowHeight) || !in.ReadAs(10, -32768, 32767, unused)) return fail();
  for (long f = 0; f <= n; ++f) {
    int line = static_cast<int>(11 + 4 * f);
    TFontMetrics& fm = st.fonts[f];
    if (!in.ReadAs(line, -32768, 32767, fm.LetterSpacing) || !in.ReadAs(line + 1, -32768, 32767, fm.Reserved) ||
        !in.ReadAs(line + 2, 1, 32767, fm.Height) || !in.ReadAs(line + 3, -32768, 32767, fm.OriginY))
      return fail();
  }
  // S, B and L are the first lines of the style, boundary and spacing blocks. With n = 3, m = 5
  // and g = 58, S is 11 + 16 = 27, B is 27 + 36 = 63 and L is 63 + 4 * 59 = 299.
  const int S = static_cast<int>(11 + 4 * (n + 1));
  for (long s = 0; s <= m; ++s) {
    int line = static_cast<int>(S + 6 * s);
    TTextStyle& ts = st.styles[s];
    const long top = 2147483647;
    if (!in.ReadAs(line, 0, 255, ts.HoverValue) || !in.ReadAs(line + 1, 0, 255, ts.RestValue) ||
        !in.ReadAs(line + 2, 0, top, ts.RiseSpeed) || !in.ReadAs(line + 3, 0, top, ts.FallSpeed) ||
        !in.ReadAs(line + 4, 0, top, ts.RestColor) || !in.ReadAs(line + 5, 0, top, ts.HoverColor))
      return fail();
  }
  const int B = static_cast<int>(S + 6 * (m + 1));
  for (long f = 0; f <= n; ++f)
    for (long k = 0; k <= g; ++k)
      if (!in.ReadAs(static_cast<int>(B + f * (g + 1) + k), k > 0 ? st.fonts[f].Boundaries[k - 1] : 0, 65535,
                   st.fonts[f].Boundaries[k]))
        return fail();  // a glyph that ends before it begins
  const int L = static_cast<int>(B + (n + 1) * (g + 1));
  if (!in.ReadAs(L, 0, 255, st.baseLetterSpacing)) return fail();
  for (long f = 0; f <= n; ++f)
    if (!in.ReadAs(static_cast<int>(L + 1 + f), -128, 127, st.spacingAdjust[f])) return fail();

  // Row breaks: a row ends before the first glyph whose right boundary, measured from the row's
  // start, lies beyond the texture width.
  for (long f = 0; f <= n; ++f) {
    std::uint16_t* rows = st.rowStarts[f];
    std::fill(rows, rows + 4, std::uint16_t{65535});
    std::int64_t rowStart = 0;
    int row = 0;
    for (long k = 0; k < g; ++k) {
      // With a texture 256 wide and boundaries 0, 100, 200, 300, glyph 2 ends at 300, beyond 256,
      // so row 1 starts at 200 and reaches to 456.
      if (st.fonts[f].Boundaries[k + 1] > TextureWidth + rowStart) {
        if (row == 4) {
          Error = FileName + ": font " + std::to_string(f) + " does not fit into five glyph rows of a texture " +
                  std::to_string(TextureWidth) + " pixels wide";
          return false;
        }
        rowStart = st.fonts[f].Boundaries[k];
        rows[row++] = static_cast<std::uint16_t>(rowStart);
      }
    }
  }
  st.Commit();
  return true;
}

bool TMenu::LoadFontSet(std::uint8_t Index) {
  FontSetError.clear();
  TStringList names;
  try {
    Encrypt->LoadStringList("FONTS.TXT", 1, names, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    FontSetFailure(std::string("FONTS.TXT cannot be read: ") + e.what());
    return false;
  }
  if (FontSetCount <= 0) {
    FontSetFailure("FONTS.TXT names no font set");
    return false;
  }
  if (Index >= FontSetCount) Index = static_cast<std::uint8_t>(FontSetCount - 1);
  FontSet = Index;
  const std::string name = Index < names.Count() ? names[Index] : std::string();
  if (name.empty() || !IsSafeLevelName(name)) {
    FontSetFailure("entry " + std::to_string(Index) + " of FONTS.TXT is not a font set name");
    return false;
  }
  const std::string texturePath = "FONTS\\" + name + "3.H4P";
  const std::string metricsPath = "FONTS\\" + name + "3.OFS";
  if (!FileExists(texturePath)) {
    FontSetFailure(texturePath + " is missing");
    return false;
  }
  TVXTexture texture;
  TStringList metrics;
  std::string error;
  // Tracks which file is being loaded, so that the handler can put its path before an exception
  // text that does not mention it. It has to move on before the second load starts.
  const std::string* reading = &texturePath;
  try {
    HRESULT hr = LoadTexture(texturePath, 0, 1, texture, 1, AssetKeyBase, false, true);
    if (FAILED(hr)) error = texturePath + " is not a picture that can be made into a texture: " + TextureFailureText(hr);
    reading = &metricsPath;
    if (error.empty()) Encrypt->LoadStringList(metricsPath, 1, metrics, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    error = e.what();
    if (error.find(*reading) == std::string::npos) error = *reading + ": " + error;
  }
  // Needs the texture's width for the row breaks, so the texture is loaded first. This is the last
  // step that can fail, which keeps the published metrics and FontTexture in step.
  if (error.empty()) ApplyFontMetrics(metrics, texture.Width, error, metricsPath);
  if (!error.empty()) {
    if (texture.Texture) texture.Texture->Release();
    FontSetFailure(error);
    return false;
  }
  // Until here a failure leaves the previous texture in use; only the newly loaded one is released
  // above.
  if (FontTexture.Texture) FontTexture.Texture->Release();
  FontTexture = texture;
  return true;
}

// The numbers are positions in the font's strip and must match the order of its boundaries: 'C' is
// 12. Lower-case letters and other unlisted characters give 255, which callers skip without
// advancing.
std::uint8_t TMenu::GlyphIndex(char Ch) const {
  // Where char is signed, 0xC4 would be negative and miss its case below without this cast.
  const unsigned char c = static_cast<unsigned char>(Ch);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(10 + c - 'A');
  switch (c) {
    case ' ': return 36;
    case '!': return 37;
    case '"': return 38;
    case '$': return 39;
    case '%': return 40;
    case '&': return 41;
    case '(': return 42;
    case ')': return 43;
    case '+': return 44;
    case ',': return 45;
    case '-': return 46;
    case '.': return 47;
    case '/': return 48;
    case ':': return 49;
    case '<': return 50;
    case '>': return 51;
    case '?': return 52;
    case '@': return 53;
    case '_': return 54;
    case 0xC4: return 55;  // capital A with diaeresis (Windows-1252)
    case 0xD6: return 56;  // capital O with diaeresis
    case 0xDC: return 57;  // capital U with diaeresis
    default: return 255;
  }
}

std::int32_t TMenu::TextWidth(const std::string& Text, std::uint8_t Font) const {
  if (Text.empty() || Font > 3) return 0;
  const TFontMetrics& fm = Fonts[Font];
  std::int64_t width = 0;
  for (char ch : Text) {
    std::uint8_t g = GlyphIndex(ch);
    if (g == 255) continue;
    // Each advance is rounded on its own, as in DrawGlyphRun, so the sum is in whole pixels.
    width += RoundToInt((fm.Boundaries[g + 1] - fm.Boundaries[g] + fm.LetterSpacing) * static_cast<double>(FontScaleX));
  }
  // The spacing after the last glyph is not part of the width. Glyphs 10 and 12 wide with spacing
  // 2 at scale 1 give 12 + 14 - 2 = 24.
  if (fm.LetterSpacing < width) width -= RoundToInt(fm.LetterSpacing * static_cast<double>(FontScaleX));
  return ClampToInt(width);
}

std::uint32_t TMenu::ItemStyleColor(std::uint8_t Line) const {
  if (Line < 1 || Line > 25 || MenuLines[Line].Style > 5) return 0;
  const TLine& line = MenuLines[Line];
  const TTextStyle& s = TextStyles[line.Style];
  const int span = s.HoverValue - s.RestValue;
  // Equal rest and hover values leave nothing to blend and would divide by zero below.
  if (span == 0) return s.HoverColor;
  const double t = std::fabs(std::nearbyint(static_cast<double>(line.StyleValue))) - s.RestValue;
  std::uint32_t color = s.RestColor & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int rest = static_cast<int>((s.RestColor >> shift) & 0xFF);
    const int hover = static_cast<int>((s.HoverColor >> shift) & 0xFF);
    // With rest value 100, hover value 200 and a line at 150, t is 50 and span 100, so a channel
    // going from 0 to 128 becomes 64. A hover value below the rest value also works, as t and span
    // are then both negative.
    double c = rest + std::nearbyint((hover - rest) * t / span);
    if (!(c >= 0)) c = 0;  // an extrapolated channel stays within 0..255
    if (c > 255) c = 255;
    color |= static_cast<std::uint32_t>(c) << shift;
  }
  return color;
}

TGlyphRect TMenu::GlyphSourceRect(std::uint8_t Font, std::uint8_t Glyph) const {
  if (Font > 3 || Glyph > 59) return {};
  const TFontMetrics& fm = Fonts[Font];
  const std::uint16_t* rows = FontRowStarts[Font];
  const std::int32_t e = fm.Boundaries[Glyph + 1];
  int r = 0;
  for (int i = 3; i >= 0; --i)
    if (rows[i] < e) {
      r = i + 1;
      break;
    }
  // Strip positions run on across rows, so the row's start is subtracted: a glyph from 200 to 300
  // in a row starting at 200 has its left edge at OriginX.
  const std::int32_t shiftX = r == 0 ? fm.OriginX : fm.OriginX - rows[r - 1];
  const std::int32_t shiftY = r * FontRowHeight;
  TGlyphRect rect;
  rect.Left = fm.Boundaries[Glyph] + shiftX;
  // The boundaries include the base letter spacing, which is cut from the cell here and taken off
  // the advance in DrawGlyphRun.
  rect.Right = e + shiftX - BaseLetterSpacing;
  rect.Top = fm.OriginY + shiftY;
  rect.Bottom = rect.Top + fm.Height;
  return rect;
}
