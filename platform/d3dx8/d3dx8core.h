// The D3DX sprite and font objects. Both draw textured quads in screen space (pre-transformed
// vertices) through the device; Begin sets the render and stage states they need and End puts the
// ones found back.
#pragma once
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/win32/wingdi.h"

class ID3DXSprite : public virtual IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT Begin() = 0;
  // Only between Begin and End. The source rectangle (null: the whole texture) is scaled by
  // scaling (about the sprite's top-left corner), turned by rotation radians about
  // rotationCenter (in scaled sprite pixels; positive turns from +x towards +y, that is clockwise
  // on the screen), then moved to translation; color tints it and its alpha fades it.
  virtual HRESULT Draw(IDirect3DTexture8* texture, const RECT* srcRect, const D3DXVECTOR2* scaling,
                       const D3DXVECTOR2* rotationCenter, float rotation, const D3DXVECTOR2* translation,
                       D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite);

// DrawText formats this font lays out; any other flag makes DrawText draw nothing and return 0.
constexpr DWORD DT_TOP = 0, DT_LEFT = 0, DT_SINGLELINE = 0x20, DT_NOCLIP = 0x100;

class ID3DXFont : public virtual IUnknown {
 public:
  virtual HRESULT GetDevice(IDirect3DDevice8** device) = 0;
  virtual HRESULT GetLogFont(LOGFONTA* desc) = 0;
  virtual HRESULT Begin() = 0;
  // Text: Windows-1252 bytes, count -1 for a zero-terminated string; lines break at "\n" unless
  // DT_SINGLELINE. Left- and top-aligned in rect; clipped to rect unless DT_NOCLIP or the rect is
  // empty (right <= left or bottom <= top: only its top-left corner counts). Returns the height
  // of the text drawn in pixels (0 on failure). Outside Begin/End it begins and ends by itself.
  virtual INT DrawTextA(const char* text, INT count, const RECT* rect, DWORD format, D3DCOLOR color) = 0;
  virtual HRESULT End() = 0;
  virtual HRESULT OnLostDevice() = 0;
  virtual HRESULT OnResetDevice() = 0;
};

// Renders the font's glyphs with FreeType. Every face name is served by DejaVu Sans, the font
// installed with the system (in place of the Windows system fonts).
HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out);
