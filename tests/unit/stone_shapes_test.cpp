// The sample stones are the shapes they show: each stone's collision file, read by the physics
// layer, and its meshes, read by the model loader, fill the same cells within the same bounds;
// its silhouette cell table names those cells in each orientation; and a stone dropped alone on
// the sockle shows the height of its drawn shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <string>

#include "engine/u_Encrypt.h"
#include "engine/u_vxmodel.h"
#include "physics/u_wkEvent.h"
#include "platform/vcl/vcl_files.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/physics_scene.h"
#include "tests/unit/play_fixture.h"
#include "tests/unit/sample_data.h"
#include "tools/mkdata/stone_shapes.h"

namespace {

constexpr float kMargin = 0.06f;  // the probe's radius and the cylinder's twelve sides
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// The triangles of a loaded model's sub-objects in model space.
struct TMeshTriangles {
  std::vector<std::array<D3DXVECTOR3, 3>> Tris;
  explicit TMeshTriangles(const TVXModel& m) {
    for (int i = 0; i < m.ObjectCount; ++i) {
      const TVXSingleObject& o = *m.Objects[i];
      for (int f = 0; f + 2 < o.IndexCount; f += 3) {
        std::array<D3DXVECTOR3, 3> t;
        for (int k = 0; k < 3; ++k) D3DXVec3TransformCoord(&t[k], &o.Vertices[o.Indices[f + k]].Position, &o.WorldMatrix);
        Tris.push_back(t);
      }
    }
  }
  // Where the line through p along axis a (0 x, 1 y) enters and leaves the mesh: the lowest and
  // the highest crossing; NaN when it misses.
  std::pair<float, float> Crossings(D3DXVECTOR3 p, int a) const {
    float lo = kNone, hi = kNone;
    const int u = a == 0 ? 1 : 0, v = 2;  // the plane the line pierces
    auto c = [](const D3DXVECTOR3& q, int i) { return i == 0 ? q.x : i == 1 ? q.y : q.z; };
    for (const auto& t : Tris) {
      const float x0 = c(t[0], u), y0 = c(t[0], v), x1 = c(t[1], u), y1 = c(t[1], v), x2 = c(t[2], u), y2 = c(t[2], v);
      const float det = (y1 - y2) * (x0 - x2) + (x2 - x1) * (y0 - y2);
      if (std::fabs(det) < 1e-9f) continue;
      const float px = c(p, u), py = c(p, v);
      const float l0 = ((y1 - y2) * (px - x2) + (x2 - x1) * (py - y2)) / det;
      const float l1 = ((y2 - y0) * (px - x2) + (x0 - x2) * (py - y2)) / det;
      const float l2 = 1 - l0 - l1;
      if (l0 < -1e-5f || l1 < -1e-5f || l2 < -1e-5f) continue;
      const float at = l0 * c(t[0], a) + l1 * c(t[1], a) + l2 * c(t[2], a);
      lo = std::isnan(lo) ? at : std::min(lo, at);
      hi = std::isnan(hi) ? at : std::max(hi, at);
    }
    return {lo, hi};
  }
};

// A small sphere thrown at the stone's shape (a static body at the origin) from `from` along
// `dir`: where it first touches, along the axis of dir; NaN when it passes.
float Probe(const std::vector<std::uint8_t>& col, const D3DXVECTOR3& from, const D3DXVECTOR3& dir) {
  TScene s;
  auto stone = s.World.CreateMaterial();
  auto probe = s.World.CreateMaterial();
  struct TFirst : TWKEvent {
    std::optional<TKRVector> At;
    void OnEnd() override {
      TWKEvent::OnEnd();
      if (FContactCount > 0 && !At) At = FPosition;
    }
  } watch;
  stone->SetCollisionEvent(probe->GetGroupID(), &watch);
  s.Gravity.SetGravityDirection(dir.x, dir.y, dir.z);
  s.Gravity.SetGravity(20);
  s.Body(s.Shape(col), 0, At(0, 0, 0), stone->GetGroupID());
  TColWriter w;
  w.PartCount(1);
  w.Sphere(0.02f, 0.02f, 0.02f, TColWriter::Translation(0, 0, 0));
  TKRBody* p = s.Body(s.Shape(w.Bytes), 1, At(from.x, from.y, from.z), probe->GetGroupID());
  watch.WatchBody(p);
  for (int i = 0; i < 600 && !watch.HasTouched(); ++i) s.World.Update(1.0f / 480);
  if (!watch.At) return kNone;
  return dir.x != 0 ? watch.At->x : watch.At->y;
}

::testing::AssertionResult Same(float physics, float mesh) {
  if (std::isnan(physics) && std::isnan(mesh)) return ::testing::AssertionSuccess();
  if (!std::isnan(physics) && !std::isnan(mesh) && std::fabs(physics - mesh) <= kMargin)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the collision shape is met at " << physics << ", the mesh at " << mesh;
}

class StoneFiles : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    OldDir = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(SampleDataDir("stone_shapes").string()));
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
  }
  void TearDown() override {
    SetCurrentDir(OldDir);
    EngineTest::TearDown();
  }
  std::string OldDir;
};

