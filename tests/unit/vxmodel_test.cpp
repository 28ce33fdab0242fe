// Models on the recording device: building (normals, tree, boxes, centre, radius, materials,
// texture coordinates), buffers, drawing calls, the model matrix and keyframe animation.
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/u_Encrypt.h"
#include "engine/u_vxmodel.h"
#include "engine_fixture.h"
#include "tools/mkdata/mk_3ds.h"

namespace fs = std::filesystem;

namespace {

bool Near(const D3DXVECTOR3& a, const D3DXVECTOR3& b, float eps = 1e-5f) {
  return std::fabs(a.x - b.x) < eps && std::fabs(a.y - b.y) < eps && std::fabs(a.z - b.z) < eps;
}

std::string Str(const D3DXVECTOR3& v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

TMemoryStream StreamOf(const T3DSWriter& w) {
  TMemoryStream s;
  s.Memory = w.Bytes();
  return s;
}

// One object holding one triangle, no keys.
T3DObject Triangle(const std::string& name, std::int32_t parent) {
  T3DObject o;
  o.Name = name;
  o.ParentIndex = parent;
  o.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  o.VertexCount = 3;
  o.Faces = {{0, 1, 2}};
  o.FaceCount = 1;
  return o;
}

T3DModel ModelOf(std::vector<T3DObject> objects, float first = 0, float last = 100) {
  T3DModel m;
  m.Objects = std::move(objects);
  m.ObjectCount = static_cast<std::int32_t>(m.Objects.size());
  m.FirstFrame = first;
  m.LastFrame = last;
  return m;
}

class ModelTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
  }
};

// ---------------------------------------------------------------- normals

