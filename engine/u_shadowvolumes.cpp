/*
 * Finds the outline of a model as seen from a light, extrudes it into triangles and turns these
 * into a darkened area on screen through the stencil buffer. The constructor sizes the edge lists
 * and Weld prepares the keys by which neighbouring faces recognise a shared edge. Build feeds
 * those keys to AddEdge, where shared edges cancel, and writes the survivors to Vertices as quads.
 * Render draws that array twice to count it into the stencil buffer, and DrawShadowQuad must come
 * after the volumes have been counted. Nothing here clears the stencil buffer, so the caller has
 * to do so before counting.
 */
#include "engine/u_shadowvolumes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <unordered_map>

#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "platform/d3d8/d3d8.h"

// Keeps the address of the caller's variable, not the model in it, so that variable must outlive
// this object.
TShadowVolume::TShadowVolume(TVXModel*& Model, std::int32_t Mode) : Mode(Mode), ModelRef(&Model) {
  if (Mode != 1 || !Model) return;
  for (auto& o : Model->Objects) {
    // Room for three edges of two corners per face: 36 indices are 12 faces and 72 entries. That
    // is enough even if no edge ever cancels.
    EdgeLists.emplace_back(std::size_t(6) * std::size_t(std::max(o->IndexCount, 0) / 3));
    EdgeCounts.push_back(0);
  }
  Weld(*Model);
}

namespace {
// A position as its three bit patterns, with -0 read as +0 so that equal coordinates match.
struct PositionKey {
  std::array<std::uint32_t, 3> bits;
  // Compares bits, not floats, so a NaN coordinate still matches itself and the key stays usable
  // in the map.
  bool operator==(const PositionKey&) const = default;
};
struct PositionHash {
  // Collisions cost time but never weld different points, since the map confirms a match with the
  // equality above.
  std::size_t operator()(const PositionKey& k) const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint32_t b : k.bits) h = (h ^ b) * 1099511628211ull;
    return static_cast<std::size_t>(h);
  }
};
// Adding +0 turns -0 into +0 and leaves other numbers alone. A build with relaxed float rules
// could drop the addition, and equal corners would then stop matching.
PositionKey KeyOf(const D3DXVECTOR3& p) {
  return {{std::bit_cast<std::uint32_t>(p.x + 0.0f), std::bit_cast<std::uint32_t>(p.y + 0.0f),
           std::bit_cast<std::uint32_t>(p.z + 0.0f)}};
}
}  // namespace

void TShadowVolume::Weld(const TVXModel& Model) {
  WeldedModel = &Model;
  EdgeKeys.assign(Model.Objects.size(), {});
  std::unordered_map<PositionKey, std::uint16_t, PositionHash> first;
  // Per welded edge (smaller corner in the high half): the faces along it, and how many of them
  // run from the smaller welded corner to the larger.
  struct Along {
    std::int32_t faces = 0, ascending = 0;
  };
  std::unordered_map<std::uint32_t, Along> along;
  std::vector<std::uint16_t> welded;
  for (std::size_t i = 0; i < Model.Objects.size(); ++i) {
    const TVXSingleObject& o = *Model.Objects[i];
    // Indices are 16-bit: a vertex past them is never referenced by a face.
    const std::size_t n = std::min<std::size_t>(o.Vertices.size(), 65536);
    welded.resize(n);
    first.clear();
    first.reserve(n);
    // try_emplace keeps the first entry, so a later vertex at the same position gets the earlier
    // index: if 0, 4 and 7 coincide, all three become 0.
    for (std::size_t v = 0; v < n; ++v)
      welded[v] = first.try_emplace(KeyOf(o.Vertices[v].Position), static_cast<std::uint16_t>(v)).first->second;

    // Bounded by the stated count as well as by the indices present; a remainder that makes no
    // full face is dropped, so 10 indices give 3 faces.
    const std::size_t faces = std::min<std::size_t>(std::max(o.IndexCount, 0), o.Indices.size()) / 3;
    auto inRange = [&](std::size_t f) {
      return o.Indices[3 * f] < n && o.Indices[3 * f + 1] < n && o.Indices[3 * f + 2] < n;
    };
    // Both directions of an edge give the same key: (2, 5) and (5, 2) become 0x00020005.
    auto key = [](std::uint16_t p, std::uint16_t q) {
      return p < q ? std::uint32_t(p) << 16 | q : std::uint32_t(q) << 16 | p;
    };
    along.clear();
    along.reserve(3 * faces);
    for (std::size_t f = 0; f < faces; ++f) {
      if (!inRange(f)) continue;
      for (int e = 0; e < 3; ++e) {
        const std::uint16_t p = welded[o.Indices[3 * f + e]], q = welded[o.Indices[3 * f + (e + 1) % 3]];
        if (p == q) continue;
        Along& a = along[key(p, q)];
        ++a.faces;
        // Adds 1 when the face runs from the smaller corner to the larger. Two neighbours with
        // matching winding cross their edge in opposite directions, so a regular edge ends with 2
        // faces and 1 ascending.
        a.ascending += p < q;
      }
    }
    std::vector<std::uint16_t>& keys = EdgeKeys[i];
    // Faces skipped for a bad index keep zeros, which read as edges without length and are ignored
    // by Build.
    keys.assign(6 * faces, 0);
    for (std::size_t f = 0; f < faces; ++f) {
      if (!inRange(f)) continue;
      for (int e = 0; e < 3; ++e) {
        const std::uint16_t a = o.Indices[3 * f + e], b = o.Indices[3 * f + (e + 1) % 3];
        const std::uint16_t p = welded[a], q = welded[b];
        // Six entries per face, two per edge: edge 1 of face 2 starts at 6 * 2 + 2 * 1 = 14.
        std::uint16_t* k = &keys[6 * f + 2 * e];
        if (p == q) {
          k[0] = k[1] = p;
          continue;
        }
        const Along& at = along[key(p, q)];
        // An ascending count of 0 or 2 means that both faces run the same way along the edge, so
        // they are not treated as neighbours.
        const bool pair = at.faces == 2 && at.ascending == 1;
        // Either choice keeps the direction in which the face runs along the edge. Build passes it
        // on to the quad, whose winding decides in which pass of Render it is drawn.
        k[0] = pair ? p : a;
        k[1] = pair ? q : b;
      }
    }
  }
}

