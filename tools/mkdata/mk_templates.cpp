// Template levels: the cell tables of the sample stone shapes (StSil.txt) and the levelset TOWERFORMS
// with a silhouette level (fill the outline) and a model-tower level (copy the ghost tower; a
// stone outside its outline fails at once), each with its template file.
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "tools/mkdata/level_patch.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/stone_shapes.h"

namespace {

// A point of the stone's own x-y plane turned into orientation o: the stone's x axis along +x,
// -y, -x, +y.
std::array<float, 2> Turned(const std::array<float, 2>& c, int o) {
  switch (o) {
    case 1: return {c[1], -c[0]};
    case 2: return {-c[0], -c[1]};
    case 3: return {-c[1], c[0]};
    default: return c;
  }
}

// The game finds a stone's grid cells from its position P and the table's half size H of the
// orientation: column Round(P.x - H.x - 0.5) + (line - 5), row Round(P.y - H.y - 1) + (line - 5),
// where a cell's own column is Round(its centre x) and its row Round(its centre y - 0.5). With
// the cells' offset d from the centre that is exact when -H.x - 0.5 and -H.y - 1 differ from d.x and
// d.y - 0.5 by whole numbers; the halves H are stored doubled, so the base is taken to the nearest
// half unit (exact for the box, the bar and the cylinder; within 1/6 for the L, 1/4 for the T).
struct TTableAxis {
  int HalfTimesTwo;          // the half size line
  std::vector<int> Lines;    // the cells' lines
};
TTableAxis Axis(const std::vector<float>& offsets, bool vertical) {
  const float first = offsets.at(0) - (vertical ? 0.5f : 0.0f);
  const float frac = first - std::floor(first + 0.5f);
  const float base = -1.0f + std::round(frac * 2) / 2;
  TTableAxis axis;
  axis.HalfTimesTwo = static_cast<int>(std::lround(-2 * base - (vertical ? 2 : 1)));
  for (float d : offsets) axis.Lines.push_back(static_cast<int>(std::lround(d - (vertical ? 0.5f : 0.0f) - base)) + 5);
  return axis;
}

std::string F(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

struct TModelStone {
  int Shape;
  float X, Y;
};

// A template file: the record part (height, count, score, holder, the stones' shape ids and
// matrices, the sockle's), then the grid: first and last column + 16, highest and lowest row,
// and a cell per column from the lowest row up.
std::vector<std::string> TemplateLines(const std::vector<TModelStone>& stones, int minX, int maxX, int minY, int maxY,
                                       const std::vector<std::array<int, 2>>& holes) {
  std::vector<std::string> out = {"3", std::to_string(stones.size()), "0", "TEMPLATE", std::to_string(stones.size())};
  for (const TModelStone& s : stones) out.push_back(std::to_string(s.Shape));
  auto matrix = [&](float x, float y) {
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, 0, 1};
    for (float v : m) out.push_back(F(v));
  };
  for (const TModelStone& s : stones) matrix(s.X, s.Y);
  matrix(0, 0);
  out.push_back("Grid: first and last column + 16, highest and lowest row");
  out.push_back(std::to_string(minX + 16));
  out.push_back(std::to_string(maxX + 16));
  out.push_back(std::to_string(maxY));
  out.push_back(std::to_string(minY));
  out.push_back("Cells, column by column from the lowest row up");
  for (int x = minX; x <= maxX; ++x)
    for (int y = minY; y <= maxY; ++y) {
      bool hole = false;
      for (const auto& h : holes) hole = hole || (h[0] == x && h[1] == y);
      out.push_back(hole ? "0" : "1");
    }
  return out;
}

}  // namespace

