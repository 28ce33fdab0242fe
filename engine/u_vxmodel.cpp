/*
 * Builds drawable models from parsed 3DS data, places them in the world and plays their keyframes.
 * Loading deciphers and parses, then Build creates the sub-objects, links them in a tree, computes
 * their first-key matrices, makes vertices relative to those and fills the device buffers; each
 * step needs the one before. Objects owns the sub-objects, while the tree only points at them.
 * Update moves AnimPosition, a fraction of the frame range, and Animate turns it into positions,
 * scales and rotations. These reach the world matrices used for drawing only through
 * UpdateHierarchy, which SetMatrix also calls.
 */
#include "engine/u_vxmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "engine/u_Encrypt.h"
#include "engine/u_helperfunctions.h"
#include "engine/vx_engine.h"

namespace {

// Returns by value so that constructors can use it in their initialiser lists.
D3DXMATRIX IdentityMatrix() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Looked up at each use and null without an engine, so callers must test the result.
IDirect3DDevice8* Device() { return Engine ? Engine->Device : nullptr; }

// The eight corners of the box m..M in the order the game relies on.
void BoxCorners(const D3DXVECTOR3& m, const D3DXVECTOR3& M, D3DXVECTOR3 out[8]) {
  // The lower four corners run round the base and the upper four repeat them, so corner i + 4 lies
  // straight above corner i.
  out[0] = {m.x, m.y, m.z};
  out[1] = {M.x, m.y, m.z};
  out[2] = {M.x, m.y, M.z};
  out[3] = {m.x, m.y, M.z};
  out[4] = {m.x, M.y, m.z};
  out[5] = {M.x, M.y, m.z};
  out[6] = {M.x, M.y, M.z};
  out[7] = {m.x, M.y, M.z};
}

void Extend(D3DXVECTOR3& lo, D3DXVECTOR3& hi, const D3DXVECTOR3& p) {
  // Both ends must start as a real point; a box begun at zero would always include the origin.
  lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
  hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
}

// Blends by source alpha and also drops pixels whose alpha is 0, as the test lets through values
// of 1 and up.
void SetAlphaStates(IDirect3DDevice8* d) {
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHAREF, 1);
  d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
}

void ClearAlphaStates(IDirect3DDevice8* d) {
  // Only the two switches are turned off; blend factors, reference and test function keep the
  // values set above.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
}

}  // namespace

// The order of the corners decides the side: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1), and the
// reverse order gives (0,0,-1).
D3DXVECTOR3 FaceNormal(const D3DXVECTOR3& A, const D3DXVECTOR3& B, const D3DXVECTOR3& C) {
  D3DXVECTOR3 u = C - B, v = A - B, n;
  D3DXVec3Cross(&n, &u, &v);
  D3DXVec3Normalize(&n, &n);
  return n;
}

// ---------------------------------------------------------------- sub-object

TVXSingleObject::TVXSingleObject() : LocalMatrix(IdentityMatrix()), WorldMatrix(IdentityMatrix()) {}

TVXSingleObject::~TVXSingleObject() { ReleaseBuffers(); }

// Nulls each pointer after its release, so this can run again from CreateBuffers and from the
// destructor.
void TVXSingleObject::ReleaseBuffers() {
  if (VertexBuffer) {
    VertexBuffer->Release();
    VertexBuffer = nullptr;
  }
  if (IndexBuffer) {
    IndexBuffer->Release();
    IndexBuffer = nullptr;
  }
}

void TVXSingleObject::Render(bool UseTexture, bool UseMaterial, bool Alpha) {
  IDirect3DDevice8* d = Device();
  if (!d || !VertexBuffer || !IndexBuffer) return;
  if (UseMaterial) d->SetMaterial(&Material);
  if (UseTexture) d->SetTexture(0, Texture.Texture);
  // Lighting takes its diffuse colour from the material, not from the colour stored in each
  // vertex.
  d->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  if (Alpha) SetAlphaStates(d);
  // Drawn with the matrix of the last UpdateHierarchy; key values changed since then do not show
  // yet.
  d->SetTransform(D3DTS_WORLD, &WorldMatrix);
  d->SetVertexShader(FVF_MESHVERTEX);
  d->SetStreamSource(0, VertexBuffer, sizeof(TMeshVertex));
  d->SetIndices(IndexBuffer, 0);
  d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(VertexCount), 0,
                          static_cast<UINT>(IndexCount / 3));
  if (Alpha) ClearAlphaStates(d);
}