// Every sample shape, its collision file thrown at from above, below, left and right through the
// middle of every cell row and column of its drawn mesh (and the bounds mesh), meets the mesh's
// faces there; where the mesh has no cell the throw passes both.
TEST_F(StoneFiles, CollisionShapeAndMeshesCoverTheSameCellsAndBounds) {
  for (int shape = 1; shape <= SAMPLE_STONE_SHAPES; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    const std::string id = std::to_string(shape);
    TMemoryStream file;
    file.LoadFromFile("COLS\\STONES\\" + id + ".COL");
    const std::vector<std::uint8_t> col = file.Memory;
    for (const std::string& mesh : {"MESHES\\STONES\\DUMMY" + id + ".H4M", "MESHES\\STONES\\D" + id + ".H4M"}) {
      SCOPED_TRACE(mesh);
      TVXModel model;
      ASSERT_EQ(model.LoadFromFile(mesh, 1, AssetKeyBase, false, true, false), S_OK) << model.LastError;
      const TMeshTriangles tris(model);
      const D3DXVECTOR3 lo = model.Corners[0], hi = model.Corners[6];
      EXPECT_NEAR(hi.z - lo.z, 1, 1e-4);
      // Whole cells: the bounds span whole units (the cylinder's twelve sides touch its cell).
      EXPECT_NEAR(model.Size.x, std::round(model.Size.x), kMargin);
      EXPECT_NEAR(model.Size.y, std::round(model.Size.y), 1e-4);
      const float z = 0.13f;  // off the faces' diagonals
      int met = 0;
      for (float x = lo.x + 0.5f; x < hi.x; x += 1) {
        const auto [bottom, top] = tris.Crossings({x, 0, z}, 1);
        EXPECT_TRUE(Same(Probe(col, {x, hi.y + 1, z}, {0, -1, 0}), top)) << "from above at x " << x;
        EXPECT_TRUE(Same(Probe(col, {x, lo.y - 1, z}, {0, 1, 0}), bottom)) << "from below at x " << x;
        met += !std::isnan(top);
      }
      for (float y = lo.y + 0.5f; y < hi.y; y += 1) {
        const auto [left, right] = tris.Crossings({0, y, z}, 0);
        EXPECT_TRUE(Same(Probe(col, {hi.x + 1, y, z}, {-1, 0, 0}), right)) << "from the right at y " << y;
        EXPECT_TRUE(Same(Probe(col, {lo.x - 1, y, z}, {1, 0, 0}), left)) << "from the left at y " << y;
        met += !std::isnan(left);
      }
      EXPECT_EQ(met, static_cast<int>(std::lround(model.Size.x + model.Size.y))) << "every row and column has a cell";
      // The cells of the shape's table, centred as the files centre them, lie inside the mesh.
      const std::array<float, 2> centre = SampleStoneCentre(shape);
      for (const auto& c : SampleStoneCells(shape)) {
        const float cx = static_cast<float>(c[0]) - centre[0], cy = static_cast<float>(c[1]) - centre[1];
        const auto [bottom, top] = tris.Crossings({cx, 0, z}, 1);
        EXPECT_TRUE(bottom <= cy - 0.5f + 1e-4f && top >= cy + 0.5f - 1e-4f) << "cell " << c[0] << ", " << c[1];
      }
    }
  }
}

// The silhouette test finds every sample stone's own cells, in each of the four orientations
// and a little off the grid, from the cell table StSil.txt of the sample data.
class StoneCells : public TPlayFixture {};

