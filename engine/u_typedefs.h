// The two vertex records the engine builds by hand.
#pragma once
#include "platform/d3d8/d3d8.h"

#pragma pack(push, 1)
// Field order is fixed by FVF_VERTEX: position, diffuse colour, then one texture coordinate pair.
struct TVertex {
  float X, Y, Z;
  D3DCOLOR Color;
  float U, V;
};
struct TTLVertex {
  float X, Y, Z, RHW;
  D3DCOLOR Color;
  float U, V;
};
#pragma pack(pop)
// Six 4-byte fields make 24 bytes, seven make 28; padding would shift what Direct3D reads.
static_assert(sizeof(TVertex) == 24 && sizeof(TTLVertex) == 28);

// 0x002 | 0x040 | 0x100.
constexpr DWORD FVF_VERTEX = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;       // 0x142
constexpr DWORD FVF_TLVERTEX = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x144

TVertex MakeVertex(float x, float y, float z, D3DCOLOR color, float u, float v);
TTLVertex MakeTLVertex(float x, float y, float z, float rhw, D3DCOLOR color, float u, float v);
