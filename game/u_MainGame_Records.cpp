#include "game/u_MainGame.h"
#include "engine/u_error.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

#include <sys/stat.h>

#include "engine/u_Encrypt.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"

using namespace main_game_internal;

// ---- Records, level range and player settings ----

TLevelTable<std::uint16_t> BestScores;
TLevelTable<float> BestHeights;
TLevelTable<std::uint8_t> BestStoneCounts;
TLevelTable<std::string> RecordHolders;
bool SilhouetteGrid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1] = {};
std::int8_t GridMinX = 0, GridMaxX = 0, GridMinY = 0, GridMaxY = 0, GridWidth = 0, GridHeight = 0;
std::uint16_t GridCellCount = 0;
std::uint8_t LevelsetIndex = 0;
bool ShowManualFirst = false;
bool OnlyDefaultGraphics = false;

namespace {

const char* const kDefaultHolder = "JOHN DOE";

std::string LevelFileName(int level) { return "LEVELS\\" + LevelsetName() + "\\" + std::to_string(level) + ".LVL"; }
std::string TemplateFileName(int level) {
  return "LEVELS\\" + LevelsetName() + "\\TGR\\" + std::to_string(level) + ".RTG";
}

// The largest coordinate or height a record or template may hold: no stone of the physics
// world (600 wide, 350 high) gets that far from the sockle, nor any entry of a stone's rotation.
constexpr float RECORD_MAX_COORDINATE = 1000.0f;

// The lines of a record or template file. A file with fewer lines than its counts promise, or
// with a value that is not a number in its range, is ignored as a whole; Ints keeps the first
// bad line.
struct TLineReader {
  TLineReader(const TStringList& lines, const std::string& fileName) : Ints(lines, fileName) {}
  TIntegerLines Ints;
  bool Ok() const { return Ints.Ok(); }
  std::int64_t Int(int i, std::int64_t lo, std::int64_t hi) { return Ints.Get(i, lo, hi, lo); }
  // A number within lo to hi.
  float Float(int i, float lo = -RECORD_MAX_COORDINATE, float hi = RECORD_MAX_COORDINATE) {
    if (!Ints.Has(i)) return 0;
    float v = 0;
    if (!ReadLevelFloat(Ints.Text(i), v) || !(v >= lo && v <= hi)) {
      Ints.Fail(i, "not a number in " + RecordFloatText(lo) + " to " + RecordFloatText(hi));
      return 0;
    }
    return v;
  }
  TD3DXMatrix Matrix(int first) {
    TD3DXMatrix m;
    for (int k = 0; k < 16; ++k) (&m.m[0][0])[k] = Float(first + k);
    return m;
  }
};

void ReportIgnored(const TLineReader& r) { ReportError(r.Ints.Error() + "; the file is ignored"); }

}  // namespace

std::string RecordFloatText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

namespace {
// The files this run found but could not read: each by its full path and, while it is there, by
// which file it is (device, inode, time of its last write), so that a file written anew since
// then is another one.
std::set<std::string> UnreadFiles;
std::string FileKey(const std::string& name) {
  const std::string path = ResolvePath(name);
  std::error_code error;
  std::string key = std::filesystem::absolute(path, error).lexically_normal().string();
  struct stat st;
  if (::stat(path.c_str(), &st) == 0)
    key += ":" + std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino) + ":" + std::to_string(st.st_mtim.tv_sec) +
           "." + std::to_string(st.st_mtim.tv_nsec);
  return key;
}
}  // namespace

bool ReadDataLines(const std::string& name, TStringList& lines) {
  if (!FileExists(name) && !DirectoryExists(name)) return false;
  try {
    Encrypt->LoadStringList(name, 1, lines, DataKeyBase, false, true);
  } catch (const Exception& e) {
    lines.Clear();
    if (UnreadFiles.insert(FileKey(name)).second)
      ReportError(name + ": the file is there but cannot be read (" + e.what() +
                  "); it is kept as it is and not saved over");
    return false;
  }
  return true;
}

void SaveDataLines(const std::string& name, const TStringList& lines) {
  if (UnreadFiles.count(FileKey(name)) != 0)
    throw EFCreateError(name, "The file there could not be read; it is kept as it is");
  Encrypt->SaveStringList(name, 0, lines, DataKeyBase, false, true);
}

std::string RecordFileName(int level) {
  return "LEVELS\\" + LevelsetName() + "\\HISCORE\\" + std::to_string(level) + ".REC";
}

