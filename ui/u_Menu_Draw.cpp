#include "ui/u_Menu_internal.h"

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


// ---- Drawing the line texts, the highlight box, the menu pictures and the frame rate ----

namespace {

// A screen point of a sprite draw; false when it lies outside the 0..65535 a sprite takes.
bool ScreenPoint(std::int64_t v, std::uint16_t& out) {
  if (v < 0 || v > 65535) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

std::uint16_t ClampedPoint(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

// |Round(v)| as an alpha byte (a value beyond the byte stops at 255; not a number is 0).
std::uint32_t AlphaOf(double v) {
  const double r = std::fabs(std::nearbyint(v));
  if (!(r >= 0)) return 0;
  return r > 255 ? 255u : static_cast<std::uint32_t>(r);
}

// One glyph: unscaled while the vertical font scale is exactly 1, else scaled about its corner.
void DrawGlyph(TVXSpriteEngine* sprites, std::uint16_t x, std::uint16_t y, const RECT& r, D3DCOLOR color) {
  if (FontScaleY == 1.0f)
    sprites->DrawRect(x, y, r, FontTexture, color);
  else
    sprites->DrawRectRotated(x, y, FontScaleX, FontScaleY, r, FontTexture, 0, 0, 0, true, color);
}

}  // namespace

void TMenu::DrawItems() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites) return;
  const int count = std::min<int>(MenuLineCount, 25);
  for (int i = 1; i <= count; ++i) {
    const TLine& line = MenuLines[i];
    if (line.LineType == 0) continue;
    const std::uint8_t f = line.Font;
    if (f > 3) continue;  // no such font: the line has nothing to draw with
    // Line and style colours are 0xRRGGBB; the alpha of the draw is the style's own.
    const std::uint32_t c =
        (line.Color == -1 ? ItemStyleColor(static_cast<std::uint8_t>(i)) : static_cast<std::uint32_t>(line.Color)) &
        0x00FFFFFFu;
    const bool fades = line.Style <= 5 && TextStyles[line.Style].Fades;
    const D3DCOLOR color = ((fades ? AlphaOf(line.StyleValue) : 255u) << 24) | c;
    std::uint32_t shadowColor = 0;
    std::int32_t shadowDX = 0, shadowDY = 0;
    if (TextShadow.Enabled) {
      const std::int64_t divisor = TextShadow.AlphaDivisor == 0 ? 1 : TextShadow.AlphaDivisor;
      const std::int64_t a = std::llabs(RoundToInt(line.StyleValue) / divisor);
      shadowColor = static_cast<std::uint32_t>(std::min<std::int64_t>(a, 255)) << 24;
      shadowDX = RoundToInt(TextShadow.DX * static_cast<double>(FontScaleX));
      shadowDY = RoundToInt(TextShadow.DY * static_cast<double>(FontScaleY));
    }
    const std::size_t length =
        std::min<std::size_t>({static_cast<std::size_t>(std::max(line.TextLength, 0)), line.Text.size(), 255});
    DrawGlyphRun(sprites, f, line.Text, length, line.X, line.Y, line.Spacing, color, shadowColor, shadowDX, shadowDY);
  }
}

void TMenu::DrawGlyphRun(TVXSpriteEngine* Sprites, std::uint8_t Font, const std::string& Text, std::size_t Length,
                         std::int64_t X, std::int64_t Y, std::int32_t Spacing, D3DCOLOR Color, D3DCOLOR ShadowColor,
                         std::int32_t ShadowDX, std::int32_t ShadowDY) const {
  const TFontMetrics& fm = Fonts[Font];
  std::int64_t p = 0;  // pen offset from X
  for (std::size_t k = 0; k < Length && k < Text.size(); ++k) {
    const std::uint8_t g = GlyphIndex(Text[k]);
    if (g == 255) continue;
    const TGlyphRect gr = GlyphSourceRect(Font, g);
    const RECT r{gr.Left, gr.Top, gr.Right, gr.Bottom};
    // A glyph the font set gives no cell (a strip shorter than the glyph table) draws nothing.
    const bool hasCell = r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 &&
                         r.right <= FontTexture.Width && r.bottom <= FontTexture.Height;
    std::uint16_t x = 0, y = 0;
    if (hasCell) {
      if (TextShadow.Enabled && ScreenPoint(X + p + ShadowDX, x) && ScreenPoint(Y + ShadowDY, y))
        DrawGlyph(Sprites, x, y, r, ShadowColor);
      if (ScreenPoint(X + p, x) && ScreenPoint(Y, y)) DrawGlyph(Sprites, x, y, r, Color);
    }
    p += RoundToInt((fm.Boundaries[g + 1] - fm.Boundaries[g] + fm.LetterSpacing - BaseLetterSpacing +
                     FontSpacingAdjust[Font] + Spacing) *
                    static_cast<double>(FontScaleX));
  }
}

void TMenu::DrawHighlightBox() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites || HoveredLine == 0 || HoveredLine > 25) return;
  const TLine& line = MenuLines[HoveredLine];
  if (line.BoxY <= 0) return;
  if (FontTexture.Width < 15 || FontTexture.Height < 15) return;  // no box cell in the texture
  const RECT cell{FontTexture.Width - 15, FontTexture.Height - 15, FontTexture.Width - 1, FontTexture.Height - 1};
  sprites->DrawRectScaled(ClampedPoint(line.BoxX), ClampedPoint(line.BoxY), static_cast<float>(line.Width),
                          static_cast<float>(line.Height), cell, FontTexture, false,
                          (static_cast<std::uint32_t>(line.BoxAlpha) << 24) | (line.BoxColor & 0x00FFFFFFu));
}

void TMenu::DrawMenuPictures() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites) return;
  const bool mainMenu = CurrentMenu == MENU_MAIN;
  const double left = mainMenu ? 19 : 250, top = mainMenu ? 19 : 104;
  const double width = mainMenu ? 200 : 300, height = mainMenu ? 150 : 225;
  const std::uint16_t x = ClampedPoint(RoundToInt(left * ScaleX)), y = ClampedPoint(RoundToInt(top * ScaleY));
  const float w = static_cast<float>(RoundToInt(width * ScaleX)), h = static_cast<float>(RoundToInt(height * ScaleY));
  // Both pictures take the preview picture's source rectangle.
  const RECT src{0, 0, TextureSlot1.Width - 1, TextureSlot1.Height - 1};
  if (src.right <= 0 || src.bottom <= 0) return;  // no preview picture loaded
  sprites->DrawRectScaled(x, y, w, h, src, TextureSlot1, false, 0xFFFFFFFFu);
  sprites->DrawRectScaled(x, y, w, h, src, mainMenu ? TextureSlot3 : TextureSlot2, false, 0xFFFFFFFFu);
}

void TMenu::DrawFps() {
  if (!Engine || !Engine->Font) return;
  const D3DCOLOR colors[2] = {0xFF400000u, 0xFFFF0000u};  // the shadow, then the text
  for (int q = 0; q <= 1; ++q) {
    const std::int32_t n = Engine->GetFPS();
    Engine->Font->DrawText(2 - q, 10, "FPS: " + std::to_string(n), colors[q]);
  }
}

