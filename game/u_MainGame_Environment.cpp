// The environment passes of a level scene: sky box, the distortion picture, sky picture, light,
// add-on objects, sockles and ground, and the texture stages of the glass look.
#include "game/u_MainGame.h"

#include <cmath>
#include <cstring>

#include "engine/u_Effects.h"
#include "engine/u_SkyBox.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_random.h"

using namespace main_game_internal;

namespace main_game_internal {

void SetLevelLight0(const float direction[3]) {
  const D3DCOLORVALUE diffuse{LevelLight.Diffuse[0], LevelLight.Diffuse[1], LevelLight.Diffuse[2], LevelLight.Diffuse[3]};
  const D3DCOLORVALUE ambient{LevelLight.Ambient[0], LevelLight.Ambient[1], LevelLight.Ambient[2], LevelLight.Ambient[3]};
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  Engine->SetDirectionalLight(diffuse, ambient, zero, D3DVECTOR{direction[0], direction[1], direction[2]}, 0, 0);
}

void SetStoneLight() { SetLevelLight0(LevelLight.Direction2); }

TD3DXMatrix GlassTextureMatrix(const TD3DXMatrix& P, float depth) {
  TD3DXMatrix m(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const float w = depth * P._33 + P._34;
  m._11 = 0.5f * P._11 / w;
  m._22 = -0.5f * P._22 / w;
  m._41 = 0.5f;
  m._42 = 0.5f;
  return m;
}

void RenderAt(TVXModel* model, const TD3DXMatrix& at, bool useTexture, bool useMaterial, bool alpha) {
  if (!model) return;
  model->SetMatrix(at);
  model->Render(useTexture, useMaterial, alpha);
}

TD3DXMatrix SockleMatrix() { return SockleBody ? SockleBody->GetMatrix() : Identity(); }

}  // namespace main_game_internal

namespace {

void ReleaseSaved(IDirect3DSurface8*& s) {
  if (s) s->Release();
  s = nullptr;
}

}  // namespace

// ---- Sky box ----

void TMainGame::DrawSkyBox() {
  if (!CanDraw() || !Camera) return;
  // Wide only while the sky is drawn.
  Camera->FOV = 1.0f;
  Camera->SetProjection(Camera->FOV, Camera->Aspect, 5.0f, 400.0f);
  SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  if (SkyBox)
    SkyBox->Render(Camera->Eye, Level.SkySpin[0], Level.SkySpin[1], Level.SkySpin[2], Level.SkyRotation[0],
                   Level.SkyRotation[1], Level.SkyRotation[2]);
  Camera->FOV = 0.7854f;
  Camera->SetProjection(0.7854f, Camera->Aspect, 5.0f, 400.0f);
}

// ---- The distortion picture ----

void TMainGame::RenderDistortionTexture() {
  if (!CanDraw() || !Camera) return;
  IDirect3DDevice8* d = Engine->Device;
  // A target lost with the device between two frames (or never made) skips the pass: nothing
  // is drawn into or from a released texture.
  if (!RenderTargetReady || !RenderTargetTexture || !RenderTargetSurface || !RenderTargetDepth) return;
  ReleaseSaved(SavedRenderTarget);
  ReleaseSaved(SavedDepthSurface);
  if (FAILED(d->GetRenderTarget(&SavedRenderTarget))) SavedRenderTarget = nullptr;
  if (FAILED(d->GetDepthStencilSurface(&SavedDepthSurface))) SavedDepthSurface = nullptr;
  if (!SavedRenderTarget || FAILED(d->SetRenderTarget(RenderTargetSurface, RenderTargetDepth))) return;
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Engine->ClearColor, 1.0f, 0);

  if (DistortSky) DrawSkyBox();
  SetMaterialColor(255, 255, 255, 255);
  SetStoneLight();
  // From another camera height: the view is put back afterwards as it was.
  const bool moved = std::fabs(DistortionCameraZ) > 0.1f;
  const TD3DXVector3 eye = Camera->Eye, lookAt = Camera->LookAt;
  if (moved) {
    Camera->Eye = TD3DXVector3(Camera->Eye.x, Camera->Eye.y, DistortionCameraZ);
    Camera->LookAt = CameraFocus;
    Camera->UpdateView();
  }
  if (DistortGround) RenderAt(GroundModel, Identity(), true, false, GroundPicture);
  if (DistortAddOns)
    for (int i = 1; i <= Level.AddOnCount && i <= 3; ++i) RenderAt(AddOns[i].Model, Identity(), true, false, false);
  if (DistortSockle) RenderAt(SockleModel, SockleMatrix(), true, false, false);