TEST(FaceNormalTest, KnownFaces) {
  EXPECT_TRUE(Near(FaceNormal({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
  EXPECT_TRUE(Near(FaceNormal({0, 0, 0}, {0, 1, 0}, {1, 0, 0}), {0, 0, -1}));
  // Size does not matter; a tilted face gives the unit normal of its plane.
  EXPECT_TRUE(Near(FaceNormal({0, 0, 0}, {5, 0, 0}, {0, 0, -5}), {0, 1, 0}));
  float r = 1 / std::sqrt(2.0f);
  EXPECT_TRUE(Near(FaceNormal({0, 0, 0}, {1, 0, 1}, {0, 1, 0}), {-r, 0, r}));
}

TEST_F(ModelTest, VertexNormalIsTheMeanOfItsFacesAndTheCubeIsFlat) {
  // Two triangles meeting at a right angle along the edge (0,0,0)-(0,1,0): one faces +z, one +x.
  T3DObject o;
  o.Name = "Fold";
  o.ParentIndex = -1;
  o.Vertices = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  o.Faces = {{0, 2, 1}, {0, 1, 3}};
  TVXModel fold;
  ASSERT_EQ(fold.Build(ModelOf({o}), false), S_OK) << fold.LastError;
  const auto& v = fold.Objects[0]->Vertices;
  float r = 1 / std::sqrt(2.0f);
  EXPECT_TRUE(Near(v[2].Normal, {0, 0, 1})) << Str(v[2].Normal);
  EXPECT_TRUE(Near(v[3].Normal, {1, 0, 0})) << Str(v[3].Normal);
  EXPECT_TRUE(Near(v[0].Normal, {r, 0, r})) << Str(v[0].Normal);
  EXPECT_TRUE(Near(v[1].Normal, {r, 0, r})) << Str(v[1].Normal);

  // The sample unit stone: every normal is the outward axis of its face.
  TVXModel cube;
  ASSERT_EQ(cube.LoadFromStream(StreamOf(SampleStone(1)), false), S_OK) << cube.LastError;
  for (const TMeshVertex& m : cube.Objects[0]->Vertices) {
    EXPECT_NEAR(D3DXVec3Length(&m.Normal), 1.0f, 1e-5f);
    float along = m.Normal.x * m.Position.x + m.Normal.y * m.Position.y + m.Normal.z * m.Position.z;
    EXPECT_NEAR(along, 0.5f, 1e-5f) << Str(m.Position) << " " << Str(m.Normal);
    EXPECT_EQ(m.Color, 0xFFFFFFFFu);
  }
}

// ---------------------------------------------------------------- the object tree

TEST_F(ModelTest, TreeFromParentIds) {
  struct Case {
    std::vector<std::int32_t> parents;
    std::vector<std::int32_t> expected;  // id of each object's tree parent, -1 the root
  } cases[] = {
      {{-1}, {-1}},
      {{-1, 0, 0, -1}, {-1, 0, 0, -1}},
      {{-1, 0, 1, 2}, {-1, 0, 1, 2}},
      {{-1, 0, 1, 0, 3}, {-1, 0, 1, 0, 3}},
      {{-1, 0, -1, 1}, {-1, 0, -1, -1}},  // an id that is no ancestor: the root
      {{-1, 0, 1, 7}, {-1, 0, 1, 2}},     // a forward id goes under the object before
      {{0, 0, 0}, {-1, 0, 0}},          // objects without keyframer nodes keep parent 0
      {{-1, 5, -1}, {-1, 0, -1}},
  };
  for (const Case& c : cases) {
    std::vector<T3DObject> objects;
    for (std::size_t i = 0; i < c.parents.size(); ++i) objects.push_back(Triangle("O" + std::to_string(i), c.parents[i]));
    TVXModel m;
    ASSERT_EQ(m.Build(ModelOf(objects), false), S_OK);
    ASSERT_EQ(m.Tree->ID, -1);
    EXPECT_EQ(m.Tree->Item, nullptr);
    EXPECT_EQ(m.Tree->Parent, nullptr);
    std::vector<std::int32_t> got(c.parents.size(), -99);
    int nodes = 0;
    std::vector<TObjectTree*> todo{m.Tree.get()};
    while (!todo.empty()) {
      TObjectTree* n = todo.back();
      todo.pop_back();
      EXPECT_EQ(n->ChildCount, static_cast<int>(n->Children.size()));
      for (auto& ch : n->Children) {
        EXPECT_EQ(ch->Parent, n);
        EXPECT_EQ(ch->Item, m.Objects[static_cast<std::size_t>(ch->ID)].get());
        got[static_cast<std::size_t>(ch->ID)] = n->ID;
        ++nodes;
        todo.push_back(ch.get());
      }
    }
    EXPECT_EQ(nodes, static_cast<int>(c.parents.size()));
    EXPECT_EQ(got, c.expected) << "parents " << ::testing::PrintToString(c.parents);
  }
}

TEST_F(ModelTest, ChildWorldMatrixFollowsItsParent) {
  T3DObject a = Triangle("A", -1), b = Triangle("B", 0);
  a.PositionKeys = {{0, {1, 0, 0}}};
  b.PositionKeys = {{0, {0, 2, 0}}};
  TVXModel m;
  ASSERT_EQ(m.Build(ModelOf({a, b}), false), S_OK);
  D3DXMATRIX t;
  D3DXMatrixTranslation(&t, 0, 0, 5);
  m.SetMatrix(t);
  const D3DXMATRIX& w = m.Objects[1]->WorldMatrix;
  EXPECT_TRUE(Near({w._41, w._42, w._43}, {1, 2, 5}));
}

// ---------------------------------------------------------------- geometry

TEST_F(ModelTest, UnitCubeSizeCentreRadiusAndCorners) {
  TVXModel m;
  ASSERT_EQ(m.LoadFromStream(StreamOf(SampleStone(1)), false), S_OK) << m.LastError;
  EXPECT_TRUE(m.Loaded);
  ASSERT_EQ(m.ObjectCount, 1);
  const TVXSingleObject& o = *m.Objects[0];
  EXPECT_EQ(o.VertexCount, 24);
  EXPECT_EQ(o.IndexCount, 36);
  EXPECT_TRUE(Near(m.Size, {1, 1, 1}));
  EXPECT_TRUE(Near(m.Center, {0, 0, 0}));
  EXPECT_NEAR(m.Radius, std::sqrt(0.75f), 1e-5f);
  EXPECT_TRUE(Near(m.Corners[0], {-0.5f, -0.5f, -0.5f}));
  EXPECT_TRUE(Near(m.Corners[2], {0.5f, -0.5f, 0.5f}));
  EXPECT_TRUE(Near(m.Corners[7], {-0.5f, 0.5f, 0.5f}));  // (m.x, M.y, M.z)
  EXPECT_TRUE(Near(o.Corners[6], {0.5f, 0.5f, 0.5f}));
  EXPECT_EQ(m.FirstFrame, 0);
  EXPECT_EQ(m.EndFrame, 100);

  D3DXMATRIX s;
  D3DXMatrixScaling(&s, 2, 3, 4);
  s._41 = 7;
  m.SetMatrix(s);
  EXPECT_TRUE(Near(m.ScaledSize, {2, 3, 4}));
  EXPECT_TRUE(Near(m.Position, {7, 0, 0}));
  EXPECT_TRUE(Near(m.Column2, {0, 3, 0}));
  EXPECT_EQ(std::memcmp(&engine->WorldMatrix, &s, sizeof s), 0);
  D3DMATRIX world;
  engine->Device->GetTransform(D3DTS_WORLD, &world);
  EXPECT_EQ(std::memcmp(&world, &s, sizeof s), 0);
}

TEST_F(ModelTest, VerticesAreKeptRelativeToTheFirstKeyAndThePivot) {
  // A cube whose file vertices sit around (10, 0, 0), with its first key there and a pivot.
  T3DSWriter w;
  T3DSWriterObject o;
  o.Name = "Moved";
  AddBox(o, {9.5f, -0.5f, -0.5f}, {10.5f, 0.5f, 0.5f});
  o.Vertices.push_back({10, 0, 0});  // lies at the first-key position
  o.PositionKeys = {{0, {10, 0, 0}}};
  o.Pivot = {0.25f, 0, 0};
  w.Objects.push_back(o);
  TVXModel m;
  ASSERT_EQ(m.LoadFromStream(StreamOf(w), false), S_OK) << m.LastError;
  const auto& v = m.Objects[0]->Vertices;
  EXPECT_TRUE(Near(v.back().Position, {-0.25f, 0, 0})) << Str(v.back().Position);
  EXPECT_EQ(v.back().Normal, D3DXVECTOR3(0, 0, 0));  // used by no face
  // Boxes are in model space (placed by the first key); the centre is of the kept positions.
  EXPECT_TRUE(Near(m.Corners[0], {9.25f, -0.5f, -0.5f})) << Str(m.Corners[0]);
  EXPECT_TRUE(Near(m.Size, {1, 1, 1}));
  EXPECT_NEAR(m.Center.x, -0.25f, 1e-5f);
}

TEST_F(ModelTest, MaterialsAndTextureCoordinates) {
  T3DSWriter w;
  w.Materials = {{"RED", "", {255, 0, 51}}};
  T3DSWriterObject a;
  a.Name = "A";
  a.Vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  a.Faces = {{0, 2, 1}};
  a.TexCoords = {{0.25f, 0.25f}, {1, 0}};  // the third vertex has none
  a.Material = "red";
  T3DSWriterObject b = a;
  b.Name = "B";
  b.Material = "BLUE";  // no such material
  w.Objects = {a, b};
  for (bool flip : {false, true}) {
    TVXModel m;
    ASSERT_EQ(m.LoadFromStream(StreamOf(w), flip), S_OK) << m.LastError;
    const TVXSingleObject& oa = *m.Objects[0];
    EXPECT_FLOAT_EQ(oa.Material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(oa.Material.Diffuse.b, 0.2f);
    EXPECT_FLOAT_EQ(oa.Material.Diffuse.a, 1.0f);
    EXPECT_FLOAT_EQ(oa.Material.Ambient.b, 0.2f);
    EXPECT_FLOAT_EQ(oa.Material.Specular.r, 0.0f);
    EXPECT_FLOAT_EQ(oa.Vertices[0].U, flip ? 0.75f : 0.25f);
    EXPECT_FLOAT_EQ(oa.Vertices[0].V, 0.75f);
    EXPECT_FLOAT_EQ(oa.Vertices[1].V, 1.0f);
    EXPECT_FLOAT_EQ(oa.Vertices[2].U, 0.0f);
    EXPECT_FLOAT_EQ(oa.Vertices[2].V, 0.0f);
    const TVXSingleObject& ob = *m.Objects[1];
    EXPECT_FLOAT_EQ(ob.Material.Diffuse.r, 1.0f);
    EXPECT_FLOAT_EQ(ob.Material.Diffuse.g, 1.0f);
    EXPECT_FLOAT_EQ(ob.Material.Ambient.b, 1.0f);
  }
}

// ---------------------------------------------------------------- buffers, loading, failures

TEST_F(ModelTest, BuffersHoldTheVerticesAndIndices) {
  int mark = static_cast<int>(Log().size());
  TVXModel m;
  ASSERT_EQ(m.LoadFromStream(StreamOf(SampleStone(1)), false), S_OK);
  EXPECT_TRUE(InOrder({"CreateVertexBuffer(864, 0x00000008, 0x00000152, 1)", "CreateIndexBuffer(72, 0x00000008, 101, 1)"},
                      mark));
  const TVXSingleObject& o = *m.Objects[0];
  BYTE* p = nullptr;
  ASSERT_EQ(o.VertexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(p, o.Vertices.data(), 864), 0);
  o.VertexBuffer->Unlock();
  ASSERT_EQ(o.IndexBuffer->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(p, o.Indices.data(), 72), 0);
  o.IndexBuffer->Unlock();
}

TEST_F(ModelTest, BadOrEmptyMeshesHaveADefinedResult) {
  // Not 3DS data.
  TVXModel a;
  TMemoryStream junk;
  junk.Memory = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(a.LoadFromStream(junk, false), E_FAIL);
  EXPECT_FALSE(a.Loaded);
  EXPECT_FALSE(a.LastError.empty());

  // A file without objects, and one whose only object is a light (no vertices).
  T3DSWriter none;
  TVXModel b;
  EXPECT_EQ(b.LoadFromStream(StreamOf(none), false), E_FAIL);
  EXPECT_FALSE(b.Loaded);
  T3DSWriter light;
  light.Objects.push_back(T3DSWriterObject{});
  light.Objects[0].Name = "Light01";
  TVXModel c;
  EXPECT_EQ(c.LoadFromStream(StreamOf(light), false), E_FAIL);
  EXPECT_EQ(c.LastError, "the mesh has no vertices");

  // A light beside a mesh asks for an empty buffer, which the device refuses.
  T3DSWriter mixed = SampleStone(1);
  mixed.Objects.push_back(light.Objects[0]);
  TVXModel d;
  EXPECT_EQ(d.LoadFromStream(StreamOf(mixed), false), D3DERR_INVALIDCALL);
  EXPECT_FALSE(d.Loaded);
  EXPECT_EQ(d.ObjectCount, 0);
  d.Render(true, true, false);  // draws nothing, does not crash

  // Buffer creation failing.
  Dev()->failIndexBuffers = true;
  TVXModel e;
  EXPECT_EQ(e.LoadFromStream(StreamOf(SampleStone(1)), false), D3DERR_OUTOFVIDEOMEMORY);
  EXPECT_FALSE(e.Loaded);
  Dev()->failIndexBuffers = false;

  // Objects without keys start unmoved, unturned, at unit scale.
  TVXModel f;
  ASSERT_EQ(f.Build(ModelOf({Triangle("T", -1)}), false), S_OK);
  EXPECT_EQ(f.Objects[0]->Position, D3DXVECTOR3(0, 0, 0));
  EXPECT_EQ(f.Objects[0]->Scale, D3DXVECTOR3(1, 1, 1));
  EXPECT_EQ(f.Objects[0]->Rotation.w, 1.0f);
  EXPECT_TRUE(Near(f.Objects[0]->Vertices[2].Position, {0, 1, 0}));

  // A zero scale key cannot be undone: the file's vertices are kept as they are.
  T3DObject flat = Triangle("Flat", -1);
  flat.ScaleKeys = {{0, {0, 0, 0}}};
  TVXModel g;
  ASSERT_EQ(g.Build(ModelOf({flat}), false), S_OK);
  EXPECT_TRUE(Near(g.Objects[0]->Vertices[1].Position, {1, 0, 0}));
  EXPECT_TRUE(std::isfinite(g.Radius));
}

TEST_F(ModelTest, SecondLoadIsRefusedAndKeepsTheFirstGeometry) {
  TVXModel m;
  ASSERT_EQ(m.LoadFromStream(StreamOf(SampleStone(2)), false), S_OK);
  D3DXVECTOR3 size = m.Size;
  EXPECT_EQ(m.LoadFromStream(StreamOf(SampleStone(1)), false), E_FAIL);
  EXPECT_TRUE(m.Loaded);
  EXPECT_EQ(m.Size, size);
  EXPECT_TRUE(Near(size, {3, 1, 1}));
  EXPECT_NE(m.Objects[0]->VertexBuffer, nullptr);
}

TEST_F(ModelTest, LoadFromFileDeciphersWithTheKeyOfThePath) {
  fs::path old = fs::current_path();
  fs::path dir = fs::temp_directory_path() / ("skelvane-model-" + std::to_string(::getpid()));
  fs::create_directories(dir / "MESHES");
  fs::current_path(dir);
  TMemoryStream plain = StreamOf(SampleStone(2));
  TEncrypt().SaveFile("MESHES\\SOCKLE.H4M", DATA_FILE_KEY_BASE, plain);
  TVXModel m;
  EXPECT_EQ(m.LoadFromFile("MESHES\\SOCKLE.H4M", 1, DATA_FILE_KEY_BASE, false, true, false), S_OK) << m.LastError;
  EXPECT_TRUE(Near(m.Size, {3, 1, 1}));
  // The wrong key gives data that is not 3DS; a missing file raises the open error.
  TVXModel wrong;
  EXPECT_EQ(wrong.LoadFromFile("MESHES\\SOCKLE.H4M", 1, DATA_FILE_KEY_BASE + 1, false, true, false), E_FAIL);
  EXPECT_NE(wrong.LastError.find("SOCKLE.H4M"), std::string::npos);
  TVXModel missing;
  EXPECT_THROW(missing.LoadFromFile("MESHES\\NONE.H4M", 1, DATA_FILE_KEY_BASE, false, true, false), EFOpenError);
  fs::current_path(old);
  fs::remove_all(dir);
}

// ---------------------------------------------------------------- drawing

TEST_F(ModelTest, RenderDrawsEverySubObjectIndexed) {
  TVXModel m;
  ASSERT_EQ(m.LoadFromStream(StreamOf(SampleAddOn()), false), S_OK) << m.LastError;
  ASSERT_EQ(m.ObjectCount, 2);
  Dev()->BeginScene();
  int mark = static_cast<int>(Log().size());
  m.Render(true, true, false);
  UINT v0 = static_cast<UINT>(m.Objects[0]->VertexCount), p0 = static_cast<UINT>(m.Objects[0]->IndexCount / 3);
  UINT v1 = static_cast<UINT>(m.Objects[1]->VertexCount), p1 = static_cast<UINT>(m.Objects[1]->IndexCount / 3);
  auto draw = [](UINT v, UINT p) {
    return "DrawIndexedPrimitive(4, 0, " + std::to_string(v) + ", 0, " + std::to_string(p) + ") -> 0x00000000";
  };
  EXPECT_TRUE(InOrder({"SetMaterial((0.705882,0.470588,0.235294,1)", "SetTexture(0, null)",
                       "SetRenderState(DIFFUSEMATERIALSOURCE, 0)", "SetTransform(WORLD", "SetVertexShader(0x00000152)",
                       "SetStreamSource(0, buffer, 36)", "SetIndices(buffer, 0)", draw(v0, p0), "SetMaterial",
                       "SetTransform(WORLD", draw(v1, p1)},
                      mark));
  EXPECT_EQ(Find("SetRenderState(ALPHABLENDENABLE", mark), -1);

  // The game's pass: no material, no texture, alpha.
  mark = static_cast<int>(Log().size());
  m.Render(false, false, true);
  EXPECT_EQ(Find("SetMaterial", mark), -1);
  EXPECT_EQ(Find("SetTexture", mark), -1);
  EXPECT_TRUE(InOrder({"SetRenderState(SRCBLEND, 5)", "SetRenderState(DESTBLEND, 6)", "SetRenderState(ALPHABLENDENABLE, 1)",
                       "SetRenderState(ALPHAREF, 1)", "SetRenderState(ALPHAFUNC, 7)",
                       "SetRenderState(ALPHATESTENABLE, 1)", draw(v0, p0), draw(v1, p1),
                       "SetRenderState(ALPHABLENDENABLE, 0)", "SetRenderState(ALPHATESTENABLE, 0)"},
                      mark));
  int blends = 0;  // sub-objects draw without their own alpha states
  for (int i = mark; i < static_cast<int>(Log().size()); ++i) blends += Log()[i] == "SetRenderState(ALPHABLENDENABLE, 1)";
  EXPECT_EQ(blends, 1);
  Dev()->EndScene();
}

TEST_F(ModelTest, IndexedDrawRefusesIndicesOutsideTheVertices) {
  IDirect3DDevice8* d = engine->Device;
  IDirect3DIndexBuffer8* ib = nullptr;
  EXPECT_EQ(d->CreateIndexBuffer(0, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->CreateIndexBuffer(6, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &ib), D3DERR_INVALIDCALL);
  ASSERT_EQ(d->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), D3D_OK);
  IDirect3DVertexBuffer8* vb = nullptr;
  ASSERT_EQ(d->CreateVertexBuffer(3 * 36, 0, FVF_MESHVERTEX, D3DPOOL_MANAGED, &vb), D3D_OK);
  BYTE* p;
  ib->Lock(0, 0, &p, 0);
  std::uint16_t idx[3] = {0, 1, 3};  // 3 is past the three vertices
  std::memcpy(p, idx, 6);
  ib->Unlock();
  d->SetVertexShader(FVF_MESHVERTEX);
  d->SetStreamSource(0, vb, 36);
  d->SetIndices(ib, 0);
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // outside a scene
  d->BeginScene();
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);  // index 3
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3DERR_INVALIDCALL);  // range past the buffer
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 1, 1), D3DERR_INVALIDCALL);  // indices past the buffer
  idx[2] = 2;
  ib->Lock(0, 0, &p, 0);
  std::memcpy(p, idx, 6);
  ib->Unlock();
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3D_OK);
  d->SetIndices(ib, 1);  // base vertex 1: vertex 3 of the buffer would be read
  EXPECT_EQ(d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1), D3DERR_INVALIDCALL);
  d->EndScene();
  IDirect3DIndexBuffer8* got = nullptr;
  UINT base = 9;
  EXPECT_EQ(d->GetIndices(&got, &base), D3D_OK);
  EXPECT_EQ(got, ib);
  EXPECT_EQ(base, 1u);
  got->Release();
  d->SetIndices(nullptr, 0);
  d->SetStreamSource(0, nullptr, 0);
  ib->Release();
  vb->Release();
}