std::vector<std::string> SilhouetteCellLines() {
  std::vector<std::string> out = {"Silhouette cells of the stone shapes", std::to_string(SAMPLE_STONE_SHAPES)};
  for (int s = 1; s <= SAMPLE_STONE_SHAPES; ++s) {
    const TStoneCells cells = SampleStoneCells(s);
    const std::array<float, 2> centre = SampleStoneCentre(s);
    TTableAxis x[4], y[4];
    for (int o = 0; o < 4; ++o) {
      std::vector<float> dx, dy;
      for (const auto& c : cells) {
        const auto t = Turned({static_cast<float>(c[0]) - centre[0], static_cast<float>(c[1]) - centre[1]}, o);
        dx.push_back(t[0]);
        dy.push_back(t[1]);
      }
      x[o] = Axis(dx, false);
      y[o] = Axis(dy, true);
    }
    out.push_back("Shape " + std::to_string(s));
    out.push_back(std::to_string(cells.size()));
    out.push_back("Half width and height x 2, per orientation");
    for (int o = 0; o < 4; ++o) {
      out.push_back(std::to_string(x[o].HalfTimesTwo));
      out.push_back(std::to_string(y[o].HalfTimesTwo));
    }
    for (int o = 0; o < 4; ++o) {
      out.push_back("Orientation " + std::to_string(o));
      for (std::size_t c = 0; c < cells.size(); ++c) {
        out.push_back(std::to_string(x[o].Lines[c]));
        out.push_back(std::to_string(y[o].Lines[c]));
      }
    }
  }
  return out;
}

void WriteTemplateLevels(TDataWriter& w) {
  using namespace level_label;
  w.WriteLines("StSil.txt", SilhouetteCellLines());

  // 1: a gate of two bars and two boxes; the outline leaves the hole under the lintel free.
  TLevelPatch gate = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  gate.Set(Title, 1, Capitals("The Gate"))
      .Set(Title, 2, Capitals("Das Tor"))
      .Set(Theme, 5, "CALM")
      .Set(Options, 6, "1")
      .List(StoneList, {"2", "1", "1", "2"})
      .List(StartMessages, Capitals(std::vector<std::string>{"Fill the outline;with the stones you get.;;0", "F\xFClle den Umriss;mit den Steinen, die du bekommst.;;0"}))
      .List(SolvedMessages, Capitals(std::vector<std::string>{"A perfect fit!;;;0", "Passt genau!;;;0"}));
  w.WriteLines("LEVELS\\TOWERFORMS\\1.LVL", gate.Lines);
  w.WriteLines("LEVELS\\TOWERFORMS\\TGR\\1.RTG",
               TemplateLines({{SHAPE_BAR, 0, 0.5f}, {SHAPE_BOX, -1, 1.5f}, {SHAPE_BOX, 1, 1.5f}, {SHAPE_BAR, 0, 2.5f}},
                             -1, 1, 0, 2, {{0, 1}}));

  // 2: copy the ghost tower; a stone outside its outline fails the attempt at once. Its big hint
  // page 2 exists nowhere: the page is skipped.
  TLevelPatch model = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  model.Set(Title, 1, Capitals("The Model"))
      .Set(Title, 2, Capitals("Das Vorbild"))
      .Set(Theme, 5, "NOSUCHMUSIC")  // plays the default music
      .Set(ModelOptions, 2, "True")
      .Set(ModelOptions, 3, "True")
      .Set(Options, 6, "2")
      .List(StoneList, {"2", "1", "2"})
      .List(StartMessages, Capitals(std::vector<std::string>{"Copy the ghost tower.;;;0", "Baue den Geisterturm nach.;;;0"}))
      .List(SolvedMessages, Capitals(std::vector<std::string>{"Just like the model!;;;0", "Genau wie das Vorbild!;;;0"}));
  w.WriteLines("LEVELS\\TOWERFORMS\\2.LVL", model.Lines);
  w.WriteLines("LEVELS\\TOWERFORMS\\TGR\\2.RTG",
               TemplateLines({{SHAPE_BAR, 0, 0.5f}, {SHAPE_BOX, 0, 1.5f}, {SHAPE_BAR, 0, 2.5f}}, -1, 1, 0, 2,
                             {{-1, 1}, {1, 1}}));
  w.MakeDir("LEVELS\\TOWERFORMS\\HISCORE");
}
