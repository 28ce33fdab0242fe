// Shadow volumes on the recording device: the outline edges of a cube lit from one side and from
// a corner, the extruded quads, welding against the corner pairs, the edge list rules, the full
// store, bad models, and the device calls of the stencil passes and the darkening quad.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>

#include "engine/u_shadowvolumes.h"
#include "engine/u_vxmodel.h"
#include "engine_fixture.h"
#include "shadow_models.h"

namespace {

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-4f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

// The cube -0.5..0.5 with its 8 corners shared by the 12 triangles (corner i has x from bit 0,
// y from bit 1, z from bit 2).
T3DObject SharedCube() {
  T3DObject o;
  o.Name = "Cube";
  o.ParentIndex = -1;
  for (int i = 0; i < 8; ++i) o.Vertices.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  // Each side: the axis bit, its value, and the four corners around it.
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      int b1 = 1 << ((axis + 1) % 3), b2 = 1 << ((axis + 2) % 3), base = side ? 1 << axis : 0;
      std::uint32_t q[4] = {std::uint32_t(base), std::uint32_t(base | b1), std::uint32_t(base | b1 | b2),
                            std::uint32_t(base | b2)};
      D3DXVECTOR3 out(0, 0, 0);
      (&out.x)[axis] = side ? 1.0f : -1.0f;
      o.Faces.push_back(Wound(o.Vertices, q[0], q[1], q[2], out));
      o.Faces.push_back(Wound(o.Vertices, q[0], q[2], q[3], out));
    }
  o.VertexCount = 8;
  o.FaceCount = 12;
  return o;
}

// The same cube flat-shaded: every triangle has three corners of its own (36 vertices at the 8
// positions), as the 3DS reader makes them for faces that share no smoothing group.
T3DObject FlatCube() {
  T3DObject shared = SharedCube(), o;
  o.Name = "Flat";
  o.ParentIndex = -1;
  for (const T3DFace& f : shared.Faces) {
    const std::uint32_t base = static_cast<std::uint32_t>(o.Vertices.size());
    for (std::uint32_t c : f) o.Vertices.push_back(shared.Vertices[c]);
    o.Faces.push_back({base, base + 1, base + 2});
  }
  o.VertexCount = static_cast<std::int32_t>(o.Vertices.size());
  o.FaceCount = 12;
  return o;
}

using Edge = std::pair<int, int>;  // corner indices, smaller first
std::set<Edge> Undirected(const TShadowVolume& sv, int object) {
  std::set<Edge> s;
  for (int k = 0; k < sv.EdgeCounts[object]; ++k) {
    int a = sv.EdgeLists[object][2 * k], b = sv.EdgeLists[object][2 * k + 1];
    s.insert({std::min(a, b), std::max(a, b)});
  }
  return s;
}

class ShadowVolumeTest : public EngineTest {
 protected:
  TVXModel* model = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
  }
  void TearDown() override {
    delete model;
    model = nullptr;
    EngineTest::TearDown();
  }
  void Load(std::vector<T3DObject> objects) {
    model = new TVXModel();
    ASSERT_EQ(model->Build(ModelOf(std::move(objects)), false), S_OK) << model->LastError;
  }
  void Place(const D3DXMATRIX& m) { model->SetMatrix(m); }
};

