// Big hint pages: the common page 1 in both languages with a picture for each, and the levelset
// TOWERFORMS's own page 1 in both languages with one picture for both.
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// A 300 x 350 page picture (drawn at half size and stretched): a sky gradient, the sockle and a
// small tower of Stones boxes above, and below them a dark band under the page's four text
// lines (design rows 348 to 437 of the picture's 100 to 450); the tint tells the languages apart.
TBytes PagePicture(int stones, int r, int g, int b) {
  const int w = 150, h = 175;
  const int band = (348 - 100) / 2 - 4;  // the first text row, in picture rows, less a margin
  return DrawPicture(w, h, false, [=](double px, double py) {
    const int x = static_cast<int>(px), y = static_cast<int>(py);
    if (y >= band) {
      const bool rim = y < band + 2 || y >= h - 2 || x < 2 || x >= w - 2;
      return rim ? TPixel{r * 0.6, g * 0.6, b * 0.6} : TPixel{18, 20, 28};
    }
    const double fy = static_cast<double>(y) / band;
    TPixel c{r * (0.4 + 0.6 * fy), g * (0.4 + 0.6 * fy), b * (0.4 + 0.6 * fy)};
    const int cell = 16, left = w / 2 - cell / 2, ground = band - 14;
    if (y >= ground && y < ground + 10 && x >= 30 && x < w - 30) c = {120, 120, 120};  // the sockle
    for (int s = 0; s < stones; ++s) {
      const int top = ground - (s + 1) * cell;
      if (y >= top + 1 && y < top + cell && x >= left + 1 && x < left + cell) c = {90, 90, 255};
    }
    return c;
  });
}

}  // namespace

void WriteBigHints(TDataWriter& w) {
  w.WriteLines("INFOS\\BIGHINTS\\1.TXT", {"EACH STEP ENDS ITS WAY:", "READ, KEYS, TURN OR DROP.",
                                           "THE TOP LINES SAY HOW.", "CLICK TO START.",
                                           "JEDER SCHRITT ENDET ANDERS:", "LESEN, TASTE, DREHEN, FALL.",
                                           "DIE ZEILEN OBEN SAGEN WIE.", "KLICKEN ZUM STARTEN."});
  w.WriteAsset("INFOS\\BIGHINTS\\1.H4G", PagePicture(3, 120, 160, 230));
  w.WriteAsset("INFOS\\BIGHINTS\\1-1.H4G", PagePicture(3, 230, 200, 120));
  w.WriteLines("LEVELS\\TOWERFORMS\\BIGHINTS\\1.TXT",
               {"FILL THE OUTLINE.", "ALL STONES MUST LIE IN IT.", "THE GHOST SHOWS ONE WAY.", "CLICK TO START.",
                "F\xDC" "LLE DEN UMRISS.", "KEIN STEIN DARF HERAUS.", "DER GEIST ZEIGT EINEN WEG.", "KLICKEN ZUM STARTEN."});
  w.WriteAsset("LEVELS\\TOWERFORMS\\BIGHINTS\\1.H4G", PagePicture(2, 150, 220, 150));
}
