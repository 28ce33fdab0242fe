// The silhouette and model-tower checks, on the cell tables of the sample data's StSil.txt.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/u_Encrypt.h"
#include "tests/unit/play_fixture.h"

namespace {

class TemplateChecks : public TPlayFixture {
 protected:
  void SetUp() override {
    TPlayFixture::SetUp();
    TDataWriter(".").WriteLines("StSil.txt", SilhouetteCellLines());
    Game.LoadSilhouetteStones();
    ASSERT_EQ(SilhouetteLoadError, "");
    // Kinds 1 box, 2 bar, 3 L: their shape ids are their ranks.
    Level.KindCount = 3;
    for (int k = 1; k <= 3; ++k) Level.ShapeRanks[k] = static_cast<std::uint8_t>(k);
    PlacedCount = 0;
    SilhouetteMarkValue = false;
    for (auto& column : SilhouetteGrid)
      for (bool& cell : column) cell = false;
  }
  void Grid(int minX, int maxX, int minY, int maxY) {
    GridMinX = static_cast<std::int8_t>(minX);
    GridMaxX = static_cast<std::int8_t>(maxX);
    GridMinY = static_cast<std::int8_t>(minY);
    GridMaxY = static_cast<std::int8_t>(maxY);
    for (int x = minX; x <= maxX; ++x)
      for (int y = minY; y <= maxY; ++y) GridCell(x, y) = true;
  }
  // A placed stone of kind k at (x, y) turned by degrees about z (no body: the checks read
  // the matrices).
  void Put(int k, float x, float y, float degrees = 0, float z = 0) {
    ++PlacedCount;
    StoneSequence[PlacedCount] = static_cast<std::int8_t>(k);
    D3DXMatrixRotationZ(&StoneMatrices[PlacedCount], degrees * 3.14159265f / 180);
    StoneMatrices[PlacedCount].m[3][0] = x;
    StoneMatrices[PlacedCount].m[3][1] = y;
    StoneMatrices[PlacedCount].m[3][2] = z;
  }
  std::vector<std::pair<int, int>> Covered() const {
    std::vector<std::pair<int, int>> out;
    for (int x = GRID_MIN_COLUMN; x <= GRID_MAX_COLUMN; ++x)
      for (int y = GRID_MIN_ROW; y <= GRID_MAX_ROW; ++y)
        if (CoverageCell(x, y)) out.emplace_back(x, y);
    return out;
  }
};

using Cells = std::vector<std::pair<int, int>>;

TEST_F(TemplateChecks, TheLShapeCoversItsCellsInEachOrientation) {
  Grid(-5, 5, 0, 5);
  struct Case {
    float degrees;
    Cells cells;  // the L's cells (0,0), (1,0), (0,1) turned, around (0, 2)
  } cases[] = {
      {0, {{0, 2}, {0, 3}, {1, 2}}},
      {30, {{0, 2}, {0, 3}, {1, 2}}},    // still orientation 0
      {60, {{-1, 2}, {0, 2}, {0, 3}}},   // orientation 3: x axis along +y
      {180, {{-1, 2}, {0, 1}, {0, 2}}},  // orientation 2
      {-90, {{0, 1}, {0, 2}, {1, 2}}},   // orientation 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.degrees << " degrees");
    PlacedCount = 0;
    // The body lies on the L's centre of mass, (1/3, 1/3) from the middle of its first cell,
    // which is put at (0, 2.5).
    const float a = c.degrees * 3.14159265f / 180, d = 1 / 3.0f;
    Put(3, d * std::cos(a) - d * std::sin(a), 2.5f + d * std::sin(a) + d * std::cos(a), c.degrees);
    Game.CheckSilhouetteCoverage();
    EXPECT_FALSE(StoneOutsideSilhouette);
    EXPECT_EQ(Covered(), c.cells);
  }
  // Turned out of the x-y plane: skipped.
  PlacedCount = 0;
  Put(3, 0, 2.5f);
  D3DXMatrixRotationY(&StoneMatrices[1], 3.14159265f / 2);
  StoneMatrices[1].m[3][1] = 2.5f;
  Game.CheckSilhouetteCoverage();
  EXPECT_EQ(Covered(), Cells{});
}

TEST_F(TemplateChecks, GridEdgesCountAndEverythingBeyondIsOutside) {
  Grid(-1, 1, 0, 2);
  GridCell(0, 1) = false;  // the hole of the gate
  Put(2, 0, 0.5f);         // the bar: columns -1..1 of row 0, the grid's edges
  Put(1, 1, 2.5f);         // a box on the last column and the top row
  Game.CheckSilhouetteCoverage();
  EXPECT_FALSE(StoneOutsideSilhouette);
  EXPECT_EQ(Covered(), (Cells{{-1, 0}, {0, 0}, {1, 0}, {1, 2}}));
  struct Case {
    float x, y;
  } outside[] = {{0, 1.5f}, {2, 0.5f}, {0, 3.5f}, {-2, 0.5f},
                 {std::numeric_limits<float>::quiet_NaN(), 0.5f}, {1e30f, 0.5f}, {0, -1e30f}};
  for (const Case& c : outside) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    PlacedCount = 1;
    Put(1, c.x, c.y);
    Game.CheckSilhouetteCoverage();
    EXPECT_TRUE(StoneOutsideSilhouette);
  }
  // The mark value: covered cells get its negation.
  SilhouetteMarkValue = true;
  PlacedCount = 1;
  Game.CheckSilhouetteCoverage();
  EXPECT_EQ(Covered(), Cells{});
}

