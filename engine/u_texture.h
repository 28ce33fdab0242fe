// A loaded texture or picture. Loading comes with the texture layer.
#pragma once
#include <cstdint>

#include "platform/d3d8/d3d8.h"

class IDirect3DTexture8;

struct TVXTexture {
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  IDirect3DBaseTexture8* Texture = nullptr;
};
