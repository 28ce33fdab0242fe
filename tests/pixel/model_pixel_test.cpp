// Models drawn by the OpenGL device in a real window (run under an X server, e.g. Xvfb): a lit
// cube with its faces where the camera sees them, the same cube textured, and the sample mill's
// blades turned by keyframe animation.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "tools/mkdata/mk_3ds.h"

namespace {

std::string Str(const Rgb& c) { return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")"; }

// Each channel is a separate non-fatal check, so one wrong colour can report up to three failures
// and the test still goes on.
void ExpectColor(const Rgb& got, const Rgb& want, const std::string& what, int tolerance = 3) {
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tolerance) << what << ": got " << Str(got) << " want " << Str(want);
}

TMemoryStream StreamOf(const T3DSWriter& w) {
  TMemoryStream s;
  s.Memory = w.Bytes();
  return s;
}

// A managed texture of the device from bytes R, G, B, A per texel (in a 32-bit word, R lowest).
IDirect3DTexture8* TestTexture(const std::vector<std::uint32_t>& rgba, int w, int h) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(Engine->Device->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  // EXPECT_EQ does not stop the function, so a failed creation has to leave here before the lock
  // uses the null pointer.
  if (!t) return nullptr;
  D3DLOCKED_RECT lr;
  EXPECT_EQ(t->LockRect(0, &lr, nullptr, 0), D3D_OK);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint32_t c = rgba[static_cast<std::size_t>(y * w + x)];
      // Rows are stepped by Pitch in bytes, which may be larger than w * 4. The channels change
      // order on the way: 0xFF0000FF has R = 0xFF in its low byte and becomes the ARGB word
      // 0xFFFF0000, opaque red.
      reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + y * lr.Pitch)[x] =
          D3DCOLOR_ARGB(c >> 24, c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    }
  t->UnlockRect(0);
  return t;
}

struct Scene {
  D3DXMATRIX view, proj;
  // Screen pixel of a point in world space.
  std::array<int, 2> Project(const D3DXVECTOR3& p) const {
    // Direct3D multiplies row vectors from the left, so view comes first.
    D3DXMATRIX vp = view * proj;
    D3DXVECTOR3 c;
    D3DXVec3TransformCoord(&c, &p, &vp);
    const auto& pp = Engine->PresentParams;
    // After the divide by w, x and y run from -1 to 1 across the screen. x = 0 gives column 160 of
    // 320; y is flipped because Pixel counts rows from the top.
    return {static_cast<int>(std::lround((c.x + 1) * 0.5f * pp.BackBufferWidth)),
            static_cast<int>(std::lround((1 - c.y) * 0.5f * pp.BackBufferHeight))};
  }
  // Reads whatever was drawn at that pixel, so call it after Render within the same frame. A point
  // hidden behind another surface gives the colour of that surface.
  Rgb At(const D3DXVECTOR3& p) const {
    auto s = Project(p);
    return Pixel(s[0], s[1]);
  }
};

// Sets the device's transforms and returns the same matrices, so that Project agrees with what is
// drawn. The aspect ratio is fixed at 320 : 240, the fixture's default window; another window size
// needs it changed too.
Scene LookAt(const D3DXVECTOR3& eye, const D3DXVECTOR3& at) {
  Scene s;
  D3DXVECTOR3 up(0, 1, 0);
  D3DXMatrixLookAtLH(&s.view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&s.proj, D3DX_PI / 4, 320.0f / 240.0f, 0.5f, 100.0f);
  Engine->Device->SetTransform(D3DTS_VIEW, &s.view);
  Engine->Device->SetTransform(D3DTS_PROJECTION, &s.proj);
  return s;
}

class ModelPixelTest : public PixelFixture {
 protected:
  ModelPixelTest() : PixelFixture({.caption = "Model pixel test", .clearColor = 0xFF808080u}) {}
};

