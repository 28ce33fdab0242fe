// The head-up panel: its picture atlas (one bar per state of the attempt and the message frame)
// and the layout file that cuts the atlas and places the panel, the frame and the message rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// Atlas rows, 64 texture pixels each: play, solved, failed, message frame. The panel is as wide
// as the atlas and drawn at its size in design pixels: room for the longest message lines.
constexpr int kAtlasWidth = 512, kRow = 64;
// The rim of a bar in the state's colour, and its dark inside under the message texts (whose
// colours are those of the state: yellow, green, red), and the frame's white line.
constexpr int kRim = 3, kFrameLine = 2;
constexpr double kInsideShade = 0.3;
constexpr int kInsideAlpha = 210, kRimAlpha = 235, kFrameAlpha = 230;

}  // namespace

TBytes PanelAtlas(int r, int g, int b) {
  const int h = 4 * kRow;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kAtlasWidth) * h * 4);
  const int tint[3][3] = {{r, g, b}, {40, 150, 60}, {170, 40, 40}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int row = y / kRow, ry = y % kRow;
      const int edge = std::min(std::min(x, kAtlasWidth - 1 - x), std::min(ry, kRow - 1 - ry));
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kAtlasWidth + x) * 4];
      if (row < 3) {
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
          "$90", "440",
          "Panel cells in the atlas: play, solved, failed, spare (left, top, right, bottom)",
          "0", "0", "512", "64",
          "0", "64", "512", "128",
          "0", "128", "512", "$C0",
          "0", "$C0", "512", "256",
          "Message line x offsets, layout 0 then layout 1",
          "0", "0", "0",
          "0", "-8", "8",
          "Message rows (design y, top to bottom)",
          "452", "470", "488",
          "Message frame cells: layout 0, layout 1",
          "$0", "$C0", "$200", "$100",
          "0", "192", "512", "256",
          "Message frame positions: layout 0, layout 1",
          "144", "440",
          "144", "440"};
}

void WriteHudFiles(TDataWriter& w) {
  w.WriteLines("TEXTURES\\ZEPO.CFG", PanelLayoutLines());
}