// ---------------------------------------------------------------- keyframe animation

// One object with position keys at frames 10 and 20 (and 0 where given), rotation keys at 0
// and 10, a scale key at 0 only; frame range 0..100.
TVXModel* Animated(bool keyAtZero) {
  T3DObject o = Triangle("Anim", -1);
  if (keyAtZero) o.PositionKeys.push_back({0, {0, 0, 0}});
  o.PositionKeys.push_back({10, {10, 0, 0}});
  o.PositionKeys.push_back({20, {30, 0, 0}});
  D3DXQUATERNION q90;
  D3DXVECTOR3 y(0, 1, 0);
  D3DXQuaternionRotationAxis(&q90, &y, D3DX_PI / 2);
  o.RotationKeys = {{0, {}, {}}, {10, q90, q90}};
  o.ScaleKeys = {{0, {2, 2, 2}}};
  auto* m = new TVXModel();
  EXPECT_EQ(m->Build(ModelOf({o}), false), S_OK);
  return m;
}

TEST_F(ModelTest, SetFrameInterpolatesBetweenKeysAndWraps) {
  std::unique_ptr<TVXModel> m(Animated(true));
  struct Step {
    float frame;
    float x;     // expected position x afterwards
    float anim;  // expected AnimPosition
  } steps[] = {
      {15, 20, 0.15f},   // half-way between the keys at 10 and 20
      {5, 5, 0.05f},
      {0, 0, 0},
      {12, 14, 0.12f},
      {50, 14, 0.5f},    // past the last key: left as the previous evaluation
      {100, 0, 0},       // the end frame wraps to the start
      {18, 26, 0.18f},
      {-5, 26, 0.95f},   // before the start wraps to the end: past the last key
      {110, 10, 0.1f},   // past the end wraps round
      {250, 10, 0.5f},
  };
  for (const Step& s : steps) {
    m->SetFrame(s.frame);
    EXPECT_NEAR(m->AnimPosition, s.anim, 1e-5f) << "frame " << s.frame;
    EXPECT_NEAR(m->Objects[0]->Position.x, s.x, 1e-3f) << "frame " << s.frame;
    EXPECT_EQ(m->Objects[0]->Scale, D3DXVECTOR3(2, 2, 2));  // one key: never evaluated
  }
  // Rotation: slerp of the accumulated rotations, half-way is 45 degrees about Y.
  m->SetFrame(5);
  const D3DXQUATERNION& q = m->Objects[0]->Rotation;
  EXPECT_NEAR(q.y, std::sin(D3DX_PI / 8), 1e-5f);
  EXPECT_NEAR(q.w, std::cos(D3DX_PI / 8), 1e-5f);
  // The new state shows in the matrices only after SetMatrix.
  D3DXMATRIX before = m->Objects[0]->WorldMatrix;
  m->SetFrame(15);
  EXPECT_EQ(m->Objects[0]->WorldMatrix, before);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  m->SetMatrix(id);
  EXPECT_NEAR(m->Objects[0]->WorldMatrix._41, 20, 1e-4f);
}