void TMainGame::SaveRecord() {
  const int L = Level.Number;
  const int N = std::clamp(PlacedCount, 0, MAX_STONES);
  BestHeights[L] = TowerHeight;
  BestStoneCounts[L] = static_cast<std::uint8_t>(N);
  RecordHolders[L] = PlayerName;
  NewRecord = false;
  // The new file replaces the old one only once it is written whole: a failed save keeps the
  // old record.
  const std::string file = RecordFileName(L);

  TD3DXMatrix sockle;
  D3DXMatrixIdentity(&sockle);
  if (SockleBody) sockle = SockleBody->GetMatrix();
  const float refX = sockle._41, refZ = sockle._43;
  TStringList lines;
  lines.Add(RecordFloatText(BestHeights[L]));
  lines.Add(std::to_string(BestStoneCounts[L]));
  lines.Add(std::to_string(BestScores[L]));
  lines.Add(RecordHolders[L]);
  lines.Add(std::to_string(N));
  for (int i = 1; i <= N; ++i) lines.Add(std::to_string(StoneSequence[i]));
  auto addMatrix = [&](TD3DXMatrix m) {
    m._41 -= refX;
    m._43 -= refZ;
    for (int k = 0; k < 16; ++k) lines.Add(RecordFloatText((&m.m[0][0])[k]));
  };
  for (int i = 1; i <= N; ++i) {
    TD3DXMatrix m;
    D3DXMatrixIdentity(&m);
    if (StoneBodies[i]) m = StoneBodies[i]->GetMatrix();
    addMatrix(m);
  }
  addMatrix(sockle);
  // The record stands in the tables for the rest of the run even when the file cannot be
  // written; a levelset without its HISCORE folder gets one.
  try {
    ForceDirectories(ExtractFilePath(file));
    SaveDataLines(file, lines);
  } catch (const Exception& e) {
    ReportError(std::string("the record was not saved: ") + e.what());
  }
}

void TMainGame::LoadBests() {
  for (int n = 1; n <= TLevelTable<int>::Last; ++n) {
    BestHeights[n] = 0;
    BestStoneCounts[n] = 0;
    BestScores[n] = 0;
    RecordHolders[n] = kDefaultHolder;
    TStringList lines;
    if (!ReadDataLines(RecordFileName(n), lines)) continue;
    TLineReader r(lines, RecordFileName(n));
    float height = r.Float(0, 0, RECORD_MAX_COORDINATE);
    auto count = static_cast<std::uint8_t>(r.Int(1, 0, 255));
    auto score = static_cast<std::uint16_t>(r.Int(2, 0, 65535));
    const std::string holder = r.Ints.Text(3);
    if (!r.Ok()) {  // a damaged record keeps the reset values
      ReportIgnored(r);
      continue;
    }
    BestHeights[n] = height;
    BestStoneCounts[n] = count;
    BestScores[n] = score;
    RecordHolders[n] = holder.substr(0, MAX_PLAYER_NAME);
  }
  UpdateUnlockedLevel();
}

