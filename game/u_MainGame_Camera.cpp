// The orbit camera, the turning light, the camera shake, the stones' wobble and the pulsing
// overlay texture on the stones.
#include <algorithm>
#include <cmath>

#include "engine/u_camera.h"
#include "engine/u_helperfunctions.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"

using namespace main_game_internal;

TD3DXMatrix CameraMatrix;
float OverlayBlend = 0;

namespace {

constexpr float kDegree = 3.14159265358979f / 180;
constexpr float kZoomSpeed = 15;           // distance units per second
constexpr float kMinDistance = 30, kMaxDistance = 80;
constexpr float kIntroDistance = 45;
constexpr float kYawSpeed = 50;            // degrees per second back to the front view

// Value moved towards Target by at most Step, never passing it.
float Towards(float value, float target, float step) {
  if (value < target) return std::min(value + step, target);
  return std::max(value - step, target);
}

bool KeyDown(std::uint32_t key) { return Engine && Engine->Input && Engine->Input->KeyDown(key); }

}  // namespace

void TMainGame::UpdateCamera() {
  const float dt = FrameTime();
  // 1: zoom keys, not during the intro nor after a failure.
  if (!CameraIntro && !FailZoomOut) {
    if (KeyDown(DIK_UP)) {
      CameraDistance = std::max(CameraDistance - kZoomSpeed * dt, kMinDistance);
      CameraSavedDistance = CameraDistance;
    }
    if (KeyDown(DIK_DOWN)) {
      CameraDistance = std::min(CameraDistance + kZoomSpeed * dt, kMaxDistance);
      CameraSavedDistance = CameraDistance;
    }
  }
  // 2: the intro zoom towards 45, in play only; it ends once the focus has nearly arrived.
  if (GameState == GS_PLAY && CameraIntro) {
    if (CameraDistance <= kIntroDistance) {
      CameraDistance += kZoomSpeed * dt;
      if (CameraDistance > kIntroDistance) {
        CameraDistance = kIntroDistance;
        if (CameraSpeedY < 4.5f) CameraIntro = false;
      }
    } else {
      CameraDistance -= kZoomSpeed * dt;
      if (CameraDistance < kIntroDistance) {
        CameraDistance = kIntroDistance;
        if (CameraSpeedY < 4.5f) CameraIntro = false;
      }
    }
  }
  // 3: back to the front view.
  CameraYaw = Towards(CameraYaw, 180, kYawSpeed * dt);
  // 4: the easing speeds are the distances still to go.
  CameraSpeedX = std::fabs(CameraFocusTarget.x - CameraFocus.x);
  CameraSpeedY = std::fabs(CameraFocusTarget.y - CameraFocus.y);
  if (CameraIntro && CameraSpeedY > 5) {
    CameraSpeedX = 0;
    CameraSpeedY = 5;
  }
  CameraSpeedX = std::max(CameraSpeedX, 0.2f);
  CameraSpeedY = std::max(CameraSpeedY, 0.2f);
  // 5: what to look at: the standing tower, the failure, or the next stone.
  if (StableTime > 0.0005f) {
    CameraFocusTarget.x = 0;
    CameraFocusTarget.y = TowerHeight / 2;
    const float v = std::max(std::fabs(Level.StableViewDistance - CameraDistance), 0.2f);
    CameraDistance = Towards(CameraDistance, Level.StableViewDistance, v * dt);
  } else if (FailedStone != 0) {
    CameraFocusTarget.x = 0;
    CameraFocusTarget.y = 10;
  } else {
    CameraFocusTarget.x = HeldStoneMatrix.m[3][0];
    CameraFocusTarget.y = std::max(HeldStoneMatrix.m[3][1], 3.0f);
  }
  // 6: ease the focus.
  CameraFocus.y = Towards(CameraFocus.y, CameraFocusTarget.y, CameraSpeedY * dt);
  CameraFocus.x = Towards(CameraFocus.x, CameraFocusTarget.x, CameraSpeedX * dt);
  // 7: pull back after a failure.
  if (FailZoomOut && CameraDistance < kMaxDistance)
    CameraDistance = std::min(CameraDistance + (100 - CameraDistance) / 20 * dt * 6, kMaxDistance);
  // 8-9: the eye on its orbit; the shake moves the point looked at.
  const float h = std::sin(CameraPitch * kDegree) * CameraDistance;
  const float v = std::cos(CameraPitch * kDegree) * CameraDistance;
  const float a = Level.UpsideDown ? 85 * kDegree : CameraPitch * kDegree;
  const TD3DXVector3 eye(CameraFocus.x + std::sin(CameraYaw * kDegree) * h, CameraFocus.y + std::cos(a) * v,
                         CameraFocus.z + std::cos(CameraYaw * kDegree) * h);
  D3DXMatrixTranslation(&CameraMatrix, eye.x, eye.y, eye.z);
  if (Camera) {
    Camera->Eye = eye;
    Camera->LookAt = TD3DXVector3(CameraFocus.x + ShakeX, CameraFocus.y + ShakeY, CameraFocus.z);
    Camera->UpdateView();
  }
}