TEST_F(ModelPixelTest, LitCubeShowsItsFacesAndItsTexture) {
  TVXModel cube;
  // The direction the light travels, about (-0.27, -0.80, 0.53). The three faces turned to the
  // camera thus get clearly different N.L values: top 0.80, front 0.53, right 0.27.
  const D3DXVECTOR3 light = [] {
    D3DXVECTOR3 d(-1, -3, 2), n;
    D3DXVec3Normalize(&n, &d);
    return n;
  }();
  // Must match the 0x20 per channel set as D3DRS_AMBIENT below.
  const float ambient = 32 / 255.0f;
  // Filled inside the frame function and checked after the loop has ended.
  std::vector<std::pair<std::string, Rgb>> seen;
  std::vector<Rgb> quadrants;
  IDirect3DTexture8* tex = nullptr;
  RunFrames([&](int frame) {
    IDirect3DDevice8* d = Engine->Device;
    if (frame == 0) {
      ASSERT_EQ(cube.LoadFromStream(StreamOf(SampleStone(1)), false), S_OK) << cube.LastError;
      const std::vector<std::uint32_t> texels = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF00FFFFu};  // R, G, B, Y
      tex = Keep(TVXTexture{.Texture = TestTexture(texels, 2, 2)}).Texture;
    }
    Scene s = LookAt({2, 2.5f, -3}, {0, 0, 0});
    Engine->SetLighting(true);
    d->SetRenderState(D3DRS_AMBIENT, 0xFF202020u);
    Engine->SetDirectionalLight({1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, light, 0, 0);
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    cube.SetMatrix(id);
    if (frame == 0) {
      cube.Render(true, true, false);  // empty texture slot: the stage reads white
      seen = {{"top", s.At({0.1f, 0.5f, 0.1f})},
              {"front", s.At({0.1f, 0.1f, -0.5f})},
              {"right", s.At({0.5f, 0.1f, 0.1f})},
              {"background", Pixel(4, 4)},
              {"beside", s.At({-1.5f, 0, 0})}};
    } else if (frame == 1) {
      // Point sampling keeps the texels of the 2 x 2 texture unblended; the samples at +-0.25 are
      // the centres of the top face's quadrants.
      d->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
      d->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
      cube.Objects[0]->Texture.Texture = tex;
      cube.Objects[0]->Texture.Width = cube.Objects[0]->Texture.Height = 2;
      cube.Render(true, true, false);
      for (float x : {-0.25f, 0.25f})
        for (float z : {-0.25f, 0.25f}) quadrants.push_back(s.At({x, 0.5f, z}));
      // The cube only borrows the texture, whose reference Keep releases in TearDown. It is taken
      // off the stage and out of the cube before the cube is destroyed at the end of the test.
      d->SetTexture(0, nullptr);
      cube.Objects[0]->Texture = TVXTexture{};
    } else {
      Engine->RequestQuit();
    }
  });

  // Expected colours: material 230/255 grey under the global ambient plus the light's N.L.
  const float mat = 230 / 255.0f;
  // For the top face: 230 * (0.125 + 0.802) = 213. The front comes to 152 and the right side to
  // 90.
  auto lit = [&](const D3DXVECTOR3& n) {
    float ndotl = std::max(0.0f, -(n.x * light.x + n.y * light.y + n.z * light.z));
    int v = static_cast<int>(std::lround(255 * std::min(1.0f, mat * (ambient + ndotl))));
    return Rgb{v, v, v};
  };
  ASSERT_EQ(seen.size(), 5u);
  Rgb top = lit({0, 1, 0});
  ExpectColor(seen[0].second, top, "top");
  ExpectColor(seen[1].second, lit({0, 0, -1}), "front");
  ExpectColor(seen[2].second, lit({1, 0, 0}), "right");
  ExpectColor(seen[3].second, {128, 128, 128}, "background");
  ExpectColor(seen[4].second, {128, 128, 128}, "beside");
  // The expected steps are about 61 levels each, so a margin of 20 tolerates rounding but not flat
  // lighting.
  EXPECT_GT(seen[0].second[0], seen[1].second[0] + 20);
  EXPECT_GT(seen[1].second[0], seen[2].second[0] + 20);

  // The four quadrants of the top face show the four texels, each modulated by the lit top.
  ASSERT_EQ(quadrants.size(), 4u);
  // Four distinct colours, each close to an expected one; which quadrant shows which texel is not
  // checked.
  std::set<Rgb> got(quadrants.begin(), quadrants.end());
  EXPECT_EQ(got.size(), 4u);
  for (const Rgb& q : quadrants) {
    // The lit top is grey, so one channel stands for all: a full texel channel gives t, an empty
    // one 0.
    int t = top[0];
    bool known = false;
    for (Rgb want : {Rgb{t, 0, 0}, Rgb{0, t, 0}, Rgb{0, 0, t}, Rgb{t, t, 0}}) {
      bool near = true;
      for (int k = 0; k < 3; ++k) near &= std::abs(q[k] - want[k]) <= 3;
      known |= near;
    }
    EXPECT_TRUE(known) << "quadrant " << Str(q);
  }
}

TEST_F(ModelPixelTest, MillBladesTurnWithTheFrame) {
  TVXModel mill;
  std::vector<Rgb> arm, tower;
  RunFrames([&](int frame) {
    if (frame == 0) {
      ASSERT_EQ(mill.LoadFromStream(StreamOf(SampleAddOn()), false), S_OK) << mill.LastError;
    }
    // Has to come before frames[frame] is read, as the array holds only four entries, 0 to 3.
    if (frame > 3) {
      Engine->RequestQuit();
      return;
    }
    const D3DXVECTOR3 hub(9, 1.5f, 2.35f);
    Scene s = LookAt(hub + D3DXVECTOR3(0, 0, -8), hub);
    Engine->SetLighting(false);  // unlit: the vertices' white
    // 12.5 lies between whole frames, so the pose there has to be interpolated.
    static const float frames[] = {0, 12.5f, 25, 50};
    mill.SetFrame(frames[frame]);
    D3DXMATRIX id;
    D3DXMatrixIdentity(&id);
    mill.SetMatrix(id);
    mill.Render(false, false, false);
    // A point 1.3 to the right of the hub, slightly towards the camera: white while an arm covers
    // it, the grey clear colour once the arms have turned away. The tower point, 3 below the hub,
    // should stay white throughout.
    arm.push_back(s.At(hub + D3DXVECTOR3(1.3f, 0, -0.05f)));
    tower.push_back(s.At({9, -1.5f, 2.5f}));
  });
  ASSERT_EQ(arm.size(), 4u);
  const Rgb white{255, 255, 255}, grey{128, 128, 128};
  ExpectColor(arm[0], white, "frame 0: the arm lies along x");
  ExpectColor(arm[1], grey, "frame 12.5: turned by 45 degrees");
  ExpectColor(arm[2], white, "frame 25: the other arm along x");
  ExpectColor(arm[3], white, "frame 50");
  for (const Rgb& t : tower) ExpectColor(t, white, "the tower stands still");
}

}  // namespace
