// A small 3DS writer and the meshes of the sample theme.
//
// The writer takes geometry in the program's own frame (Y up; faces wound clockwise seen from
// their front, so that (C - B) x (A - B) points outwards) and writes it the way 3DS stores it:
// Y and Z of every point swapped, every face's index order reversed. Reading the bytes back with
// T3DSLoader gives the same vertices, faces and keys.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/u_vx3dsloader.h"

// Builds chunked little-endian data: Begin opens a chunk, End closes the innermost open one and
// fills in its length.
class T3DSChunkWriter {
 public:
  void Begin(std::uint16_t id);
  void End();
  void U8(std::uint8_t v) { Out.push_back(v); }
  void U16(std::uint16_t v);
  void U32(std::uint32_t v);
  void Float(float v);
  void Name(const std::string& s);  // the bytes and a zero byte
  // Everything written; every chunk must be closed.
  std::vector<std::uint8_t> Bytes() const;

  std::vector<std::uint8_t> Out;

 private:
  std::vector<std::size_t> Open;
};

struct T3DSWriterMaterial {
  std::string Name;
  std::string TextureFile;  // empty: no texture map chunk
  T3DColor Color;
};

struct T3DSWriterVectorKey {
  std::uint16_t Frame = 0;
  D3DXVECTOR3 Value;
};

// The rotation of this key alone; the reader accumulates the keys of a track.
struct T3DSWriterRotationKey {
  std::uint16_t Frame = 0;
  float Angle = 0;  // radians
  D3DXVECTOR3 Axis{0, 1, 0};
};

struct T3DSWriterObject {
  std::string Name;
  std::vector<D3DXVECTOR3> Vertices;
  std::vector<T3DFace> Faces;
  std::vector<T3DTexCoord> TexCoords;
  std::string Material;  // empty: no face-material chunk
  // The keyframer node of the object.
  bool HasNode = true;
  int ParentIndex = -1;  // -1: none
  D3DXVECTOR3 Pivot;
  std::vector<T3DSWriterVectorKey> PositionKeys;
  std::vector<T3DSWriterRotationKey> RotationKeys;
  std::vector<T3DSWriterVectorKey> ScaleKeys;
};

class T3DSWriter {
 public:
  std::vector<T3DSWriterMaterial> Materials;
  std::vector<T3DSWriterObject> Objects;
  std::uint32_t FirstFrame = 0;
  std::uint32_t LastFrame = 100;

  // The 3DS bytes. Throws std::invalid_argument for what 3DS cannot hold (more than 65535
  // vertices or faces, a face index past the vertices).
  std::vector<std::uint8_t> Bytes() const;
};

// ---- building blocks ----

// A triangle of three vertex indices, wound so that its normal points along Outward.
void AddTriangle(T3DSWriterObject& o, std::uint32_t a, std::uint32_t b, std::uint32_t c, const D3DXVECTOR3& Outward);
// A box between two corners: six faces with four vertices each (flat normals), texture
// coordinates of UvPerUnit repeats per unit of length.
void AddBox(T3DSWriterObject& o, const D3DXVECTOR3& Min, const D3DXVECTOR3& Max, float UvPerUnit = 1.0f);
// The outside of a set of unit cells centred on whole-numbered points (cell (0,0,0) spans
// -0.5..0.5), every cell moved by Shift: faces between two cells are left out.
void AddCells(T3DSWriterObject& o, const std::vector<std::array<int, 3>>& Cells, const D3DXVECTOR3& Shift = {0, 0, 0});
// A prism with Sides sides around the Y axis approximating a cylinder; smooth sides, flat caps.
void AddPrism(T3DSWriterObject& o, float Radius, float MinY, float MaxY, int Sides);
// One key each: at Position, unrotated, unit scale.
void SetStaticKeys(T3DSWriterObject& o, const D3DXVECTOR3& Position);

// ---- the sample theme ----

// Stone shape ids of the sample theme: the cells of stone_shapes.h (1 unit box, 2 bar 3x1x1 along
// X, 3 L of three cells, 4 T of four cells), each centred on its centre of mass as its collision
// file is; 5 a twelve-sided prism of radius 0.5 and height 1 along Y, centred on the origin.
constexpr int SAMPLE_STONE_SHAPES = 5;
T3DSWriter SampleStone(int Shape);
T3DSWriter SampleSockle();          // box 6 wide (x), 1 high (y -1..0), 4 deep (z)
T3DSWriter SampleGround();          // plane 100 x 100 at y = -3
// The goal markers: 'T' the height line across the play area, 'L' / 'R' the side posts, which the
// game moves to the held stone's height (their top a unit above it).
constexpr float kSampleGoalMarkerThickness = 0.5f;
constexpr float kSampleGoalLineHalfLength = 14.0f;
constexpr float kSampleGoalPostBottom = -5.0f, kSampleGoalPostTop = 1.0f;
T3DSWriter SampleGoalMarker(char Which);
T3DSWriter SampleSilhouetteCell();  // a thin unit square in the x-y plane, its base at y 0
T3DSWriter SampleAddOn();           // a mill: tower and blades turning once over frames 0..100

// Every sample mesh with its logical path.
std::vector<std::pair<std::string, T3DSWriter>> SampleMeshes();

// Writes every sample mesh through Write (logical path relative to datasDir, plain 3DS bytes;
// the caller enciphers and stores them).
void WriteSampleMeshes(const std::string& datasDir,
                       const std::function<void(const std::string& logicalPath,
                                                const std::vector<std::uint8_t>& plainBytes)>& Write);
