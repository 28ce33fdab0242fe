// The engine's own text font.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"

class ID3DXFont;

class TSimpleFont {
 public:
  ID3DXFont* Font = nullptr;  // none until Init succeeds
  IDirect3DDevice8* Device = nullptr;
  std::string FaceName = "Verdana";
  std::int32_t Height = -12;  // GDI height: a character height of 12 pixels

  TSimpleFont();
  ~TSimpleFont();
  void Init(IDirect3DDevice8* device);
  void Release();
  void OnLostDevice();
  void OnResetDevice();
  // Text (Windows-1252) left- and top-aligned at (X, Y).
  void DrawText(std::int32_t X, std::int32_t Y, const std::string& Text, D3DCOLOR Color);
};