// Works as a toggle: an edge met twice disappears, one met once or three times stays. Removal
// moves the last pair into the gap, so order is not kept: with (0,1), (1,2), (2,0), adding (1,0)
// leaves (2,0), (1,2). The search is linear, so its cost grows with the length of the outline.
void TShadowVolume::AddEdge(std::vector<std::uint16_t>& List, std::int32_t& Count, std::uint16_t A, std::uint16_t B) {
  for (std::int32_t k = 0; k < Count; ++k) {
    std::uint16_t p = List[2 * k], q = List[2 * k + 1];
    if ((p == A && q == B) || (p == B && q == A)) {
      if (Count > 1) {
        List[2 * k] = List[2 * (Count - 1)];
        List[2 * k + 1] = List[2 * (Count - 1) + 1];
      }
      --Count;
      return;
    }
  }
  if (std::size_t(2) * (Count + 1) > List.size()) return;
  List[2 * Count] = A;
  List[2 * Count + 1] = B;
  ++Count;
}

void TShadowVolume::Build(const D3DXVECTOR3& Light) {
  // Emptied before any early return, so a model that is missing or not loaded leaves nothing for
  // Render to draw.
  VertexCount = 0;
  std::fill(EdgeCounts.begin(), EdgeCounts.end(), 0);
  TVXModel* model = ModelRef ? *ModelRef : nullptr;
  if (!model || !model->Loaded) return;
  // The keys are tied to the model's address and its number of sub-objects; positions changed in
  // place do not cause a new weld.
  if (model != WeldedModel || EdgeKeys.size() != model->Objects.size()) Weld(*model);

  // 1. The light carried into model space as a point.
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &model->Matrix)) return;  // a flattened model casts nothing
  D3DXVECTOR3 lightLocal;
  D3DXVec3TransformCoord(&lightLocal, &Light, &inverse);

  // 3. The outline of the faces turned away from the light, per sub-object.
  std::size_t objects = std::min(model->Objects.size(), EdgeLists.size());
  for (std::size_t i = 0; i < objects; ++i) {
    const TVXSingleObject& o = *model->Objects[i];
    const std::vector<std::uint16_t>& keys = EdgeKeys[i];
    const std::size_t vertices = std::min<std::size_t>(o.Vertices.size(), 65536);
    const std::size_t faces =
        std::min(std::min<std::size_t>(std::max(o.IndexCount, 0), o.Indices.size()) / 3, keys.size() / 6);
    for (std::size_t f = 0; f < faces; ++f) {
      const std::uint16_t a = o.Indices[3 * f], b = o.Indices[3 * f + 1], c = o.Indices[3 * f + 2];
      if (a >= vertices || b >= vertices || c >= vertices) continue;
      D3DXVECTOR3 A, B, C;
      D3DXVec3TransformCoord(&A, &o.Vertices[a].Position, &o.WorldMatrix);
      D3DXVec3TransformCoord(&B, &o.Vertices[b].Position, &o.WorldMatrix);
      D3DXVec3TransformCoord(&C, &o.Vertices[c].Position, &o.WorldMatrix);
      D3DXVECTOR3 cb = C - B, ba = B - A, n, toLight = Light - A;
      D3DXVec3Cross(&n, &cb, &ba);
      // The normal (C - B) x (B - A) points to the inner side of a clockwise face, so a result of
      // zero or more means turned away. For A (0,0,0), B (0,1,0), C (1,0,0) it is (0,0,1): a light
      // at z = -5 gives -5 and the face is lit, one at z = 5 gives 5 and its edges are taken. A
      // face without area gives 0 and is taken as well.
      if (D3DXVec3Dot(&n, &toLight) >= 0) {
        const std::uint16_t* k = &keys[6 * f];
        for (int e = 0; e < 3; ++e)
          if (k[2 * e] != k[2 * e + 1]) AddEdge(EdgeLists[i], EdgeCounts[i], k[2 * e], k[2 * e + 1]);
      }
    }
  }

  // 4. One extrusion vector for the whole build.
  D3DXVECTOR3 far10 = lightLocal * 10.0f, E;
  D3DXVec3TransformCoord(&E, &far10, &model->Matrix);

  // 5. Each remaining edge becomes a quad of two triangles, as long as the store has room.
  for (std::size_t i = 0; i < objects; ++i) {
    const TVXSingleObject& o = *model->Objects[i];
    const std::vector<std::uint16_t>& list = EdgeLists[i];
    for (std::int32_t k = 0; k < EdgeCounts[i]; ++k) {
      // Stops at whole quads: 5333 of them fill 31998 of the 32000 places, and the next would need
      // 32004.
      if (VertexCount + 6 > SHADOW_MAX_VERTICES) return;
      D3DXVECTOR3 P, Q;
      D3DXVec3TransformCoord(&P, &o.Vertices[list[2 * k]].Position, &o.WorldMatrix);
      D3DXVec3TransformCoord(&Q, &o.Vertices[list[2 * k + 1]].Position, &o.WorldMatrix);
      D3DXVECTOR3 P2 = P - E, Q2 = Q - E;
      D3DXVECTOR3* v = &Vertices[VertexCount];
      // Both triangles, P Q P2 and Q Q2 P2, have the same winding, so culling keeps or drops the
      // quad as a whole.
      v[0] = P;
      v[1] = Q;
      v[2] = P2;
      v[3] = Q;
      v[4] = Q2;
      v[5] = P2;
      VertexCount += 6;
    }
  }
}

