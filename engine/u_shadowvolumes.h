// Stencil shadow volumes: the outline of a model's faces turned away from the light, extruded
// away from it into quads, counted into the stencil buffer (front faces up, back faces down);
// one full-screen translucent quad then darkens every pixel whose count is not zero.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/d3dx8/d3dx8math.h"

class TVXModel;

constexpr std::int32_t SHADOW_MAX_VERTICES = 32000;

class TShadowVolume {
 public:
  std::int32_t VertexCount = 0;
  D3DXVECTOR3 Vertices[SHADOW_MAX_VERTICES];
  std::vector<std::vector<std::uint16_t>> EdgeLists;
  std::vector<std::int32_t> EdgeCounts;
  std::int32_t Mode = 0;
  TVXModel** ModelRef = nullptr;
  // Per sub-object, per face: the corner pairs its three edges (a, b), (b, c), (c, a) are keyed
  // by in the edge list. Flat-shaded meshes repeat a corner once per face, so their edges are
  // keyed by welded corners (the first vertex of the sub-object at the same position) where that
  // casts the same shadow as the faces' own corner pairs: where exactly two faces meet at the
  // edge and run along it in opposite directions, as in a closed part. Every other edge (an open
  // rim, faces wound against each other, three or more faces at one edge, as where two parts
  // touch) keeps the corner pairs of its faces. An edge whose two corners lie at one position is
  // keyed (p, p) and left out: it has no length and casts nothing. Made with the edge lists (and
  // again should the variable come to hold another model).
  std::vector<std::vector<std::uint16_t>> EdgeKeys;
  const TVXModel* WeldedModel = nullptr;

  // Model is the caller's model variable; every build uses the model it holds then. With Mode 1
  // the edge lists are sized now, from the model the variable holds (none: no lists).
  TShadowVolume(TVXModel*& Model, std::int32_t Mode);
  TShadowVolume(const TShadowVolume&) = delete;
  TShadowVolume& operator=(const TShadowVolume&) = delete;

  // Rebuilds the volume for a light at Light (world space) and the model's current matrices. A
  // sub-object beyond the lists made at creation casts no shadow; when the store is full the
  // remaining outline edges are left out.
  void Build(const D3DXVECTOR3& Light);
  // Counts the volume into the stencil buffer of the engine's device.
  void Render();
  // Volume triangles handed to the device by Render since the program started, both passes
  // counted; the benchmarks read it.
  static inline std::int64_t DrawnTriangles = 0;
  // Removes (a, b) or (b, a) from the list when it is there, else appends (a, b) (when the list
  // has room).
  static void AddEdge(std::vector<std::uint16_t>& List, std::int32_t& Count, std::uint16_t A, std::uint16_t B);

 private:
  void Weld(const TVXModel& Model);
};

// Darkens every pixel whose stencil value is at least 1 with black at Alpha over the whole
// back buffer.
void DrawShadowQuad(std::uint8_t Alpha);