TEST_F(StoneCells, TheCellTableNamesEachStonesCellsInEveryOrientation) {
  ASSERT_TRUE(SetCurrentDir(SampleDataDir("stone_shapes").string()));
  Game.LoadSilhouetteStones();
  ASSERT_EQ(SilhouetteLoadError, "");
  GridMinX = GRID_MIN_COLUMN;
  GridMaxX = GRID_MAX_COLUMN;
  GridMinY = GRID_MIN_ROW;
  GridMaxY = GRID_MAX_ROW;
  for (int x = GRID_MIN_COLUMN; x <= GRID_MAX_COLUMN; ++x)
    for (int y = GRID_MIN_ROW; y <= GRID_MAX_ROW; ++y) GridCell(x, y) = true;
  for (int shape = 1; shape <= SAMPLE_STONE_SHAPES; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    SetKinds({{shape, 1, 0}});
    Level.ShapeRanks[1] = static_cast<std::uint8_t>(shape);  // as a template of the shape names it
    for (int o = 0; o < 4; ++o)
      for (const float jitter : {0.0f, 0.12f, -0.12f}) {
        SCOPED_TRACE(testing::Message() << "quarter turns " << o << ", off the grid by " << jitter);
        // The stone's first cell in the middle of column 2, row 5; its centre of mass turned with it.
        const float a = static_cast<float>(o) * 3.14159265f / 2;
        const std::array<float, 2> m = SampleStoneCentre(shape);
        const float px = 2 + m[0] * std::cos(a) - m[1] * std::sin(a) + jitter;
        const float py = 5.5f + m[0] * std::sin(a) + m[1] * std::cos(a) - jitter;
        PlacedCount = 1;
        StoneSequence[1] = 1;
        D3DXMatrixRotationZ(&StoneMatrices[1], a);
        StoneMatrices[1].m[3][0] = px;
        StoneMatrices[1].m[3][1] = py;
        Game.CheckSilhouetteCoverage();
        std::set<std::pair<int, int>> covered, wanted;
        for (int x = GRID_MIN_COLUMN; x <= GRID_MAX_COLUMN; ++x)
          for (int y = GRID_MIN_ROW; y <= GRID_MAX_ROW; ++y)
            if (CoverageCell(x, y)) covered.insert({x, y});
        for (const auto& c : SampleStoneCells(shape)) {  // the cell turned with the stone
          const int co = o == 0 ? 1 : o == 2 ? -1 : 0, si = o == 1 ? 1 : o == 3 ? -1 : 0;
          wanted.insert({2 + co * c[0] - si * c[1], 5 + si * c[0] + co * c[1]});
        }
        EXPECT_EQ(covered, wanted);
        EXPECT_FALSE(StoneOutsideSilhouette);
      }
  }
  PlacedCount = 0;
}

// The outline draws its cell mesh at (column, row). The stone cell that covers column 2, row 5
// (the test above) is the unit square around (2, 5.5): the drawn square must be that square.
TEST_F(StoneFiles, TheOutlinesCellIsDrawnOverTheStoneCellThatCoversIt) {
  TVXModel cell;
  ASSERT_EQ(cell.LoadFromFile("Meshes\\TGRStone.H4M", 1, AssetKeyBase, false, true, false), S_OK) << cell.LastError;
  const D3DXVECTOR3 lo = cell.Corners[0], hi = cell.Corners[6];
  EXPECT_NEAR(2 + lo.x, 1.5f, 1e-4f);
  EXPECT_NEAR(2 + hi.x, 2.5f, 1e-4f);
  EXPECT_NEAR(5 + lo.y, 5.0f, 1e-4f) << "the outline's cells are drawn below the stones that fill them";
  EXPECT_NEAR(5 + hi.y, 6.0f, 1e-4f);
}

// A stone of each sample shape, held over the sockle as the level hands it and dropped with
// Space, comes to rest with the HUD showing the height of its drawn mesh.
class StoneDrop : public TPlayFixture {};

TEST_F(StoneDrop, AStoneAloneOnTheSockleShowsItsDrawnHeight) {
  Language = 0;
  for (int shape = 1; shape <= SAMPLE_STONE_SHAPES; ++shape) {
    SCOPED_TRACE("shape " + std::to_string(shape));
    SetKinds({{shape, 2, 0}});
    SetStones({1, 1});
    float low = 1e9f, high = -1e9f;
    const T3DSWriter stone = SampleStone(shape);
    for (const D3DXVECTOR3& v : stone.Objects[0].Vertices) {
      low = std::min(low, v.y);
      high = std::max(high, v.y);
    }
    Game.StartLevel();
    Run(1.0f);
    ASSERT_NE(HeldStoneBody, nullptr);
    Hold(DIK_SPACE);
    Frame();
    Hold(DIK_SPACE, false);
    ASSERT_EQ(PlacedCount, 1);
    Run(3);
    const TKRVector v = StoneBodies[1]->GetVelocity();
    EXPECT_LT(D3DXVec3Length(&v), 0.05f);
    EXPECT_NEAR(Pos(StoneBodies[1].get()).y, -low, 0.03f) << "its lowest face on the sockle's top";
    EXPECT_NEAR(TowerHeight, high - low, 0.03f);
    EXPECT_EQ(MenuLines[4].Text, "HEIGHT: " + std::to_string(std::lround(high - low)));
  }
}

}  // namespace