TEST_F(ModelTest, AFrameBeforeTheFirstKeyExtrapolates) {
  std::unique_ptr<TVXModel> m(Animated(false));  // keys at 10 and 20 only
  EXPECT_EQ(m->Objects[0]->Position.x, 10);
  m->SetFrame(5);  // s = -0.5 along the keys at 10 and 20
  EXPECT_NEAR(m->Objects[0]->Position.x, 0, 1e-3f);
}

TEST_F(ModelTest, UpdateAdvancesAlwaysButEvaluatesAtMostEveryFiftiethSecond) {
  std::unique_ptr<TVXModel> m(Animated(true));
  engine->ElapsedTime = 0.04f;  // one frame at 25 frames a second: 0.01 of the range
  engine->TotalTime = 1.0f;
  m->Update(false, 1.0f);
  EXPECT_NEAR(m->AnimPosition, 0.01f, 1e-6f);
  EXPECT_NEAR(m->Objects[0]->Position.x, 1, 1e-4f);
  EXPECT_EQ(m->LastAnimTime, 1.0f);
  engine->TotalTime = 1.01f;
  m->Update(false, 1.0f);
  EXPECT_NEAR(m->AnimPosition, 0.02f, 1e-6f);
  EXPECT_NEAR(m->Objects[0]->Position.x, 1, 1e-4f);  // not evaluated
  m->Update(true, 2.0f);  // forced, twice the speed
  EXPECT_NEAR(m->AnimPosition, 0.04f, 1e-6f);
  EXPECT_NEAR(m->Objects[0]->Position.x, 4, 1e-4f);
  m->Update(true, -10.0f);  // backwards past the start wraps to the end
  EXPECT_NEAR(m->AnimPosition, 0.94f, 1e-5f);
}

