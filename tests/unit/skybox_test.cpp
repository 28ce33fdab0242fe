// The sky box on the recording device: face files, one picture on all faces, a missing face,
// the cube's vertices and buffer, the drawing calls and the spin of the angles.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_helperfunctions.h"
#include "engine_fixture.h"
#include "tools/mkdata/mkdata.h"

namespace {

// A 2 x 2 picture of one colour (R, G, B).
std::vector<std::uint8_t> Plain(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  std::vector<std::uint8_t> px;
  for (int i = 0; i < 4; ++i) px.insert(px.end(), {r, g, b});
  return EncodePng(2, 2, 3, px);
}

class SkyBoxTest : public EngineTest {
 protected:
  std::string dir;
  TSkyBox* sky = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    dir = (std::filesystem::temp_directory_path() / ("skelvane_sky_" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    sky = new TSkyBox();
  }
  void TearDown() override {
    delete sky;
    std::filesystem::remove_all(dir);
    EngineTest::TearDown();
  }
  void Write(const std::string& name, std::vector<std::uint8_t> bytes) {
    std::string path = dir + "/" + name;
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = std::move(bytes);
    enc.CryptKeyed(s, 0, enc.KeyFromName(path, DATA_FILE_KEY_BASE, false), false);
    s.SaveToFile(path);
  }
  static DWORD Texel(const TVXTexture& t) {
    if (!t.Texture) return 0;
    D3DLOCKED_RECT lr;
    EXPECT_EQ(t.Texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY), D3D_OK);
    DWORD v = *static_cast<const DWORD*>(lr.pBits);
    t.Texture->UnlockRect(0);
    return v;
  }
};

const char kSides[] = "NESWUD";

TEST_F(SkyBoxTest, SixFacesInOrderAndTheCubeAroundTheOrigin) {
  for (int i = 0; i < 6; ++i) Write(std::string("SKY") + kSides[i] + ".png", Plain(std::uint8_t(10 * (i + 1)), 0, 0));
  int from = static_cast<int>(Log().size());
  sky->Load(dir + "/SKY", ".png", 30, DATA_FILE_KEY_BASE, false);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Texel(SkyFaces[i]), 0xFF000000u | (DWORD(10 * (i + 1)) << 16)) << "face " << i;
  EXPECT_TRUE(InOrder({"CreateVertexBuffer(576, 0x00000008, 0x00000142, 1"}, from));
  ASSERT_NE(SkyVertexBuffer, nullptr);

  // Spot checks of the table: the first and last vertex of each face; white, position, U, V.
  struct Want {
    int index;
    float x, y, z, u, v;
  };
  const Want wants[] = {{0, -30, -30, 30, 0, 1},  {3, 30, 30, 30, 1, 0},   {4, 30, -30, 30, 0, 1},
                        {7, 30, 30, -30, 1, 0},   {8, 30, -30, -30, 0, 1}, {11, -30, 30, -30, 1, 0},
                        {12, -30, -30, -30, 0, 1}, {15, -30, 30, 30, 1, 0}, {17, -30, 30, -30, 0, 0},
                        {18, 30, 30, 30, 1, 1},   {21, -30, -30, 30, 0, 0}, {23, 30, -30, 30, 1, 0}};
  for (const Want& w : wants) {
    const TVertex& v = SkyVertices[w.index];
    EXPECT_EQ(v.Color, 0xFFFFFFFFu);
    EXPECT_TRUE(v.X == w.x && v.Y == w.y && v.Z == w.z && v.U == w.u && v.V == w.v) << "vertex " << w.index;
  }
  // Every face is one plane of the cube, seen from inside.
  for (int f = 0; f < 6; ++f) {
    int axis = -1;
    for (int k = 0; k < 3; ++k) {
      bool same = true;
      for (int j = 0; j < 4; ++j) same &= (&SkyVertices[4 * f + j].X)[k] == (&SkyVertices[4 * f].X)[k];
      if (same) axis = k;
    }
    EXPECT_GE(axis, 0) << "face " << f;
  }
  BYTE* p = nullptr;
  ASSERT_EQ(SkyVertexBuffer->Lock(0, 576, &p, D3DLOCK_READONLY), D3D_OK);
  EXPECT_EQ(std::memcmp(p, SkyVertices, 576), 0);
  SkyVertexBuffer->Unlock();
}

TEST_F(SkyBoxTest, OneTextureOnAllFacesAndAMissingFaceLeavesTheRest) {
  Write("ONE.png", Plain(0, 200, 0));
  sky->Load(dir + "/ONE", ".png", 10, DATA_FILE_KEY_BASE, true);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Texel(SkyFaces[i]), 0xFF00C800u) << "face " << i;
  IDirect3DVertexBuffer8* first = SkyVertexBuffer;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SkyVertices[0].X, -10.0f);

  // A second sky with its east face missing and its down face unreadable: no error, the east
  // face keeps what it had, the bad one has no texture, the others are the new ones, and the
  // cube is rebuilt at the new size.
  for (int i = 0; i < 6; ++i)
    if (kSides[i] != 'E' && kSides[i] != 'D') Write(std::string("TWO") + kSides[i] + ".png", Plain(0, 0, 90));
  Write("TWOD.png", {1, 2, 3, 4, 5});
  EXPECT_NO_THROW(sky->Load(dir + "/TWO", ".png", 20, DATA_FILE_KEY_BASE, false));
  EXPECT_EQ(Texel(SkyFaces[0]), 0xFF00005Au);
  EXPECT_EQ(Texel(SkyFaces[1]), 0xFF00C800u);
  EXPECT_EQ(SkyFaces[5].Texture, nullptr);
  EXPECT_EQ(Texel(SkyFaces[4]), 0xFF00005Au);
  EXPECT_NE(SkyVertexBuffer, nullptr);
  EXPECT_EQ(SkyVertices[0].X, -20.0f);
}

