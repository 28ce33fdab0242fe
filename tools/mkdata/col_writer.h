// Building collision files (.COL): plain little-endian bytes, not enciphered. The layout is
// the one physics/u_krBody.h reads; tree parts carry the serialized tree of
// platform/newton/newton_tree.h.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/newton/newton_tree.h"
#include "tools/mkdata/stone_shapes.h"

class TColWriter {
 public:
  using TMatrix = std::array<float, 16>;  // row-major, row 3 the position

  std::vector<std::uint8_t> Bytes;

  static TMatrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }
  // A turn of 90 degrees about z (the x axis becomes the y axis), placed at (x, y, z).
  static TMatrix UprightX(float x, float y, float z) { return {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

  void I32(std::int32_t v) { U32(static_cast<std::uint32_t>(v)); }
  void U32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void U16(std::uint16_t v) {
    Bytes.push_back(static_cast<std::uint8_t>(v));
    Bytes.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  void U8(std::uint8_t v) { Bytes.push_back(v); }
  void F32(float f) {
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U32(bits);
  }
  void Matrix(const TMatrix& m) {
    for (float f : m) F32(f);
  }

  void PartCount(std::int32_t n) { I32(n); }
  // Types 0 and 1: three sizes, then the offset.
  void Sphere(float rx, float ry, float rz, const TMatrix& offset) { Three(0, rx, ry, rz, offset); }
  void Box(float sx, float sy, float sz, const TMatrix& offset) { Three(1, sx, sy, sz, offset); }
  // Types 4, 5, 7: radius, height; type 6 stores the height first.
  void Cone(float radius, float height, const TMatrix& offset) { Two(4, radius, height, offset); }
  void Capsule(float radius, float height, const TMatrix& offset) { Two(5, radius, height, offset); }
  void Cylinder(float radius, float height, const TMatrix& offset) { Two(6, height, radius, offset); }
  void ChamferCylinder(float radius, float height, const TMatrix& offset) { Two(7, radius, height, offset); }
  void Hull(const std::vector<std::array<float, 3>>& points) {
    U8(3);
    U16(static_cast<std::uint16_t>(points.size()));
    for (const auto& p : points)
      for (float f : p) F32(f);
  }
  void Tree(const std::vector<std::array<float, 3>>& vertices, const std::vector<std::array<std::uint32_t, 3>>& tris) {
    U8(2);
    for (char c : kTreeMagic) U8(static_cast<std::uint8_t>(c));
    U32(kTreeVersion);
    U32(static_cast<std::uint32_t>(vertices.size()));
    U32(static_cast<std::uint32_t>(tris.size()));
    for (const auto& v : vertices)
      for (float f : v) F32(f);
    for (const auto& t : tris)
      for (std::uint32_t i : t) U32(i);
  }

 private:
  void Three(std::uint8_t type, float a, float b, float c, const TMatrix& offset) {
    U8(type);
    F32(a);
    F32(b);
    F32(c);
    Matrix(offset);
  }
  void Two(std::uint8_t type, float a, float b, const TMatrix& offset) {
    U8(type);
    F32(a);
    F32(b);
    Matrix(offset);
  }
};

// The sample shapes. Ground: a flat slab 300 x 300 with its top at height -2; sockle: a 6 x 2 x 3 block whose top
// is at height 0 (standing on the ground); stones are one unit deep, centred on their centre
// of mass.
constexpr float kSampleGroundHeight = -2.0f;
constexpr float kSampleSockleWidth = 6.0f;

inline std::vector<std::uint8_t> SampleGroundCol() {
  TColWriter w;
  w.PartCount(1);
  w.Box(300, 1, 300, TColWriter::Translation(0, kSampleGroundHeight - 0.5f, 0));
  return w.Bytes;
}

// A flat ground as a static triangle mesh, the same top as SampleGroundCol.
inline std::vector<std::uint8_t> SampleTreeGroundCol() {
  TColWriter w;
  w.PartCount(1);
  const float h = kSampleGroundHeight, e = 150;
  w.Tree({{{-e, h, -e}}, {{e, h, -e}}, {{e, h, e}}, {{-e, h, e}}}, {{{0, 2, 1}}, {{0, 3, 2}}});
  return w.Bytes;
}

inline std::vector<std::uint8_t> SampleSockleCol() {
  TColWriter w;
  w.PartCount(1);
  w.Box(kSampleSockleWidth, 2, 3, TColWriter::Translation(0, -1, 0));
  return w.Bytes;
}

// Shape ids 1 .. 5 (stone_shapes.h): the cell shapes as boxes, one per run of cells in a row,
// centred on the shape's centre of mass; the cylinder upright. Empty for other ids.
inline std::vector<std::uint8_t> SampleStoneCol(int shape) {
  TColWriter w;
  if (shape == 5) {  // its axis turned from x to y
    w.PartCount(1);
    w.Cylinder(0.5f, 1, TColWriter::UprightX(0, 0, 0));
    return w.Bytes;
  }
  TStoneCells cells = SampleStoneCells(shape);
  if (cells.empty()) return w.Bytes;
  std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) { return a[1] != b[1] ? a[1] < b[1] : a[0] < b[0]; });
  struct TRun {
    int first, last, row;
  };
  std::vector<TRun> runs;
  for (const auto& c : cells)
    if (!runs.empty() && runs.back().row == c[1] && runs.back().last + 1 == c[0])
      runs.back().last = c[0];
    else
      runs.push_back({c[0], c[0], c[1]});
  const std::array<float, 2> centre = SampleStoneCentre(shape);
  w.PartCount(static_cast<std::int32_t>(runs.size()));
  for (const TRun& r : runs)
    w.Box(static_cast<float>(r.last - r.first + 1), 1, 1,
          TColWriter::Translation(0.5f * static_cast<float>(r.first + r.last) - centre[0],
                                  static_cast<float>(r.row) - centre[1], 0));
  return w.Bytes;
}
constexpr int kSampleStoneShapes = 5;
