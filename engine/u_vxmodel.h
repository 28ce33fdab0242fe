// Models: a mesh file (3DS data through the data-file cipher) built into drawable sub-objects,
// each with its own vertex and index buffer, material and texture slot, arranged in the object
// tree of the file's keyframer; placed by one model matrix and drawn as indexed triangle lists.
// The vertices stay on the CPU as well: the game reads them back to measure what was built.
// Keyframe animation moves the sub-objects along their position, rotation and scale tracks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/u_texture.h"
#include "engine/u_vx3dsloader.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/vcl/vcl_classes.h"

#pragma pack(push, 1)
struct TMeshVertex {
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Normal;
  D3DCOLOR Color = 0;
  float U = 0, V = 0;
};
#pragma pack(pop)
static_assert(sizeof(TMeshVertex) == 36);

// Position, normal, diffuse colour and one set of texture coordinates.
constexpr DWORD FVF_MESHVERTEX = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;  // 0x152

class TVXSingleObject {
 public:
  std::string Name;
  std::int32_t VertexCount = 0;
  std::vector<TMeshVertex> Vertices;
  std::int32_t IndexCount = 0;
  std::vector<std::uint16_t> Indices;
  IDirect3DVertexBuffer8* VertexBuffer = nullptr;
  IDirect3DIndexBuffer8* IndexBuffer = nullptr;
  D3DMATERIAL8 Material;
  TVXTexture Texture;  // the game's; not released here
  D3DXVECTOR3 Position;
  D3DXVECTOR3 Scale{1, 1, 1};
  D3DXQUATERNION Rotation;
  D3DXMATRIX LocalMatrix;
  D3DXMATRIX WorldMatrix;
  D3DXVECTOR3 Corners[8];
  std::uint16_t PositionKeyCount = 0;
  std::vector<TVectorKey> PositionKeys;
  std::uint16_t RotationKeyCount = 0;
  std::vector<TRotationKey> RotationKeys;
  std::uint16_t ScaleKeyCount = 0;
  std::vector<TVectorKey> ScaleKeys;
  std::int32_t ID = -1;
  std::int32_t ParentID = -1;

  TVXSingleObject();
  ~TVXSingleObject();
  TVXSingleObject(const TVXSingleObject&) = delete;
  TVXSingleObject& operator=(const TVXSingleObject&) = delete;

  // Draws the sub-object with its world matrix on the engine's device.
  void Render(bool UseTexture, bool UseMaterial, bool Alpha);
  // Releases both Direct3D buffers.
  void ReleaseBuffers();
};

// One node per sub-object plus the root (ID -1, no item, no parent).
struct TObjectTree {
  TVXSingleObject* Item = nullptr;
  std::int32_t ID = -1;
  std::int32_t ChildCount = 0;
  std::vector<std::unique_ptr<TObjectTree>> Children;
  TObjectTree* Parent = nullptr;
};

class TVXModel {
 public:
  D3DXVECTOR3 Size;
  bool Loaded = false;
  std::int32_t ObjectCount = 0;
  std::vector<std::unique_ptr<TVXSingleObject>> Objects;
  std::unique_ptr<TObjectTree> Tree;
  D3DXMATRIX Matrix;
  D3DXVECTOR3 Position;
  D3DXVECTOR3 ScaledSize;
  D3DXVECTOR3 Column3{0, 0, 1};
  D3DXVECTOR3 Column2{0, 1, 0};
  D3DXVECTOR3 Column1{1, 0, 0};
  D3DXVECTOR3 Corners[8];
  float Radius = 0;
  D3DXVECTOR3 Center;
  float FirstFrame = 0, LastFrame = 0;
  float StartFrame = 0, EndFrame = 0;
  float AnimPosition = 0;
  float LastAnimTime = 0;
  // Why the last load failed (empty after a good load).
  std::string LastError;

  TVXModel();
  ~TVXModel();
  TVXModel(const TVXModel&) = delete;
  TVXModel& operator=(const TVXModel&) = delete;

  // Reads and deciphers the whole file (the key derived from the path and Key when DeriveKey is
  // set), then builds the model from it. A missing file raises EFOpenError.
  HRESULT LoadFromFile(const std::string& FileName, std::uint8_t Mode, std::int32_t Key, bool UseTable,
                       bool DeriveKey, bool FlipU);
  HRESULT LoadFromStream(const TMemoryStream& Stream, bool FlipU);
  // E_FAIL for a model already loaded (left unchanged) or data the 3DS reader refuses.
  HRESULT LoadFrom3DS(const std::string& FileName, const TMemoryStream* Stream, bool FlipU);
  // Builds sub-objects, tree, buffers, boxes, centre and radius from read 3DS data. E_FAIL for a
  // model with no vertices at all; a buffer that cannot be made gives the device's code.
  HRESULT Build(const T3DModel& Model, bool FlipU);

  void Render(bool UseTexture, bool UseMaterial, bool Alpha);
  // Places the model: its derived fields, the engine's world matrix, the device's world
  // transform and every sub-object's world matrix.
  void SetMatrix(const D3DXMATRIX& M);
  void UpdateHierarchy();

  // Animation over StartFrame .. EndFrame at 25 frames a second times Speed; SetFrame evaluates
  // the keys at once. A zero frame range has no animation: the sub-objects keep their state.
  void SetStartFrame(float F);
  void SetEndFrame(float F);
  void SetFrame(float F);
  void Update(bool Force, float Speed);
  void Animate(float Frame);

 private:
  void BuildTree();
  void UpdateNode(TObjectTree* Node, const D3DXMATRIX& ParentMatrix);
  void BuildNode(TObjectTree* Node, const T3DModel& Model, bool FlipU);
  HRESULT CreateBuffers();
  void Clear();
};

// The normal of the face A, B, C as the model builder takes it: normalize((C - B) x (A - B)).
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C);
