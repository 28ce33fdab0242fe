// Big hint pages: the common page 1 in both languages with a picture for each, and the levelset
// FORMS's own page 1 in English only with one picture (German players see its English text and
// picture: the fall-backs).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// A 300 x 350 page picture: a sky gradient, the sockle and a small tower of Stones boxes; the
// tint tells the languages apart.
TBytes PagePicture(int stones, int r, int g, int b) {
  const int w = 150, h = 175;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 3];
      const double fy = static_cast<double>(y) / h;
      double c[3] = {r * (0.4 + 0.6 * fy), g * (0.4 + 0.6 * fy), b * (0.4 + 0.6 * fy)};
      const int cell = 18, left = w / 2 - cell / 2, ground = h - 30;
      if (y >= ground && y < ground + 12 && x >= 30 && x < w - 30) c[0] = c[1] = c[2] = 120;  // the sockle
      for (int s = 0; s < stones; ++s) {
        const int top = ground - (s + 1) * cell;
        if (y >= top + 1 && y < top + cell && x >= left + 1 && x < left + cell) {
          c[0] = 90;
          c[1] = 90;
          c[2] = 255;
        }
      }
      for (int i = 0; i < 3; ++i) p[i] = static_cast<std::uint8_t>(std::clamp(c[i], 0.0, 255.0));
    }
  return EncodePng(w, h, 3, px);
}

}  // namespace

void WriteBigHints(TDataWriter& w) {
  w.WriteLines("INFOS\\BIGHINTS\\1.TXT", {"EVERY STEP ENDS IN ITS OWN WAY:", "READ, PRESS A KEY, TURN OR DROP.",
                                           "THE LINES AT THE TOP SAY HOW.", "CLICK TO START.",
                                           "JEDER SCHRITT ENDET ANDERS:", "LESEN, TASTE, DREHEN ODER FALLEN.",
                                           "DIE ZEILEN OBEN SAGEN WIE.", "KLICKEN ZUM STARTEN."});
  w.WriteAsset("INFOS\\BIGHINTS\\1.H4G", PagePicture(3, 120, 160, 230));
  w.WriteAsset("INFOS\\BIGHINTS\\1-1.H4G", PagePicture(3, 230, 200, 120));
  w.WriteLines("LEVELS\\FORMS\\BIGHINTS\\1.TXT", {"FILL THE OUTLINE.", "EVERY STONE MUST LIE INSIDE IT.",
                                                  "THE GHOST SHOWS ONE WAY.", "CLICK TO START."});
  w.WriteAsset("LEVELS\\FORMS\\BIGHINTS\\1.H4G", PagePicture(2, 150, 220, 150));
}
