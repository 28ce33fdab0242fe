/*
 * Wraps a D3DX font made from a GDI description for one device and holds a counted reference to
 * both. Text appears only after Init has succeeded, and OnLostDevice and OnResetDevice pass a
 * device reset on to the font.
 */
#include "engine/u_font.h"

#include "platform/d3dx8/d3dx8core.h"
#include "platform/win32/wingdi.h"

TSimpleFont::TSimpleFont() = default;

TSimpleFont::~TSimpleFont() { Release(); }

void TSimpleFont::Init(IDirect3DDevice8* device) {
  if (Device) Device->Release();
  Device = device;
  if (Device) Device->AddRef();
  if (Font) Font->Release();
  // Cleared first, so a failure below leaves no font and DrawText draws nothing.
  Font = nullptr;
  if (!Device) return;
  HFONT gdi = CreateFontA(Height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH, FaceName.c_str());
  if (!gdi) return;
  ID3DXFont* f = nullptr;
  if (SUCCEEDED(D3DXCreateFont(Device, gdi, &f))) Font = f;
  DeleteObject(gdi);  // the D3DX font keeps its own copy of the description
}

void TSimpleFont::Release() {
  if (Font) Font->Release();
  Font = nullptr;
  if (Device) Device->Release();
  Device = nullptr;
}

void TSimpleFont::OnLostDevice() {
  if (Font) Font->OnLostDevice();
}

void TSimpleFont::OnResetDevice() {
  if (Font) Font->OnResetDevice();
}

void TSimpleFont::DrawText(std::int32_t X, std::int32_t Y, const std::string& Text, D3DCOLOR Color) {
  if (!Font) return;
  Font->Begin();
  RECT r{X, Y, -1, -1};
  // The length is passed, so the text is not measured by its terminator.
  Font->DrawTextA(Text.data(), static_cast<INT>(Text.size()), &r, 0, Color);
  Font->End();
}
