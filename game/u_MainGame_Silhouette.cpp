// The template tests: the cell tables of the stone shapes (StSil.txt), the coverage of a
// silhouette by the placed stones, and the deviation of a tower from its model.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"

using namespace main_game_internal;

TSilhouetteShape SilhouetteStones[MAX_KINDS + 1];
bool CoverageGrid[GRID_COLUMNS][GRID_ROWS] = {};
float OrientationCos = 0.70710678f, OrientationSin = 0.70710678f;
float ModelDistanceTolerance = 0.2f, ModelAngleTolerance = 0.05f;
std::string SilhouetteLoadError;

namespace {

// Round to nearest, halves to even, of a grid position; false when it is no number a grid
// could hold (not finite, or far outside every grid).
bool GridRound(float v, int& out) {
  if (!std::isfinite(v) || std::fabs(v) > 100000.0f) return false;
  out = static_cast<int>(std::nearbyint(v));
  return true;
}

bool InGrid(int x, int y) {
  return x >= GridMinX && x <= GridMaxX && y >= GridMinY && y <= GridMaxY && x >= GRID_MIN_COLUMN &&
         x <= GRID_MAX_COLUMN && y >= GRID_MIN_ROW && y <= GRID_MAX_ROW;
}

// The quadrant of a stone's local x axis (c, s): 0 along +x, 1 along -y, 2 along -x, 3 along +y;
// -1 when the stone is turned out of the x-y plane.
int Orientation(float c, float s) {
  const float C = OrientationCos, S = OrientationSin;
  int o = -1;
  if (c >= C && s >= -S && s <= S) o = 0;
  if (c >= -S && c <= S && s <= -C) o = 1;
  if (c <= -C && s >= -S) o = 2;
  if (c >= -S && c <= S && s >= C) o = 3;
  return o;
}

}  // namespace

void TMainGame::LoadSilhouetteStones() {
  SilhouetteLoadError.clear();
  TStringList lines;
  try {
    if (!FileExists("StSil.txt")) throw EFOpenError("StSil.txt: the file is missing");
    Encrypt->LoadStringList("StSil.txt", 1, lines, DataKeyBase, false, true);
  } catch (const Exception& e) {
    SilhouetteLoadError = e.what();
    ReportError(SilhouetteLoadError);
    return;
  }
  // The first bad line refuses the whole file: the cell tables stay as they were.
  TIntegerLines r(lines, "StSil.txt");
  TSilhouetteShape shapes[MAX_KINDS + 1];
  const int count = static_cast<int>(r.Get(1, 1, MAX_KINDS, 0));
  int b = 2;
  for (int s = 1; s <= count && r.Ok(); ++s) {
    TSilhouetteShape& shape = shapes[s];
    const int v = static_cast<int>(r.Get(b + 1, 0, MAX_SILHOUETTE_CELLS, 0));
    shape.CellCount = static_cast<std::uint8_t>(v);
    for (int o = 0; o < 4; ++o) {
      shape.HalfX[o] = static_cast<float>(r.Get(b + 3 + 2 * o, -1000, 1000, 0)) / 2;
      shape.HalfY[o] = static_cast<float>(r.Get(b + 4 + 2 * o, -1000, 1000, 0)) / 2;
      for (int c = 1; c <= v; ++c) {
        const int line = b + 12 + o * (2 * v + 1) + 2 * (c - 1);
        shape.CellX[o][c] = static_cast<std::int8_t>(r.Get(line, -100, 100, 0) - 5);
        shape.CellY[o][c] = static_cast<std::int8_t>(r.Get(line + 1, -100, 100, 0) - 5);
      }
    }
    b += 15 + 8 * v;
  }
  if (!r.Ok()) {
    SilhouetteLoadError = r.Error();
    ReportError(SilhouetteLoadError);
    return;
  }
  std::copy(std::begin(shapes), std::end(shapes), std::begin(SilhouetteStones));
}

void main_game_internal::ClearCoverageGrid() {
  for (int x = std::max<int>(GridMinX, GRID_MIN_COLUMN); x <= std::min<int>(GridMaxX, GRID_MAX_COLUMN); ++x)
    for (int y = std::max<int>(GridMinY, GRID_MIN_ROW); y <= std::min<int>(GridMaxY, GRID_MAX_ROW); ++y)
      CoverageCell(x, y) = false;
}

