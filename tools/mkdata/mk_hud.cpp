// The head-up panel: its picture atlas (one bar per state of the attempt and the message frame)
// and the layout file that cuts the atlas and places the panel, the frame and the message rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// Atlas rows, 80 texture pixels each: play, solved, failed, message frame (the rest of the
// atlas is empty). The panel is as wide as the atlas and drawn at its size in design pixels:
// room for three rows of the longest message lines.
constexpr int kAtlasWidth = 512, kAtlasHeight = 512, kRow = 80;
// The rim of a bar in the state's colour, and its dark inside under the message texts (whose
// colours are those of the state: yellow, green, red), and the frame's white line.
constexpr int kRim = 3, kFrameLine = 2;
constexpr double kInsideShade = 0.2;
constexpr int kInsideAlpha = 225, kRimAlpha = 235, kFrameAlpha = 230;

}  // namespace

TBytes PanelAtlas(int r, int g, int b) {
  const int h = kAtlasHeight;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kAtlasWidth) * h * 4);
  const int tint[3][3] = {{r, g, b}, {40, 150, 60}, {170, 40, 40}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int row = y / kRow, ry = y % kRow;
      const int edge = std::min(std::min(x, kAtlasWidth - 1 - x), std::min(ry, kRow - 1 - ry));
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kAtlasWidth + x) * 4];
      if (row > 3) {
        p[3] = 0;
      } else if (row < 3) {
        const double k = edge < kRim ? 1.0 : kInsideShade;
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::lround(tint[row][i] * k));
        p[3] = static_cast<std::uint8_t>(edge < kRim ? kRimAlpha : kInsideAlpha);
      } else {
        p[0] = p[1] = p[2] = 230;
        p[3] = edge < kFrameLine ? kFrameAlpha : 0;
      }
    }
  return EncodePng(kAtlasWidth, h, 4, px);
}

std::vector<std::string> PanelLayoutLines() {
  // The panel sits at the bottom centre of the 800 x 600 design, the frame over it; a few values
  // are written in hexadecimal, as the reader allows.
  return {"Panel position (design pixels)",
          "$90", "430",
          "Panel cells in the atlas: play, solved, failed, spare (left, top, right, bottom)",
          "0", "0", "512", "80",
          "0", "80", "512", "160",
          "0", "160", "512", "$F0",
          "0", "$F0", "512", "320",
          "Message line x offsets, layout 0 then layout 1",
          "0", "0", "0",
          "0", "-8", "8",
          "Message rows (design y, top to bottom)",
          "446", "464", "482",
          "Message frame cells: layout 0, layout 1",
          "$0", "$F0", "$200", "$140",
          "0", "240", "512", "320",
          "Message frame positions: layout 0, layout 1",
          "144", "430",
          "144", "430"};
}

void WriteHudFiles(TDataWriter& w) {
  w.WriteLines("TEXTURES\\ZEPO.CFG", PanelLayoutLines());
}
