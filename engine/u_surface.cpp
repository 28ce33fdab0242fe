#include "engine/u_surface.h"

TVXSpriteEngine::TVXSpriteEngine() = default;

TVXSpriteEngine::~TVXSpriteEngine() { Release(); }

void TVXSpriteEngine::Init(IDirect3DDevice8* device) {
  Release();
  Device = device;
  if (Device) Device->AddRef();
  // No D3DX sprite object exists yet: Sprite stays none and every drawing call draws nothing.
}

void TVXSpriteEngine::Release() {
  Sprite = nullptr;
  if (Device) Device->Release();
  Device = nullptr;
}

void TVXSpriteEngine::OnLostDevice() {}
void TVXSpriteEngine::OnResetDevice() {}