void TMainGame::CheckSilhouetteCoverage() {
  StoneOutsideSilhouette = false;
  ClearCoverageGrid();
  const int placed = std::clamp(PlacedCount, 0, MAX_STONES);
  for (int i = 1; i <= placed; ++i) {
    const TD3DXMatrix& m = StoneMatrices[i];
    const int o = Orientation(m.m[0][0], m.m[0][1]);
    if (o < 0) continue;  // turned out of the plane of the outline
    const int k = KindAt(i);
    if (k < 1 || k > MAX_KINDS) continue;
    const int id = Level.ShapeRanks[k];
    if (id < 1 || id > MAX_KINDS) continue;
    const TSilhouetteShape& shape = SilhouetteStones[id];
    int gx0 = 0, gy0 = 0;
    if (!GridRound(m.m[3][0] - shape.HalfX[o] - 0.5f, gx0) || !GridRound(m.m[3][1] - shape.HalfY[o] - 1.0f, gy0)) {
      StoneOutsideSilhouette = true;  // a stone nowhere near the grid
      continue;
    }
    for (int c = 1; c <= std::min<int>(shape.CellCount, MAX_SILHOUETTE_CELLS); ++c) {
      const int gx = gx0 + shape.CellX[o][c], gy = gy0 + shape.CellY[o][c];
      if (!InGrid(gx, gy) || !GridCell(gx, gy))
        StoneOutsideSilhouette = true;
      else
        CoverageCell(gx, gy) = !SilhouetteMarkValue;
    }
  }
}

void TMainGame::RateModelMatch() {
  ModelMatchScore = 0;
  int best = 1;
  ModelMatchOffsetX = ModelSockleMatrix.m[3][0];
  ModelMatchOffsetZ = ModelSockleMatrix.m[3][2];
  const int models = std::min<int>(ModelStoneCount, MAX_STONES);
  for (int j = 1; j <= models; ++j) ModelStoneFree[j] = true;
  const int placed = std::clamp(PlacedCount, 0, MAX_STONES);
  const float sockleY = ModelSockleMatrix.m[3][1];
  for (int i = 1; i <= placed; ++i) {
    const TD3DXMatrix& P = StoneMatrices[i];
    const int k = KindAt(i);
    float d = 100000000.0f;
    for (int j = 1; j <= models; ++j) {
      if (ModelStoneKinds[j] != k || !ModelStoneFree[j]) continue;
      const TD3DXMatrix& M = ModelStoneMatrices[j];
      const float dx = M.m[3][0] - ModelMatchOffsetX - P.m[3][0];
      const float dy = M.m[3][1] - P.m[3][1] - sockleY;
      const float dz = M.m[3][2] - ModelMatchOffsetZ - P.m[3][2];
      const float e = std::sqrt(dx * dx + 5 * dy * dy + dz * dz);
      if (e < d) {
        d = e;
        best = j;
      }
    }
    // The angle term by the kind's symmetry: none, a half turn, a quarter turn.
    const float cm = ModelStoneMatrices[best].m[0][0], cs = P.m[0][0];
    float a = 0;
    switch (k >= 1 && k <= MAX_KINDS ? KindSymmetry[k] : 0) {
      case 0:
        a = std::fabs(cm - cs);
        break;
      case 1:
        a = std::fabs(std::fabs(cm) - std::fabs(cs));
        break;
      case 2: {
        const float diff = cm - cs;
        const float f = std::fabs(diff - std::trunc(diff));
        a = f > 0.5f ? 1 - f : f;
        break;
      }
      default:
        a = 0;  // no defined symmetry: no angle term
        break;
    }
    if (d < ModelDistanceTolerance) d = 0;
    if (a < ModelAngleTolerance) a = 0;
    if (i == 1 && ModelMatchCheck) {
      // The first stone anchors the model: a tower built beside it but alike scores nothing.
      d = 0;
      ModelMatchOffsetX = ModelStoneMatrices[best].m[3][0] - P.m[3][0];
      ModelMatchOffsetZ = ModelStoneMatrices[best].m[3][2] - P.m[3][2];
    }
    if (best >= 1 && best <= MAX_STONES) ModelStoneFree[best] = false;
    ModelMatchScore += d + a;
  }
  if (placed > 0) ModelMatchScore = ModelMatchScore / static_cast<float>(placed) * ModelMatchFactor;
  if (!(ModelMatchScore <= 9999)) ModelMatchScore = 9999;  // the cap; not a number counts as the cap
  if (ModelMatchScore > ModelMatchLimit && ModelMatchCheck) {
    if (SoundOn) StopSound(SOUND_STABILITY_LOOP);
    SetGameOver(255);
  }
}
