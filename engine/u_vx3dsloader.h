// The 3DS mesh reader: walks the chunk tree of 3DS data and fills a plain T3DModel (objects with
// vertices, faces, texture coordinates, material, pivot, parent and keyframe tracks; materials;
// the keyframer's frame range). 3DS data is Z up; everything is turned into our Y-up frame as it
// is read: Y and Z of every point swapped, the index order of every face reversed.
//
// The reader knows nothing of the cipher or of Direct3D. It takes the (already deciphered) bytes
// from a stream or a byte buffer; only when no stream is given does it open the named file itself.
// Bad data (a chunk shorter than its header or longer than its parent, counts past their chunk, a
// name without its zero byte, a face naming a vertex the object does not have, chunks nested
// absurdly deep, a number that is not finite or beyond MAX_3DS_VALUE) makes Load give False with
// a message in ErrorText() naming the chunk; the model is then left as it was. The reader never
// reads outside the data it was given.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8math.h"
#include "platform/vcl/vcl_classes.h"

// The largest coordinate, texture coordinate, matrix entry, key value or angle a model may hold:
// far beyond any scene, far below what turns into infinity once squared or summed.
constexpr float MAX_3DS_VALUE = 1.0e6f;

// Longest object or material name kept; longer names are read whole and cut to this length.
constexpr std::size_t MAX_3DS_NAME = 254;

struct TVectorKey {
  std::uint16_t Frame = 0;
  D3DXVECTOR3 Value;
};

struct TRotationKey {
  std::uint16_t Frame = 0;
  D3DXQUATERNION KeyRotation;  // the rotation of this key alone
  D3DXQUATERNION Rotation;     // accumulated over this key and every key before it
};

struct T3DTexCoord {
  float U = 0, V = 0;
};

// One triangle: three vertex indices in our winding (already reversed from the file's).
using T3DFace = std::array<std::uint32_t, 3>;

struct T3DColor {
  std::uint8_t R = 0, G = 0, B = 0;
};

struct T3DObject {
  std::string Name;
  std::int32_t ParentIndex = 0;
  std::uint16_t PositionKeyCount = 0;
  std::vector<TVectorKey> PositionKeys;
  std::uint16_t RotationKeyCount = 0;
  std::vector<TRotationKey> RotationKeys;
  std::uint16_t ScaleKeyCount = 0;
  std::vector<TVectorKey> ScaleKeys;
  std::int32_t VertexCount = 0;
  std::int32_t FaceCount = 0;
  std::int32_t TexCoordCount = 0;
  std::int32_t MaterialIndex = 0;
  bool HasTexture = false;
  std::vector<D3DXVECTOR3> Vertices;
  std::vector<T3DFace> Faces;
  std::vector<T3DTexCoord> TexCoords;
  D3DXMATRIX MeshMatrix;  // all zero until a mesh-matrix chunk is met
  D3DXVECTOR3 Pivot;
};

struct T3DSMaterial {
  std::string Name;
  std::string TextureFile;
  T3DColor Color;
};

struct T3DModel {
  std::int32_t ObjectCount = 0;
  std::vector<T3DObject> Objects;
  std::int32_t MaterialCount = 0;
  std::vector<T3DSMaterial> Materials;
  float FirstFrame = 0;
  float LastFrame = 0;
};

struct T3DSChunk {
  std::uint16_t ID = 0;
  std::int32_t Length = 0;     // the whole chunk, its 6-byte header included
  std::int32_t BytesRead = 0;  // bytes of this chunk consumed so far, header included
};

