// The sky box around a level: a textured cube centred on the camera eye, drawn first without
// lighting and without depth so that it lies behind everything; it can be turned to a fixed
// orientation and spin at its own speed. One sky for the whole program: the state is held in
// the unit's variables below, and the object has no fields of its own.
#pragma once
#include <cstdint>
#include <string>

#include "engine/u_texture.h"
#include "engine/u_typedefs.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"

extern TVertex SkyVertices[24];                 // 4 per face, each face a triangle strip
extern IDirect3DVertexBuffer8* SkyVertexBuffer;  // the 24 vertices
extern float SkyAngleX, SkyAngleY, SkyAngleZ;    // spin angles in radians
extern TVXTexture SkyFaces[6];                   // N, E, S, W, U, D

class TSkyBox {
 public:
  // Angles 0, vertices and faces cleared, no vertex buffer.
  TSkyBox();
  // Releases the six face textures and the vertex buffer.
  ~TSkyBox();
  TSkyBox(const TSkyBox&) = delete;
  TSkyBox& operator=(const TSkyBox&) = delete;

  // Loads the faces Base + "N" .. "D" + Ext (with OneTexture: Base + Ext on all six), deciphered
  // with Key and the key derived from each name, and builds the cube of half size HalfSize. A
  // face file that is missing or unreadable leaves that face as the texture loader leaves it.
  // A vertex buffer the device refuses raises the error of CreateVertexBuffer.
  void Load(const std::string& Base, const std::string& Ext, float HalfSize, std::int32_t Key, bool OneTexture);
  // Draws the cube around Eye, turned by RotX, RotY, RotZ (radians) and spinning at SpinX,
  // SpinY, SpinZ radians per second of the engine's frame time.
  void Render(const D3DXVECTOR3& Eye, float SpinX, float SpinY, float SpinZ, float RotX, float RotY, float RotZ);
  void ResetRotation();
};

extern TSkyBox* SkyBox;
