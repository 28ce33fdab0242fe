#include "engine/u_font.h"

TSimpleFont::TSimpleFont() = default;

TSimpleFont::~TSimpleFont() { Release(); }

void TSimpleFont::Init(IDirect3DDevice8* device) {
  if (Device) Device->Release();
  Device = device;
  if (Device) Device->AddRef();
  Font = nullptr;  // no D3DX font object exists yet: drawing text does nothing
}

void TSimpleFont::Release() {
  Font = nullptr;
  if (Device) Device->Release();
  Device = nullptr;
}

void TSimpleFont::OnLostDevice() {}
void TSimpleFont::OnResetDevice() {}
