// The sky box drawn by the OpenGL device in a real window (run under an X server, e.g. Xvfb):
// looking from the eye along each axis shows that axis's face, upright and not mirrored, and
// what is drawn after the sky lies in front of it even beyond the cube.
#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/pixel/pixel_fixture.h"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/vx_engine.h"
#include "tools/mkdata/mkdata.h"

namespace {

constexpr int W = 320, H = 240;

std::string Str(const Rgb& c) { return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")"; }

// Face i, quadrant q (0 top left, 1 top right, 2 bottom left, 3 bottom right).
Rgb FaceColor(int face, int quadrant) { return {20 + 40 * face, 20 + 60 * quadrant, 128}; }

std::vector<std::uint8_t> FacePicture(int face) {
  std::vector<std::uint8_t> px;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      Rgb c = FaceColor(face, (y >= 4 ? 2 : 0) + (x >= 4 ? 1 : 0));
      px.insert(px.end(), {std::uint8_t(c[0]), std::uint8_t(c[1]), std::uint8_t(c[2])});
    }
  return EncodePng(8, 8, 3, px);
}

#pragma pack(push, 1)
struct ColorVertex {
  float x, y, z;
  D3DCOLOR c;
};
#pragma pack(pop)

class SkyBoxPixelTest : public PixelFixture {
 protected:
  SkyBoxPixelTest() : PixelFixture({.caption = "Sky box pixel test", .width = W, .height = H}) {}
};

TEST_F(SkyBoxPixelTest, EachDirectionShowsItsFaceUprightAndLaterDrawingLiesInFront) {
  const std::string dir =
      (std::filesystem::temp_directory_path() / ("skelvane_skypix_" + std::to_string(::getpid()))).string();
  std::filesystem::create_directories(dir);
  const char sides[] = "NESWUD";
  for (int i = 0; i < 6; ++i) {
    std::string path = dir + "/SKY" + sides[i] + ".png";
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = FacePicture(i);
    enc.CryptKeyed(s, 0, enc.KeyFromName(path, DATA_FILE_KEY_BASE, false), false);
    s.SaveToFile(path);
  }

  TSkyBox sky;
  const D3DXVECTOR3 eye(3, 2, 1);
  struct View {
    int face;
    D3DXVECTOR3 dir, up;
  };
  const View views[] = {{0, {0, 0, 1}, {0, 1, 0}},  {1, {1, 0, 0}, {0, 1, 0}},  {2, {0, 0, -1}, {0, 1, 0}},
                        {3, {-1, 0, 0}, {0, 1, 0}}, {4, {0, 1, 0}, {0, 0, 1}}, {5, {0, -1, 0}, {0, 0, 1}}};
  std::vector<std::array<Rgb, 4>> seen;
  Rgb inFront{};
  RunFrames([&](int frame) {
    IDirect3DDevice8* d = Engine->Device;
    if (frame == 0) sky.Load(dir + "/SKY", ".png", 30, DATA_FILE_KEY_BASE, false);
    if (frame >= 6) {
      Engine->RequestQuit();
      return;
    }
    const View& v = views[frame];
    D3DXMATRIX view, proj;
    D3DXVECTOR3 at = eye + v.dir;
    D3DXMatrixLookAtLH(&view, &eye, &at, &v.up);
    D3DXMatrixPerspectiveFovLH(&proj, 1.0f, float(W) / H, 5, 400);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    Engine->SetLighting(true);
    sky.Render(eye, 0, 0, 0, 0, 0, 0);
    seen.push_back({Pixel(W / 2 - 60, H / 2 - 50), Pixel(W / 2 + 60, H / 2 - 50), Pixel(W / 2 - 60, H / 2 + 50),
                    Pixel(W / 2 + 60, H / 2 + 50)});
    if (frame == 0) {
      // A small green square 100 units ahead, far outside the 30-unit cube, drawn after the sky.
      D3DXMATRIX id;
      D3DXMatrixIdentity(&id);
      d->SetTransform(D3DTS_WORLD, &id);
      Engine->SetLighting(false);
      d->SetTexture(0, nullptr);
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
      const D3DCOLOR g = 0xFF00FF00u;
      const float z = eye.z + 100;
      const ColorVertex quad[4] = {{eye.x - 5, eye.y - 5, z, g}, {eye.x - 5, eye.y + 5, z, g}, {eye.x + 5, eye.y - 5, z, g},
                                   {eye.x + 5, eye.y + 5, z, g}};
      d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ColorVertex));
      d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
      inFront = Pixel(W / 2, H / 2);
    }
  });
  std::filesystem::remove_all(dir);

  ASSERT_EQ(seen.size(), 6u);
  for (int f = 0; f < 4; ++f)
    for (int q = 0; q < 4; ++q) EXPECT_EQ(seen[f][q], FaceColor(f, q)) << "side " << sides[f] << " quadrant " << q << ": " << Str(seen[f][q]);
  // Top and bottom: their own face, whichever way round.
  for (int f = 4; f < 6; ++f)
    for (int q = 0; q < 4; ++q) EXPECT_EQ(seen[f][q][0], FaceColor(f, 0)[0]) << "face " << sides[f] << ": " << Str(seen[f][q]);
  EXPECT_EQ(inFront, (Rgb{0, 255, 0}));
}

}  // namespace