// ---------------------------------------------------------------- model: loading and building

TVXModel::TVXModel() : Matrix(IdentityMatrix()) {}

TVXModel::~TVXModel() { Clear(); }

void TVXModel::Clear() {
  Loaded = false;
  // The tree goes first because its nodes hold plain pointers to the sub-objects.
  Tree.reset();
  Objects.clear();  // each sub-object releases its buffers
  ObjectCount = 0;
}

HRESULT TVXModel::LoadFromFile(const std::string& FileName, std::uint8_t Mode, std::int32_t Key, bool UseTable,
                               bool DeriveKey, bool FlipU) {
  const TEncrypt plain;
  const TEncrypt& cipher = Encrypt ? *Encrypt : plain;
  if (DeriveKey) Key = cipher.KeyFromName(FileName, Key, false);
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  cipher.CryptKeyed(stream, Mode, Key, UseTable);
  HRESULT hr = LoadFromStream(stream, FlipU);
  // The parser saw only a stream and could not name the file, so the name is added here.
  if (FAILED(hr) && !LastError.empty()) LastError = FileName + ": " + LastError;
  return hr;
}

HRESULT TVXModel::LoadFromStream(const TMemoryStream& Stream, bool FlipU) { return LoadFrom3DS("", &Stream, FlipU); }

HRESULT TVXModel::LoadFrom3DS(const std::string& FileName, const TMemoryStream* Stream, bool FlipU) {
  // A loaded model is refused, not replaced; Clear has to be called first.
  if (Loaded) {
    LastError = "model already loaded";
    return E_FAIL;
  }
  T3DModel model;
  {
    T3DSLoader loader;
    if (!loader.Load(model, FileName, Stream)) {
      LastError = loader.ErrorText().empty() ? "not 3DS data" : loader.ErrorText();
      return E_FAIL;
    }
  }
  return Build(model, FlipU);
}

