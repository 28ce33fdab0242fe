// The device's render-target textures, bump-environment-map stage and multisampled back buffer on
// a real window (llvmpipe under Xvfb), read back from the frame.
#include <gtest/gtest.h>

#include "tests/pixel/pixel_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "engine/vx_engine.h"
#include "platform/d3d8/d3d8_device.h"

namespace {

// Each test starts the engine in SetUp and draws its frames by hand between Begin and End, reading
// pixels before End presents them. A 64 x 64 target texture with its own depth surface lives in
// globals; two engine callbacks make it and release it around device resets, and a counter shows
// how often it was made. The bump and multisample fixtures build on the same set-up. Flat colours,
// point sampling and quads drawn 1:1 let most colour checks ask for exact values.
const Rgb kGrey{128, 128, 128}, kRed{255, 0, 0}, kBlue{0, 0, 255}, kGreen{0, 255, 0};

// Already in screen pixels, so the device's transforms are skipped. The field order is the one
// kTlFvf describes; change both together.
struct TlVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Has no colour but two coordinate sets, one for each of the two texture stages; its layout must
// agree with kTl2Fvf.
struct Tl2Vertex {
  float x, y, z, rhw;
  float u0, v0, u1, v1;
};
constexpr DWORD kTl2Fvf = D3DFVF_XYZRHW | D3DFVF_TEX2;

// Has no rhw, so these vertices go through the world, view and projection matrices.
struct ColorVertex {
  float x, y, z;
  D3DCOLOR color;
};

// A screen rectangle x0..x1, y0..y1 with the texture's 0..1 over it (texel centres on pixel centres).
void Quad(IDirect3DDevice8* d, float x0, float y0, float x1, float y1, D3DCOLOR c = 0xFFFFFFFFu) {
  // Strip order: top left, top right, bottom left, bottom right. z = 0 and rhw = 1 leave the
  // coordinates flat, without perspective.
  const TlVertex v[4] = {{x0, y0, 0, 1, c, 0, 0}, {x1, y0, 0, 1, c, 1, 0}, {x0, y1, 0, 1, c, 0, 1}, {x1, y1, 0, 1, c, 1, 1}};
  d->SetVertexShader(kTlFvf);
  ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TlVertex)), D3D_OK);
}

// A texture of w x h (A8R8G8B8) from f(x, y) -> 0xAARRGGBB.
IDirect3DTexture8* FillTexture(IDirect3DDevice8* d, UINT w, UINT h, const std::function<D3DCOLOR(UINT, UINT)>& f) {
  IDirect3DTexture8* t = nullptr;
  EXPECT_EQ(d->CreateTexture(w, h, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t), D3D_OK);
  D3DLOCKED_RECT r;
  EXPECT_EQ(t->LockRect(0, &r, nullptr, 0), D3D_OK);
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) reinterpret_cast<D3DCOLOR*>(static_cast<BYTE*>(r.pBits) + y * r.Pitch)[x] = f(x, y);
  t->UnlockRect(0);
  return t;
}

// Without lighting the vertex colours arrive unchanged, without the depth test later quads cover
// earlier ones, and point sampling mixes no texels. The exact comparisons depend on all three.
void PlainStates(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  for (DWORD s = 0; s < 2; ++s) {
    d->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_POINT);
    d->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  }
}

// The render target of the distortion pass as the program makes it: after every reset.
IDirect3DTexture8* g_target = nullptr;
// Each of the three pointers owns one reference and is null while no target exists.
IDirect3DSurface8* g_targetSurface = nullptr;
IDirect3DSurface8* g_targetDepth = nullptr;
// Lets a test see that a reset made the target again exactly once.
int g_made = 0;

void MakeTarget() {
  IDirect3DDevice8* d = Engine->Device;
  IDirect3DSurface8* back = nullptr;
  // GetRenderTarget adds a reference. It is given back as soon as the description is read, since a
  // back buffer still held would make a later reset fail.
  ASSERT_EQ(d->GetRenderTarget(&back), D3D_OK);
  D3DSURFACE_DESC bd;
  back->GetDesc(&bd);
  back->Release();
  // Render targets must live in the default pool, whose resources do not survive a reset; that is
  // why LoseTarget has to run before one. The format follows the back buffer's.
  ASSERT_EQ(d->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, bd.Format, D3DPOOL_DEFAULT, &g_target), D3D_OK);
  ASSERT_EQ(g_target->GetSurfaceLevel(0, &g_targetSurface), D3D_OK);
  // As large as the target and single-sampled like it, whatever the back buffer uses: a depth
  // surface must be no smaller than its colour surface and have the same sample type.
  ASSERT_EQ(d->CreateDepthStencilSurface(64, 64, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &g_targetDepth), D3D_OK);
  ++g_made;
}

