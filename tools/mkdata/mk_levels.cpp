// The sample levelset: a handful of level files, written line by line in the order the game
// reads them.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/level_patch.h"
#include "tools/mkdata/mkdata.h"

namespace {

// One stone kind of a level; a level's Kinds holds its own copies. The constants kBox to kCylinder
// fill it by position, so a field inserted or moved here shifts their values. Mass is text because
// it goes into the file exactly as written, such as "1.5".
struct TSampleKind {
  int Shape;
  const char* Mass;
  int DropPoints, TiltPoints;
  int Red, Green, Blue;
  int PreviewAngle;
};

struct TSampleLevel {
  const char* Set;
  int Number;
  const char* TitleEn;
  const char* TitleDe;
  std::vector<TSampleKind> Kinds;
  // Goals as the author writes them (heights before the game's 0.48 correction); 0 = none.
  const char* SpeedLimit = "0.3";
  const char* MinHeight = "0";
  const char* MinLeft = "0";
  const char* MinRight = "0";
  const char* MaxHeight = "0";
  const char* MaxLeft = "0";
  const char* MaxRight = "0";
  int StoneLimit = 0;  // 0: 250 stones
  bool Ascending = false;
  bool Exchange = false;
  bool NoRepeat = false;
  int RequiredStones = 1;
  const char* AddOnSet = "";         // empty: no add-ons
  // The theme: ground, texture theme, sound set (empty: the defaults), sky box, mesh letters.
  const char* Ground = "";
  const char* Theme = "PLASTIC";
  const char* SoundSet = "";
  const char* SkyBox = "DEFAULT";
  const char* MeshLetters = "DY";
  std::vector<std::string> Events{};  // add-on event lines
  std::vector<int> Stones{};  // kinds; in an ascending level a negative entry marks the repeat
  int StartPoints = 0;
  const char* FogStart = "100";
  const char* FogEnd = "50";  // start above end: no fog
  int ClearColor = 0x405070;
  const char* SkyPicture = "PLASTIC";
  // The head-up texts, the start, solved and failure messages (0x00RRGGBB): the texts white on the
  // deep sky and the dark ground of the common look, the messages yellow, green and red on the
  // panel's dark inside (the red at about 4.8 : 1).
  std::vector<int> HudColors{0xFFFFFF, 0xFFFF00, 0x00FF00, 0xFF0000};
  std::vector<std::string> StartEn{}, StartDe{};
  std::string SolvedEn{}, SolvedDe{};
};

// Symmetry class of each sample shape id: 2 same after a quarter turn, 1 after a half turn,
// 0 neither.
const int kShapeSymmetry[] = {2, 1, 0, 0, 2};

std::string I(int v) { return std::to_string(v); }

// Where the model tower stands: its sockle (as wide as the real one) three units clear of the
// real sockle, in view of the start camera, away from the add-ons on the right.
constexpr int kModelOffsetX = -9;


// The position in the list is the reason number, so both languages need the same eleven entries in
// the same order. Each message has four fields parted by semicolons: up to three lines of text,
// empty where unused, and a number.
std::vector<std::string> FailureMessages(bool german) {
  // One per failure reason 0..10, in that order.
  if (!german)
    return {"A stone touched the ground!;;;0",
            "The tower reaches too far;to the left!;;0",
            "The tower reaches too far;to the right!;;0",
            "The tower is too high!;;;0",
            "The tower does not reach;far enough to the left.;;0",
            "The tower does not reach;far enough to the right.;;0",
            "The tower is not high enough.;;;0",
            "No stones left!;;;0",
            "The tower did not hold.;;;0",
            "A stone fell off the world!;;;0",
            "Each stone must lie higher;than the one before!;;0"};
  // Umlauts are single bytes, \xFC for ü and \xF6 for ö. The escape may run straight into the next
  // letter here, since h is no hex digit and ends it.
  return {"Ein Stein hat den Boden ber\xFChrt!;;;0",
          "Der Turm reicht zu weit;nach links!;;0",
          "Der Turm reicht zu weit;nach rechts!;;0",
          "Der Turm ist zu hoch!;;;0",
          "Der Turm reicht nicht weit;genug nach links.;;0",
          "Der Turm reicht nicht weit;genug nach rechts.;;0",
          "Der Turm ist nicht hoch genug.;;;0",
          "Keine Steine mehr!;;;0",
          "Der Turm hat nicht gehalten.;;;0",
          "Ein Stein ist aus der Welt gefallen!;;;0",
          "Jeder Stein muss h\xF6her liegen;als der vorige!;;0"};
}

std::vector<std::string> LevelLines(const TSampleLevel& lv) {
  std::vector<std::string> out;
  auto add = [&out](const std::string& s) { out.push_back(s); };
  const int N = static_cast<int>(lv.Kinds.size());

  add("Title (English, German)");
  add(Capitals(lv.TitleEn));
  add(Capitals(lv.TitleDe));
  add("Materials: static friction, kinetic friction, elasticity, softness (stone, ground, sockle)");
  for (const char* v : {"0.8", "0.6", "0.05", "0.1", "0.9", "0.7", "0.05", "0.1", "0.9", "0.7", "0.05", "0.1"}) add(v);
  add("Stone kinds, shape ids");
  add(I(N));
  for (const TSampleKind& k : lv.Kinds) add(I(k.Shape));
  add("Masses");
  for (const TSampleKind& k : lv.Kinds) add(k.Mass);
  add("Drop points, tilt points");
  for (const TSampleKind& k : lv.Kinds) add(I(k.DropPoints));
  for (const TSampleKind& k : lv.Kinds) add(I(k.TiltPoints));
  add(I(static_cast<int>(std::size(kShapeSymmetry))));
  for (int s : kShapeSymmetry) add(I(s));
  add("Ground, add-ons, texture theme, sound set, music, sky spin, sky rotation");

  // B5
  add(lv.Ground);
  add(lv.AddOnSet);
  add(lv.Theme);
  add(lv.SoundSet);
  add("DEFAULT");
  for (const char* v : {"0", "0.02", "0", "0", "0", "0"}) add(v);
  add("Gravity");
  add("9.81");
  add("Swing amplitude, speed x, speed y");
  add("0");
  add("0");
  add("0");
  add("Material colour");
  for (const char* v : {"255", "255", "255"}) add(v);
  add("Kind colours");

  // B6
  for (const TSampleKind& k : lv.Kinds) {
    add(I(k.Red));
    add(I(k.Green));
    add(I(k.Blue));
  }
  add("Speed limit");

  // B7
  add(lv.SpeedLimit);
  add("Goals: min height, min left, min right, max height, max left, max right");
  for (const char* v : {lv.MinHeight, lv.MinLeft, lv.MinRight, lv.MaxHeight, lv.MaxLeft, lv.MaxRight}) add(v);
  add("Unused");
  add("0");
  add("Light position, turn speed, sphere map, distortion depth, strength, parts");
  for (const char* v : {"300", "300", "-200", "0"}) add(v);
  add("False");
  add("0");
  add("0");
  add("0000");
  add("Next stone: calm speed, delay, mesh letters, stone limit");
  add("0.2");
  add("500");
  add(lv.MeshLetters);
  add(I(lv.StoneLimit));
  add("Ascending, distortion camera z, failure message by reason");
  add(lv.Ascending ? "True" : "False");
  add("-40");
  add("True");

  // B8 (its first line is the failure-message flag above)
  add("Preview angles");
  for (const TSampleKind& k : lv.Kinds) add(I(k.PreviewAngle));
  add("Sockle mass, preview picture, shadow alpha");

  // B9
  add("1000");
  add("0");  // the level's own number
  add("120");
  add("Fog start, end, colour, sky box, sky picture");
  add(lv.FogStart);
  add(lv.FogEnd);
  add(I(lv.ClearColor));
  add("0");
  add(lv.SkyPicture);
  add("Exchange, stable view distance, start points");
  add(lv.Exchange ? "True" : "False");
  add("18");
  add(I(lv.StartPoints));
  add("Light: direction, direction 2, diffuse, ambient");
  for (const char* v : {"0", "-40", "-52", "38", "-25", "15", "1", "1", "1", "0.5", "0.5", "0.5"}) add(v);
  add("Stone list");

  // B10
  add(I(static_cast<int>(lv.Stones.size())));
  for (int s : lv.Stones) add(I(s));
  add("Comix");

  // B11
  add("False");
  add("Start messages");

  // B12
  add(I(static_cast<int>(lv.StartEn.size() + lv.StartDe.size())));
  for (const std::string& m : lv.StartEn) add(Capitals(m));
  for (const std::string& m : lv.StartDe) add(Capitals(m));
  add("Solved messages");
  add("2");
  add(Capitals(lv.SolvedEn));
  add(Capitals(lv.SolvedDe));
  add("Failure messages, one per reason");
  std::vector<std::string> failEn = FailureMessages(false), failDe = FailureMessages(true);
  add(I(static_cast<int>(failEn.size() + failDe.size())));
  for (const std::string& m : failEn) add(Capitals(m));
  for (const std::string& m : failDe) add(Capitals(m));
  add("Preview colour, HUD colours");

  // B13
  for (const char* v : {"200", "200", "255"}) add(v);
  for (int c : lv.HudColors) add(I(c));
  add("Unused, upside down, mouse x, mouse y");
  add("False");
  add("False");
  add("1");
  add("1");
  add("Add-on events");

  // B14
  add(I(static_cast<int>(lv.Events.size())));
  for (const std::string& e : lv.Events) add(e);
  add("Model offset, no repeat, required stones");

  // B15: the model tower (a record or a template) stands on its own sockle left of the real one
  add(I(kModelOffsetX));
  add("0");
  add("0");
  add(lv.NoRepeat ? "True" : "False");
  add(I(lv.RequiredStones));
  add("Model texture, colour, options, stone texture");
  add("NEUTRAL");
  for (const char* v : {"0", "0", "0"}) add(v);
  for (const char* v : {"False", "False", "False", "False"}) add(v);
  add("NEUTRAL");
  add("False");
  add("False");
  add("Model light, match check, record ghost, mark value, match factor, alpha");
  add("False");
  add("False");
  add("True");
  add("False");
  add("100");
  add("150");
  add("Sphere texture, swap percent, cell scale, preview count, sky box, big hint, resume step, sockle");

  // B16
  add("SPHERE");
  add("0");
  add("1.01");
  add("2");
  add(lv.SkyBox);
  add("0");
  add("0");
  add("DEFAULT");
  add("Wobble: scale, divisor, x time, y time, z turn base, y turn base, z divisor, y divisor, placed, model");
  for (const char* v : {"1", "100", "1", "1", "1", "1", "100", "100"}) add(v);
  add("False");
  add("False");
  add("45");  // camera distance: inside the zoom keys' range 30..80, where the intro ends
  add("3");
  add("0");
  return out;
}

// The kinds to pick from. A kind has no fixed number: the bar is 2 in "Up High" but 3 in "Steady
// Hands", depending on its place in the level's Kinds.
const TSampleKind kBox{SHAPE_BOX, "1", 1, 2, 90, 90, 255, 0};
const TSampleKind kBar{SHAPE_BAR, "3", 3, 4, 255, 255, 0, 10};
const TSampleKind kL{SHAPE_L, "3", 3, 5, 255, 0, 0, 0};
const TSampleKind kT{SHAPE_T, "4", 4, 6, 0, 255, 0, 0};
const TSampleKind kCylinder{SHAPE_CYLINDER, "1.5", 2, 0, 255, 0, 255, 20};

// The partial theme DUNE of a level: its ground, add-ons, sounds, sky and events.
void InDuneTheme(TSampleLevel& lv) {
  lv.Ground = "DUNE";
  lv.AddOnSet = "DUNE";
  lv.Events = {"100;0;20;10;True;", "80;20;0;0;False;"};
  lv.Theme = "DUNE";
  lv.SoundSet = "DUNE";
  lv.SkyBox = "DUNE";
  lv.MeshLetters = "KQ";
  // A warm light sky over the sand: the head-up texts dark brown on both.
  lv.SkyPicture = "DUNE";
  lv.HudColors[0] = 0x2A1400;
}

std::vector<TSampleLevel> SampleLevels() {
  std::vector<TSampleLevel> levels;

  TSampleLevel tut{"STANDARD", 0, "First Steps", "Erste Schritte", {kBox}};
  tut.MinHeight = "3";
  tut.StoneLimit = -4;
  tut.RequiredStones = 3;
  tut.Stones = {1, 1, 1, 1};
  tut.StartEn = {"Move the stone with the mouse;and drop it with Space.;;0"};
  tut.StartDe = {"Bewege den Stein mit der Maus;und lass ihn mit der;Leertaste fallen.;0"};
  tut.SolvedEn = "Well done!;;;0";
  tut.SolvedDe = "Gut gemacht!;;;0";
  levels.push_back(tut);

  TSampleLevel l1{"STANDARD", 1, "Up High", "Hoch hinaus", {kBox, kBar}};
  l1.MinHeight = "4";
  l1.StoneLimit = 12;
  l1.RequiredStones = 4;
  l1.Stones = {1, 2, 1};
  l1.StartPoints = 10;
  l1.StartEn = {"Build a tower four units high;with at least four stones.;;0"};
  l1.StartDe = {"Baue einen Turm, vier Einheiten;hoch, aus mindestens vier Steinen.;;0"};
  l1.SolvedEn = "High enough!;;;0";
  l1.SolvedDe = "Hoch genug!;;;0";
  levels.push_back(l1);

  TSampleLevel l2{"STANDARD", 2, "Wide Arms", "Weite Arme", {kL, kT, kBox}};
  l2.MinLeft = "-2.5";
  l2.MinRight = "2.5";
  l2.StoneLimit = 15;
  l2.RequiredStones = 4;
  l2.Exchange = true;
  l2.NoRepeat = true;
  l2.Stones = {2, 1};
  l2.FogStart = "30";
  l2.FogEnd = "120";
  l2.ClearColor = 0x203040;
  l2.AddOnSet = "MILL";
  l2.Events = {"100;0;20;10;True;"};  // turns once, then pauses 2 to 3 seconds
  l2.StartEn = {"Reach out to both sides;with at least four stones.;TAB exchanges the stone.;0"};
  l2.StartDe = {"Baue zu beiden Seiten hinaus,;mit mindestens vier Steinen.;TAB tauscht den Stein.;0"};
  l2.SolvedEn = "Wide enough!;;;0";
  l2.SolvedDe = "Breit genug!;;;0";
  levels.push_back(l2);

  TSampleLevel l3{"STANDARD", 3, "Steady Hands", "Ruhige Hand", {kBox, kCylinder, kBar}};
  l3.SpeedLimit = "0.05";
  l3.MinHeight = "3";
  l3.MaxHeight = "5";
  l3.MaxLeft = "-2";
  l3.MaxRight = "2";
  l3.StoneLimit = -10;
  l3.RequiredStones = 5;
  l3.Stones = {3, 1, 2};
  l3.StartEn = {"Five stones inside the red marks,;at least three units high,;and keep the tower still.;0"};
  l3.StartDe = {"F\xFCnf Steine in den roten Marken,;mindestens drei Einheiten hoch,;und halte den Turm ruhig.;0"};
  l3.SolvedEn = "Rock steady!;;;0";
  l3.SolvedDe = "Felsenfest!;;;0";
  levels.push_back(l3);

  TSampleLevel l4{"STANDARD", 4, "Stairway", "Treppe", {kBox, kBar}};
  l4.Ascending = true;
  l4.RequiredStones = 5;
  l4.Stones = {2, 1, -1, 2, 1};
  l4.StartEn = {"Five stones, each of them lying;higher than the one before.;;0"};
  l4.StartDe = {"F\xFCnf Steine, jeder muss h\xF6her;liegen als der vorige.;;0"};
  l4.SolvedEn = "Up the stairs!;;;0";
  l4.SolvedDe = "Die Treppe hinauf!;;;0";
  levels.push_back(l4);

  // The levels of the set WASTELAND on the partial theme DUNE: most of its files are missing and fall back. The
  // first is the easiest of all: one box on the sockle.
  TSampleLevel oasis{"WASTELAND", 1, "Oasis", "Oase", {kBox, kBar}};
  oasis.MinHeight = "1";
  oasis.RequiredStones = 1;
  oasis.Stones = {1};
  InDuneTheme(oasis);
  oasis.StartEn = {"One stone will do.;;;0"};
  oasis.StartDe = {"Ein Stein gen\xFCgt.;;;0"};
  oasis.SolvedEn = "Water at last!;;;0";
  oasis.SolvedDe = "Endlich Wasser!;;;0";
  levels.push_back(oasis);

  TSampleLevel dune{"WASTELAND", 2, "Dunes", "D\xFCnen", {kBox, kBar}};
  dune.MinHeight = "3";
  dune.StoneLimit = 12;
  dune.RequiredStones = 3;
  dune.Stones = {1, 2};
  InDuneTheme(dune);
  dune.StartEn = {"Sand everywhere. Three stones,;three units high.;;0"};
  dune.StartDe = {"\xDC" "berall Sand. Drei Steine,;drei Einheiten hoch.;;0"};
  dune.SolvedEn = "Built on sand!;;;0";
  dune.SolvedDe = "Auf Sand gebaut!;;;0";
  levels.push_back(dune);

  return levels;
}

}  // namespace

// Only builds the contents and writes nothing, pairing each path with its lines, for example
// LEVELS\STANDARD\3.LVL for "Steady Hands".
std::vector<std::pair<std::string, std::vector<std::string>>> SampleLevelFiles() {
  std::vector<std::pair<std::string, std::vector<std::string>>> files;
  for (const TSampleLevel& lv : SampleLevels())
    files.emplace_back("LEVELS\\" + std::string(lv.Set) + "\\" + std::to_string(lv.Number) + ".LVL", LevelLines(lv));
  return files;
}

// Writes the files in list order; the glass and comic levels of the same set come later, from
// WriteGlassSamples.
void WriteSampleLevels(TDataWriter& w) {
  for (const auto& [path, lines] : SampleLevelFiles()) w.WriteLines(path, lines);
}
