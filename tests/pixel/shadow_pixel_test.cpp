// Stencil shadows drawn by the OpenGL device in a real window (run under an X server, e.g.
// Xvfb): two boxes above a ground plane, lit from the side and above. Every ground pixel that a
// box hides from the light is darkened, every other pixel keeps its colour, and where the two
// shadows overlap the ground is darkened once. Two cubes touching inside one sub-object cast, after
// welding, the picture of their faces' corner pairs.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/u_shadowvolumes.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "tests/unit/shadow_models.h"
#include "tools/mkdata/mk_3ds.h"

namespace {

constexpr int W = 320, H = 240;
#pragma pack(push, 1)
struct GroundVertex {
  float x, y, z;
  D3DCOLOR color;
};
#pragma pack(pop)

// Clears the frame and draws the grey ground, 12 x 12 around the origin at height 0, with the
// world transform at identity.
void ClearAndDrawGround(IDirect3DDevice8* d) {
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Engine->ClearColor, 1, 0);
  D3DXMATRIX id;
  D3DXMatrixIdentity(&id);
  d->SetTransform(D3DTS_WORLD, &id);
  const D3DCOLOR grey = 0xFF808080u;
  const GroundVertex ground[4] = {{-6, 0, -6, grey}, {-6, 0, 6, grey}, {6, 0, -6, grey}, {6, 0, 6, grey}};
  d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, ground, sizeof(GroundVertex));
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// Where the ray from Eye through the centre of pixel (px, py) meets the plane y = 0.
bool GroundPoint(const D3DXMATRIX& inverseViewProj, float px, float py, D3DXVECTOR3& out) {
  D3DXVECTOR3 n((px + 0.5f) / W * 2 - 1, 1 - (py + 0.5f) / H * 2, 0), f = n, a, b;
  f.z = 1;
  D3DXVec3TransformCoord(&a, &n, &inverseViewProj);
  D3DXVec3TransformCoord(&b, &f, &inverseViewProj);
  if (std::fabs(b.y - a.y) < 1e-6f) return false;
  float t = -a.y / (b.y - a.y);
  if (t <= 0) return false;
  out = a + (b - a) * t;
  return true;
}