HRESULT TVXModel::Build(const T3DModel& Model, bool FlipU) {
  // Repeated from LoadFrom3DS because this method clears the model further down.
  if (Loaded) {
    LastError = "model already loaded";
    return E_FAIL;
  }
  LastError.clear();
  // Without a single vertex there is no box, centre or radius.
  std::size_t totalVertices = 0;
  for (const T3DObject& o : Model.Objects) {
    totalVertices += o.Vertices.size();
    for (const T3DFace& f : o.Faces)
      for (std::uint32_t i : f)
        if (i >= o.Vertices.size() || i > 0xFFFF) {
          LastError = "object \"" + o.Name + "\" has a face index past its vertices";
          return E_FAIL;
        }
  }
  if (totalVertices == 0) {
    LastError = "the mesh has no vertices";
    return E_FAIL;
  }

  // 1. Sub-objects with their tracks; the first keys are the current state. An empty track
  // leaves the neutral value (no move, no turn, unit scale).
  Clear();
  ObjectCount = static_cast<std::int32_t>(Model.Objects.size());
  for (std::int32_t i = 0; i < ObjectCount; ++i) {
    const T3DObject& src = Model.Objects[static_cast<std::size_t>(i)];
    auto o = std::make_unique<TVXSingleObject>();
    o->Name = src.Name;
    // The ID is also the index into Model.Objects, by which BuildNode finds the source again.
    o->ID = i;
    o->ParentID = src.ParentIndex;
    o->PositionKeys = src.PositionKeys;
    o->RotationKeys = src.RotationKeys;
    o->ScaleKeys = src.ScaleKeys;
    o->PositionKeyCount = static_cast<std::uint16_t>(o->PositionKeys.size());
    o->RotationKeyCount = static_cast<std::uint16_t>(o->RotationKeys.size());
    o->ScaleKeyCount = static_cast<std::uint16_t>(o->ScaleKeys.size());
    if (!o->PositionKeys.empty()) o->Position = o->PositionKeys[0].Value;
    if (!o->ScaleKeys.empty()) o->Scale = o->ScaleKeys[0].Value;
    if (!o->RotationKeys.empty()) o->Rotation = o->RotationKeys[0].Rotation;
    Objects.push_back(std::move(o));
  }

  // 2.-4. Tree, first-key world matrices, sub-meshes.
  BuildTree();
  // Must come before BuildNode, which inverts these world matrices.
  UpdateHierarchy();
  for (auto& child : Tree->Children) BuildNode(child.get(), Model, FlipU);

  // 5. Buffers.
  HRESULT hr = CreateBuffers();
  if (FAILED(hr)) {
    if (LastError.empty()) LastError = "the device refused a vertex or index buffer";
    // Releases the buffers of the sub-objects that came before the one that failed.
    Clear();
    return hr;
  }

  // 6. Loaded, frame range.
  Loaded = true;
  FirstFrame = Model.FirstFrame;
  LastFrame = Model.LastFrame;
  // Playback covers the file's whole range until SetStartFrame or SetEndFrame narrows it.
  StartFrame = FirstFrame;
  EndFrame = LastFrame;

  // 7. Box of each sub-object in model space; 8. the model's box around them. A sub-object
  // without vertices (none can be loaded: the device refuses its empty buffer) has no box.
  bool first = true;
  D3DXVECTOR3 lo, hi;
  for (auto& o : Objects) {
    if (o->Vertices.empty()) continue;
    D3DXVECTOR3 olo, ohi;
    for (std::size_t v = 0; v < o->Vertices.size(); ++v) {
      D3DXVECTOR3 p;
      // Vertices are stored relative to their object, so they go through its world matrix before
      // boxes can be compared.
      D3DXVec3TransformCoord(&p, &o->Vertices[v].Position, &o->WorldMatrix);
      if (v == 0) olo = ohi = p;
      else Extend(olo, ohi, p);
    }
    BoxCorners(olo, ohi, o->Corners);
    for (const D3DXVECTOR3& c : o->Corners) {
      if (first) lo = hi = c, first = false;
      else Extend(lo, hi, c);
    }
  }
  BoxCorners(lo, hi, Corners);
  Size = {std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y), std::fabs(hi.z - lo.z)};

  // 9. Centre and radius of the untransformed vertex positions.
  D3DXVECTOR3 sum;
  std::size_t count = 0;
  for (auto& o : Objects)
    for (const TMeshVertex& v : o->Vertices) {
      sum += v.Position;
      ++count;
    }
  // The count is not zero, as a mesh without vertices was refused above. This is the mean of the
  // vertices, not the middle of the box: x values 0, 0 and 3 give 1, not 1.5.
  Center = sum * (1.0f / static_cast<float>(count));
  Radius = 0;
  for (auto& o : Objects)
    for (const TMeshVertex& v : o->Vertices) {
      D3DXVECTOR3 d = v.Position - Center;
      Radius = std::max(Radius, D3DXVec3Length(&d));
    }
  return S_OK;
}

// Expects the objects depth first, parents before children. Before object i the counter is i - 2,
// so a ParentID of i - 1 or more hangs the object under the one just added, while a smaller one
// climbs from there. Parents -1, 0, 0 put object 0 under the root and objects 1 and 2 under object
// 0. A parent that is not on the climbed path leaves the object under the root.
void TVXModel::BuildTree() {
  Tree = std::make_unique<TObjectTree>();
  TObjectTree* current = Tree.get();
  std::int32_t counter = -2;
  for (std::int32_t i = 0; i < ObjectCount; ++i) {
    TVXSingleObject* o = Objects[static_cast<std::size_t>(i)].get();
    TObjectTree* parent = current;
    if (o->ParentID <= counter) {
      // Climb at least once, then on until the node with the parent's id (or the root).
      if (parent->Parent) parent = parent->Parent;
      while (parent->Parent && parent->ID != o->ParentID) parent = parent->Parent;
    }
    ++counter;
    auto node = std::make_unique<TObjectTree>();
    node->Item = o;
    node->ID = i;
    node->Parent = parent;
    // Taken before the move below; moving the owner does not move the node, so the pointer stays
    // valid.
    current = node.get();
    parent->Children.push_back(std::move(node));
    parent->ChildCount = static_cast<std::int32_t>(parent->Children.size());
  }
}

