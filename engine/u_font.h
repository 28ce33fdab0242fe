// The engine's own text font. Only its life cycle is here; the D3DX font object and DrawText come
// with the font layer.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"

class ID3DXFont;

class TSimpleFont {
 public:
  ID3DXFont* Font = nullptr;
  IDirect3DDevice8* Device = nullptr;
  std::string FaceName = "Verdana";
  std::int32_t Height = -12;

  TSimpleFont();
  ~TSimpleFont();
  void Init(IDirect3DDevice8* device);
  void Release();
  void OnLostDevice();
  void OnResetDevice();
};