  d->SetRenderTarget(SavedRenderTarget, SavedDepthSurface);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, Engine->ClearColor, 1.0f, 0);
  if (moved) {
    Camera->Eye = eye;
    Camera->LookAt = lookAt;
    Camera->UpdateView();
  }
}

// ---- Sky picture, light, add-ons, sockles, ground ----

void TMainGame::DrawEnvironment() {
  if (!CanDraw()) return;
  if (SkyPictureOn && Engine->Sprites) {
    Engine->Sprites->BeginDraw();
    Engine->Sprites->DrawScaled(0, 0, static_cast<float>(Engine->PresentParams.BackBufferWidth),
                                static_cast<float>(Engine->PresentParams.BackBufferHeight), NextBackgroundTexture,
                                false, 0xFFFFFFFFu);
    Engine->Sprites->EndDraw();
  }
  Engine->SetLighting(true);
  SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  SetLevelLight0(LevelLight.Direction);

  const float dt = FrameTime();
  for (int i = 1; i <= Level.AddOnCount && i <= 3; ++i) {
    TAddOn& a = AddOns[i];
    if (a.EventMode != ADDON_STILL && a.NextEventTick < FrameTick) {
      a.Phase += dt * a.Strength;
      if (a.EventMode == ADDON_LOOP) {
        if (a.Phase > 100) {
          // Back by whole loops until it is 100 or less, however many loops one frame passed.
          a.Phase = std::isfinite(a.Phase) ? a.Phase - 100.0f * std::ceil((a.Phase - 100.0f) / 100.0f) : 0.0f;
          if (a.StrengthRange > 0) RollLevelEvent(static_cast<std::uint8_t>(i), false);
        }
      } else if (a.EventMode == ADDON_EVENT && a.Phase > 100) {
        a.Phase = 0;
        RollLevelEvent(static_cast<std::uint8_t>(i), false);
      }
      if (a.Model) a.Model->SetFrame(a.Phase);
    }
    RenderAt(a.Model, Identity(), true, false, a.HasPicture);
  }
  if (Level.ShowModelTower) RenderAt(SockleModel, ModelSockleMatrix, true, false, false);
  RenderAt(SockleModel, SockleMatrix(), true, false, false);
  RenderAt(GroundModel, Identity(), true, false, GroundPicture);
  // The stones that follow are lit from the second direction.
  SetStoneLight();
}

void TMainGame::RollLevelEvent(std::uint8_t Index, bool First) {
  if (Index < 1 || Index > 3) return;
  TAddOn& a = AddOns[Index];
  // Base and range are any 32-bit values of the level file: their sum is taken in 64 bits.
  if (First || a.EventMode != ADDON_STILL)
    a.Strength = static_cast<float>(static_cast<std::int64_t>(a.StrengthBase) + Random(a.StrengthRange)) / 100.0f;
  // The pause is given in tenths of a second.
  if (a.EventMode == ADDON_EVENT)
    a.NextEventTick = FrameTick + (static_cast<std::int64_t>(a.PauseBase) + Random(a.PauseRange)) * 100;
}

// ---- The glass look ----

void TMainGame::BeginDistortedGround() {
  if (!CanDraw() || !Camera) return;
  IDirect3DDevice8* d = Engine->Device;
  const TD3DXMatrix m = GlassTextureMatrix(Camera->Projection, static_cast<float>(DistortionDepth));
  const DWORD strength = FloatBits(DistortionStrength);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, strength);
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, FloatBits(0));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, FloatBits(0));
  d->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, strength);
  d->SetTextureStageState(0, D3DTSS_BUMPENVLSCALE, FloatBits(1.0f));
  d->SetTextureStageState(0, D3DTSS_BUMPENVLOFFSET, FloatBits(0));
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(2, D3DTSS_TEXCOORDINDEX, 0);
  Engine->SetTexture(0, DistortionTexture);
  // The pass never samples a target that is not there (lost with the device, or never made).
  d->SetTexture(1, RenderTargetReady ? RenderTargetTexture : nullptr);
  Engine->SetTexture(2, TextureSlot2);
  d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1), &m);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION);
  SetStoneLight();
}

void TMainGame::EndDistortedGround() {
  if (!CanDraw()) return;
  IDirect3DDevice8* d = Engine->Device;
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
}
