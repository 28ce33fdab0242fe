// A sprite that records its draws in place of the engine's own.
#pragma once
#include <vector>

#include "platform/d3dx8/d3dx8core.h"

// One recorded Draw call; the texture, rotation centre and angle are not kept.
struct TSpriteDraw {
  RECT src;
  float sx, sy, x, y;
  D3DCOLOR color;
};

class TRecordingSprite : public ID3DXSprite {
 public:
  std::vector<TSpriteDraw> draws;
  // The count is constant and Release deletes nothing, so whoever created the sprite ends its
  // life.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetDevice(IDirect3DDevice8**) override { return E_FAIL; }
  HRESULT Begin() override { return S_OK; }
  HRESULT Draw(IDirect3DTexture8*, const RECT* srcRect, const D3DXVECTOR2* scaling, const D3DXVECTOR2*, float,
               const D3DXVECTOR2* translation, D3DCOLOR color) override {
    // Null pointers get neutral values: an all-zero rectangle, a scale of 1 and a translation of
    // 0.
    draws.push_back({srcRect ? *srcRect : RECT{}, scaling ? scaling->x : 1, scaling ? scaling->y : 1,
                     translation ? translation->x : 0, translation ? translation->y : 0, color});
    return S_OK;
  }
  HRESULT End() override { return S_OK; }
  HRESULT OnLostDevice() override { return S_OK; }
  HRESULT OnResetDevice() override { return S_OK; }
};
