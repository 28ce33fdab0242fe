/*
 * Load fills six face textures and a 24-vertex cube in the shared variables below, and Render
 * draws that cube with a world matrix built anew on each call. Because the state is shared,
 * constructing or destroying any TSkyBox releases what an earlier Load made. Render also advances
 * the spin angles by the engine's frame time, so a second call within one frame turns the sky
 * twice as far.
 */
#include "engine/u_SkyBox.h"

#include "engine/u_helperfunctions.h"
#include "engine/u_qmHelperFunctions.h"
#include "engine/vx_engine.h"
#include "platform/vcl/vcl_classes.h"

TSkyBox* SkyBox = nullptr;

TVertex SkyVertices[24] = {};
IDirect3DVertexBuffer8* SkyVertexBuffer = nullptr;
float SkyAngleX = 0, SkyAngleY = 0, SkyAngleZ = 0;
TVXTexture SkyFaces[6];

namespace {

constexpr float TwoPi = 6.283185307179586f;

void ReleaseSky() {
  for (TVXTexture& f : SkyFaces) {
    if (f.Texture) f.Texture->Release();
    // Clearing the entry drops the released pointer, so a repeated call cannot release it twice.
    f = TVXTexture{};
  }
  if (SkyVertexBuffer) SkyVertexBuffer->Release();
  SkyVertexBuffer = nullptr;
}

// One axis of the spin: the rotation by the angle before this frame's step, then the step.
void SpinAxis(float speed, float& angle, D3DXMATRIX& spin, D3DXMATRIX* (*rotation)(D3DXMATRIX*, float)) {
  if (speed == 0) return;
  rotation(&spin, angle);
  angle += Engine->ElapsedTime * speed;
  // Keeps a growing angle small, where a float still resolves tiny steps: 6.29 becomes about
  // 0.007.
  if (angle > TwoPi) angle -= TwoPi;
}

}  // namespace

TSkyBox::TSkyBox() {
  ReleaseSky();
  ResetRotation();
  for (TVertex& v : SkyVertices) v = TVertex{};
}

TSkyBox::~TSkyBox() { ReleaseSky(); }

void TSkyBox::ResetRotation() { SkyAngleX = SkyAngleY = SkyAngleZ = 0; }

void TSkyBox::Load(const std::string& Base, const std::string& Ext, float HalfSize, std::int32_t Key, bool OneTexture) {
  static const char* const suffixes[6] = {"N", "E", "S", "W", "U", "D"};
  for (int i = 0; i < 6; ++i) {
    const std::string name = OneTexture ? Base + Ext : Base + suffixes[i] + Ext;
    // A missing or unreadable face file is named; that face is left as the loader leaves it.
    LoadTextureOrReport(name, 0, SkyFaces[i], Key);
  }

  const float h = HalfSize;
  const D3DCOLOR white = 0xFFFFFFFFu;
  const float corners[6][4][3] = {
      {{-h, -h, +h}, {-h, +h, +h}, {+h, -h, +h}, {+h, +h, +h}},  // +Z, N
      {{+h, -h, +h}, {+h, +h, +h}, {+h, -h, -h}, {+h, +h, -h}},  // +X, E
      {{+h, -h, -h}, {+h, +h, -h}, {-h, -h, -h}, {-h, +h, -h}},  // -Z, S
      {{-h, -h, -h}, {-h, +h, -h}, {-h, -h, +h}, {-h, +h, +h}},  // -X, W
      {{-h, +h, +h}, {-h, +h, -h}, {+h, +h, +h}, {+h, +h, -h}},  // +Y, U
      {{-h, -h, -h}, {-h, -h, +h}, {+h, -h, -h}, {+h, -h, +h}},  // -Y, D
  };
  // Each face lists its corners bottom left, top left, bottom right, top right as seen from inside
  // the cube; v is 0 at the top.
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int f = 0; f < 6; ++f)
    for (int k = 0; k < 4; ++k)
      SkyVertices[4 * f + k] = MakeVertex(corners[f][k][0], corners[f][k][1], corners[f][k][2], white, uv[k][0], uv[k][1]);

  CreateVertexBuffer(Engine ? Engine->Device : nullptr, D3DUSAGE_WRITEONLY, FVF_VERTEX, D3DPOOL_MANAGED, SkyVertices,
                     static_cast<std::int32_t>(sizeof SkyVertices), SkyVertexBuffer);
}

void TSkyBox::Render(const D3DXVECTOR3& Eye, float SpinX, float SpinY, float SpinZ, float RotX, float RotY,
                     float RotZ) {
  IDirect3DDevice8* d = Engine ? Engine->Device : nullptr;
  // SpinAxis reads Engine unchecked and relies on this return.
  if (!d) return;
  // Clamping keeps texture filtering from blending in the opposite edge, which would show as seams
  // between faces.
  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DWORD lighting = 0;
  d->GetRenderState(D3DRS_LIGHTING, &lighting);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);

  TD3DXMatrix fixed;
  BuildTransform(fixed, Eye.x, Eye.y, Eye.z, RotX, RotY, RotZ);
  D3DXMATRIX spin;
  D3DXMatrixIdentity(&spin);
  SpinAxis(SpinX, SkyAngleX, spin, &D3DXMatrixRotationX);
  SpinAxis(SpinY, SkyAngleY, spin, &D3DXMatrixRotationY);
  SpinAxis(SpinZ, SkyAngleZ, spin, &D3DXMatrixRotationZ);

  // With row vectors the left matrix acts first: the cube spins about its own centre, then is
  // turned and moved to Eye. The other order would swing it around the world origin.
  D3DXMATRIX world = spin * fixed;
  d->SetTransform(D3DTS_WORLD, &world);
  d->SetVertexShader(FVF_VERTEX);
  d->SetStreamSource(0, SkyVertexBuffer, sizeof(TVertex));
  if (SkyVertexBuffer) {
    for (UINT i = 0; i < 6; ++i) {
      d->SetTexture(0, SkyFaces[i].Texture);
      // Two strip triangles use four vertices, so face 2 (S) draws vertices 8 to 11.
      d->DrawPrimitive(D3DPT_TRIANGLESTRIP, 4 * i, 2);
    }
  }

  d->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_WRAP);
  d->SetRenderState(D3DRS_LIGHTING, lighting);
  // Unlike lighting, depth and addressing are not saved: they end up on and wrapping whatever the
  // caller had set.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
}