void TShadowVolume::Render() {
  IDirect3DDevice8* d = Engine ? Engine->Device : nullptr;
  if (!d) return;
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  // Build stores world positions, so a world matrix left from earlier drawing would move the
  // volume a second time.
  d->SetTransform(D3DTS_WORLD, &identity);

  // The volume is tested against the depth of the scene but must not change it, or it would hide
  // its own back faces and later volumes.
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  // Parts hidden behind the scene do not count. A surface inside the volume gets +1 from the front
  // and nothing from the hidden back, so 1 remains; one beyond the volume gets +1 and -1, so 0.
  d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  d->SetRenderState(D3DRS_STENCILREF, 1);
  d->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  d->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);

  // Front faces count up; the blend leaves the colour as it is.
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetVertexShader(D3DFVF_XYZ);
  const UINT triangles = static_cast<UINT>(VertexCount / 3);
  DrawnTriangles += 2 * static_cast<std::int64_t>(triangles);
  if (triangles > 0) d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, Vertices, sizeof(D3DXVECTOR3));

  // Back faces count down.
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_DECR);
  if (triangles > 0) d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, triangles, Vertices, sizeof(D3DXVECTOR3));

  // Restores part of the state only: the world matrix stays identity, and the blend factors and
  // stencil operations keep the values set here, so later drawing has to set its own.
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

namespace {
#pragma pack(push, 1)
// The layout must match the vertex format given in DrawShadowQuad: four floats and a color, 20
// bytes. Positions with RHW are screen pixels and skip the transforms.
struct TShadowQuadVertex {
  float X, Y, Z, RHW;
  D3DCOLOR Color;
};
#pragma pack(pop)
static_assert(sizeof(TShadowQuadVertex) == 20);
}  // namespace

void DrawShadowQuad(std::uint8_t Alpha) {
  IDirect3DDevice8* d = Engine ? Engine->Device : nullptr;
  if (!d) return;
  // The quad has to reach pixels at any depth, so the stencil test alone decides where it shows.
  d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  d->SetRenderState(D3DRS_STENCILENABLE, TRUE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);

  // No texture: the stage reads white, so the quad is plain black at Alpha whatever the
  // stones were drawn with.
  d->SetTexture(0, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);

  d->SetRenderState(D3DRS_STENCILREF, 1);
  // Direct3D compares the reference with the stored value: 1 <= 0 fails outside a shadow, 1 <= 2
  // passes where two volumes overlap. The quad is drawn once, so overlaps get no darker.
  d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_LESSEQUAL);
  d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);

  const float W = static_cast<float>(Engine->PresentParams.BackBufferWidth);
  const float H = static_cast<float>(Engine->PresentParams.BackBufferHeight);
  const D3DCOLOR black = static_cast<D3DCOLOR>(Alpha) << 24;
  // Strip order is bottom left, top left, bottom right, top right. The first triangle is clockwise
  // on screen and so survives the culling mode that Render leaves set.
  const TShadowQuadVertex quad[4] = {
      {0, H, 0, 1, black}, {0, 0, 0, 1, black}, {W, H, 0, 1, black}, {W, 0, 0, 1, black}};
  d->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(TShadowQuadVertex));

  d->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