// True when the ray from G along Dir (t > 0) passes through the box Min..Max.
bool HitsBox(const D3DXVECTOR3& G, const D3DXVECTOR3& Dir, const D3DXVECTOR3& Min, const D3DXVECTOR3& Max) {
  float t0 = 0, t1 = 1e30f;
  for (int k = 0; k < 3; ++k) {
    float g = (&G.x)[k], d = (&Dir.x)[k], lo = (&Min.x)[k], hi = (&Max.x)[k];
    if (std::fabs(d) < 1e-9f) {
      if (g < lo || g > hi) return false;
      continue;
    }
    float a = (lo - g) / d, b = (hi - g) / d;
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  return t0 <= t1;
}

class ShadowPixelTest : public PixelFixture {
 protected:
  ShadowPixelTest()
      : PixelFixture({.caption = "Shadow pixel test", .width = W, .height = H, .clearColor = 0xFF203040u, .minStencilBits = 4}) {}
};

TEST_F(ShadowPixelTest, BoxesDarkenExactlyTheGroundTheyShadeAndOverlapsOnce) {
  const D3DXVECTOR3 light(8, 20, -5);
  // Two unit boxes floating above the ground; the second one's shadow overlaps the first's.
  const D3DXVECTOR3 centres[2] = {{0, 1.5f, 0}, {0.65f, 3.0f, -0.9f}};
  TVXModel stones[2];
  TVXModel* vars[2] = {&stones[0], &stones[1]};
  std::vector<TShadowVolume*> volumes;
  D3DXMATRIX view, proj, inverseViewProj;
  Image plain, full, half;
  RunFrames([&](int frame) {
    IDirect3DDevice8* d = Engine->Device;
    if (frame == 0) {
      for (int i = 0; i < 2; ++i) {
        TMemoryStream s;
        s.Memory = SampleStone(1).Bytes();
        ASSERT_EQ(stones[i].LoadFromStream(s, false), S_OK) << stones[i].LastError;
        volumes.push_back(new TShadowVolume(vars[i], 1));
      }
    }
    if (frame > 0) {
      Engine->RequestQuit();
      return;
    }
    D3DXVECTOR3 eye(-3.5f, 7, -6), at(-0.5f, 0.5f, 0.3f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(W) / H, 0.5f, 100.0f);
    D3DXMATRIX vp = view * proj;
    D3DXMatrixInverse(&inverseViewProj, nullptr, &vp);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    Engine->SetLighting(false);

    auto scene = [&] {
      ClearAndDrawGround(d);
      for (int i = 0; i < 2; ++i) {
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, centres[i].x, centres[i].y, centres[i].z);
        stones[i].SetMatrix(m);
        stones[i].Render(false, false, false);
      }
    };
    auto shadows = [&] {
      for (TShadowVolume* v : volumes) {
        v->Build(light);
        v->Render();
      }
    };
    scene();
    plain = ReadImage();
    scene();
    shadows();
    DrawShadowQuad(255);
    full = ReadImage();
    scene();
    shadows();
    DrawShadowQuad(128);
    half = ReadImage();
  });
  for (TShadowVolume* v : volumes) delete v;
  ASSERT_EQ(plain.size(), std::size_t(W) * H);

  // The ground point of a pixel is shaded when the ray towards the light hits a box. The volume
  // is swept along one extrusion vector per box (10 x the light in the box's frame, carried back
  // into the world), so that is the ray's direction.
  auto shadedBy = [&](const D3DXVECTOR3& g, int i) {
    const D3DXVECTOR3& c = centres[i];
    D3DXVECTOR3 E = (light - c) * 10.0f + c;
    return HitsBox(g, E, c - D3DXVECTOR3(0.5f, 0.5f, 0.5f), c + D3DXVECTOR3(0.5f, 0.5f, 0.5f));
  };
  const std::array<int, 3> ground{128, 128, 128};
  int shaded = 0, lit = 0, overlap = 0, boxPixels = 0;
  for (int y = 1; y < H - 1; ++y)
    for (int x = 1; x < W - 1; ++x) {
      std::size_t at = std::size_t(y) * W + x;
      if (plain[at] == std::array<int, 3>{255, 255, 255}) ++boxPixels;
      // Ground pixels only, away from the edges of shadows and boxes: the centre and eight
      // points around it must agree.
      bool allGround = true;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) allGround &= plain[std::size_t(y + dy) * W + x + dx] == ground;
      if (!allGround) continue;
      int states[2] = {-1, -1};
      bool agree = true;
      for (float oy : {-1.5f, 0.0f, 1.5f})
        for (float ox : {-1.5f, 0.0f, 1.5f}) {
          D3DXVECTOR3 g;
          if (!GroundPoint(inverseViewProj, x + ox, y + oy, g)) agree = false;
          for (int i = 0; i < 2; ++i) {
            int s = shadedBy(g, i);
            if (states[i] < 0) states[i] = s;
            agree &= states[i] == s;
          }
        }
      if (!agree) continue;
      const bool inShadow = states[0] || states[1];
      if (inShadow) {
        ++shaded;
        overlap += states[0] && states[1];
        EXPECT_EQ(full[at], (std::array<int, 3>{0, 0, 0})) << "shaded ground at " << x << "," << y;
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(half[at][k], 64, 1) << "half-dark ground at " << x << "," << y << (states[0] && states[1] ? " (overlap)" : "");
      } else {
        ++lit;
        EXPECT_EQ(full[at], ground) << "lit ground at " << x << "," << y;
        EXPECT_EQ(half[at], ground) << "lit ground at " << x << "," << y;
      }
      if (::testing::Test::HasFailure()) return;
    }
  EXPECT_GT(boxPixels, 500);
  EXPECT_GT(shaded, 800);
  EXPECT_GT(overlap, 100);
  EXPECT_GT(lit, 10000);
  // Nothing outside the stencil changes: the background stays the clear colour.
  EXPECT_EQ(full[std::size_t(2) * W + 2], plain[std::size_t(2) * W + 2]);
}

