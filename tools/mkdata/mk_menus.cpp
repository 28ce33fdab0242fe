// The sample data of the front end: the loading picture and its progress-bar cover, the menu
// backgrounds (with the language variants the background fall-backs look for), the level
// previews and their frames, the cursor picture with CURSOR.TXT, the language list, the design
// resolution and the information pages (manual and credits in both languages).
#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

namespace {

// A stone of the picture: a bevelled block.
struct TBlock {
  double x0, y0, x1, y1;
  TPixel color;
};

// The block under (x, y), drawn with a light top-left and a dark bottom-right bevel; false when none.
bool BlockAt(const std::vector<TBlock>& blocks, double x, double y, TPixel& out) {
  for (auto it = blocks.rbegin(); it != blocks.rend(); ++it) {
    const TBlock& b = *it;
    if (x < b.x0 || x >= b.x1 || y < b.y0 || y >= b.y1) continue;
    const double bevel = std::max(2.0, std::min(b.x1 - b.x0, b.y1 - b.y0) * 0.12);
    double k = 1.0;
    if (x - b.x0 < bevel || y - b.y0 < bevel) k = 1.25;
    if (b.x1 - x < bevel || b.y1 - y < bevel) k = 0.7;
    out = Shade(b.color, k);
    return true;
  }
  return false;
}

// A leaning tower of stones standing on a sockle, in a box of width w and height h from (ox, oy).
std::vector<TBlock> Tower(double ox, double oy, double w, double h) {
  const TPixel colors[] = {{220, 90, 60}, {240, 190, 60}, {80, 170, 90}, {70, 130, 220}, {200, 110, 200}};
  std::vector<TBlock> blocks;
  blocks.push_back({ox + 0.15 * w, oy + 0.86 * h, ox + 0.85 * w, oy + h, {150, 150, 160}});  // the sockle
  double y = oy + 0.86 * h;
  for (int i = 0; i < 6; ++i) {
    const double bh = h * (i % 2 ? 0.1 : 0.13);
    const double bw = w * (i % 3 == 0 ? 0.46 : i % 3 == 1 ? 0.3 : 0.22);
    const double cx = ox + w * (0.5 + 0.05 * std::sin(i * 1.7));
    blocks.push_back({cx - bw / 2, y - bh, cx + bw / 2, y, colors[i % 5]});
    y -= bh;
  }
  return blocks;
}

TPixel Night(double t) { return Blend({12, 18, 48}, {38, 70, 110}, t); }

// The bounds of a picture's blocks.
TArtRect Bounds(const std::vector<TBlock>& blocks) {
  TArtRect r{1e9, 1e9, -1e9, -1e9};
  for (const TBlock& b : blocks) r = {std::min(r.Left, b.x0), std::min(r.Top, b.y0), std::max(r.Right, b.x1), std::max(r.Bottom, b.y1)};
  return r;
}

// Where each background's tower stands (left, top, width, height of its box) and its band.
struct TBackgroundPlan {
  double BandLeft, BandRight;
  double TowerX, TowerY, TowerW, TowerH;
};
// The main menu's lines stand on the right, its tower at the left; the other screens centre their
// lines on a band under all of them and put the tower where no line comes: left of the level
// screen's preview, below the setup's last line, between the info pages' buttons, beside the
// buttons of the language choice and the quit question.
TBackgroundPlan Plan(int menu) {
  switch (menu) {
    case 1: return {470, 796, 40, 250, 200, 330};
    case 2: return {4, 796, 660, 490, 120, 105};
    case 4: return {4, 796, 0, 110, 120, 330};
    case 11: return {4, 796, 340, 465, 120, 125};
    case 90: return {200, 760, 20, 250, 200, 330};
    case 98: return {40, 760, 590, 250, 200, 330};
    case 99: return {250, 650, 630, 250, 160, 330};
    default: return {0, 0, 0, 0, 0, 0};
  }
}

// A menu background: a gradient with a soft weave, a calmer band under the menu lines, and a
// tower of stones; accent tints it, tag marks the language variants with a band of colour at
// the bottom.
TBytes MenuBackground(int menu, const TPixel& top, const TPixel& bottom, const TPixel& accent, const TPixel* tag = nullptr) {
  const int W = 800, H = 600;
  const TBackgroundPlan plan = Plan(menu);
  const std::vector<TBlock> tower = Tower(plan.TowerX, plan.TowerY, plan.TowerW, plan.TowerH);
  return DrawPicture(W, H, false, [&](double x, double y) {
    TPixel c = Blend(top, bottom, y / H);
    const double weave = 0.5 + 0.5 * std::sin((x + y) * 0.05) * std::sin((x - y) * 0.05);
    c = Blend(c, accent, 0.12 * weave);
    if (x > plan.BandLeft && x < plan.BandRight) c = Shade(c, 0.7);
    TPixel b{};
    if (BlockAt(tower, x, y, b)) c = Blend(c, b, 0.8);
    if (tag && y > H - 12) c = *tag;
    const double frame = std::min(std::min(x, W - x), std::min(y, H - y));
    if (frame < 4) c = accent;
    return c;
  });
}

// The loading picture: a night sky, the title tower and the filled progress bar at design
// 362..757 x 497..533 (the picture is the design size).
TBytes SplashPicture() {
  const std::vector<TBlock> tower = Tower(110, 120, 240, 420);
  return DrawPicture(800, 600, false, [&](double x, double y) {
    TPixel c = Night(y / 600);
    const double star = std::sin(x * 12.9898 + y * 78.233) * 43758.5453;
    if (y < 420 && star - std::floor(star) > 0.9985) c = {230, 230, 255};
    TPixel b{};
    if (BlockAt(tower, x, y, b)) c = b;
    // the bar: a frame, and the filled look inside it
    if (x >= 358 && x < 761 && y >= 493 && y < 537) c = {200, 190, 120};
    if (x >= 362 && x < 757 && y >= 497 && y < 533) c = Blend({255, 200, 60}, {240, 110, 30}, (y - 497) / 36);
    return c;
  });
}

// The cover over the bar's unfilled part: the empty groove.
TBytes BarCover() {
  return DrawPicture(64, 16, false, [](double, double y) { return Blend({40, 40, 55}, {20, 20, 30}, y / 16); });
}

// A level preview: a small scene of a tower; ground and sky colours make each set's own.
TBytes Preview(const TPixel& sky, const TPixel& ground) {
  const std::vector<TBlock> tower = Tower(78, 40, 100, 130);
  return DrawPicture(256, 192, false, [&](double x, double y) {
    TPixel c = y < 150 ? Blend(sky, {230, 230, 240}, y / 150) : Shade(ground, 1 - (y - 150) / 120);
    TPixel b{};
    if (BlockAt(tower, x, y, b)) c = b;
    return c;
  });
}

// The preview of a level without a picture: grey with a cross.
TBytes NoPreview() {
  return DrawPicture(256, 192, false, [](double x, double y) {
    const double u = x / 256, v = y / 192;
    const bool cross = std::abs(u - v) < 0.03 || std::abs(u - (1 - v)) < 0.03;
    return cross ? TPixel{160, 60, 60} : TPixel{90, 90, 95};
  });
}

// A frame drawn over the preview picture: opaque border, transparent inside, rounded inner corners.
TBytes Frame(const TPixel& color, double border) {
  return DrawPicture(256, 192, true, [color, border](double x, double y) {
    const double d = std::min(std::min(x, 256 - x), std::min(y, 192 - y));
    TPixel c = color;
    if (d >= border) {
      c.a = 0;
    } else {
      c = Shade(color, 0.75 + 0.5 * d / border);
      c.a = 255;
    }
    return c;
  });
}

// The arrow cursor, tip at the top-left pixel: white with a dark outline.
TBytes CursorPicture() {
  const double poly[][2] = {{0, 0}, {0, 23}, {6, 17.5}, {10.5, 27}, {14, 25.5}, {9.5, 16.5}, {17, 16.5}};
  const int n = 7;
  auto inside = [&](double px, double py) {
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
      const double xi = poly[i][0], yi = poly[i][1], xj = poly[j][0], yj = poly[j][1];
      if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  };
  return DrawPicture(32, 32, true, [&](double x, double y) {
    if (!inside(x, y)) return TPixel{0, 0, 0, 0};
    const bool edge = !inside(x - 1.3, y) || !inside(x + 1.3, y) || !inside(x, y - 1.3) || !inside(x, y + 1.3);
    return edge ? TPixel{20, 20, 20, 255} : TPixel{255, 255, 255, 255};
  });
}

// An information text: three colour lines, then the text lines with their alignment and kind.
std::vector<std::string> InfoText(const std::vector<std::string>& lines) {
  std::vector<std::string> out{"$FFCC33", "$66FF99", "16777215"};
  out.insert(out.end(), lines.begin(), lines.end());
  return out;
}

// Four pages of 13 lines each.
std::vector<std::string> ManualEnglish() {
  return InfoText({
      "-1 HOW TO PLAY", "-5 ", "C4 YOU GET ONE STONE AT A TIME.", "C4 MOVE IT OVER THE TOWER WITH THE MOUSE",
      "C4 AND LET IT GO WITH THE SPACE BAR.", "-5 ", "C4 BUILD A TOWER THAT REACHES THE GOALS", "C4 OF THE LEVEL AND STANDS STILL.",
      "-5 ", "C2 A STONE THAT TOUCHES THE GROUND", "C2 ENDS THE ATTEMPT.", "-5 ", "-3 PAGE 1 OF 4",
      // page 2
      "-1 TURNING STONES", "-5 ", "C4 THE LEFT MOUSE BUTTON TURNS THE STONE", "C4 ONE WAY, THE RIGHT BUTTON THE OTHER.",
      "C4 A TILTED STONE GIVES BONUS POINTS.", "-5 ", "-5 ", "C4 TAB EXCHANGES THE HELD STONE WHEN THE",
      "C4 LEVEL ALLOWS IT.", "-5 ", "-5 ", "-5 ", "-3 PAGE 2 OF 4",
      // page 3
      "-1 GOALS", "-5 ", "C4 GREEN MARKS SHOW A HEIGHT OR A WIDTH", "C4 THE TOWER MUST REACH.", "C4 RED MARKS MUST NOT BE PASSED.",
      "-5 ", "C4 WHEN ALL GOALS ARE MET THE TOWER MUST", "C4 STAND CALM FOR A FEW SECONDS.", "-5 ",
      "C2 FEWER STONES GIVE MORE POINTS.", "-5 ", "-5 ", "-3 PAGE 3 OF 4",
      // page 4
      "-1 KEYS", "-5 ", "C4 SPACE  - DROP THE STONE", "C4 TAB    - EXCHANGE THE STONE", "C4 R      - RESTART THE LEVEL",
      "C4 ESCAPE - BACK TO THE MENU", "C4 F3     - THE RECORD FIREWORK",
      "C4 UP / DOWN - ZOOM IN / OUT", "-5 ", "-2 GOOD LUCK!", "-5 ", "-5 ",
      "-3 PAGE 4 OF 4",
  });
}

std::vector<std::string> ManualGerman() {
  return InfoText({
      "-1 ANLEITUNG", "-5 ", "C4 SIE BEKOMMEN EINEN STEIN NACH DEM", "C4 ANDEREN. BEWEGEN SIE IHN MIT DER MAUS",
      "C4 \xDC" "BER DEN TURM UND LASSEN SIE IHN MIT", "C4 DER LEERTASTE LOS.", "C4 BAUEN SIE EINEN TURM, DER DIE ZIELE",
      "C4 ERREICHT UND RUHIG STEHT.", "-5 ", "C2 EIN STEIN, DER DEN BODEN BER\xDC" "HRT,", "C2 BEENDET DEN VERSUCH.", "-5 ",
      "-3 SEITE 1 VON 4",
      // page 2
      "-1 STEINE DREHEN", "-5 ", "C4 DIE LINKE MAUSTASTE DREHT DEN STEIN", "C4 IN DIE EINE, DIE RECHTE IN DIE ANDERE",
      "C4 RICHTUNG. EIN SCHR\xC4" "G LIEGENDER STEIN", "C4 GIBT EXTRAPUNKTE.", "-5 ", "C4 TAB TAUSCHT DEN STEIN, WENN DER",
      "C4 LEVEL ES ERLAUBT.", "-5 ", "-5 ", "-5 ", "-3 SEITE 2 VON 4",
      // page 3
      "-1 ZIELE", "-5 ", "C4 GR\xDC" "NE MARKEN ZEIGEN EINE H\xD6" "HE ODER", "C4 BREITE, DIE DER TURM ERREICHEN MUSS.",
      "C4 ROTE MARKEN D\xDC" "RFEN NICHT \xDC" "BERSCHRITTEN", "C4 WERDEN.", "C4 SIND ALLE ZIELE ERREICHT, MUSS DER TURM",
      "C4 EINIGE SEKUNDEN RUHIG STEHEN.", "-5 ", "C2 WENIGER STEINE GEBEN MEHR PUNKTE.", "-5 ", "-5 ",
      "-3 SEITE 3 VON 4",
      // page 4
      "-1 TASTEN", "-5 ", "C4 LEERTASTE - STEIN FALLEN LASSEN", "C4 TAB       - STEIN TAUSCHEN", "C4 R         - LEVEL NEU STARTEN",
      "C4 ESCAPE    - ZUR\xDC" "CK ZUM MEN\xDC", "C4 F3        - DAS REKORDFEUERWERK",
      "C4 PFEIL HOCH / RUNTER - ZOOMEN", "-5 ", "-2 VIEL GL\xDC" "CK!", "-5 ",
      "-5 ", "-3 SEITE 4 VON 4",
  });
}

// Two pages: the second holds the rest.
std::vector<std::string> Credits(bool german) {
  std::vector<std::string> lines = {
      german ? "-1 DANKSAGUNG" : "-1 CREDITS", "-5 ", "-2 SKELVANE",
      german ? "-4 EIN SPIEL AUS STEINEN UND GEDULD" : "-4 A GAME OF STONES AND PATIENCE", "-5 ",
      german ? "-3 IDEE UND SPIELREGELN" : "-3 IDEA AND GAME RULES", german ? "-4 DAS SKELVANE-TEAM" : "-4 THE SKELVANE TEAM",
      "-5 ", german ? "-3 GRAFIK UND KL\xC4" "NGE" : "-3 PICTURES AND SOUNDS",
      german ? "-4 AUS PROGRAMMCODE ERZEUGT" : "-4 MADE FROM CODE", "-5 ", german ? "-3 PHYSIK" : "-3 PHYSICS",
      german ? "-4 EINE BIBLIOTHEK F\xDC" "R STARRE K\xD6" "RPER" : "-4 A RIGID BODY LIBRARY",
      // page 2
      german ? "-1 DANKE" : "-1 THANKS", "-5 ", german ? "-4 AN ALLE, DIE GETESTET HABEN" : "-4 TO EVERYONE WHO TESTED",
      german ? "-4 UND AN SIE F\xDC" "RS SPIELEN!" : "-4 AND TO YOU FOR PLAYING!",
  };
  return InfoText(lines);
}

}  // namespace

