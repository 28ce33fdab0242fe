// The program's own mouse cursor, drawn at the mouse position; in a window the system cursor is
// kept inside the client area.
#pragma once
#include <cstdint>

#include "engine/u_texture.h"
#include "platform/d3d8/d3d8.h"

class TCursor {
 public:
  TCursor() = default;
  void KeepInWindow();
  void Draw(std::int8_t DX, std::int8_t DY, float Scale, D3DCOLOR Color);
};

extern TCursor* Cursor;
extern TVXTexture CursorTexture;
