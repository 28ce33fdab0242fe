// The three help lines under a menu screen (and under the fades between menu and game): reset
// and stacking at the bottom, horizontal layout, drawing glyph by glyph.
#include <algorithm>

#include "engine/u_SharedState.h"
#include "engine/vx_engine.h"
#include "ui/u_Menu_internal.h"

namespace {

// A style number beyond the table falls back to style 0.
const TTextStyle& HelpStyle() { return TextStyles[HelpLines.Style <= 5 ? HelpLines.Style : 0]; }

}  // namespace

// Empties the lines before new texts are set. The zero TextLength keeps a new text undrawn until
// LayoutHelpLines has measured it.
void TMenu::ResetHelpLines() {
  for (int k = 1; k <= 3; ++k) {
    HelpLines.Texts[k].clear();
    HelpLines.Color[k] = HelpStyle().HoverColor;
    HelpLines.TextLength[k] = 0;
  }
  // Stacks upwards from 5 design units above the bottom, using the heights the last layout stored.
  // With a design height of 600, a scale of 1 and heights of 16, the lines land at 579, 563 and
  // 547.
  HelpLines.Y[3] = RoundToInt((ScreenSettings.DesignHeight - 5) * static_cast<double>(ScaleY)) - HelpLines.Height[3];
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
        TextWidth(text, f) - RoundToInt((BaseLetterSpacing - FontSpacingAdjust[f]) * static_cast<double>(L - 1) * FontScaleX);
    HelpLines.Width[n] = width;
    HelpLines.Height[n] = static_cast<std::uint16_t>(std::clamp(RoundToInt(Fonts[f].Height * static_cast<double>(FontScaleY)), 0, 65535));
    std::int32_t x;
    if (a >= 'A' && a <= 'Z') {
      // Capitals place the left edge in steps of a 26th of the width: C on a width of 1040 gives
      // 80.
      x = RoundToInt(W / 26 * (a - 'A'));
    } else if (a >= 'a' && a <= 'z') {
      // Small letters measure the same steps from the right screen edge to the text's right end,
      // so "a" is flush right.
      x = static_cast<std::int32_t>(W) - RoundToInt(W / 26 * (a - 'a')) - width;
    } else {
      // Any other character centres the text, moved left by half the extra spacing: a width of 200
      // on 800 with 10 characters and a spacing of 2 starts at 300 - 10 = 290.
      const std::int64_t c = (static_cast<std::int64_t>(W) - width) / 2;
      x = RoundToInt(static_cast<double>(c) - static_cast<double>((L * HelpLines.Spacing) / 2) * ScaleX);
    }
    HelpLines.X[n] = std::max(x, 0);
  }
}

void TMenu::DrawHelpLines() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  // The negated comparison also stops a visibility that is not a number.
  if (!sprites || !(HelpLines.Visibility > 0)) return;
  const bool fades = HelpStyle().Fades;
  const std::uint32_t alpha = fades ? static_cast<std::uint32_t>(std::clamp(RoundToInt(HelpLines.Visibility), 0, 255)) : 255u;
  std::uint32_t shadowColor = 0;
  std::int32_t shadowDX = 0, shadowDY = 0;
  if (TextShadow.Enabled) {
    const std::int32_t divisor = TextShadow.AlphaDivisor == 0 ? 1 : TextShadow.AlphaDivisor;
    // The shadow follows the visibility even when the style does not fade; 200 with a divisor of 4
    // gives an alpha of 50.
    shadowColor = static_cast<std::uint32_t>(std::clamp(RoundToInt(HelpLines.Visibility / divisor), 0, 255)) << 24;
    shadowDX = RoundToInt(TextShadow.DX * static_cast<double>(FontScaleX));
    shadowDY = RoundToInt(TextShadow.DY * static_cast<double>(FontScaleY));
  }
  for (int k = 1; k <= 3; ++k) {
    const std::uint8_t f = HelpLines.Font[k];
    if (f > 3) continue;
    const std::string& text = HelpLines.Texts[k];
    // The text may have become shorter since it was laid out, so the stored length is limited
    // again.
    const std::size_t length = std::min<std::size_t>(HelpLines.TextLength[k], text.size());
    const D3DCOLOR color = (alpha << 24) | (HelpLines.Color[k] & 0x00FFFFFFu);
    DrawGlyphRun(sprites, f, text, length, HelpLines.X[k], HelpLines.Y[k], HelpLines.Spacing, color, shadowColor,
                 shadowDX, shadowDY);
  }
}