TEST_F(ShadowVolumeTest, CubeLitFromOneSideKeepsTheFourEdgesOfTheLitFace) {
  Load({SharedCube()});
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  Place(id);
  TShadowVolume sv(model, 1);
  ASSERT_EQ(sv.EdgeLists.size(), 1u);
  EXPECT_EQ(sv.EdgeLists[0].size(), 6u * 12u);

  // A light at +x, level with the cube's centre: every face but +x is turned away from it (the
  // top and bottom see it from behind their planes), so the outline is the rim of the +x face.
  const D3DXVECTOR3 light(20, 0, 0);
  sv.Build(light);
  EXPECT_EQ(sv.EdgeCounts[0], 4);
  const std::set<Edge> rim{{1, 3}, {3, 7}, {5, 7}, {1, 5}};
  EXPECT_EQ(Undirected(sv, 0), rim);
  ASSERT_EQ(sv.VertexCount, 24);

  // Each edge (P, Q) becomes (P, Q, P - E) and (Q, Q - E, P - E), E = 10 x the light here.
  const D3DXVECTOR3 E = light * 10.0f;
  const auto& v = model->Objects[0]->Vertices;
  for (int k = 0; k < 4; ++k) {
    const D3DXVECTOR3* t = &sv.Vertices[6 * k];
    D3DXVECTOR3 P = v[sv.EdgeLists[0][2 * k]].Position, Q = v[sv.EdgeLists[0][2 * k + 1]].Position;
    EXPECT_TRUE(Near(t[0], P) && Near(t[1], Q) && Near(t[2], P - E)) << "edge " << k;
    EXPECT_TRUE(Near(t[3], Q) && Near(t[4], Q - E) && Near(t[5], P - E)) << "edge " << k;
  }

  // The edges keep the direction of the unlit face that added them: walking them, each corner
  // starts one edge and ends one, so they form one closed loop.
  std::multiset<int> starts, ends;
  for (int k = 0; k < 4; ++k) {
    starts.insert(sv.EdgeLists[0][2 * k]);
    ends.insert(sv.EdgeLists[0][2 * k + 1]);
  }
  EXPECT_EQ(starts, ends);
  EXPECT_EQ(starts, (std::multiset<int>{1, 3, 5, 7}));
}

TEST_F(ShadowVolumeTest, CubeLitFromACornerHasASixEdgeOutlineAndMovesWithItsMatrix) {
  Load({SharedCube()});
  // Moved to (3, 1, 0) and turned a quarter about Y: the light is carried with the model.
  D3DXMATRIX turn, move, m;
  D3DXMatrixRotationY(&turn, D3DX_PI / 2);
  D3DXMatrixTranslation(&move, 3, 1, 0);
  m = turn * move;
  Place(m);
  TShadowVolume sv(model, 1);
  // In model space the light lies beyond the +x, +y and +z planes.
  D3DXVECTOR3 local(8, 6, 4), light;
  D3DXVec3TransformCoord(&light, &local, &m);
  sv.Build(light);
  // Outline: the 6 edges that touch neither the lit corner 7 (+,+,+) nor the far corner 0.
  const std::set<Edge> hexagon{{1, 3}, {2, 3}, {2, 6}, {4, 6}, {4, 5}, {1, 5}};
  EXPECT_EQ(Undirected(sv, 0), hexagon);
  ASSERT_EQ(sv.VertexCount, 36);
  // The extrusion is the model matrix applied to 10 x the light in model space.
  D3DXVECTOR3 far10 = local * 10.0f, E;
  D3DXVec3TransformCoord(&E, &far10, &m);
  const auto& o = *model->Objects[0];
  D3DXVECTOR3 P;
  D3DXVec3TransformCoord(&P, &o.Vertices[sv.EdgeLists[0][0]].Position, &o.WorldMatrix);
  EXPECT_TRUE(Near(sv.Vertices[0], P));
  EXPECT_TRUE(Near(sv.Vertices[2], P - E));

  // A second build starts from nothing: the same light gives the same volume.
  sv.Build(light);
  EXPECT_EQ(sv.VertexCount, 36);
  EXPECT_EQ(sv.EdgeCounts[0], 6);
}