void WriteMenuData(TDataWriter& w) {
  // The languages and the design resolution of the 2-D layout.
  w.WriteLines("LANGS.TXT", {"ENGLISH", "DEUTSCH"});
  w.WriteLines("DEFRESO.TXT", {"800", "600"});

  // Loading.
  w.WriteAsset("GRAPHICS\\SPLASH.H4G", SplashPicture());
  w.WriteAsset("GRAPHICS\\SPLASHB.H4G", BarCover());

  // Backgrounds by screen: main menu, level and player, language choice, levelset solved, quit
  // question; the setup exists only in its two language variants, and the manual and the
  // credits have a picture for their first page (the other pages fall back to DEFAULT.H4G).
  const TPixel gold{210, 170, 70}, teal{60, 170, 170}, rose{200, 90, 120}, green{90, 180, 90};
  w.WriteAsset("GRAPHICS\\M-1.H4G", MenuBackground(1, {20, 30, 70}, {70, 40, 90}, gold));
  w.WriteAsset("GRAPHICS\\M-4.H4G", MenuBackground(4, {15, 50, 60}, {20, 90, 80}, teal));
  const TPixel english{40, 60, 160}, german{200, 40, 40};
  w.WriteAsset("GRAPHICS\\M-0-2.H4G", MenuBackground(2, {40, 30, 30}, {90, 60, 40}, rose, &english));
  w.WriteAsset("GRAPHICS\\M-1-2.H4G", MenuBackground(2, {40, 30, 30}, {90, 60, 40}, rose, &german));
  w.WriteAsset("GRAPHICS\\LANGUAGE.H4G", MenuBackground(98, {10, 10, 30}, {40, 60, 90}, teal));
  // The level-set-solved screen centres its lines 80 design pixels right of the middle: its band
  // is centred there, the tower stands left of it.
  w.WriteAsset("GRAPHICS\\M-90.H4G", MenuBackground(90, {50, 40, 10}, {120, 90, 20}, gold));
  w.WriteAsset("GRAPHICS\\M-99.H4G", MenuBackground(99, {30, 10, 10}, {60, 20, 30}, rose));
  w.WriteAsset("GRAPHICS\\MpX110.H4G", MenuBackground(11, {20, 40, 30}, {30, 80, 50}, green));
  w.WriteAsset("GRAPHICS\\MpX120.H4G", MenuBackground(11, {30, 20, 50}, {60, 40, 90}, gold));

  // The level previews (a level's picture number is its own number): the common picture 1, which
  // the first level of every set without its own takes, and a picture of its own for every other
  // level written so far, in its set's colours; NA.H4G stays for a level added without one.
  w.WriteAsset("LEVELS\\1.H4G", Preview({220, 170, 110}, {200, 170, 100}));
  const TPixel skies[] = {{80, 130, 210}, {120, 80, 160}, {60, 150, 170}, {200, 120, 90}, {90, 110, 200}, {150, 100, 170}};
  const std::vector<std::string> written = w.Written();
  for (const std::string& path : written) {
    const std::size_t slash = path.rfind('\\');
    if (path.rfind("LEVELS\\", 0) != 0 || slash <= 7 || path.size() < 4 || path.substr(path.size() - 4) != ".LVL") continue;
    const std::string set = path.substr(7, slash - 7), number = path.substr(slash + 1, path.size() - 4 - slash - 1);
    if (set.find('\\') != std::string::npos || number.empty() || number[0] == '-' ||
        (number == "1" && set != "STANDARD"))
      continue;
    const int n = std::stoi(number);
    const TPixel sky = skies[static_cast<std::size_t>(n) % std::size(skies)];
    const TPixel ground = set == "WASTELAND" ? TPixel{200, 170, 100} : set == "TOWERFORMS" ? TPixel{110, 110, 130} : TPixel{70, 140, 70};
    w.WriteAsset("LEVELS\\" + set + "\\" + number + ".H4G", Preview(sky, ground));
  }
  w.WriteAsset("LEVELS\\NA.H4G", NoPreview());
  w.WriteAsset("GRAPHICS\\CORNER.H4P", Frame({210, 170, 70}, 8));
  w.WriteAsset("GRAPHICS\\CORNER2.H4P", Frame({60, 170, 170}, 6));

  // The cursor: tip at the picture's top-left, drawn untinted until a screen tints it.
  w.WriteAsset("GRAPHICS\\CURSOR.H4P", CursorPicture());
  w.WriteLines("CURSOR.TXT", {"0", "0", "4294967295"});

  // The information pages.
  w.WriteLines("INFOS\\MANUAL0.TXT", ManualEnglish());
  w.WriteLines("INFOS\\MANUAL1.TXT", ManualGerman());
  w.WriteLines("INFOS\\CREDITS0.TXT", Credits(false));
  w.WriteLines("INFOS\\CREDITS1.TXT", Credits(true));
}

TMenuArt SampleMenuArt(int menu) {
  const TBackgroundPlan plan = Plan(menu);
  if (plan.BandRight <= plan.BandLeft) return {};
  return {{plan.BandLeft, 0, plan.BandRight, 600}, {Bounds(Tower(plan.TowerX, plan.TowerY, plan.TowerW, plan.TowerH))}};
}

// The parts of the sample data that tests rebuild as they stand.
std::vector<std::string> SampleManualLines(std::uint8_t Language) {
  return Language == 1 ? ManualGerman() : ManualEnglish();
}
std::vector<std::string> SampleCreditLines(std::uint8_t Language) { return Credits(Language == 1); }
