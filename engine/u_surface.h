// The sprite wrapper through which all 2-D drawing goes. Only its life cycle is here; the D3DX
// sprite object and the drawing operations come with the sprite layer.
#pragma once
#include "platform/d3d8/d3d8.h"

class ID3DXSprite;

class TVXSpriteEngine {
 public:
  ID3DXSprite* Sprite = nullptr;
  IDirect3DDevice8* Device = nullptr;

  TVXSpriteEngine();
  ~TVXSpriteEngine();
  void Init(IDirect3DDevice8* device);
  void Release();
  void OnLostDevice();
  void OnResetDevice();
};
