/*
 * Draws textures as 2D sprites through the D3DX sprite object. Init ties the engine to a device,
 * and the Draw variants, meant to be called between BeginDraw and EndDraw, all pass their
 * arguments to Issue, which works out scale, rotation and position. Around a device reset,
 * OnLostDevice must be called before and OnResetDevice after it. Without a sprite object these
 * calls do nothing.
 */
#include "engine/u_surface.h"

#include "platform/d3dx8/d3dx8core.h"

namespace {
constexpr float kPi = 3.14159265358979323846f;
}

TVXSpriteEngine::TVXSpriteEngine() = default;

TVXSpriteEngine::~TVXSpriteEngine() { Release(); }

// Can be called again, since the old sprite and device reference are given up first. If the sprite
// cannot be created, the device reference is still held until Release.
void TVXSpriteEngine::Init(IDirect3DDevice8* device) {
  Release();
  Device = device;
  if (!Device) return;
  Device->AddRef();
  ID3DXSprite* s = nullptr;
  if (SUCCEEDED(D3DXCreateSprite(Device, &s))) Sprite = s;
}

// Clearing both pointers makes a repeated call harmless, which the destructor relies on after an
// explicit Release.
void TVXSpriteEngine::Release() {
  if (Sprite) Sprite->Release();
  Sprite = nullptr;
  if (Device) Device->Release();
  Device = nullptr;
}

void TVXSpriteEngine::OnLostDevice() {
  if (Sprite) Sprite->OnLostDevice();
}

void TVXSpriteEngine::OnResetDevice() {
  if (Sprite) Sprite->OnResetDevice();
}

void TVXSpriteEngine::BeginDraw() {
  if (Sprite) Sprite->Begin();
}

void TVXSpriteEngine::EndDraw() {
  if (Sprite) Sprite->End();
}

// With ByFactor, SX and SY are scale factors; otherwise they are the wanted size in pixels. For a
// source 64 wide, SX = 128 gives a scale of 2. The source size comes from src, or from the whole
// texture when src is null. The extra factor multiplies both axes in either case.
void TVXSpriteEngine::Issue(std::uint16_t X, std::uint16_t Y, const RECT* src, const TVXTexture& Texture, bool scaled,
                            float SX, float SY, bool ByFactor, float factor, float Angle, float CX, float CY,
                            D3DCOLOR Color) {
  if (!Sprite || !Texture.Texture) return;
  D3DXVECTOR2 scaling(1, 1);
  if (scaled) {
    if (ByFactor) {
      scaling = D3DXVECTOR2(SX, SY);
    } else {
      float w = src ? static_cast<float>(src->right - src->left) : static_cast<float>(Texture.Width);
      float h = src ? static_cast<float>(src->bottom - src->top) : static_cast<float>(Texture.Height);
      if (w == 0 || h == 0) return;  // no size to scale from: nothing to draw
      scaling = D3DXVECTOR2(SX / w, SY / h);
    }
    scaling.x *= factor;
    scaling.y *= factor;
  }
  D3DXVECTOR2 centre(CX, CY), translation(static_cast<float>(X), static_cast<float>(Y));
  // Angle is in degrees and changes sign on the way to radians: 90 becomes about -1.57.
  Sprite->Draw(Texture.Texture, src, &scaling, &centre, -Angle * kPi / 180.0f, &translation, Color);
}

void TVXSpriteEngine::Draw(std::uint16_t X, std::uint16_t Y, const TVXTexture& Texture, D3DCOLOR Color) {
  // With scaled false the scale stays at 1 and the size arguments are ignored.
  Issue(X, Y, nullptr, Texture, false, 1, 1, true, 1, 0, 0, 0, Color);
}

void TVXSpriteEngine::DrawScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const TVXTexture& Texture,
                                 bool ByFactor, D3DCOLOR Color) {
  Issue(X, Y, nullptr, Texture, true, SX, SY, ByFactor, 1, 0, 0, 0, Color);
}

void TVXSpriteEngine::DrawRect(std::uint16_t X, std::uint16_t Y, const RECT& SrcRect, const TVXTexture& Texture,
                               D3DCOLOR Color) {
  Issue(X, Y, &SrcRect, Texture, false, 1, 1, true, 1, 0, 0, 0, Color);
}

void TVXSpriteEngine::DrawRectScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                                     const TVXTexture& Texture, bool ByFactor, D3DCOLOR Color) {
  Issue(X, Y, &SrcRect, Texture, true, SX, SY, ByFactor, 1, 0, 0, 0, Color);
}

void TVXSpriteEngine::DrawRectRotated(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                                      const TVXTexture& Texture, float Angle, std::uint16_t CX, std::uint16_t CY,
                                      bool ByFactor, D3DCOLOR Color) {
  Issue(X, Y, &SrcRect, Texture, true, SX, SY, ByFactor, 1, Angle, CX, CY, Color);
}

void TVXSpriteEngine::DrawRectRotatedScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                                            const TVXTexture& Texture, float Angle, std::uint16_t CX,
                                            std::uint16_t CY, std::int8_t Factor, std::uint8_t, bool ByFactor,
                                            D3DCOLOR Color) {
  // Factor comes on top of the size: SX = 128 over a 64 wide source with Factor 2 gives a scale of
  // 4.
  Issue(X, Y, &SrcRect, Texture, true, SX, SY, ByFactor, static_cast<float>(Factor), Angle, CX, CY, Color);
}