// Nulling each pointer makes a second call harmless, which TearDown relies on.
void LoseTarget() {
  for (IUnknown** p : {reinterpret_cast<IUnknown**>(&g_target), reinterpret_cast<IUnknown**>(&g_targetSurface),
                       reinterpret_cast<IUnknown**>(&g_targetDepth)}) {
    if (*p) (*p)->Release();
    *p = nullptr;
  }
}

class RenderTargetPixelTest : public PixelFixture {
 protected:
  RenderTargetPixelTest() : PixelFixture(PixelWindow{"Render target test", 320, 240, 0xFF808080u}) {}
  // Start makes the target through the callback, so the counter is cleared and both callbacks are
  // set before it. For the same reason startInSetUp stays false: the base SetUp would start the
  // engine too early. The base class does not learn of this start, so these tests must not use
  // RunFrames, which would start it again.
  void SetUp() override {
    g_made = 0;
    PixelFixture::SetUp();
    e->OnRestoreDeviceObjects = MakeTarget;
    e->OnLoseDeviceObjects = LoseTarget;
    ASSERT_EQ(e->Start(), S_OK);
  }
  // The engine goes first; LoseTarget then releases whatever its shutdown left, and does nothing
  // if the pointers are already null.
  void TearDown() override {
    PixelFixture::TearDown();
    LoseTarget();
  }
  void Begin() {
    ASSERT_EQ(e->Device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF808080u, 1, 0), D3D_OK);
    ASSERT_EQ(e->Device->BeginScene(), D3D_OK);
  }
  // Read pixels before this call: after Present the back buffer's content is no longer dependable.
  void End() {
    glFinish();
    e->Device->EndScene();
    e->Device->Present(nullptr, nullptr, nullptr, nullptr);
  }

  // Draws into the target: a clear to blue, a 2-D quad of `quad` over its top-left quarter and a
  // 3-D triangle (clockwise on screen, so drawn under the default culling) in its lower half;
  // then the target shown 1:1 at (100, 50) on the grey back buffer.
  void DrawThroughTarget(D3DCOLOR quad) {
    IDirect3DDevice8* d = e->Device;
    IDirect3DSurface8 *back = nullptr, *depth = nullptr;
    // Both calls add a reference, held until the surfaces are current again further down and then
    // released.
    ASSERT_EQ(d->GetRenderTarget(&back), D3D_OK);
    ASSERT_EQ(d->GetDepthStencilSurface(&depth), D3D_OK);
    ASSERT_EQ(d->SetRenderTarget(g_targetSurface, g_targetDepth), D3D_OK);
    // Setting a render target resets the viewport to the whole of it; a viewport left at 320 x 240
    // would misplace the triangle drawn below.
    D3DVIEWPORT8 vp;
    d->GetViewport(&vp);
    EXPECT_EQ(vp.Width, 64u);
    EXPECT_EQ(vp.Height, 64u);
    ASSERT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF0000FFu, 1, 0), D3D_OK);
    PlainStates(d);
    d->SetTexture(0, nullptr);
    Quad(d, 0, 0, 32, 32, quad);
    TD3DXMatrix id, proj;
    D3DXMatrixIdentity(&id);
    // With a 90 degree field of view and aspect 1, the view at z = 5 spans -5..5. The apex (0, -1)
    // thus falls at (32, 38.4) in the target and the lower corners at row 57.6.
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 2, 1.0f, 1.0f, 100.0f);
    d->SetTransform(D3DTS_WORLD, &id);
    d->SetTransform(D3DTS_VIEW, &id);
    d->SetTransform(D3DTS_PROJECTION, &proj);
    // Depth testing is on for the triangle, so the target's own depth surface takes part; it was
    // cleared to 1 and the triangle is nearer.
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    const ColorVertex tri[] = {{-4, -4, 5, 0xFF00FF00u}, {0, -1, 5, 0xFF00FF00u}, {4, -4, 5, 0xFF00FF00u}};
    ASSERT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(ColorVertex)), D3D_OK);
    // The texture may be sampled only once it is no longer the surface being drawn to, so the back
    // buffer returns before the quad that shows it.
    ASSERT_EQ(d->SetRenderTarget(back, depth), D3D_OK);
    back->Release();
    depth->Release();
    d->GetViewport(&vp);
    EXPECT_EQ(vp.Width, e->PresentParams.BackBufferWidth);
    PlainStates(d);
    d->SetTexture(0, g_target);
    // 64 pixels for 64 texels: back-buffer pixel (100 + x, 50 + y) shows target pixel (x, y).
    Quad(d, 100, 50, 164, 114);
    // Unbound again, so that the next pass does not draw into a texture that is still set for
    // reading.
    d->SetTexture(0, nullptr);
  }
};