TEST_F(TemplateChecks, CellTablesPastTheirLimitsAreRefused) {
  std::vector<std::string> lines = SilhouetteCellLines();
  const TSilhouetteShape before = SilhouetteStones[2];
  struct Case {
    int line;
    const char* value;
    const char* problem;
  } cases[] = {
      {1, "16", "StSil.txt, line 2: 16 is outside the range 1 to 15"},  // more shapes than there are ids
      {3, "31", "StSil.txt, line 4: 31 is outside the range 0 to 30"},  // more cells than an orientation holds
      {3, "x", "StSil.txt, line 4: \"x\" is not an integer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.problem);
    std::vector<std::string> bad = lines;
    bad[static_cast<std::size_t>(c.line)] = c.value;
    TDataWriter(".").WriteLines("StSil.txt", bad);
    Game.LoadSilhouetteStones();
    EXPECT_NE(SilhouetteLoadError.find(c.problem), std::string::npos) << SilhouetteLoadError;
  }
  lines.resize(40);  // cut short
  TDataWriter(".").WriteLines("StSil.txt", lines);
  Game.LoadSilhouetteStones();
  EXPECT_NE(SilhouetteLoadError.find(": the file ends before this line"), std::string::npos) << SilhouetteLoadError;
  EXPECT_EQ(SilhouetteStones[2].CellCount, before.CellCount);  // the tables stay as they were
}

class ModelMatch : public TemplateChecks {
 protected:
  void SetUp() override {
    TemplateChecks::SetUp();
    ModelMatchFactor = 1;
    ModelMatchCheck = false;
    ModelDistanceTolerance = 0.2f;
    ModelAngleTolerance = 0.05f;
    D3DXMatrixIdentity(&ModelSockleMatrix);
    ModelStoneCount = 0;
  }
  void Model(int k, float x, float y, float degrees = 0) {
    ++ModelStoneCount;
    ModelStoneKinds[ModelStoneCount] = static_cast<std::int8_t>(k);
    D3DXMatrixRotationZ(&ModelStoneMatrices[ModelStoneCount], degrees * 3.14159265f / 180);
    ModelStoneMatrices[ModelStoneCount].m[3][0] = x;
    ModelStoneMatrices[ModelStoneCount].m[3][1] = y;
  }
};

TEST_F(ModelMatch, ATowerBesideItsModelScoresOnlyWithoutTheCheck) {
  for (int i = 0; i < 3; ++i) Model(1, 0, 0.5f + i);
  for (int i = 0; i < 3; ++i) Put(1, 3, 0.5f + i);
  Game.RateModelMatch();
  EXPECT_NEAR(ModelMatchScore, 3, 1e-4f);  // each stone 3 units off: (3 + 3 + 3) / 3
  EXPECT_EQ(FailedStone, 0);
  ModelMatchCheck = true;
  Game.RateModelMatch();
  EXPECT_NEAR(ModelMatchScore, 0, 1e-4f);  // the first stone anchors the model
  // The factor and the limit: the check fails the attempt at once.
  ModelMatchCheck = true;
  ModelMatchFactor = 9000;
  StoneMatrices[3].m[3][0] = 3.5f;  // the top stone half a unit off the anchored model
  Game.RateModelMatch();
  EXPECT_NEAR(ModelMatchScore, 0.5f / 3 * 9000, 0.5f);
  EXPECT_EQ(FailedStone, 255);
}

TEST_F(ModelMatch, TheAngleTermByTheKindsSymmetry) {
  struct Case {
    int symmetry;
    float degrees;
    float score;
  } cases[] = {
      {1, 180, 0},  // same after a half turn
      {2, 90, 0},   // same after a quarter turn
      {0, 180, 2},  // no symmetry: cosines 1 and -1
      {0, 0, 0},
      {7, 180, 0},  // no defined class: no angle term
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << c.symmetry << ", " << c.degrees << " degrees");
    KindSymmetry[1] = static_cast<std::uint8_t>(c.symmetry);
    ModelStoneCount = 0;
    PlacedCount = 0;
    Model(1, 0, 0.5f);
    Put(1, 0, 0.5f, c.degrees);
    Game.RateModelMatch();
    EXPECT_NEAR(ModelMatchScore, c.score, 1e-4f);
  }
  // A stone whose kind has no free model stone left: the score goes to its cap.
  KindSymmetry[1] = 0;
  Put(1, 0, 1.5f);
  Game.RateModelMatch();
  EXPECT_FLOAT_EQ(ModelMatchScore, 9999);
}

}  // namespace