void TVXModel::UpdateHierarchy() {
  // Before loading there is no tree, and SetMatrix may still be called.
  if (Tree) UpdateNode(Tree.get(), Matrix);
}

// Parents before children, without recursion: a file may chain its objects deeply.
void TVXModel::UpdateNode(TObjectTree* Node, const D3DXMATRIX& ParentMatrix) {
  std::vector<std::pair<TObjectTree*, D3DXMATRIX>> todo{{Node, ParentMatrix}};
  while (!todo.empty()) {
    // Copies the entry, since pop_back destroys it and the pushes below may move the vector's
    // storage.
    auto [node, parentMatrix] = todo.back();
    todo.pop_back();
    const D3DXMATRIX* passOn = &parentMatrix;
    if (TVXSingleObject* o = node->Item) {
      MatrixFromSRT(o->Position, o->Rotation, o->Scale, o->LocalMatrix);
      // Local first, then parent: Direct3D multiplies row vectors from the left, so the object's
      // own placing applies before its parent's.
      D3DXMatrixMultiply(&o->WorldMatrix, &o->LocalMatrix, &parentMatrix);
      // The root has no item and passes the model's matrix on unchanged.
      passOn = &o->WorldMatrix;
    }
    for (auto& child : node->Children) todo.emplace_back(child.get(), *passOn);
  }
}

void TVXModel::BuildNode(TObjectTree* Node, const T3DModel& Model, bool FlipU) {
  std::vector<TObjectTree*> todo{Node};
  while (!todo.empty()) {
    TObjectTree* node = todo.back();
    todo.pop_back();
    for (auto& child : node->Children) todo.push_back(child.get());
    TVXSingleObject* o = node->Item;
    if (!o) continue;
    const T3DObject& src = Model.Objects[static_cast<std::size_t>(o->ID)];

    // Vertices are kept relative to the object's first-key place; a place that cannot be
    // undone (a zero scale key) leaves them as they are in the file.
    D3DXMATRIX inverse;
    if (!D3DXMatrixInverse(&inverse, nullptr, &o->WorldMatrix)) D3DXMatrixIdentity(&inverse);

    o->Material = D3DMATERIAL8{};
    D3DCOLORVALUE diffuse{1, 1, 1, 1};
    // Also covers the -1 of an unmatched name and index 0 in a file without materials; both stay
    // white.
    if (src.MaterialIndex >= 0 && static_cast<std::size_t>(src.MaterialIndex) < Model.Materials.size()) {
      const T3DColor& c = Model.Materials[static_cast<std::size_t>(src.MaterialIndex)].Color;
      diffuse = {c.R / 255.0f, c.G / 255.0f, c.B / 255.0f, 1.0f};
    }
    o->Material.Diffuse = diffuse;
    o->Material.Ambient = diffuse;

    o->IndexCount = static_cast<std::int32_t>(src.Faces.size() * 3);
    o->Indices.clear();
    o->Indices.reserve(src.Faces.size() * 3);
    for (const T3DFace& f : src.Faces)
      for (std::uint32_t i : f) o->Indices.push_back(static_cast<std::uint16_t>(i));

    o->VertexCount = static_cast<std::int32_t>(src.Vertices.size());
    o->Vertices.assign(src.Vertices.size(), TMeshVertex{});
    for (std::size_t i = 0; i < src.Vertices.size(); ++i) {
      TMeshVertex& v = o->Vertices[i];
      // The pivot is subtracted after the inverse, as it is measured in the object's own space.
      // For an object merely moved to x = 10 with its pivot at 1, a file vertex at 12 becomes 2
      // and then 1.
      D3DXVec3TransformCoord(&v.Position, &src.Vertices[i], &inverse);
      v.Position -= src.Pivot;
      v.Color = 0xFFFFFFFFu;
      // The list may be shorter than the vertices; those beyond it keep their initial coordinates.
      if (i < src.TexCoords.size()) {
        v.U = FlipU ? 1.0f - src.TexCoords[i].U : src.TexCoords[i].U;
        // 3DS counts V from the bottom of the picture and Direct3D from the top, so 0.25 becomes
        // 0.75.
        v.V = 1.0f - src.TexCoords[i].V;
      }
    }

    // One smooth normal per vertex: the mean of the normals of the faces that use it. A vertex
    // no face uses keeps a zero normal.
    std::vector<D3DXVECTOR3> sums(o->Vertices.size());
    std::vector<int> uses(o->Vertices.size(), 0);
    for (const T3DFace& f : src.Faces) {
      // The normal has unit length before it is added, so a small face counts as much as a large
      // one.
      D3DXVECTOR3 n = FaceNormal(o->Vertices[f[0]].Position, o->Vertices[f[1]].Position, o->Vertices[f[2]].Position);
      for (std::uint32_t i : f) {
        sums[i] += n;
        ++uses[i];
      }
    }
    for (std::size_t i = 0; i < o->Vertices.size(); ++i) {
      // Also keeps the division below from dividing by zero.
      if (uses[i] == 0) continue;
      D3DXVECTOR3 mean = sums[i] / static_cast<float>(uses[i]);
      D3DXVec3Normalize(&o->Vertices[i].Normal, &mean);
    }
  }
}

