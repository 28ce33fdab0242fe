// Models for the shadow-volume tests (boxes, flat-shaded as the 3DS reader makes faces without a
// shared smoothing group, or with shared corners) and the volume that the faces' own corner
// pairs give, built step by step without any welding: what every welded volume must cast.
#pragma once
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/u_shadowvolumes.h"
#include "engine/u_vx3dsloader.h"
#include "engine/u_vxmodel.h"

// A triangle wound so that the model's lighting normal (C - B) x (A - B) points along Outward.
inline T3DFace Wound(const std::vector<D3DXVECTOR3>& v, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                     const D3DXVECTOR3& outward) {
  D3DXVECTOR3 n = FaceNormal(v[a], v[b], v[c]);
  return D3DXVec3Dot(&n, &outward) > 0 ? T3DFace{a, b, c} : T3DFace{a, c, b};
}

inline T3DModel ModelOf(std::vector<T3DObject> objects) {
  T3DModel m;
  m.Objects = std::move(objects);
  m.ObjectCount = static_cast<std::int32_t>(m.Objects.size());
  return m;
}

inline T3DObject EmptyObject(const char* name) {
  T3DObject o;
  o.Name = name;
  o.ParentIndex = -1;
  return o;
}

// Adds the box Min..Max to O, its faces wound outwards. Flat: every triangle gets three corners
// of its own; else the box's 8 corners are shared by its 12 triangles. Sides lists the sides to
// make (bit 2 x axis + (1 for the upper side)), all six by default.
inline void AddBox(T3DObject& o, const D3DXVECTOR3& Min, const D3DXVECTOR3& Max, bool Flat, unsigned Sides = 0x3F) {
  const std::uint32_t base = static_cast<std::uint32_t>(o.Vertices.size());
  std::vector<D3DXVECTOR3> corners;
  for (int i = 0; i < 8; ++i)
    corners.push_back({i & 1 ? Max.x : Min.x, i & 2 ? Max.y : Min.y, i & 4 ? Max.z : Min.z});
  if (!Flat) o.Vertices.insert(o.Vertices.end(), corners.begin(), corners.end());
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      if (!(Sides >> (2 * axis + side) & 1)) continue;
      const int b1 = 1 << ((axis + 1) % 3), b2 = 1 << ((axis + 2) % 3), at = side ? 1 << axis : 0;
      const std::uint32_t q[4] = {std::uint32_t(at), std::uint32_t(at | b1), std::uint32_t(at | b1 | b2),
                                  std::uint32_t(at | b2)};
      D3DXVECTOR3 out(0, 0, 0);
      (&out.x)[axis] = side ? 1.0f : -1.0f;
      for (const T3DFace& t : {Wound(corners, q[0], q[1], q[2], out), Wound(corners, q[0], q[2], q[3], out)}) {
        if (!Flat) {
          o.Faces.push_back({base + t[0], base + t[1], base + t[2]});
          continue;
        }
        const std::uint32_t first = static_cast<std::uint32_t>(o.Vertices.size());
        for (std::uint32_t c : t) o.Vertices.push_back(corners[c]);
        o.Faces.push_back({first, first + 1, first + 2});
      }
    }
  o.VertexCount = static_cast<std::int32_t>(o.Vertices.size());
  o.FaceCount = static_cast<std::int32_t>(o.Faces.size());
}

// The volume of Model for a light at Light (world space) with every edge keyed by the corner
// indices of its face: the faces turned away from the light add (a, b), (b, c), (c, a) to their
// sub-object's list, and every remaining edge becomes the two triangles (P, Q, P - E) and
// (Q, Q - E, P - E), E the light in model space times 10 carried back into the world.
inline std::vector<D3DXVECTOR3> CornerPairVolume(const TVXModel& Model, const D3DXVECTOR3& Light) {
  std::vector<D3DXVECTOR3> out;
  D3DXMATRIX inverse;
  if (!D3DXMatrixInverse(&inverse, nullptr, &Model.Matrix)) return out;
  D3DXVECTOR3 local, E;
  D3DXVec3TransformCoord(&local, &Light, &inverse);
  const D3DXVECTOR3 far10 = local * 10.0f;
  D3DXVec3TransformCoord(&E, &far10, &Model.Matrix);
  for (const auto& object : Model.Objects) {
    const TVXSingleObject& o = *object;
    auto world = [&](std::uint16_t v) {
      D3DXVECTOR3 p;
      D3DXVec3TransformCoord(&p, &o.Vertices[v].Position, &o.WorldMatrix);
      return p;
    };
    std::vector<std::uint16_t> list(2 * static_cast<std::size_t>(o.IndexCount));
    std::int32_t count = 0;
    for (std::int32_t f = 0; f + 2 < o.IndexCount; f += 3) {
      const std::uint16_t a = o.Indices[f], b = o.Indices[f + 1], c = o.Indices[f + 2];
      const D3DXVECTOR3 A = world(a), B = world(b), C = world(c);
      D3DXVECTOR3 cb = C - B, ba = B - A, n, toLight = Light - A;
      D3DXVec3Cross(&n, &cb, &ba);
      if (D3DXVec3Dot(&n, &toLight) < 0) continue;
      TShadowVolume::AddEdge(list, count, a, b);
      TShadowVolume::AddEdge(list, count, b, c);
      TShadowVolume::AddEdge(list, count, c, a);
    }
    for (std::int32_t k = 0; k < count; ++k) {
      const D3DXVECTOR3 P = world(list[2 * k]), Q = world(list[2 * k + 1]);
      out.insert(out.end(), {P, Q, P - E, Q, Q - E, P - E});
    }
  }
  return out;
}

// What a volume counts into the stencil buffer, edge by edge: for each extruded segment (the
// first two corners of each quad, read by position), the quads along it summed with their
// direction (+1 from the smaller end to the larger, -1 the other way). Quads that cancel leave
// no entry, nor do quads of no length (a segment from a point to itself covers no pixel).
using ShadowPoint = std::tuple<float, float, float>;
using ShadowSegment = std::pair<ShadowPoint, ShadowPoint>;
inline std::map<ShadowSegment, int> SignedSegments(const D3DXVECTOR3* Vertices, std::size_t Count) {
  std::map<ShadowSegment, int> s;
  auto point = [](const D3DXVECTOR3& p) { return ShadowPoint{p.x + 0.0f, p.y + 0.0f, p.z + 0.0f}; };
  for (std::size_t q = 0; q + 6 <= Count; q += 6) {
    const ShadowPoint p = point(Vertices[q]), r = point(Vertices[q + 1]);
    if (p == r) continue;
    auto it = s.try_emplace(p < r ? ShadowSegment{p, r} : ShadowSegment{r, p}, 0).first;
    it->second += p < r ? 1 : -1;
    if (it->second == 0) s.erase(it);
  }
  return s;
}
