// The device states the sprite and the font set for their drawing, saved at Begin and put back
// at End (texture of stage 0, vertex format and stream 0 included).
#pragma once
#include <vector>

#include "platform/d3d8/d3d8.h"

class D3DXSavedStates {
 public:
  // Saves what it changes, then sets the 2-D states; pointFilter for 1:1 texel drawing.
  void Apply(IDirect3DDevice8* device, bool pointFilter);
  void Restore();
  bool Active() const { return device_ != nullptr; }

 private:
  IDirect3DDevice8* device_ = nullptr;
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render_;
  std::vector<std::pair<std::pair<DWORD, D3DTEXTURESTAGESTATETYPE>, DWORD>> stage_;
  IDirect3DBaseTexture8* texture_ = nullptr;
  DWORD fvf_ = 0;
  IDirect3DVertexBuffer8* stream_ = nullptr;
  UINT stride_ = 0;
};