// The 3DS chunk ids the reader knows.
enum : std::uint16_t {
  CHUNK_VERSION = 0x0002,
  CHUNK_MAIN = 0x4D4D,
  CHUNK_EDITOR = 0x3D3D,
  CHUNK_MESH_VERSION = 0x3D3E,
  CHUNK_OBJECT = 0x4000,
  CHUNK_TRIMESH = 0x4100,
  CHUNK_VERTICES = 0x4110,
  CHUNK_FACES = 0x4120,
  CHUNK_FACE_MATERIAL = 0x4130,
  CHUNK_TEXCOORDS = 0x4140,
  CHUNK_SMOOTHING = 0x4150,
  CHUNK_MESH_MATRIX = 0x4160,
  CHUNK_MATERIAL = 0xAFFF,
  CHUNK_MATERIAL_NAME = 0xA000,
  CHUNK_DIFFUSE = 0xA020,
  CHUNK_TEXTURE_MAP = 0xA200,
  CHUNK_MAP_FILE = 0xA300,
  CHUNK_COLOR_FLOAT = 0x0010,
  CHUNK_COLOR_24 = 0x0011,
  CHUNK_COLOR_24_GAMMA = 0x0012,
  CHUNK_KEYFRAMER = 0xB000,
  CHUNK_OBJECT_NODE = 0xB002,
  CHUNK_FRAME_RANGE = 0xB008,
  CHUNK_NODE_HEADER = 0xB010,
  CHUNK_PIVOT = 0xB013,
  CHUNK_POSITION_TRACK = 0xB020,
  CHUNK_ROTATION_TRACK = 0xB021,
  CHUNK_SCALE_TRACK = 0xB022,
};

class T3DSLoader {
 public:
  T3DSLoader();

  // Fills Model from the whole contents of Stream (from its start; the stream is left as it is)
  // or, with no stream, from the named file. True when the data is a 3DS main chunk read without
  // fault; else False, ErrorText() says why, and Model is unchanged.
  bool Load(T3DModel& Model, const std::string& FileName, const TMemoryStream* Stream);
  // The same from bytes in memory.
  bool LoadFromMemory(T3DModel& Model, const std::uint8_t* Data, std::size_t Size);
  void Cleanup();

  const std::string& ErrorText() const { return ErrorText_; }

 private:
  TMemoryStream Stream;
  T3DSChunk* CurrentChunk = nullptr;
  T3DSChunk TempChunk;

  T3DModel* Model_ = nullptr;  // the model being filled
  int Depth_ = 0;              // chunk levels being walked
  std::string ErrorText_;

  bool Parse(T3DModel& Model);

  // One level of the walk: the children of Parent, each dispatched by Handle.
  template <typename Handler>
  void WalkChildren(T3DSChunk& Parent, Handler Handle);

  void ReadMainChunks(T3DSChunk& Previous);
  void ReadObjectChunks(T3DSChunk& Previous);
  void ReadMaterialChunks(T3DSChunk& Previous);
  void ReadKeyframerChunks(T3DSChunk& Previous);
  void ReadNodeChunks(T3DSChunk& Previous);

  // Reads a header inside Parent (which must have room for it) into Chunk and checks its length.
  void ReadChunkHeader(T3DSChunk& Chunk, T3DSChunk& Parent);
  std::string ReadName(T3DSChunk& Chunk);
  void ReadMaterialColour(T3DSChunk& Chunk);
  void ReadFaceList(T3DSChunk& Chunk);
  void ReadTexCoords(T3DSChunk& Chunk);
  void ReadVertexList(T3DSChunk& Chunk);
  void ReadFaceMaterial(T3DSChunk& Chunk);
  void ReadMeshMatrix(T3DSChunk& Chunk);
  void ReadPositionTrack(T3DSChunk& Chunk, T3DObject& Object);
  void ReadRotationTrack(T3DSChunk& Chunk, T3DObject& Object);
  void ReadScaleTrack(T3DSChunk& Chunk, T3DObject& Object);
  std::uint32_t ReadTrackHeader(T3DSChunk& Chunk, std::size_t KeySize);

  // Bounded reads: each takes its bytes from the rest of Chunk and counts them in BytesRead.
  void ReadBytes(T3DSChunk& Chunk, void* Dest, std::size_t Count);
  std::uint16_t ReadU16(T3DSChunk& Chunk);
  std::uint32_t ReadU32(T3DSChunk& Chunk);
  float ReadFloat(T3DSChunk& Chunk);
  // A float that must be finite and within MAX_3DS_VALUE; What names it in the error.
  float ReadValue(T3DSChunk& Chunk, const char* What);
  // Passes over the rest of Chunk.
  void SkipRest(T3DSChunk& Chunk);
  [[noreturn]] void Fail(const std::string& Why) const;
};