HRESULT TVXModel::CreateBuffers() {
  IDirect3DDevice8* d = Device();
  if (!d) {
    LastError = "no Direct3D device";
    return E_FAIL;
  }
  for (auto& o : Objects) {
    o->ReleaseBuffers();
    UINT vbytes = static_cast<UINT>(o->Vertices.size() * sizeof(TMeshVertex));
    // Direct3D keeps a system-memory copy of managed buffers and restores them itself after a lost
    // device.
    HRESULT hr = d->CreateVertexBuffer(vbytes, D3DUSAGE_WRITEONLY, FVF_MESHVERTEX, D3DPOOL_MANAGED, &o->VertexBuffer);
    if (FAILED(hr)) {
      LastError = "object \"" + o->Name + "\": no vertex buffer for " + std::to_string(o->Vertices.size()) + " vertices";
      return hr;
    }
    BYTE* p = nullptr;
    hr = o->VertexBuffer->Lock(0, 0, &p, 0);
    // Returns without a message; Build then supplies a general one.
    if (FAILED(hr)) return hr;
    std::memcpy(p, o->Vertices.data(), vbytes);
    o->VertexBuffer->Unlock();

    UINT ibytes = static_cast<UINT>(o->Indices.size() * sizeof(std::uint16_t));
    hr = d->CreateIndexBuffer(ibytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &o->IndexBuffer);
    if (FAILED(hr)) {
      LastError = "object \"" + o->Name + "\": no index buffer for " + std::to_string(o->Indices.size()) + " indices";
      return hr;
    }
    hr = o->IndexBuffer->Lock(0, 0, &p, 0);
    if (FAILED(hr)) return hr;
    std::memcpy(p, o->Indices.data(), ibytes);
    o->IndexBuffer->Unlock();
  }
  return S_OK;
}

// ---------------------------------------------------------------- model: placing and drawing

void TVXModel::Render(bool UseTexture, bool UseMaterial, bool Alpha) {
  if (!Loaded) return;
  IDirect3DDevice8* d = Device();
  if (!d) return;
  if (Alpha) SetAlphaStates(d);
  // Passes False for Alpha, as a sub-object would otherwise switch blending off after drawing
  // itself, and the states are set once around the loop.
  for (auto& o : Objects) o->Render(UseTexture, UseMaterial, false);
  if (Alpha) ClearAlphaStates(d);
}

void TVXModel::SetMatrix(const D3DXMATRIX& M) {
  Matrix = M;
  Position = {M._41, M._42, M._43};
  // Takes the diagonal as the scale: a Size.x of 3 with _11 = 2 gives 6.
  ScaledSize = {Size.x * M._11, Size.y * M._22, Size.z * M._33};
  Column3 = {M._13, M._23, M._33};
  Column2 = {M._12, M._22, M._32};
  Column1 = {M._11, M._21, M._31};
  if (Engine) {
    Engine->WorldMatrix = M;
    if (Engine->Device) Engine->Device->SetTransform(D3DTS_WORLD, &Matrix);
  }
  // Comes last, because the sub-objects' world matrices start from Matrix.
  UpdateHierarchy();
}