// Two cubes touching inside one sub-object (flat-shaded, stacked and side by side): welding their
// corners must not change the picture. Each is drawn over the ground with its welded volume and
// with the volume its faces' own corner pairs give, lit from a side and from a corner; the two
// pictures are the same, pixel for pixel, and the shadow is there.
TEST_F(ShadowPixelTest, TouchingPartsCastTheShadowOfTheirCornerPairs) {
  const D3DXVECTOR3 lo(-0.5f, -0.5f, -0.5f), hi(0.5f, 0.5f, 0.5f);
  struct Case {
    const char* what;
    D3DXVECTOR3 second;  // where the second cube sits against the first
    D3DXVECTOR3 light;
  };
  const Case cases[] = {
      {"stacked, lit from a side", {0, 1, 0}, {9, 4, 1}},
      {"stacked, lit from a corner", {0, 1, 0}, {8, 20, -5}},
      {"side by side, lit from a side", {1, 0, 0}, {2, 5, -9}},
      {"side by side, lit from a corner", {1, 0, 0}, {8, 20, -5}},
  };
  struct Result {
    int differing = 0, shaded = 0;
  };
  std::vector<Result> results;
  RunFrames([&](int frame) {
    if (frame > 0) {
      Engine->RequestQuit();
      return;
    }
    IDirect3DDevice8* d = Engine->Device;
    D3DXMATRIX view, proj;
    D3DXVECTOR3 eye(-3.5f, 7, -6), at(0, 1, 0.3f), up(0, 1, 0);
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, float(W) / H, 0.5f, 100.0f);
    d->SetTransform(D3DTS_VIEW, &view);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    Engine->SetLighting(false);
    for (const Case& c : cases) {
      T3DObject pair = EmptyObject("Pair");
      AddBox(pair, lo, hi, true);
      AddBox(pair, lo + c.second, hi + c.second, true);
      TVXModel model;
      ASSERT_EQ(model.Build(ModelOf({pair}), false), S_OK) << model.LastError;
      TVXModel* var = &model;
      TVXModel* none = nullptr;
      TShadowVolume welded(var, 1), corners(none, 1);
      auto draw = [&](bool weld) {
        ClearAndDrawGround(d);
        D3DXMATRIX m;
        D3DXMatrixTranslation(&m, 0, 1.2f, 0);
        model.SetMatrix(m);
        model.Render(false, false, false);
        if (weld) {
          welded.Build(c.light);
          welded.Render();
        } else {
          const std::vector<D3DXVECTOR3> v = CornerPairVolume(model, c.light);
          ASSERT_LE(v.size(), std::size_t(SHADOW_MAX_VERTICES));
          std::copy(v.begin(), v.end(), corners.Vertices);
          corners.VertexCount = static_cast<std::int32_t>(v.size());
          corners.Render();
        }
        DrawShadowQuad(255);
      };
      draw(false);
      const Image reference = ReadImage();
      draw(true);
      const Image image = ReadImage();
      ASSERT_EQ(image.size(), reference.size());
      Result r;
      for (std::size_t i = 0; i < image.size(); ++i) {
        r.differing += image[i] != reference[i];
        r.shaded += reference[i] == Rgb{0, 0, 0};
      }
      results.push_back(r);
    }
  });
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].differing, 0) << cases[i].what;
    EXPECT_GT(results[i].shaded, 1000) << cases[i].what;
  }
}

