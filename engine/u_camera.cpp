/*
 * Turns the camera's public fields into matrices and sets them on the engine's device when there
 * is one, so a changed field counts only after UpdateView or ApplyProjection has run.
 */
#include "engine/u_camera.h"

#include "engine/vx_engine.h"

TCamera* Camera = nullptr;

namespace {
IDirect3DDevice8* EngineDevice() { return Engine ? Engine->Device : nullptr; }
}  // namespace

TCamera::TCamera() {
  // Only computed here; the device gets the view matrix from UpdateView.
  D3DXMatrixLookAtLH(&View, &Eye, &LookAt, &Up);
  ApplyProjection();
}

void TCamera::UpdateView() {
  D3DXMatrixLookAtLH(&View, &Eye, &LookAt, &Up);
  if (auto* d = EngineDevice()) d->SetTransform(D3DTS_VIEW, &View);
}

void TCamera::ApplyProjection() {
  D3DXMatrixPerspectiveFovLH(&Projection, FOV, Aspect, NearPlane, FarPlane);
  if (auto* d = EngineDevice()) d->SetTransform(D3DTS_PROJECTION, &Projection);
}

void TCamera::SetProjection(float fov, float aspect, float nearPlane, float farPlane) {
  FOV = fov;
  Aspect = aspect;
  NearPlane = nearPlane;
  FarPlane = farPlane;
  ApplyProjection();
}