TEST_F(RenderTargetPixelTest, WhatIsDrawnIntoATargetTextureIsWhatItShowsUprightAlsoAfterAReset) {
  ASSERT_EQ(g_made, 1);
  Begin();
  DrawThroughTarget(0xFFFF0000u);
  // (110, 60) is target pixel (10, 10), inside the red quad. With red at the top and the triangle
  // below, an upside-down image would fail these checks.
  EXPECT_TRUE(Near(Pixel(110, 60), kRed, 0, "quad in the top-left quarter"));
  EXPECT_TRUE(Near(Pixel(155, 60), kBlue, 0, "cleared top-right quarter"));
  EXPECT_TRUE(Near(Pixel(132, 100), kGreen, 0, "triangle in the lower half"));
  // Target pixel (32, 35), just above the apex at row 38.4; the green check at (132, 100) is row
  // 50, well inside the triangle.
  EXPECT_TRUE(Near(Pixel(132, 85), kBlue, 0, "above the triangle"));
  EXPECT_TRUE(Near(Pixel(90, 40), kGrey, 0, "back buffer outside the target"));
  EXPECT_TRUE(Near(Pixel(10, 10), kGrey, 0, "back buffer corner"));
  End();

  // A reset to another size releases and makes the target again; it works as before.
  ASSERT_EQ(e->ChangeResolution(256, 192, 32, false), S_OK);
  EXPECT_EQ(g_made, 2);
  IDirect3DSurface8* back = nullptr;
  ASSERT_EQ(e->Device->GetRenderTarget(&back), D3D_OK);
  D3DSURFACE_DESC bd;
  back->GetDesc(&bd);
  back->Release();
  EXPECT_EQ(bd.Width, 256u);
  Begin();
  // Yellow this time instead of red, so pixels left from the first pass cannot satisfy the check.
  DrawThroughTarget(0xFFFFFF00u);
  EXPECT_TRUE(Near(Pixel(110, 60), (Rgb{255, 255, 0}), 0, "quad after the reset"));
  EXPECT_TRUE(Near(Pixel(132, 100), kGreen, 0, "triangle after the reset"));
  EXPECT_TRUE(Near(Pixel(200, 150), kGrey, 0, "back buffer after the reset"));
  End();
}