// ---------------------------------------------------------------- keyframe animation

void TVXModel::SetStartFrame(float F) { StartFrame = F; }

void TVXModel::SetEndFrame(float F) { EndFrame = F; }

void TVXModel::SetFrame(float F) {
  float range = EndFrame - StartFrame;
  // With frames 10 to 110, frame 35 becomes 0.25. The end frame itself gives 1, which Update wraps
  // to the start.
  AnimPosition = range != 0 ? (F - StartFrame) / range : 0.0f;
  Update(true, 0.0f);
}

void TVXModel::Update(bool Force, float Speed) {
  if (!Loaded) return;
  float range = EndFrame - StartFrame;
  if (range == 0 || !std::isfinite(range)) {
    AnimPosition = 0;  // no frame range, nothing to move along
    return;
  }
  float elapsed = Engine ? Engine->ElapsedTime : 0.0f;
  float total = Engine ? Engine->TotalTime : 0.0f;
  // Advances 25 frames per unit of ElapsedTime at Speed 1: 0.04 over a range of 100 frames adds
  // 0.01. A negative Speed plays backwards.
  AnimPosition += elapsed * 25.0f / range * Speed;
  // -0.25 becomes 0.75. A whole negative such as -1 becomes 1, which the next line turns into 0,
  // so the two must stay in this order.
  if (AnimPosition < 0) AnimPosition = (AnimPosition - std::trunc(AnimPosition)) + 1.0f;
  if (AnimPosition >= 1.0f) AnimPosition = AnimPosition - std::trunc(AnimPosition);
  if (!std::isfinite(AnimPosition)) AnimPosition = 0;
  // The position moves on at every call, but keys are applied only after more than 0.02 of
  // TotalTime, unless forced.
  if (total > LastAnimTime + 0.02f || Force) {
    Animate(range * AnimPosition + StartFrame);
    LastAnimTime = total;
  }
}

namespace {

// The pair of keys around Frame (the first key past it and the one before) and the position
// between them; false when no key lies past Frame.
template <typename Key>
bool Bracket(const std::vector<Key>& keys, float Frame, float AnimPosition, float StartFrame, float Range,
             std::size_t& a, std::size_t& b, float& s) {
  for (std::size_t k = 1; k < keys.size(); ++k) {
    // Relies on keys in rising frame order. For keys at 0, 10 and 30 over a range from 0 to 30,
    // frame 15 picks the last two and s becomes 0.25.
    if (keys[k].Frame > Frame) {
      a = k - 1;
      b = k;
      float tA = (keys[a].Frame - StartFrame) / Range;
      float tB = (keys[b].Frame - StartFrame) / Range;
      // Keeps the division below finite when both keys fall on the same fraction.
      if (tA == tB) tB = tA + 0.00001f;
      s = (AnimPosition - tA) * (1.0f / (tB - tA));
      return true;
    }
  }
  return false;
}

}  // namespace

void TVXModel::Animate(float Frame) {
  float range = EndFrame - StartFrame;
  if (range == 0 || !std::isfinite(range)) return;
  std::size_t a, b;
  float s;
  // A track with fewer than two keys, or with no key past Frame, leaves its value as it stands.
  for (auto& o : Objects) {
    if (o->PositionKeys.size() >= 2 && Bracket(o->PositionKeys, Frame, AnimPosition, StartFrame, range, a, b, s))
      D3DXVec3Lerp(&o->Position, &o->PositionKeys[a].Value, &o->PositionKeys[b].Value, s);
    if (o->ScaleKeys.size() >= 2 && Bracket(o->ScaleKeys, Frame, AnimPosition, StartFrame, range, a, b, s))
      D3DXVec3Lerp(&o->Scale, &o->ScaleKeys[a].Value, &o->ScaleKeys[b].Value, s);
    // Blends the accumulated rotations, not the turns of the single keys.
    if (o->RotationKeys.size() >= 2 && Bracket(o->RotationKeys, Frame, AnimPosition, StartFrame, range, a, b, s))
      D3DXQuaternionSlerp(&o->Rotation, &o->RotationKeys[a].Rotation, &o->RotationKeys[b].Rotation, s);
  }
}