void TMainGame::RotateLight() {
  const float t = Level.LightTurnSpeed * FrameTime();
  const float x = Level.LightPosition[0], z = Level.LightPosition[2];
  Level.LightPosition[0] = x * std::cos(t) + z * std::sin(t);
  Level.LightPosition[2] = z * std::cos(t) - x * std::sin(t);
}

void TMainGame::UpdateCameraShake() {
  if (FrameTick < ShakeDeadline) {
    const float r = static_cast<float>(ShakeDeadline - FrameTick);
    ShakeX = std::sin(r / 5) / 500 * r;
    ShakeY = std::sin(r / 8) / 500 * r;
  } else {
    ShakeX = ShakeY = 0;
  }
}

void TMainGame::UpdateStoneWobble() {
  const int n = std::min<int>(ModelStoneCount > PlacedCount ? ModelStoneCount : PlacedCount + 1, MAX_STONES);
  const float* p = WobbleParams;
  for (int i = 1; i <= n; ++i) {
    const double t = static_cast<double>(FrameTick) + 50.0 * i;
    TD3DXMatrix S, Z, Y, YZ;
    D3DXMatrixScaling(&S, static_cast<float>(std::sin(t / p[3]) / p[2] + p[1]),
                      static_cast<float>(std::cos(t / p[4]) / p[2] + p[1]), 1);
    D3DXMatrixRotationZ(&Z, static_cast<float>(std::sin(t / (p[5] - 2 * std::sin(i))) / p[6]));
    D3DXMatrixRotationY(&Y, static_cast<float>(std::cos(t / (p[7] - 3 * std::cos(i))) / p[8]));
    D3DXMatrixMultiply(&YZ, &Y, &Z);
    D3DXMatrixMultiply(&WobbleMatrices[i], &YZ, &S);
    // Divisors of 0 in a level file give no finite transform: such a stone does not wobble.
    bool finite = true;
    for (float e : WobbleMatrices[i].m[0]) finite = finite && std::isfinite(e);
    for (float e : WobbleMatrices[i].m[1]) finite = finite && std::isfinite(e);
    if (!finite) D3DXMatrixIdentity(&WobbleMatrices[i]);
  }
}

void TMainGame::SetOverlayStage(bool On) {
  OverlayBlend = 0;
  IDirect3DDevice8* device = Engine ? Engine->Device : nullptr;
  if (!device) return;
  D3DMATRIX m{};
  m._11 = m._22 = 1;
  m._41 = m._42 = 0.5f;
  device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1), &m);
  if (On) {
    Engine->SetTexture(1, SphereMapTexture);
    device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
    device->SetRenderState(D3DRS_TEXTUREFACTOR, 0x00FFFFFFu);
  } else {
    device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  }
}

void TMainGame::PulseOverlay() {
  OverlayBlend += OverlayPulseSpeed * FrameTime();
  if (OverlayBlend > 255) OverlayBlend = -255;
  IDirect3DDevice8* device = Engine ? Engine->Device : nullptr;
  if (!device) return;
  device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_BLENDFACTORALPHA);
  const std::uint32_t a = static_cast<std::uint32_t>(RoundToInt(std::min(std::fabs(OverlayBlend), 255.0f)));
  device->SetRenderState(D3DRS_TEXTUREFACTOR, (a << 24) | 0x00FFFFFFu);
}