TEST_F(RenderTargetPixelTest, TargetsAndDepthSurfacesRefuseWhatDirect3DRefuses) {
  IDirect3DDevice8* d = e->Device;
  IDirect3DTexture8* t = nullptr;
  // A render target in the managed pool is refused, and the out pointer must stay null.
  EXPECT_EQ(d->CreateTexture(64, 64, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &t), D3DERR_INVALIDCALL);
  EXPECT_EQ(t, nullptr);
  D3DLOCKED_RECT r;
  // A default-pool render target gives the CPU no access to its texels.
  EXPECT_EQ(g_target->LockRect(0, &r, nullptr, 0), D3DERR_INVALIDCALL);
  IDirect3DSurface8* small = nullptr;
  ASSERT_EQ(d->CreateDepthStencilSurface(32, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, &small), D3D_OK);
  EXPECT_EQ(d->SetRenderTarget(g_targetSurface, small), D3DERR_INVALIDCALL);  // smaller than the target
  small->Release();
  IDirect3DSurface8* bad = nullptr;
  // A colour format cannot serve as a depth surface.
  EXPECT_EQ(d->CreateDepthStencilSurface(64, 64, D3DFMT_X8R8G8B8, D3DMULTISAMPLE_NONE, &bad), D3DERR_INVALIDCALL);
  EXPECT_EQ(bad, nullptr);
  IDirect3DSurface8* current = nullptr;
  ASSERT_EQ(d->GetRenderTarget(&current), D3D_OK);
  D3DSURFACE_DESC cd;
  current->GetDesc(&cd);
  EXPECT_EQ(cd.Width, 320u);  // the refused call left the back buffer current
  current->Release();
  // Clearing depth with no depth surface is refused.
  ASSERT_EQ(d->SetRenderTarget(g_targetSurface, nullptr), D3D_OK);
  EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1, 0), D3DERR_INVALIDCALL);
  EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1, 0), D3D_OK);
  // Starts as a non-null dummy, so the null check below proves that the call itself cleared the
  // pointer. It must never be used or released.
  IDirect3DSurface8* none = reinterpret_cast<IDirect3DSurface8*>(1);
  EXPECT_EQ(d->GetDepthStencilSurface(&none), D3DERR_NOTFOUND);
  EXPECT_EQ(none, nullptr);
}

// The bump stage: stage 0 reads du/dv from a bump map, stage 1 samples a picture of vertical
// stripes (red = 4 x column) at the perturbed coordinates.
class BumpPixelTest : public RenderTargetPixelTest {
 protected:
  std::vector<int> RowAfterBump(float strength, bool bump) {
    IDirect3DDevice8* d = e->Device;
    // Red runs from 0 to 252 in steps of 4, so each column has its own value and a shift can be
    // read straight from the row.
    IDirect3DTexture8* picture = FillTexture(d, 64, 64, [](UINT x, UINT) { return 0xFF000000u | ((4 * x) << 16); });
    // Red holds du and green dv, with 128 as zero: the map pushes along u only, equally at each
    // texel.
    IDirect3DTexture8* map = FillTexture(d, 64, 64, [](UINT, UINT) { return 0xFF000000u | (192u << 16) | (128u << 8); });
    Begin();
    PlainStates(d);
    // Each stage reads its own coordinate set; the vertices give both sets the same values, so any
    // shift comes from the bump map alone.
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
    if (bump) {
      d->SetTexture(0, map);
      d->SetTexture(1, picture);
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
      // Stage states take a DWORD, so the float's bits are passed unchanged. Only the diagonal of
      // the 2 x 2 matrix is set: du moves u, dv moves v, and neither leaks into the other.
      d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, FloatToDword(strength));
      d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatToDword(0));
      d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatToDword(0));
      d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, FloatToDword(strength));
      // Takes the picture's texel as it is, so that the vertex colour and the bump stage cannot
      // alter the values being compared.
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
      d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    } else {
      d->SetTexture(0, picture);
      d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    }
    const Tl2Vertex v[4] = {{0, 0, 0, 1, 0, 0, 0, 0}, {64, 0, 0, 1, 1, 0, 1, 0}, {0, 64, 0, 1, 0, 1, 0, 1},
                            {64, 64, 0, 1, 1, 1, 1, 1}};
    d->SetVertexShader(kTl2Fvf);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(Tl2Vertex)), D3D_OK);
    std::vector<int> row;
    const Image img = ReadImage();
    // Row 30 of the 64-row quad stands for them all, since the stripes are vertical and dv is
    // zero. Only red carries the column number.
    for (int x = 0; x < 64; ++x) row.push_back(img[30 * e->PresentParams.BackBufferWidth + x][0]);
    // What follows draws with the fixed pipeline again.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTexture(0, nullptr);
    d->SetTexture(1, nullptr);
    // An untextured quad must come out in its pure vertex colour, which shows that the bump draw
    // left nothing behind.
    Quad(d, 100, 100, 110, 110, 0xFF00FF00u);
    EXPECT_TRUE(Near(Pixel(105, 105), kGreen, 0, "fixed pipeline after the bump draw"));
    End();
    picture->Release();
    map->Release();
    return row;
  }
};