// A flat-shaded cube has the shared cube's outline: its corners are welded by position when the
// volume is made, so the edges between its faces cancel.
TEST_F(ShadowVolumeTest, FlatShadedCubeIsWeldedByPosition) {
  auto corner = [](const D3DXVECTOR3& p) { return (p.x > 0 ? 1 : 0) | (p.y > 0 ? 2 : 0) | (p.z > 0 ? 4 : 0); };
  struct Case {
    const char* what;
    D3DXVECTOR3 light;
    std::set<Edge> outline;
  };
  const Case cases[] = {
      {"side", {20, 0, 0}, {{1, 3}, {3, 7}, {5, 7}, {1, 5}}},
      {"corner", {8, 6, 4}, {{1, 3}, {2, 3}, {2, 6}, {4, 6}, {4, 5}, {1, 5}}},
  };
  for (bool flat : {false, true}) {
    delete model;
    Load({flat ? FlatCube() : SharedCube()});
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    Place(id);
    ASSERT_EQ(model->Objects[0]->Vertices.size(), flat ? 36u : 8u);
    TShadowVolume sv(model, 1);
    for (const Case& c : cases) {
      sv.Build(c.light);
      std::set<Edge> outline;
      const auto& v = model->Objects[0]->Vertices;
      for (int k = 0; k < sv.EdgeCounts[0]; ++k) {
        int a = corner(v[sv.EdgeLists[0][2 * k]].Position), b = corner(v[sv.EdgeLists[0][2 * k + 1]].Position);
        outline.insert({std::min(a, b), std::max(a, b)});
      }
      EXPECT_EQ(sv.EdgeCounts[0], static_cast<int>(c.outline.size())) << c.what << (flat ? " flat" : " shared");
      EXPECT_EQ(outline, c.outline) << c.what << (flat ? " flat" : " shared");
      EXPECT_EQ(sv.VertexCount, 6 * static_cast<int>(c.outline.size())) << c.what;
    }
  }

  // The variable comes to hold another model: the next build welds that one.
  TVXModel* var = model;
  TShadowVolume sv(var, 1);
  TVXModel* other = new TVXModel();
  ASSERT_EQ(other->Build(ModelOf({SharedCube()}), false), S_OK);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  other->SetMatrix(id);
  var = other;
  sv.Build({20, 0, 0});
  EXPECT_EQ(Undirected(sv, 0), (std::set<Edge>{{1, 3}, {3, 7}, {5, 7}, {1, 5}}));
  delete other;
}

