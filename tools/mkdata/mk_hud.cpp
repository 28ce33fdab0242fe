// The head-up panel: its picture atlas (one bar per state of the attempt and the message frame)
// and the layout file that cuts the atlas and places the panel, the frame and the message rows.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// Atlas rows, 64 texture pixels each: play, solved, failed, message frame.
constexpr int kAtlasWidth = 256, kRow = 64;

}  // namespace

TBytes PanelAtlas(int r, int g, int b) {
  const int h = 4 * kRow;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(kAtlasWidth) * h * 4);
  const int tint[3][3] = {{r, g, b}, {40, 150, 60}, {170, 40, 40}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < kAtlasWidth; ++x) {
      const int row = y / kRow;
      const double fx = (x + 0.5) / kAtlasWidth, fy = ((y % kRow) + 0.5) / kRow;
      const double edge = std::min(std::min(fx, 1 - fx) * 8, std::min(fy, 1 - fy) * 4);
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * kAtlasWidth + x) * 4];
      if (row < 3) {
        for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(tint[row][i]);
        p[3] = static_cast<std::uint8_t>(170 * std::clamp(edge * 4, 0.0, 1.0));
      } else {
        p[0] = p[1] = p[2] = 230;
        p[3] = edge < 0.25 ? 230 : 0;
      }
    }
  return EncodePng(kAtlasWidth, h, 4, px);
}

std::vector<std::string> PanelLayoutLines() {
  // The panel sits at the bottom centre of the 800 x 600 design, the frame over it; a few values
  // are written in hexadecimal, as the reader allows.
  return {"Panel position (design pixels)",
          "272", "440",
          "Panel cells in the atlas: play, solved, failed, spare (left, top, right, bottom)",
          "0", "0", "256", "64",
          "0", "64", "256", "128",
          "0", "128", "256", "$C0",
          "0", "$C0", "256", "256",
          "Message line x offsets, layout 0 then layout 1",
          "0", "0", "0",
          "0", "-8", "8",
          "Message rows (design y, top to bottom)",
          "452", "470", "488",
          "Message frame cells: layout 0, layout 1",
          "$0", "$C0", "$100", "$100",
          "0", "192", "256", "256",
          "Message frame positions: layout 0, layout 1",
          "272", "440",
          "272", "440"};
}

void WriteHudFiles(TDataWriter& w) {
  w.WriteLines("TEXTURES\\ZEPO.CFG", PanelLayoutLines());
}