// Every stencil state the shadows use, one device case each: a quad over the left half runs the
// operation (no colour change), then a red full-screen quad drawn where the stencil equals the
// expected value shows on the left exactly when the buffer holds it.
TEST_F(ShadowPixelTest, StencilStatesReachTheDevice) {
  struct Case {
    const char* what;
    DWORD clear;  // stencil before
    DWORD func, ref, mask, writeMask, fail, zfail, pass;
    bool depthFails;
    DWORD expect;
  };
  const DWORD K = D3DSTENCILOP_KEEP;
  const Case cases[] = {
      {"incr", 0, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_INCR, false, 1},
      {"decr wraps below 0", 0, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_DECR, false, 255},
      {"decrsat stops at 0", 0, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_DECRSAT, false, 0},
      {"incr wraps above 255", 255, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_INCR, false, 0},
      {"incrsat stops at 255", 255, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_INCRSAT, false, 255},
      {"write mask", 0, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0x0Fu, K, K, D3DSTENCILOP_DECR, false, 0x0F},
      {"fail op", 5, D3DCMP_NEVER, 9, 0xFFFFFFFFu, 0xFFFFFFFFu, D3DSTENCILOP_REPLACE, K, K, false, 9},
      {"z-fail op", 5, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, D3DSTENCILOP_INVERT, K, true, 250},
      {"zero", 5, D3DCMP_ALWAYS, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_ZERO, false, 0},
      {"mask passes", 0x35, D3DCMP_EQUAL, 5, 0x0F, 0xFFFFFFFFu, K, K, D3DSTENCILOP_REPLACE, false, 5},
      {"mask fails", 0x35, D3DCMP_EQUAL, 6, 0x0F, 0xFFFFFFFFu, K, K, D3DSTENCILOP_REPLACE, false, 0x35},
      {"lessequal: ref 1 <= 3", 3, D3DCMP_LESSEQUAL, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, K, K, D3DSTENCILOP_ZERO, false, 0},
      {"lessequal: ref 1 > 0", 0, D3DCMP_LESSEQUAL, 1, 0xFFFFFFFFu, 0xFFFFFFFFu, D3DSTENCILOP_INCR, K, D3DSTENCILOP_ZERO, false, 1},
  };
  struct TL {
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  std::vector<std::string> wrong;
  RunFrames([&](int frame) {
    if (frame > 0) {
      Engine->RequestQuit();
      return;
    }
    IDirect3DDevice8* d = Engine->Device;
    d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    for (const Case& c : cases) {
      d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000u, c.depthFails ? 0.0f : 1.0f,
               c.clear);
      const TL left[4] = {{0, H, 0.5f, 1, 0xFFFFFFFFu}, {0, 0, 0.5f, 1, 0xFFFFFFFFu}, {W / 2.0f, H, 0.5f, 1, 0xFFFFFFFFu},
                          {W / 2.0f, 0, 0.5f, 1, 0xFFFFFFFFu}};
      d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
      d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
      d->SetRenderState(D3DRS_STENCILFUNC, c.func);
      d->SetRenderState(D3DRS_STENCILREF, c.ref);
      d->SetRenderState(D3DRS_STENCILMASK, c.mask);
      d->SetRenderState(D3DRS_STENCILWRITEMASK, c.writeMask);
      d->SetRenderState(D3DRS_STENCILFAIL, c.fail);
      d->SetRenderState(D3DRS_STENCILZFAIL, c.zfail);
      d->SetRenderState(D3DRS_STENCILPASS, c.pass);
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
      d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
      d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(TL));
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

      const D3DCOLOR red = 0xFFFF0000u;
      const TL all[4] = {{0, H, 0, 1, red}, {0, 0, 0, 1, red}, {float(W), H, 0, 1, red}, {float(W), 0, 0, 1, red}};
      d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
      d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
      d->SetRenderState(D3DRS_STENCILREF, c.expect);
      d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
      d->SetRenderState(D3DRS_STENCILFAIL, K);
      d->SetRenderState(D3DRS_STENCILZFAIL, K);
      d->SetRenderState(D3DRS_STENCILPASS, K);
      d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, all, sizeof(TL));
      Image img = ReadImage();
      auto px = img[std::size_t(H / 2) * W + W / 4];
      if (px != std::array<int, 3>{255, 0, 0})
        wrong.push_back(std::string(c.what) + ": got " + std::to_string(px[0]) + "," + std::to_string(px[1]) + "," +
                        std::to_string(px[2]));
      d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
      d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
      d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
    }
  });
  for (const std::string& w : wrong) ADD_FAILURE() << w;
}

}  // namespace