// Welding never changes what a volume counts: for touching parts in one sub-object, open rims,
// faces wound against their neighbours, slivers and two-sided faces, lit from every side and
// corner, the welded volume has the segments of the corner-pair volume with the same signed
// counts; the welded closed parts still keep only their outline.
TEST_F(ShadowVolumeTest, WeldedVolumesCountWhatTheCornerPairsCount) {
  auto boxes = [](const char* name, std::vector<std::pair<D3DXVECTOR3, D3DXVECTOR3>> spans, bool flat) {
    T3DObject o = EmptyObject(name);
    for (const auto& [lo, hi] : spans) AddBox(o, lo, hi, flat);
    return o;
  };
  const D3DXVECTOR3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f), up(0, 1, 0), right(1, 0, 0);
  struct Case {
    const char* what;
    std::vector<T3DObject> objects;
    int closedOutlineBound;  // most edges a welded build may keep for any light (0: no bound)
  };
  std::vector<Case> cases;
  cases.push_back({"stacked flat cubes", {boxes("Stack", {{lo, hi}, {lo + up, hi + up}}, true)}, 0});
  cases.push_back({"flat cubes side by side", {boxes("Row", {{lo, hi}, {lo + right, hi + right}}, true)}, 0});
  cases.push_back({"stacked cubes with shared corners", {boxes("Shared", {{lo, hi}, {lo + up, hi + up}}, false)}, 0});
  cases.push_back({"flat cubes meeting at one edge", {boxes("Diagonal", {{lo, hi}, {lo + up + right, hi + up + right}}, true)}, 0});
  cases.push_back({"stacked cubes as two sub-objects", {boxes("Lower", {{lo, hi}}, true), boxes("Upper", {{lo + up, hi + up}}, true)}, 12});
  {
    T3DObject open = EmptyObject("OpenBox");
    AddBox(open, lo, hi, true, 0x3F & ~0x08);  // no top
    cases.push_back({"flat box without its top", {open}, 0});
  }
  {
    T3DObject turned = boxes("Turned", {{lo, hi}}, true);
    std::swap(turned.Faces[4][1], turned.Faces[4][2]);  // one triangle wound inwards
    cases.push_back({"flat cube with one face turned in", {turned}, 0});
  }
  {
    T3DObject sliver = boxes("Sliver", {{lo, hi}}, true);
    // A triangle along the edge of the first face with two corners at one position.
    const std::uint32_t base = static_cast<std::uint32_t>(sliver.Vertices.size());
    const T3DFace& f = sliver.Faces[0];
    sliver.Vertices.insert(sliver.Vertices.end(), {sliver.Vertices[f[0]], sliver.Vertices[f[1]], sliver.Vertices[f[1]]});
    sliver.Faces.push_back({base, base + 1, base + 2});
    sliver.VertexCount = static_cast<std::int32_t>(sliver.Vertices.size());
    sliver.FaceCount = static_cast<std::int32_t>(sliver.Faces.size());
    cases.push_back({"flat cube with a sliver", {sliver}, 0});
  }
  {
    T3DObject sheet = EmptyObject("Sheet");
    sheet.Vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    sheet.Faces = {{0, 1, 2}, {0, 2, 3}, {4, 6, 5}, {4, 7, 6}};  // the lower pair faces down
    sheet.VertexCount = 8;
    sheet.FaceCount = 4;
    cases.push_back({"two-sided sheet", {sheet}, 0});
  }
  std::vector<D3DXVECTOR3> lights;
  for (int x = -1; x <= 1; ++x)
    for (int y = -1; y <= 1; ++y)
      for (int z = -1; z <= 1; ++z)
        if (x || y || z) lights.push_back(D3DXVECTOR3(7.0f * x + 0.3f, 9.0f * y + 0.5f, 5.0f * z - 0.2f));
  lights.push_back({0.25f, 20, 0});  // straight above: the top faces edge-on to nothing

  for (Case& c : cases) {
    delete model;
    model = nullptr;
    Load(c.objects);
    D3DXMATRIX turn, move, m;
    D3DXMatrixRotationYawPitchRoll(&turn, 0.4f, 0.2f, 0.1f);
    D3DXMatrixTranslation(&move, 1, 2, -1);
    m = turn * move;
    Place(m);
    TShadowVolume sv(model, 1);
    int reference = 0, welded = 0;
    for (const D3DXVECTOR3& light : lights) {
      sv.Build(light);
      const std::vector<D3DXVECTOR3> pairs = CornerPairVolume(*model, light);
      EXPECT_EQ(SignedSegments(sv.Vertices, sv.VertexCount), SignedSegments(pairs.data(), pairs.size()))
          << c.what << ", light " << light.x << " " << light.y << " " << light.z;
      int edges = 0;
      for (std::int32_t n : sv.EdgeCounts) edges += n;
      if (c.closedOutlineBound) {
        EXPECT_LE(edges, c.closedOutlineBound) << c.what;
      }
      reference += static_cast<int>(pairs.size());
      welded += sv.VertexCount;
    }
    EXPECT_LE(welded, reference) << c.what;
  }
}

