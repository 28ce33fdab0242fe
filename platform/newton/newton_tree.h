// The serialized form of a tree collision (a static triangle mesh), as it is stored inside a
// collision file. Little-endian, version 1:
//
//   offset  type              field
//   0       char[4]           "KRTC"
//   4       uint32            version, 1
//   8       uint32            vertex count V, 3 .. kTreeMaxVertices
//   12      uint32            triangle count T, 1 .. kTreeMaxTriangles
//   16      V x 3 float32     vertex x, y, z (finite)
//   ...     T x 3 uint32      vertex indices of each triangle, each below V
//
// Triangles wind either way (a tree collides from both sides). Anything else is refused.
#pragma once
#include <cstdint>

constexpr char kTreeMagic[4] = {'K', 'R', 'T', 'C'};
constexpr std::uint32_t kTreeVersion = 1;
constexpr std::uint32_t kTreeMaxVertices = 65536;
constexpr std::uint32_t kTreeMaxTriangles = 131072;
constexpr std::uint32_t kTreeHeaderSize = 16;