TEST_F(SkyBoxTest, RenderDrawsSixFacesAroundTheEyeAndRestoresTheState) {
  Write("ONE.png", Plain(1, 2, 3));
  sky->Load(dir + "/ONE", ".png", 30, DATA_FILE_KEY_BASE, true);
  ASSERT_EQ(Dev()->BeginScene(), D3D_OK);
  for (DWORD lighting : {0u, 1u}) {
    Dev()->SetRenderState(D3DRS_LIGHTING, lighting);
    int from = static_cast<int>(Log().size());
    sky->Render({3, 4, 5}, 0, 0, 0, 0, D3DX_PI / 2, 0);
    std::vector<std::string> want = {"SetTextureStageState(0, ADDRESSU, 3)", "SetTextureStageState(0, ADDRESSV, 3)",
                                     "SetRenderState(ZENABLE, 0)", "SetRenderState(ZWRITEENABLE, 0)",
                                     "SetRenderState(LIGHTING, 0)", "SetTransform(WORLD",
                                     "SetVertexShader(0x00000142)", "SetStreamSource(0, buffer, 24)"};
    for (int i = 0; i < 6; ++i) want.insert(want.end(), {"SetTexture(0, texture)", "Draw(5, 2, stride 24)"});
    want.insert(want.end(), {"SetTextureStageState(0, ADDRESSU, 1)", "SetTextureStageState(0, ADDRESSV, 1)",
                             "SetRenderState(LIGHTING, " + std::to_string(lighting) + ")", "SetRenderState(ZENABLE, 1)",
                             "SetRenderState(ZWRITEENABLE, 1)"});
    EXPECT_TRUE(InOrder(want, from)) << "lighting " << lighting;
    EXPECT_EQ(Count("Draw("), 6 * (lighting + 1));
    EXPECT_EQ(Dev()->State().renderStates[D3DRS_LIGHTING], lighting) << "lighting as it was";
  }
  // The world matrix turns the cube by the fixed rotation and centres it on the eye.
  D3DXMATRIX w = *reinterpret_cast<const D3DXMATRIX*>(&Dev()->State().world), want;
  BuildTransform(want, 3, 4, 5, 0, D3DX_PI / 2, 0);
  for (int k = 0; k < 16; ++k) EXPECT_NEAR((&w._11)[k], (&want._11)[k], 1e-5f) << k;

  // Without a loaded cube nothing is drawn, and the state comes back all the same.
  SkyVertexBuffer->Release();
  SkyVertexBuffer = nullptr;
  int draws = Count("Draw(");
  sky->Render({0, 0, 0}, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(Count("Draw("), draws);
  EXPECT_EQ(Dev()->State().renderStates[D3DRS_ZENABLE], DWORD(D3DZB_TRUE));
  Dev()->EndScene();
}

TEST_F(SkyBoxTest, SpinAdvancesEveryAxisAndTurnsAboutTheLastOne) {
  ASSERT_EQ(Dev()->BeginScene(), D3D_OK);
  auto world = [&] { return *reinterpret_cast<const D3DXMATRIX*>(&Dev()->State().world); };
  auto same = [](const D3DXMATRIX& a, const D3DXMATRIX& b) {
    for (int k = 0; k < 16; ++k)
      if (std::fabs((&a._11)[k] - (&b._11)[k]) > 1e-5f) return false;
    return true;
  };
  engine->ElapsedTime = 1.0f;
  // Speeds (0.1, 0.2, 0): the cube turns about Y only, with the angle from before the step.
  sky->Render({0, 0, 0}, 0.1f, 0.2f, 0, 0, 0, 0);
  D3DXMATRIX id, r;
  D3DXMatrixIdentity(&id);
  EXPECT_TRUE(same(world(), id));
  EXPECT_FLOAT_EQ(SkyAngleX, 0.1f);
  EXPECT_FLOAT_EQ(SkyAngleY, 0.2f);
  EXPECT_EQ(SkyAngleZ, 0.0f);
  sky->Render({0, 0, 0}, 0.1f, 0.2f, 0, 0, 0, 0);
  D3DXMatrixRotationY(&r, 0.2f);
  EXPECT_TRUE(same(world(), r));

  // Above 2 pi an angle is reduced once; a negative speed runs below 0 without limit.
  sky->ResetRotation();
  EXPECT_EQ(SkyAngleX, 0.0f);
  EXPECT_EQ(SkyAngleY, 0.0f);
  SkyAngleZ = 6.2f;
  engine->ElapsedTime = 0.5f;
  sky->Render({0, 0, 0}, -20, 0, 0.4f, 0, 0, 0);
  EXPECT_NEAR(SkyAngleZ, 6.4f - 6.283185307f, 1e-5f);
  EXPECT_FLOAT_EQ(SkyAngleX, -10.0f);
  D3DXMatrixRotationZ(&r, 6.2f);
  EXPECT_TRUE(same(world(), r)) << "Z is the last axis with a speed";
  sky->Render({0, 0, 0}, -20, 0, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(SkyAngleX, -20.0f);
  D3DXMatrixRotationX(&r, -10.0f);
  EXPECT_TRUE(same(world(), r));
  Dev()->EndScene();
}

}  // namespace