TEST_F(ShadowVolumeTest, LoneTrianglesAndQuadsAndEdgeOnFaces) {
  // Object 0: one triangle in the plane z = 0 facing -z (its lighting normal). Object 1: a quad
  // of two triangles sharing the diagonal 0-2, facing -z. Object 2: a triangle in the plane x = 0,
  // edge-on to a light on the z axis.
  T3DObject tri;
  tri.Name = "Tri";
  tri.ParentIndex = -1;
  tri.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  tri.Faces = {Wound(tri.Vertices, 0, 1, 2, {0, 0, -1})};
  T3DObject quad;
  quad.Name = "Quad";
  quad.ParentIndex = -1;
  quad.Vertices = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}, {2, 1, 0}};
  quad.Faces = {Wound(quad.Vertices, 0, 1, 2, {0, 0, -1}), Wound(quad.Vertices, 0, 2, 3, {0, 0, -1})};
  T3DObject side;
  side.Name = "Side";
  side.ParentIndex = -1;
  side.Vertices = {{0, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  side.Faces = {Wound(side.Vertices, 0, 1, 2, {1, 0, 0})};
  Load({tri, quad, side});
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  Place(id);
  TShadowVolume sv(model, 1);
  ASSERT_EQ(sv.EdgeLists.size(), 3u);

  // Light behind the faces (+z): the triangle and the quad are turned away from it.
  sv.Build({0, 0, 50});
  EXPECT_EQ(sv.EdgeCounts[0], 3);                                     // 6 triangles
  EXPECT_EQ(Undirected(sv, 1), (std::set<Edge>{{0, 1}, {1, 2}, {2, 3}, {0, 3}}));  // 8 triangles
  EXPECT_EQ(sv.EdgeCounts[2], 3) << "an edge-on face is selected";
  EXPECT_EQ(sv.VertexCount, 18 + 24 + 18);

  // Light in front (-z): neither faces away; the side face is still edge-on.
  sv.Build({0, 0, -50});
  EXPECT_EQ(sv.EdgeCounts[0], 0);
  EXPECT_EQ(sv.EdgeCounts[1], 0);
  EXPECT_EQ(sv.VertexCount, 18);
}

TEST(ShadowEdgeListTest, SharedEdgesCancelAndComeBack) {
  std::vector<std::uint16_t> list(18);
  std::int32_t count = 0;
  struct Step {
    std::uint16_t a, b;
    std::vector<std::uint16_t> after;  // the list's edges after the step
  };
  const Step steps[] = {
      {1, 2, {1, 2}},
      {2, 3, {1, 2, 2, 3}},
      {3, 4, {1, 2, 2, 3, 3, 4}},
      {2, 1, {3, 4, 2, 3}},  // reversed: removed, the last edge moves into its place
      {3, 2, {3, 4}},        // (2, 3) is stored: the reverse removes it
      {2, 3, {3, 4, 2, 3}},  // a third face adds it again
      {3, 4, {2, 3}},        // same direction also removes
      {2, 3, {}},            // the only edge
  };
  for (const Step& s : steps) {
    TShadowVolume::AddEdge(list, count, s.a, s.b);
    ASSERT_EQ(count * 2, static_cast<int>(s.after.size())) << "after (" << s.a << "," << s.b << ")";
    EXPECT_EQ(std::vector<std::uint16_t>(list.begin(), list.begin() + 2 * count), s.after)
        << "after (" << s.a << "," << s.b << ")";
  }
  // A full list takes no more edges and writes nothing past itself.
  std::vector<std::uint16_t> small(4);
  count = 0;
  for (std::uint16_t k = 0; k < 5; ++k) TShadowVolume::AddEdge(small, count, k, std::uint16_t(k + 10));
  EXPECT_EQ(count, 2);
}

TEST_F(ShadowVolumeTest, AFullStoreStopsAtItsSize) {
  // 2000 separate triangles facing away from the light: 6000 outline edges, more than fit.
  T3DObject many;
  many.Name = "Many";
  many.ParentIndex = -1;
  for (std::uint32_t i = 0; i < 2000; ++i) {
    float x = static_cast<float>(i % 50), y = static_cast<float>(i / 50);
    many.Vertices.insert(many.Vertices.end(), {{x, y, 0}, {x + 0.5f, y, 0}, {x, y + 0.5f, 0}});
    many.Faces.push_back(Wound(many.Vertices, 3 * i, 3 * i + 1, 3 * i + 2, {0, 0, -1}));
  }
  Load({many});
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  Place(id);
  TShadowVolume sv(model, 1);
  sv.Build({25, 20, 100});
  EXPECT_EQ(sv.EdgeCounts[0], 6000);
  EXPECT_EQ(sv.VertexCount, 5333 * 6);
  EXPECT_EQ(sv.VertexCount % 3, 0);
}

TEST_F(ShadowVolumeTest, BadModelsCastNothing) {
  // No model in the variable: no lists, an empty volume.
  TVXModel* none = nullptr;
  TShadowVolume empty(none, 1);
  EXPECT_TRUE(empty.EdgeLists.empty());
  empty.Build({0, 10, 0});
  EXPECT_EQ(empty.VertexCount, 0);

  // A model without vertices does not load; its volume is empty as well.
  T3DObject hollow;
  hollow.Name = "Hollow";
  hollow.ParentIndex = -1;
  TVXModel* unloaded = new TVXModel();
  EXPECT_EQ(unloaded->Build(ModelOf({hollow}), false), E_FAIL);
  TShadowVolume sv(unloaded, 1);
  sv.Build({0, 10, 0});
  EXPECT_EQ(sv.VertexCount, 0);

  // The variable later holds a model with more sub-objects than the lists: the extra ones cast
  // nothing, the first one still does.
  TVXModel* var = unloaded;
  TShadowVolume later(var, 1);
  Load({SharedCube(), SharedCube()});
  var = model;
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  Place(id);
  later.Build({20, 0, 0});
  EXPECT_EQ(later.VertexCount, 0) << "no lists were made for the empty model";
  TShadowVolume fresh(var, 1);
  fresh.Build({20, 0, 0});
  EXPECT_EQ(fresh.VertexCount, 2 * 24);
  delete unloaded;

  // A model squashed flat (no inverse) casts nothing rather than garbage.
  D3DXMATRIX flat;
  D3DXMatrixScaling(&flat, 1, 0, 1);
  Place(flat);
  fresh.Build({20, 0, 0});
  EXPECT_EQ(fresh.VertexCount, 0);
}

TEST_F(ShadowVolumeTest, RenderCountsFrontUpAndBackDownAndTheQuadDarkensCountedPixels) {
  Load({SharedCube()});
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  Place(id);
  TShadowVolume sv(model, 1);
  sv.Build({20, 0, 0});
  ASSERT_EQ(Dev()->BeginScene(), D3D_OK);
  int from = static_cast<int>(Log().size());
  sv.Render();
  EXPECT_TRUE(InOrder({"SetTransform(WORLD", "SetRenderState(ZWRITEENABLE, 0)", "SetRenderState(STENCILENABLE, 1)",
                       "SetRenderState(STENCILFUNC, 8)", "SetRenderState(STENCILREF, 1)",
                       "SetRenderState(STENCILPASS, 7)", "SetRenderState(SRCBLEND, 1)",
                       "SetRenderState(DESTBLEND, 2)", "SetRenderState(CULLMODE, 3)", "SetVertexShader(0x00000002)",
                       "Draw(4, 8, stride 12)", "SetRenderState(CULLMODE, 2)", "SetRenderState(STENCILPASS, 8)",
                       "Draw(4, 8, stride 12)", "SetRenderState(CULLMODE, 3)", "SetRenderState(ZWRITEENABLE, 1)",
                       "SetRenderState(STENCILENABLE, 0)", "SetRenderState(ALPHABLENDENABLE, 0)"},
                      from));
  const auto& rs = Dev()->State().renderStates;
  EXPECT_EQ(rs[D3DRS_STENCILFUNC], DWORD(D3DCMP_ALWAYS)) << "left as set";
  EXPECT_EQ(rs[D3DRS_SHADEMODE], DWORD(D3DSHADE_GOURAUD));

  from = static_cast<int>(Log().size());
  DrawShadowQuad(128);
  EXPECT_TRUE(InOrder({"SetRenderState(ZENABLE, 0)", "SetRenderState(STENCILENABLE, 1)",
                       "SetRenderState(SRCBLEND, 5)", "SetRenderState(DESTBLEND, 6)",
                       "SetRenderState(STENCILFUNC, 4)", "SetRenderState(STENCILPASS, 1)",
                       "SetVertexShader(0x00000044)", "Draw(5, 2, stride 20)", "SetRenderState(ZENABLE, 1)",
                       "SetRenderState(STENCILENABLE, 0)"},
                      from));
  EXPECT_EQ(Dev()->State().stageStates[0][D3DTSS_ALPHAOP], DWORD(D3DTOP_MODULATE));
  Dev()->EndScene();
}

}  // namespace
