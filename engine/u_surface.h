// The sprite wrapper through which all 2-D drawing goes. Positions and rotation centres are
// screen pixels from the top-left corner; source rectangles are in source-image pixels.
#pragma once
#include <cstdint>

#include "engine/u_texture.h"
#include "platform/d3d8/d3d8.h"

class ID3DXSprite;

class TVXSpriteEngine {
 public:
  ID3DXSprite* Sprite = nullptr;  // none until Init succeeds
  IDirect3DDevice8* Device = nullptr;

  TVXSpriteEngine();
  ~TVXSpriteEngine();
  void Init(IDirect3DDevice8* device);
  void Release();
  void OnLostDevice();
  void OnResetDevice();
  void BeginDraw();
  void EndDraw();

  // ByFactor True: SX, SY are scale factors; False: target sizes in pixels. A target size over a
  // zero-sized image or source rectangle draws nothing.
  void Draw(std::uint16_t X, std::uint16_t Y, const TVXTexture& Texture, D3DCOLOR Color);
  void DrawScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const TVXTexture& Texture, bool ByFactor,
                  D3DCOLOR Color);
  void DrawRect(std::uint16_t X, std::uint16_t Y, const RECT& SrcRect, const TVXTexture& Texture, D3DCOLOR Color);
  void DrawRectScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                      const TVXTexture& Texture, bool ByFactor, D3DCOLOR Color);
  // Angle in degrees (positive turns counter-clockwise on the screen) about (CX, CY) in scaled
  // sprite pixels.
  void DrawRectRotated(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                       const TVXTexture& Texture, float Angle, std::uint16_t CX, std::uint16_t CY, bool ByFactor,
                       D3DCOLOR Color);
  // As DrawRectRotated with both scale values multiplied by Factor (-1 mirrors); Reserved unused.
  void DrawRectRotatedScaled(std::uint16_t X, std::uint16_t Y, float SX, float SY, const RECT& SrcRect,
                             const TVXTexture& Texture, float Angle, std::uint16_t CX, std::uint16_t CY,
                             std::int8_t Factor, std::uint8_t Reserved, bool ByFactor, D3DCOLOR Color);

 private:
  // One sprite draw; src nullptr is the whole image. False scaling: SX, SY are sizes over w x h.
  void Issue(std::uint16_t X, std::uint16_t Y, const RECT* src, const TVXTexture& Texture, bool scaled, float SX,
             float SY, bool ByFactor, float factor, float Angle, float CX, float CY, D3DCOLOR Color);
};
