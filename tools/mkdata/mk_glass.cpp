// Sample levels of the level look: a glass level (the distortion on every part), a comic level
// (outlines) with a record tower beside the real one.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/mkdata/level_patch.h"
#include "tools/mkdata/mkdata.h"

namespace {

const char* const kLightLabel = "Light position, turn speed, sphere map, distortion depth, strength, parts";
const char* const kComixLabel = "Comix";
const char* const kEventsLabel = "Add-on events";
const char* const kKindColoursLabel = "Kind colours";
const char* const kStoneTextureLabel = "Model texture, colour, options, stone texture";
const char* const kSkyLabel = "Fog start, end, colour, sky box, sky picture";
const char* const kHudLabel = "Preview colour, HUD colours";
constexpr int kIceHudColor = 0x102050;

// An unturned matrix at (x, y, z), its 16 values row by row.
void AddTranslation(float x, float y, float z, std::vector<std::string>& lines) {
  const std::string t[16] = {"1", "0", "0", "0", "0", "1", "0", "0", "0", "0", "1", "0",
                             std::to_string(x), std::to_string(y), std::to_string(z), "1"};
  lines.insert(lines.end(), std::begin(t), std::end(t));
}

}  // namespace

std::vector<std::pair<std::string, std::vector<std::string>>> GlassLevelFiles() {
  using namespace level_label;
  // The glass level: stones refract the ground, the mill, the sockle and the sky behind them.
  TLevelPatch glass = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  glass.Set(Title, 1, Capitals("Glass")).Set(Title, 2, Capitals("Glas"));
  glass.Set(Theme, 2, "MILL");
  // On the ice theme: a pale ground with a grid the glass bends, under a pale sky; the stones show
  // on it by their tint and their darker rims, the head-up texts are dark blue.
  glass.Set(Theme, 3, "ICE");
  glass.Set(kSkyLabel, 5, "ICE");
  glass.Set(kHudLabel, 4, std::to_string(kIceHudColor));
  glass.List(kEventsLabel, {"100;0;20;10;True;"});
  glass.Set(kLightLabel, 6, "60").Set(kLightLabel, 7, "0.04").Set(kLightLabel, 8, "1111");
  // Clear stones on the glass texture, tinted ice blue and amber so that they stand out from
  // the ground they let through.
  glass.Set(kKindColoursLabel, 1, "150").Set(kKindColoursLabel, 2, "225").Set(kKindColoursLabel, 3, "255");
  glass.Set(kKindColoursLabel, 4, "255").Set(kKindColoursLabel, 5, "205").Set(kKindColoursLabel, 6, "120");
  glass.Set(kStoneTextureLabel, 9, "GLASS");
  glass.Set(StartMessages, 2, Capitals("Stones of glass.;A tower four units high;with at least four stones.;0"))
      .Set(StartMessages, 3, Capitals("Steine aus Glas.;Ein Turm, vier Einheiten hoch,;aus mindestens vier Steinen.;0"));
  // The comic level: outlines around everything; its record tower stands eight units to the right
  // (the other levels put theirs on the left, away from the mill).
  TLevelPatch comic = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  comic.Set(Title, 1, Capitals("Comic")).Set(Title, 2, Capitals("Comic"));
  comic.Set(kComixLabel, 1, "True");
  comic.Set(Required, 1, "8");
  comic.Set(StartMessages, 2, Capitals("Lines around it all.;A tower four units high;with at least four stones.;0"))
      .Set(StartMessages, 3, Capitals("Linien um alles.;Ein Turm, vier Einheiten hoch,;aus mindestens vier Steinen.;0"));
  return {{"LEVELS\\STANDARD\\5.LVL", glass.Lines}, {"LEVELS\\STANDARD\\6.LVL", comic.Lines}};
}

std::vector<std::string> SampleRecordGhost() {
  // Height, stone count, score, holder, the kinds, each stone's matrix and the sockle's (16 values
  // each, x and z relative to the sockle): the level's first four stones (box, bar, box, box)
  // stacked on the sockle's top (y = 0), the least tower that solves the level. It scores what
  // such a tower scores: its height 4 and the start points 10 with the drop points 1 + 3 + 1 + 1.
  // A fifth stone, a bar as the fourth or a tilted stone beats it.
  std::vector<std::string> lines{"3.98", "4", "20", "GHOST", "4", "1", "2", "1", "1"};
  AddTranslation(0, 0.5f, 0, lines);
  AddTranslation(0, 1.5f, 0, lines);
  AddTranslation(0.1f, 2.5f, 0, lines);
  AddTranslation(0, 3.5f, 0, lines);
  AddTranslation(0, 0, 0, lines);
  return lines;
}

void WriteGlassSamples(TDataWriter& w) {
  for (const auto& [path, lines] : GlassLevelFiles()) w.WriteLines(path, lines);
  w.WriteLines("LEVELS\\STANDARD\\HISCORE\\6.REC", SampleRecordGhost());
}