void TMainGame::LoadRecordTower() {
  const int L = Level.Number;
  Level.ShowModelTower = false;
  const std::string recordFile = RecordFileName(L), templateFile = TemplateFileName(L);
  const bool haveRecord = FileExists(recordFile), haveTemplate = FileExists(templateFile);
  if (!haveRecord && !haveTemplate) {
    Level.HasSilhouette = false;  // not the silhouette level played before it
    return;
  }

  TStringList lines;
  if (!ReadDataLines(haveTemplate ? templateFile : recordFile, lines)) return;
  const std::string& firstFile = haveTemplate ? templateFile : recordFile;
  TLineReader r(lines, firstFile);
  const int N = static_cast<int>(r.Int(4, 0, MAX_STONES));
  if (!r.Ok()) return ReportIgnored(r);

  // Everything is read into a staging copy first: a damaged file leaves the model tower and
  // the grid as the caller set them.
  std::int8_t kinds[MAX_STONES + 1] = {};
  std::uint8_t ranks[MAX_KINDS + 1] = {};
  bool grid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1];
  std::memcpy(grid, SilhouetteGrid, sizeof grid);
  std::int8_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::uint16_t cells = 0;
  bool showModel = false;

  if (haveTemplate) {
    // Ranks of the level's shape ids in ascending order; each template shape id becomes the
    // rank it has, which is the kind of that model stone.
    bool present[MAX_KINDS + 1] = {};
    for (int k = 1; k <= Level.KindCount && k <= MAX_KINDS; ++k)
      if (Level.KindShape[k] >= 1 && Level.KindShape[k] <= MAX_KINDS) present[Level.KindShape[k]] = true;
    std::uint8_t rank = 0, rankOf[MAX_KINDS + 1] = {};
    for (int id = 1; id <= MAX_KINDS; ++id)
      if (present[id]) {
        ranks[++rank] = static_cast<std::uint8_t>(id);
        rankOf[id] = rank;
      }
    for (int i = 1; i <= N; ++i) {
      int id = static_cast<int>(r.Int(4 + i, 1, MAX_KINDS));
      if (!r.Ok()) return ReportIgnored(r);
      if (rankOf[id] == 0) {
        r.Ints.Fail(4 + i, "shape id " + std::to_string(id) + " is the shape of none of the level's kinds");
        return ReportIgnored(r);
      }
      kinds[i] = static_cast<std::int8_t>(rankOf[id]);
    }
    const int g = 22 + 17 * N;
    minX = static_cast<std::int8_t>(r.Int(g, 1, 31) - 16);
    maxX = static_cast<std::int8_t>(r.Int(g + 1, 1, 31) - 16);
    maxY = static_cast<std::int8_t>(r.Int(g + 2, GRID_MIN_ROW, GRID_MAX_ROW));
    minY = static_cast<std::int8_t>(r.Int(g + 3, GRID_MIN_ROW, GRID_MAX_ROW));
    if (!r.Ok()) return ReportIgnored(r);
    int line = g + 5;
    for (int x = minX; x <= maxX; ++x)
      for (int y = minY; y <= maxY; ++y) {
        bool set = r.Int(line++, INT32_MIN, INT32_MAX) != 0;
        grid[x - GRID_MIN_COLUMN][y - GRID_MIN_ROW] = set;
        if (set) ++cells;
      }
    if (!r.Ok()) return ReportIgnored(r);
  }

  // A template level with a record shows the record tower; its grid stays the template's.
  TStringList recordLines;
  const TStringList* tower = &lines;
  int towerCount = N;
  if (haveTemplate) {
    if (haveRecord && ReadDataLines(recordFile, recordLines)) {
      TLineReader rr(recordLines, recordFile);
      towerCount = static_cast<int>(rr.Int(4, 0, MAX_STONES));
      for (int i = 1; i <= towerCount; ++i) kinds[i] = static_cast<std::int8_t>(rr.Int(4 + i, -128, 127));
      if (!rr.Ok()) return ReportIgnored(rr);
      tower = &recordLines;
      showModel = true;
    } else {
      showModel = RecordGhost;
    }
  } else {
    for (int i = 1; i <= N; ++i) kinds[i] = static_cast<std::int8_t>(r.Int(4 + i, -128, 127));
    showModel = true;
  }

  TLineReader t(*tower, tower == &lines ? firstFile : recordFile);
  TD3DXMatrix matrices[MAX_STONES + 1];
  const float s = Level.UpsideDown ? -1.0f : 1.0f;
  auto offset = [&](TD3DXMatrix m) {
    m._41 += Level.ModelOffset[0] * s;
    m._42 += Level.ModelOffset[1];
    m._43 += Level.ModelOffset[2];
    return m;
  };
  for (int i = 1; i <= towerCount; ++i) matrices[i] = offset(t.Matrix(5 + towerCount + 16 * (i - 1)));
  TD3DXMatrix sockle = offset(t.Matrix(5 + 17 * towerCount));
  if (!r.Ok()) return ReportIgnored(r);
  if (!t.Ok()) return ReportIgnored(t);

  // The whole file read: make it the model tower.
  Level.IsTemplateLevel = haveTemplate;
  Level.HasSilhouette = haveTemplate;
  Level.ShowModelTower = showModel;
  if (haveTemplate) {
    std::memcpy(Level.ShapeRanks, ranks, sizeof ranks);
    std::memcpy(SilhouetteGrid, grid, sizeof grid);
    GridMinX = minX;
    GridMaxX = maxX;
    GridMinY = minY;
    GridMaxY = maxY;
    GridWidth = static_cast<std::int8_t>(maxX - minX + 1);
    GridHeight = static_cast<std::int8_t>(maxY - minY + 1);
    GridCellCount = cells;
  }
  ModelStoneCount = static_cast<std::uint8_t>(towerCount);
  for (int i = 1; i <= towerCount; ++i) {
    ModelStoneKinds[i] = kinds[i];
    ModelStoneMatrices[i] = matrices[i];
  }
  ModelSockleMatrix = sockle;
  if (Level.IsTemplateLevel) {
    Level.RequiredStones = ModelStoneCount;
    Level.StoneLimit = static_cast<std::int16_t>(-ModelStoneCount);
    Level.MinLeft = Level.MinRight = Level.MinHeight = 0;
    Level.MaxLeft = Level.MaxRight = Level.MaxHeight = 0;
  }
}

void TMainGame::ScanLevels() {
  Level.FirstNumber = 100;
  Level.LastNumber = 0;  // not the last level of the set scanned before
  for (int n = -5; n <= 255; ++n) {
    if (!FileExists(LevelFileName(n))) continue;
    if (n < Level.FirstNumber) Level.FirstNumber = static_cast<std::int8_t>(n);
    if (n >= 0) Level.LastNumber = static_cast<std::uint8_t>(n);
  }
}

