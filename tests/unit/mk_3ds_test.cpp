/*
 * Each sample mesh is built in memory by the 3DS writer, turned into bytes and read back by the
 * loader, and the model that comes out is judged. One test compares it field by field with the
 * writer's own data. Others measure it instead, by volume, bounds and the placement its first keys
 * give, so an error that writer and loader share can still show. The last two tests look at the
 * paths handed out for the theme and at input that must be refused. The tests share helpers but no
 * state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/u_vx3dsloader.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/col_writer.h"

namespace {

// The byte buffer and the loader die when this returns, so the model must hold its own data. A
// failed load is recorded without stopping, since gtest's fatal ASSERT macros need a function
// returning void; the caller then goes on with whatever was loaded.
T3DModel Read(const T3DSWriter& w) {
  std::vector<std::uint8_t> b = w.Bytes();
  T3DModel m;
  T3DSLoader loader;
  EXPECT_TRUE(loader.LoadFromMemory(m, b.data(), b.size())) << loader.ErrorText();
  return m;
}

// The limit is strict and applies per axis, not to the distance. A NaN in either vector makes a
// comparison false and so counts as not near.
bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-5f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// What was written is what is read, in our frame.
TEST(Mk3dsTest, EverySampleMeshReadsBackAsWritten) {
  std::set<std::string> paths;
  for (const auto& [path, mesh] : SampleMeshes()) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(paths.insert(path).second) << "written twice";
    T3DModel m = Read(mesh);
    EXPECT_EQ(m.FirstFrame, static_cast<float>(mesh.FirstFrame));
    EXPECT_EQ(m.LastFrame, static_cast<float>(mesh.LastFrame));
    // The counts are asserted, not just expected, because the loops index both lists with the same
    // i. A mismatch ends the whole test, and the meshes after it are not checked.
    ASSERT_EQ(m.MaterialCount, static_cast<int>(mesh.Materials.size()));
    for (std::size_t i = 0; i < mesh.Materials.size(); ++i) {
      EXPECT_EQ(m.Materials[i].Name, mesh.Materials[i].Name);
      EXPECT_EQ(m.Materials[i].TextureFile, mesh.Materials[i].TextureFile);
      // Red and blue trade places when the channel order is reversed, so this pair shows such a
      // swap unless both are equal.
      EXPECT_EQ(m.Materials[i].Color.R, mesh.Materials[i].Color.R);
      EXPECT_EQ(m.Materials[i].Color.B, mesh.Materials[i].Color.B);
    }
    ASSERT_EQ(m.ObjectCount, static_cast<int>(mesh.Objects.size()));
    for (std::size_t i = 0; i < mesh.Objects.size(); ++i) {
      const T3DSWriterObject& w = mesh.Objects[i];
      const T3DObject& o = m.Objects[i];
      EXPECT_EQ(o.Name, w.Name);
      ASSERT_EQ(o.VertexCount, static_cast<int>(w.Vertices.size()));
      EXPECT_GT(o.VertexCount, 0);
      // Compared without a tolerance: the way into the file's axes and back has to return the very
      // same floats.
      for (std::size_t v = 0; v < w.Vertices.size(); ++v) EXPECT_EQ(o.Vertices[v], w.Vertices[v]);
      ASSERT_EQ(o.FaceCount, static_cast<int>(w.Faces.size()));
      for (std::size_t f = 0; f < w.Faces.size(); ++f) EXPECT_EQ(o.Faces[f], w.Faces[f]);
      // There is one coordinate pair per vertex. The loop below runs over the writer's list, which
      // therefore must not be longer than the vertex list.
      ASSERT_EQ(o.TexCoordCount, o.VertexCount);
      for (std::size_t t = 0; t < w.TexCoords.size(); ++t) {
        EXPECT_EQ(o.TexCoords[t].U, w.TexCoords[t].U);
        EXPECT_EQ(o.TexCoords[t].V, w.TexCoords[t].V);
      }
      // A negative index would wrap to a huge one in the cast below. The writer names its
      // material, the loader stores an index, so the check goes back from index to name.
      ASSERT_GE(o.MaterialIndex, 0);
      EXPECT_EQ(m.Materials[static_cast<std::size_t>(o.MaterialIndex)].Name, w.Material);
      EXPECT_EQ(o.ParentIndex, w.ParentIndex);
      EXPECT_EQ(o.Pivot, w.Pivot);
      // Every sample object has a first key of each kind to start from.
      ASSERT_EQ(o.PositionKeyCount, w.PositionKeys.size());
      ASSERT_EQ(o.ScaleKeyCount, w.ScaleKeys.size());
      ASSERT_EQ(o.RotationKeyCount, w.RotationKeys.size());
      ASSERT_GE(o.PositionKeyCount, 1);
      ASSERT_GE(o.ScaleKeyCount, 1);
      ASSERT_GE(o.RotationKeyCount, 1);
      for (std::size_t k = 0; k < w.PositionKeys.size(); ++k) {
        EXPECT_EQ(o.PositionKeys[k].Frame, w.PositionKeys[k].Frame);
        EXPECT_EQ(o.PositionKeys[k].Value, w.PositionKeys[k].Value);
      }
      for (std::size_t k = 0; k < w.RotationKeys.size(); ++k) {
        D3DXQUATERNION q;
        // The writer keeps axis and angle, the loader a quaternion, so the expected value is
        // computed here and needs a tolerance. q and -q are the same turn, but only the sign D3DX
        // gives passes.
        D3DXQuaternionRotationAxis(&q, &w.RotationKeys[k].Axis, w.RotationKeys[k].Angle);
        EXPECT_EQ(o.RotationKeys[k].Frame, w.RotationKeys[k].Frame);
        EXPECT_NEAR(o.RotationKeys[k].KeyRotation.w, q.w, 1e-6f);
        EXPECT_NEAR(o.RotationKeys[k].KeyRotation.z, q.z, 1e-6f);
      }
    }
  }
}

// The volume enclosed by a mesh, from its faces as the model builder orients them: positive
// and whole only when every face is there and wound with its normal outwards.
double SignedVolume(const T3DObject& o) {
  double v = 0;
  for (const T3DFace& f : o.Faces) {
    const D3DXVECTOR3 &A = o.Vertices[f[0]], &B = o.Vertices[f[1]], &C = o.Vertices[f[2]];
    // (C - B) x (A - B) is the face normal with twice the triangle's area as its length, so A * n
    // / 6 is the signed volume of the tetrahedron from the origin. For the unit box, 12 triangles
    // give 0.5 * 1 / 6 each, together 1. The origin may lie outside a closed mesh, as the surplus
    // parts cancel.
    D3DXVECTOR3 n, cb = C - B, ab = A - B;
    D3DXVec3Cross(&n, &cb, &ab);
    v += (double(A.x) * n.x + double(A.y) * n.y + double(A.z) * n.z) / 6.0;
  }
  return v;
}

void Bounds(const T3DObject& o, D3DXVECTOR3& lo, D3DXVECTOR3& hi) {
  // Starting from the first vertex keeps the origin out of a box that does not contain it. at()
  // throws on an object without vertices.
  lo = hi = o.Vertices.at(0);
  for (const D3DXVECTOR3& p : o.Vertices) {
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
  }
}

TEST(Mk3dsTest, SampleShapesHaveTheirSizesAndAreClosed) {
  // Twelve triangles with two sides of 0.5 and 30 degrees between them: 12 * 0.5 * 0.25 * 0.5 =
  // 0.75.
  const double prism = 12 * 0.5 * 0.25 * std::sin(2 * D3DX_PI / 12);  // area of the 12-gon, height 1
  struct Case {
    const char* what;
    T3DSWriter mesh;
    double volume;
    D3DXVECTOR3 lo, hi;
  };
  // Volume and bounds check different things: the L fills 3 of its 2 x 2 x 1 box, the T 4 of its 3
  // x 2 x 1.
  const Case cases[] = {
      {"box", SampleStone(1), 1, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"bar", SampleStone(2), 3, {-1.5f, -0.5f, -0.5f}, {1.5f, 0.5f, 0.5f}},
      // centred on their centres of mass, (1/3, 1/3) and (0, 1/4) of their first cell
      {"L", SampleStone(3), 3, {-0.5f - 1 / 3.0f, -0.5f - 1 / 3.0f, -0.5f}, {1.5f - 1 / 3.0f, 1.5f - 1 / 3.0f, 0.5f}},
      {"T", SampleStone(4), 4, {-1.5f, -0.75f, -0.5f}, {1.5f, 1.25f, 0.5f}},
      {"prism", SampleStone(5), prism, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
      {"sockle", SampleSockle(), 36, {-3, -2, -1.5f}, {3, 0, 1.5f}},  // as COLS\\SOCKLE\\DEFAULT.COL
      // the height line spans the play area, the side posts reach from above the held stone down
      {"top goal", SampleGoalMarker('T'), 28 * 0.25, {-14, -0.25f, -0.25f}, {14, 0.25f, 0.25f}},
      {"side goal", SampleGoalMarker('L'), 6 * 0.25, {-0.25f, -5, -0.25f}, {0.25f, 1, 0.25f}},
      {"silhouette cell", SampleSilhouetteCell(), 0.05, {-0.5f, 0.0f, -0.025f}, {0.5f, 1.0f, 0.025f}},
  };
  for (const Case& c : cases) {
    T3DModel m = Read(c.mesh);
    ASSERT_EQ(m.ObjectCount, 1) << c.what;
    EXPECT_NEAR(SignedVolume(m.Objects[0]), c.volume, 1e-4) << c.what;
    D3DXVECTOR3 lo, hi;
    Bounds(m.Objects[0], lo, hi);
    EXPECT_TRUE(Near(lo, c.lo)) << c.what << " min " << lo.x << "," << lo.y << "," << lo.z;
    EXPECT_TRUE(Near(hi, c.hi)) << c.what << " max " << hi.x << "," << hi.y << "," << hi.z;
  }
  // The ground: one upward face at the top of COLS\\G.COL.
  T3DModel g = Read(SampleGround());
  ASSERT_EQ(g.Objects[0].FaceCount, 2);
  for (const T3DFace& f : g.Objects[0].Faces) {
    const auto& v = g.Objects[0].Vertices;
    // Same corner order as in SignedVolume. An open surface encloses no volume, so its winding is
    // checked face by face.
    D3DXVECTOR3 n, cb = v[f[2]] - v[f[1]], ab = v[f[0]] - v[f[1]];
    D3DXVec3Cross(&n, &cb, &ab);
    EXPECT_GT(n.y, 0);
    EXPECT_EQ(v[f[0]].y, kSampleGroundHeight);
  }
}

// The model builder places a sub-object's vertices at: 3DS vertex x inverse(first-key world
// matrix) - pivot, the world matrix being scale x rotation x translation of the first keys times
// the parent's. For the mill, that must put the tower's foot and the blades' hub at their
// objects' origins, and the blades' child position must be relative to the tower.
TEST(Mk3dsTest, AddOnKeysPlaceItsObjects) {
  T3DModel m = Read(SampleAddOn());
  ASSERT_EQ(m.ObjectCount, 2);
  EXPECT_EQ(m.FirstFrame, 0.0f);
  EXPECT_EQ(m.LastFrame, 100.0f);
  const T3DObject& tower = m.Objects[0];
  const T3DObject& blades = m.Objects[1];
  EXPECT_EQ(tower.ParentIndex, -1);
  EXPECT_EQ(blades.ParentIndex, 0);

  auto local = [](const T3DObject& o) {
    D3DXMATRIX s, r, t, sr, l;
    D3DXMatrixScaling(&s, o.ScaleKeys[0].Value.x, o.ScaleKeys[0].Value.y, o.ScaleKeys[0].Value.z);
    D3DXMatrixRotationQuaternion(&r, &o.RotationKeys[0].Rotation);
    D3DXMatrixTranslation(&t, o.PositionKeys[0].Value.x, o.PositionKeys[0].Value.y, o.PositionKeys[0].Value.z);
    // D3DX multiplies row vectors from the left, so the leftmost matrix acts first: scale, then
    // rotation, then translation. Another order would also turn or scale the offset.
    D3DXMatrixMultiply(&sr, &s, &r);
    D3DXMatrixMultiply(&l, &sr, &t);
    return l;
  };
  D3DXMATRIX towerWorld = local(tower), bladesWorld;
  D3DXMATRIX bladesLocal = local(blades);
  D3DXMatrixMultiply(&bladesWorld, &bladesLocal, &towerWorld);

  auto placed = [](const T3DObject& o, const D3DXMATRIX& world) {
    D3DXMATRIX inv;
    EXPECT_NE(D3DXMatrixInverse(&inv, nullptr, &world), nullptr);
    D3DXVECTOR3 lo, hi;
    bool first = true;
    for (const D3DXVECTOR3& v : o.Vertices) {
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &v, &inv);
      // The pivot is subtracted only after the inverse, because it is given in the object's own
      // space.
      p -= o.Pivot;
      if (first) lo = hi = p;
      first = false;
      lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
      hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    return std::make_pair(lo, hi);
  };
  auto [tlo, thi] = placed(tower, towerWorld);
  // y from 0 to 5 means the foot, not the middle, sits at the origin.
  EXPECT_TRUE(Near(tlo, {-0.5f, 0, -0.5f}));
  EXPECT_TRUE(Near(thi, {0.5f, 5, 0.5f}));
  auto [blo, bhi] = placed(blades, bladesWorld);
  // Bounds symmetric in x and y put the hub at the origin. The tolerance is wider than for the
  // tower.
  EXPECT_TRUE(Near(blo, {-1.8f, -1.8f, -0.05f}, 1e-4f));
  EXPECT_TRUE(Near(bhi, {1.8f, 1.8f, 0.05f}, 1e-4f));

  // The blades turn a quarter about Z every 25 frames and are back where they started at 100.
  ASSERT_EQ(blades.RotationKeyCount, 5);
  D3DXVECTOR3 tip(1, 0, 0);
  for (int k = 0; k < 5; ++k) {
    D3DXMATRIX r;
    // Rotation must be the whole turn since the start, not the step from the key before: key 2 has
    // to take the tip to (-1, 0, 0), where a single quarter would give (0, 1, 0).
    D3DXMatrixRotationQuaternion(&r, &blades.RotationKeys[static_cast<std::size_t>(k)].Rotation);
    D3DXVECTOR3 p;
    D3DXVec3TransformCoord(&p, &tip, &r);
    EXPECT_EQ(blades.RotationKeys[static_cast<std::size_t>(k)].Frame, 25 * k);
    float a = D3DX_PI / 2 * static_cast<float>(k);
    EXPECT_NEAR(std::fabs(p.x - std::cos(a)) + std::fabs(p.y - std::sin(a)) + std::fabs(p.z), 0, 1e-4f)
        << "key " << k << ": " << p.x << "," << p.y << "," << p.z;
  }
}

TEST(Mk3dsTest, WriteSampleMeshesWritesEveryMeshTheThemeAsksFor) {
  std::vector<std::string> written;
  WriteSampleMeshes("DATAS", [&](const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // The callback receives path and bytes, so the test itself puts no file on disk.
    written.push_back(path);
    T3DModel m;
    T3DSLoader loader;
    EXPECT_TRUE(loader.LoadFromMemory(m, bytes.data(), bytes.size())) << path;
  });
  // Exact string comparison, so letter case and backslashes count. Order is free and further paths
  // are allowed.
  for (const char* want :
       {"MESHES\\STONES\\DUMMY1.H4M", "MESHES\\STONES\\DUMMY5.H4M", "Meshes\\Sockle\\DEFAULT.H4M", "Meshes\\G.H4M",
        "Meshes\\GoalT.H4M", "Meshes\\GoalL.H4M", "Meshes\\GoalR.H4M", "Meshes\\TGRStone.H4M",
        "Meshes\\MILL.ADD\\1.H4M"})
    EXPECT_NE(std::find(written.begin(), written.end(), want), written.end()) << want;
}

TEST(Mk3dsTest, WriterRefusesWhat3dsCannotHold) {
  T3DSWriter w;
  T3DSWriterObject o;
  o.Name = "Bad";
  o.Vertices = {{0, 0, 0}};
  // The face names vertex 1 while vertex 0 is the only one. Adding the object is accepted; the
  // refusal comes from Bytes().
  o.Faces = {{0, 0, 1}};
  w.Objects.push_back(o);
  EXPECT_THROW(w.Bytes(), std::invalid_argument);
  EXPECT_THROW(SampleStone(99), std::invalid_argument);
}

}  // namespace