TEST_F(BumpPixelTest, CapsReportTheStageOnceItsProgramCompiled) {
  EXPECT_TRUE(e->CanBumpEnvMap);
  EXPECT_TRUE(e->Caps.TextureOpCaps & D3DTEXOPCAPS_BUMPENVMAP);
}

TEST_F(BumpPixelTest, StrengthZeroIsThePlainTextureAndAConstantOffsetShiftsIt) {
  std::vector<int> plain = RowAfterBump(0, false);
  // Column 10 holds 4 x 10 = 40: the quad lies 1:1 on the pixels, which the comparisons below
  // build on.
  EXPECT_EQ(plain[10], 40);
  EXPECT_EQ(RowAfterBump(0, true), plain);
  // du = (192 - 128) / 128 = 0.5; x 0.25 = 1/8 of the width: 8 texels to the right.
  std::vector<int> shifted = RowAfterBump(0.25f, true);
  // The picture repeats at its edge: column 60 reads column 68 % 64 = 4 and so shows 16.
  for (int x = 0; x < 64; ++x) EXPECT_EQ(shifted[x], plain[(x + 8) % 64]) << "column " << x;
}

// A diagonal edge on a multisampled and a single-sampled back buffer.
class MultiSamplePixelTest : public RenderTargetPixelTest {
 protected:
  // Draws a black triangle on white and counts the pixels that are neither, which only partly
  // covered edge pixels can be.
  int IntermediateEdgePixels() {
    IDirect3DDevice8* d = e->Device;
    EXPECT_EQ(d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFFFFFFu, 1, 0), D3D_OK);
    EXPECT_EQ(d->BeginScene(), D3D_OK);
    PlainStates(d);
    d->SetTexture(0, nullptr);
    const TlVertex tri[3] = {{20, 20, 0, 1, 0xFF000000u, 0, 0}, {220, 60, 0, 1, 0xFF000000u, 0, 0},
                             {20, 200, 0, 1, 0xFF000000u, 0, 0}};
    d->SetVertexShader(kTlFvf);
    EXPECT_EQ(d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(TlVertex)), D3D_OK);
    int soft = 0;
    const Image img = ReadImage();
    // Every third row from 25 to 193, 57 in all, each crossing one of the two slanted edges; the
    // upright edge at x = 20 lies on whole pixels.
    for (int y = 25; y < 195; y += 3)
      for (int x = 20; x < 230; ++x) {
        const int v = img[y * e->PresentParams.BackBufferWidth + x][0];
        // Four samples give steps of a quarter, about 64, 128 and 191, all well inside these
        // limits.
        if (v > 20 && v < 235) ++soft;
      }
    End();
    return soft;
  }
};

TEST_F(MultiSamplePixelTest, FourSamplesSoftenADiagonalEdgeThatOneSampleLeavesHard) {
  // With one sample a pixel is either covered or not, so no value in between may appear.
  EXPECT_EQ(IntermediateEdgePixels(), 0);
  ASSERT_EQ(e->D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, e->BackBufferDesc.Format, TRUE,
                                               D3DMULTISAMPLE_4_SAMPLES), D3D_OK);
  EXPECT_EQ(e->D3D->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, e->BackBufferDesc.Format, TRUE,
                                               static_cast<D3DMULTISAMPLE_TYPE>(3)), D3DERR_NOTAVAILABLE);
  // A reference, not a copy: the sample type must land in the engine's own table, where the reset
  // below picks it up. The size stays 320 x 240, so only the sampling changes.
  TD3DAdapterInfo& ad = e->GraphicSystem.Adapters[e->GraphicSystem.CurrentAdapter];
  ad.Devices[ad.CurrentDevice].MultiSampleType = D3DMULTISAMPLE_4_SAMPLES;
  ASSERT_EQ(e->ChangeResolution(320, 240, 32, false), S_OK);
  EXPECT_EQ(e->PresentParams.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  // 57 rows are scanned and each meets a slanted edge, so more than 30 soft pixels is a modest
  // demand.
  EXPECT_GT(IntermediateEdgePixels(), 30);
  // The render target of the distortion pass stays single-sampled beside it.
  EXPECT_EQ(g_made, 2);
}

}  // namespace