std::int16_t TMainGame::StepLevelNumber(bool Forward) {
  const int n = Level.Number;
  if (Forward) return static_cast<std::int16_t>(n < Level.LastNumber ? n + 1 : n);
  return static_cast<std::int16_t>(n > Level.FirstNumber ? n - 1 : n);
}

namespace {

// True when the scanned levelset holds at least one level.
bool SetHasLevels() { return Level.FirstNumber <= Level.LastNumber; }

// The level to start the scanned levelset at: n when the set has that level, else level 1 when it
// has that, else the set's lowest level.
std::int16_t LevelInSet(std::int64_t n) {
  if (n >= Level.FirstNumber && n <= Level.LastNumber && FileExists(LevelFileName(static_cast<int>(n))))
    return static_cast<std::int16_t>(n);
  if (FileExists(LevelFileName(1))) return 1;
  return Level.FirstNumber;
}

}  // namespace

bool TMainGame::CurrentSetHasLevels() { return SetHasLevels(); }

std::int16_t TMainGame::FirstLevelOfSet() { return LevelInSet(1); }

bool TMainGame::SelectFirstLevelset() {
  for (int i = 0; Levelsets && i < Levelsets->Count() && i <= UINT8_MAX; ++i) {
    LevelsetIndex = static_cast<std::uint8_t>(i);
    ScanLevels();
    if (SetHasLevels()) {
      Level.Number = LevelInSet(1);
      return true;
    }
  }
  LevelsetIndex = 0;
  ScanLevels();
  return false;
}

void TMainGame::LoadSettings() {
  bool preselected = false;
  // A levelset that is named but no longer there (or holds no level) is taken as a missing
  // value: the first set that holds a level, at its first level, with its preview, so that a
  // game can start. What was replaced is said on standard error.
  auto firstSet = [this](const std::string& file, const std::string& named) {
    if (!SelectFirstLevelset()) return;
    ReportError(file + ": the levelset \"" + named + "\" is missing or holds no level; level " +
                std::to_string(Level.Number) + " of " + LevelsetName() + " is taken");
    LoadLevel(true);
  };
  // Selects the levelset of that name (compared without case) when it holds a level; otherwise
  // the current set stays.
  auto select = [this](const std::string& name) {
    const std::uint8_t before = LevelsetIndex;
    for (int i = 0; Levelsets && i < Levelsets->Count() && i <= UINT8_MAX; ++i) {
      if (!SameTextAscii((*Levelsets)[i], name)) continue;
      LevelsetIndex = static_cast<std::uint8_t>(i);
      ScanLevels();
      if (SetHasLevels()) return true;
    }
    if (LevelsetIndex != before) {
      LevelsetIndex = before;
      ScanLevels();
    }
    return false;
  };
  TStringList nls;
  if (ReadDataLines("NLS.CFG", nls)) {
    if (nls.Count() > 0 && select(nls[0])) {
      Level.Number = 0;
      Level.Number = StepLevelNumber(true);
      LoadLevel(true);
      preselected = true;
    } else {
      ReportError("NLS.CFG: the levelset \"" + (nls.Count() > 0 ? nls[0] : std::string()) +
                  "\" is missing or holds no level; it is not preselected");
    }
    DeleteFile("NLS.CFG");
  }
  const std::string file = ProgramTitle + ".CFG";
  TStringList cfg;
  if (!ReadDataLines(file, cfg)) return;  // the set and level of the game defaults stay
  auto line = [&](int i) { return i < cfg.Count() ? cfg[i] : std::string(); };
  if (!preselected) {
    if (select(line(0))) {
      // A number that names no level of the set is taken as a missing one.
      std::int64_t n = 1;
      const bool number = TryStrToInt64(line(1), n);
      Level.Number = LevelInSet(number ? n : 1);
      if (!number || Level.Number != n)
        ReportError(file + ": the levelset " + LevelsetName() + " has no level \"" + line(1) + "\"; level " +
                    std::to_string(Level.Number) + " is taken");
      LoadLevel(true);
    } else {
      firstSet(file, line(0));
    }
  }
  PlayerName = line(2).substr(0, MAX_PLAYER_NAME);
  PlayerNameBackup = PlayerName;
  std::int64_t b = 0;
  ShowManualFirst = TryStrToInt64(line(3), b) && b != 0;
  OnlyDefaultGraphics = TryStrToInt64(line(4), b) && b != 0;
}

void TMainGame::SaveSettings() {
  const std::string file = ProgramTitle + ".CFG";
  TStringList cfg;
  cfg.Add(LevelsetName());
  cfg.Add(std::to_string(Level.Number));
  cfg.Add(PlayerName);
  cfg.Add(ShowManualFirst ? "-1" : "0");
  cfg.Add(OnlyDefaultGraphics ? "-1" : "0");
  try {
    SaveDataLines(file, cfg);
  } catch (const Exception& e) {
    ReportError(std::string("the player settings were not saved: ") + e.what());
  }
}
