// The three help lines under a menu screen (and under the fades between menu and game): reset
// and stacking at the bottom, horizontal layout, drawing glyph by glyph.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/vx_engine.h"
#include "engine/u_SharedState.h"
#include "ui/u_Menu.h"

namespace {

std::int32_t Round(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

const TTextStyle& HelpStyle() { return TextStyles[HelpLines.Style <= 5 ? HelpLines.Style : 0]; }

std::uint16_t Coordinate(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

}  // namespace

void TMenu::ResetHelpLines() {
  for (int k = 1; k <= 3; ++k) {
    HelpLines.Texts[k].clear();
    HelpLines.Color[k] = HelpStyle().HoverColor;
    HelpLines.TextLength[k] = 0;
  }
  HelpLines.Y[3] = Round((ScreenSettings.DesignHeight - 5) * static_cast<double>(ScaleY)) - HelpLines.Height[3];
  HelpLines.Y[2] = HelpLines.Y[3] - HelpLines.Height[2];
  HelpLines.Y[1] = HelpLines.Y[2] - HelpLines.Height[1];
  HelpLines.Visibility = 0;
}

void TMenu::LayoutHelpLines(const std::string& Layout) {
  const double W = Engine ? Engine->Width : ScreenSettings.Width;
  std::size_t start = 0;
  for (std::size_t i = 0; i < Layout.size(); ++i) {
    if (Layout[i] != ',') continue;
    const std::string token = Layout.substr(start, i - start);
    start = i + 1;
    // The help-line number, then the alignment and the font.
    if (token.size() != 3 || token[0] < '1' || token[0] > '3' || token[2] < '0' || token[2] > '3') continue;
    const int n = token[0] - '0';
    const unsigned char a = static_cast<unsigned char>(token[1]);
    const std::uint8_t f = static_cast<std::uint8_t>(token[2] - '0');
    const std::string& text = HelpLines.Texts[n];
    const std::int64_t L = std::min<std::size_t>(text.size(), 65535);
    HelpLines.Font[n] = f;
    HelpLines.TextLength[n] = static_cast<std::uint16_t>(L);
    const std::int32_t width =
        TextWidth(text, f) - Round((BaseLetterSpacing - FontSpacingAdjust[f]) * static_cast<double>(L - 1) * FontScaleX);
    HelpLines.Width[n] = width;
    HelpLines.Height[n] = static_cast<std::uint16_t>(std::clamp(Round(Fonts[f].Height * static_cast<double>(FontScaleY)), 0, 65535));
    std::int32_t x;
    if (a >= 'A' && a <= 'Z') {
      x = Round(W / 26 * (a - 'A'));
    } else if (a >= 'a' && a <= 'z') {
      x = static_cast<std::int32_t>(W) - Round(W / 26 * (a - 'a')) - width;
    } else {
      const std::int64_t c = (static_cast<std::int64_t>(W) - width) / 2;
      x = Round(static_cast<double>(c) - static_cast<double>((L * HelpLines.Spacing) / 2) * ScaleX);
    }
    HelpLines.X[n] = std::max(x, 0);
  }
}

void TMenu::DrawHelpLines() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites || !(HelpLines.Visibility > 0)) return;
  const bool fades = HelpStyle().Fades;
  const std::uint32_t alpha = fades ? static_cast<std::uint32_t>(std::clamp(Round(HelpLines.Visibility), 0, 255)) : 255u;
  for (int k = 1; k <= 3; ++k) {
    const std::uint8_t f = HelpLines.Font[k];
    if (f > 3) continue;
    const TFontMetrics& fm = Fonts[f];
    const std::string& text = HelpLines.Texts[k];
    const std::size_t length = std::min<std::size_t>(HelpLines.TextLength[k], text.size());
    const D3DCOLOR color = (alpha << 24) | (HelpLines.Color[k] & 0x00FFFFFFu);
    std::int64_t pen = 0;
    for (std::size_t c = 0; c < length; ++c) {
      const std::uint8_t g = GlyphIndex(text[c]);
      if (g == 255) continue;
      const TGlyphRect gr = GlyphSourceRect(f, g);
      const RECT r{gr.Left, gr.Top, gr.Right, gr.Bottom};
      const bool hasCell = r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 &&
                           r.right <= FontTexture.Width && r.bottom <= FontTexture.Height;
      if (hasCell) {
        auto glyph = [&](std::int64_t x, std::int64_t y, D3DCOLOR col) {
          if (x < 0 || y < 0 || x > 65535 || y > 65535) return;
          if (FontScaleY != 1.0f)
            sprites->DrawRectRotated(Coordinate(x), Coordinate(y), FontScaleX, FontScaleY, r, FontTexture, 0, 0, 0,
                                     true, col);
          else
            sprites->DrawRect(Coordinate(x), Coordinate(y), r, FontTexture, col);
        };
        if (TextShadow.Enabled) {
          const std::int32_t divisor = TextShadow.AlphaDivisor == 0 ? 1 : TextShadow.AlphaDivisor;
          const std::uint32_t sa =
              static_cast<std::uint32_t>(std::clamp(Round(HelpLines.Visibility / divisor), 0, 255));
          glyph(HelpLines.X[k] + pen + Round(TextShadow.DX * static_cast<double>(FontScaleX)),
                HelpLines.Y[k] + std::int64_t{Round(TextShadow.DY * static_cast<double>(FontScaleY))}, sa << 24);
        }
        glyph(HelpLines.X[k] + pen, HelpLines.Y[k], color);
      }
      pen += Round((fm.Boundaries[g + 1] - fm.Boundaries[g] + fm.LetterSpacing - BaseLetterSpacing +
                    FontSpacingAdjust[f] + HelpLines.Spacing) *
                   static_cast<double>(FontScaleX));
    }
  }
}
