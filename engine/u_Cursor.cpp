/*
 * Draws the software cursor at the shared mouse position and, in windowed mode only, moves a
 * system pointer that has left the client area back to its middle.
 */
#include "engine/u_Cursor.h"

#include <algorithm>

#include "engine/vx_engine.h"
#include "engine/u_SharedState.h"
#include "platform/win32/win32.h"

TCursor* Cursor = nullptr;
TVXTexture CursorTexture;

void TCursor::KeepInWindow() {
  if (!Engine || Engine->Fullscreen) return;
  POINT pos;
  if (!GetCursorPos(&pos)) return;
  RECT client;
  GetClientRect(Engine->Wnd, &client);
  POINT topLeft{client.left, client.top}, bottomRight{client.right, client.bottom};
  ClientToScreen(Engine->Wnd, &topLeft);
  ClientToScreen(Engine->Wnd, &bottomRight);
  // Both corners were converted to screen coordinates because GetCursorPos reports those. The
  // edges count as inside.
  bool inside = pos.x >= topLeft.x && pos.x <= bottomRight.x && pos.y >= topLeft.y && pos.y <= bottomRight.y;
  if (!inside)
    SetCursorPos(topLeft.x + static_cast<int>(Engine->Width / 2), topLeft.y + static_cast<int>(Engine->Height / 2));
}

void TCursor::Draw(std::int8_t DX, std::int8_t DY, float Scale, D3DCOLOR Color) {
  if (!Engine || !Engine->Sprites) return;
  std::int32_t x = Mouse.X + DX, y = Mouse.Y + DY;
  // The sprite calls take unsigned 16-bit positions. Mouse.X 3 with DX -8 gives -5, which the cast
  // alone would turn into 65531; it becomes 0 here.
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  auto ux = static_cast<std::uint16_t>(std::min<std::int32_t>(x, 65535));
  auto uy = static_cast<std::uint16_t>(std::min<std::int32_t>(y, 65535));
  if (Scale == 1.0f)
    Engine->Sprites->Draw(ux, uy, CursorTexture, Color);
  else
    Engine->Sprites->DrawScaled(ux, uy, Scale, Scale, CursorTexture, true, Color);
}