TEST_F(ModelTest, ZeroFrameRangeKeepsTheSubObjectsWhereTheyAre) {
  T3DObject o = Triangle("Still", -1);
  o.PositionKeys = {{0, {1, 0, 0}}, {10, {5, 0, 0}}};
  TVXModel m;
  ASSERT_EQ(m.Build(ModelOf({o}, 7, 7), false), S_OK);
  engine->ElapsedTime = 0.04f;
  engine->TotalTime = 3;
  for (float f : {0.0f, 7.0f, 9.0f}) {
    m.SetFrame(f);
    EXPECT_EQ(m.AnimPosition, 0);
    EXPECT_EQ(m.Objects[0]->Position, D3DXVECTOR3(1, 0, 0));
  }
  m.Update(false, 1);
  m.Animate(5);
  EXPECT_EQ(m.Objects[0]->Position, D3DXVECTOR3(1, 0, 0));
  // A range set by hand animates again; a model that is not loaded ignores it all.
  m.SetEndFrame(10);
  m.SetStartFrame(0);
  m.SetFrame(5);
  EXPECT_NEAR(m.Objects[0]->Position.x, 3, 1e-4f);
  TVXModel empty;
  empty.SetFrame(5);
  empty.Update(true, 1);
  EXPECT_EQ(empty.AnimPosition, 0);
}

}  // namespace
