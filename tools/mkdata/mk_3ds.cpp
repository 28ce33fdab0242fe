#include "tools/mkdata/mk_3ds.h"

#include "tools/mkdata/col_writer.h"

#include <cmath>
#include <cstring>
#include <set>
#include <stdexcept>

// ---- chunk writer ----

void T3DSChunkWriter::Begin(std::uint16_t id) {
  // The stack keeps the offset of the chunk's id, not of its contents, because a 3DS length counts
  // the six header bytes too.
  Open.push_back(Out.size());
  U16(id);
  U32(0);  // filled in by End
}

void T3DSChunkWriter::End() {
  if (Open.empty()) throw std::logic_error("3DS writer: End without Begin");
  std::size_t start = Open.back();
  Open.pop_back();
  auto length = static_cast<std::uint32_t>(Out.size() - start);
  // The length field lies behind the two id bytes, hence the 2. A chunk holding one U32 is 2 + 4 +
  // 4 = 10 bytes long and gets 0A 00 00 00. A parent is closed after its children, so its length
  // includes theirs.
  for (int i = 0; i < 4; ++i) Out[start + 2 + i] = static_cast<std::uint8_t>(length >> (8 * i));
}

void T3DSChunkWriter::U16(std::uint16_t v) {
  Out.push_back(static_cast<std::uint8_t>(v));
  Out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void T3DSChunkWriter::U32(std::uint32_t v) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void T3DSChunkWriter::Float(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  U32(bits);
}

void T3DSChunkWriter::Name(const std::string& s) {
  Out.insert(Out.end(), s.begin(), s.end());
  Out.push_back(0);
}

std::vector<std::uint8_t> T3DSChunkWriter::Bytes() const {
  // A chunk still open has zero in its length field, so the bytes would not be readable as 3DS
  // yet.
  if (!Open.empty()) throw std::logic_error("3DS writer: a chunk is still open");
  return Out;
}

// ---- 3DS writer ----

namespace {

// Our frame to the file's: Y and Z swapped (the swap is its own inverse).
void Point(T3DSChunkWriter& w, const D3DXVECTOR3& v) {
  // The point (1, 2, 3) is written as 1, 3, 2. Swapping two axes mirrors the mesh, which is why
  // WriteObject also reverses the index order of the faces.
  w.Float(v.x);
  w.Float(v.z);
  w.Float(v.y);
}

void TrackHeader(T3DSChunkWriter& w, std::size_t count) {
  w.U16(0);  // flags
  w.U32(0);  // unused
  w.U32(0);
  w.U32(static_cast<std::uint32_t>(count));
}

void VectorTrack(T3DSChunkWriter& w, std::uint16_t id, const std::vector<T3DSWriterVectorKey>& keys) {
  // A track without keys gets no chunk at all, rather than one with a count of zero.
  if (keys.empty()) return;
  w.Begin(id);
  TrackHeader(w, keys.size());
  for (const T3DSWriterVectorKey& k : keys) {
    w.U32(k.Frame);
    w.U16(0);  // key flags: no spline parameters
    Point(w, k.Value);
  }
  w.End();
}

void WriteObject(T3DSChunkWriter& w, const T3DSWriterObject& o) {
  // The counts are stored in 16 bits, so 65535 still fits and 65536 would be written as 0. The
  // test comes before the first Begin, so a refused object leaves no half-written chunk.
  if (o.Vertices.size() > 0xFFFF || o.Faces.size() > 0xFFFF || o.TexCoords.size() > 0xFFFF)
    throw std::invalid_argument("3DS writer: object \"" + o.Name + "\" is too big for 3DS");
  w.Begin(CHUNK_OBJECT);
  w.Name(o.Name);
  w.Begin(CHUNK_TRIMESH);

  w.Begin(CHUNK_VERTICES);
  w.U16(static_cast<std::uint16_t>(o.Vertices.size()));
  for (const D3DXVECTOR3& v : o.Vertices) Point(w, v);
  w.End();

  if (!o.TexCoords.empty()) {
    w.Begin(CHUNK_TEXCOORDS);
    w.U16(static_cast<std::uint16_t>(o.TexCoords.size()));
    for (const T3DTexCoord& t : o.TexCoords) {
      w.Float(t.U);
      w.Float(t.V);
    }
    w.End();
  }

  w.Begin(CHUNK_MESH_MATRIX);  // identity: the vertices are stored where they are
  // Three axis rows, then the origin.
  for (float f : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f}) w.Float(f);
  w.End();

  w.Begin(CHUNK_FACES);
  w.U16(static_cast<std::uint16_t>(o.Faces.size()));
  for (const T3DFace& f : o.Faces) {
    // Checked on the full 32-bit index before the casts below, which would turn 65536 into a
    // valid-looking 0. With at most 65535 vertices, an index that passes fits into 16 bits.
    for (std::uint32_t i : f)
      if (i >= o.Vertices.size())
        throw std::invalid_argument("3DS writer: object \"" + o.Name + "\" has a face past its vertices");
    w.U16(static_cast<std::uint16_t>(f[2]));  // the file winds the other way round
    w.U16(static_cast<std::uint16_t>(f[1]));
    w.U16(static_cast<std::uint16_t>(f[0]));
    w.U16(7);  // edge flags: all three edges visible
  }
  // The material list is a child of the faces chunk and has to follow the face records, so that
  // chunk is closed only after it. It names the faces by number, here the whole range from 0, so
  // an object has one material at most.
  if (!o.Material.empty()) {
    w.Begin(CHUNK_FACE_MATERIAL);
    w.Name(o.Material);
    w.U16(static_cast<std::uint16_t>(o.Faces.size()));
    for (std::size_t i = 0; i < o.Faces.size(); ++i) w.U16(static_cast<std::uint16_t>(i));
    w.End();
  }
  w.End();  // faces

  w.End();  // triangle mesh
  w.End();  // object
}

void WriteMaterial(T3DSChunkWriter& w, const T3DSWriterMaterial& m) {
  w.Begin(CHUNK_MATERIAL);
  w.Begin(CHUNK_MATERIAL_NAME);
  w.Name(m.Name);
  w.End();
  w.Begin(CHUNK_DIFFUSE);
  // The same colour goes out under both ids, so a reader that knows just one of them still finds
  // it.
  for (std::uint16_t id : {CHUNK_COLOR_24, CHUNK_COLOR_24_GAMMA}) {
    w.Begin(id);
    w.U8(m.Color.R);
    w.U8(m.Color.G);
    w.U8(m.Color.B);
    w.End();
  }
  w.End();
  if (!m.TextureFile.empty()) {
    w.Begin(CHUNK_TEXTURE_MAP);
    w.Begin(CHUNK_MAP_FILE);
    w.Name(m.TextureFile);
    w.End();
    w.End();
  }
  w.End();
}

void WriteNode(T3DSChunkWriter& w, const T3DSWriterObject& o, std::uint16_t nodeId) {
  w.Begin(CHUNK_OBJECT_NODE);
  w.Begin(0xB030);  // node id
  w.U16(nodeId);
  w.End();
  w.Begin(CHUNK_NODE_HEADER);
  w.Name(o.Name);
  w.U16(0);
  w.U16(0);
  // The parent is given by node id. Bytes numbers only the objects that have a node, so
  // ParentIndex equals the position in Objects as long as no object before the parent lacks one.
  w.U16(o.ParentIndex < 0 ? 0xFFFF : static_cast<std::uint16_t>(o.ParentIndex));
  w.End();
  w.Begin(CHUNK_PIVOT);
  Point(w, o.Pivot);
  w.End();
  VectorTrack(w, CHUNK_POSITION_TRACK, o.PositionKeys);
  if (!o.RotationKeys.empty()) {
    w.Begin(CHUNK_ROTATION_TRACK);
    TrackHeader(w, o.RotationKeys.size());
    for (const T3DSWriterRotationKey& k : o.RotationKeys) {
      w.U32(k.Frame);
      w.U16(0);
      w.Float(k.Angle);
      Point(w, k.Axis);
    }
    w.End();
  }
  VectorTrack(w, CHUNK_SCALE_TRACK, o.ScaleKeys);
  w.End();
}

}  // namespace

std::vector<std::uint8_t> T3DSWriter::Bytes() const {
  // A fresh chunk writer for each call, so calling Bytes again gives the same result. The editor
  // chunk with materials and geometry is closed before the keyframer begins: the two are siblings
  // inside the main chunk.
  T3DSChunkWriter w;
  w.Begin(CHUNK_MAIN);
  w.Begin(CHUNK_VERSION);
  w.U32(3);
  w.End();
  w.Begin(CHUNK_EDITOR);
  w.Begin(CHUNK_MESH_VERSION);
  w.U32(3);
  w.End();
  for (const T3DSWriterMaterial& m : Materials) WriteMaterial(w, m);  // before the objects naming them
  for (const T3DSWriterObject& o : Objects) WriteObject(w, o);
  w.End();
  w.Begin(CHUNK_KEYFRAMER);
  w.Begin(CHUNK_FRAME_RANGE);
  w.U32(FirstFrame);
  w.U32(LastFrame);
  w.End();
  std::uint16_t nodeId = 0;
  // The id advances only for objects that are written as nodes, which keeps the ids without gaps.
  for (const T3DSWriterObject& o : Objects)
    if (o.HasNode) WriteNode(w, o, nodeId++);
  w.End();
  w.End();
  return w.Bytes();
}

// ---- building blocks ----

namespace {

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 r;
  D3DXVec3Cross(&r, &a, &b);
  return r;
}

// A quad with centre C, half axes U and V (U x V is the outward normal), texture coordinates
// 0..SizeV along V and 0..SizeU along U.
void AddQuad(T3DSWriterObject& o, const D3DXVECTOR3& C, const D3DXVECTOR3& U, const D3DXVECTOR3& V, float SizeU,
             float SizeV) {
  // Indices count from what the object already holds, so several shapes can be added to one
  // object.
  auto base = static_cast<std::uint32_t>(o.Vertices.size());
  o.Vertices.push_back(C - U - V);
  o.Vertices.push_back(C + U - V);
  o.Vertices.push_back(C + U + V);
  o.Vertices.push_back(C - U + V);
  o.TexCoords.push_back({0, 0});
  o.TexCoords.push_back({0, SizeU});
  o.TexCoords.push_back({SizeV, SizeU});
  o.TexCoords.push_back({SizeV, 0});
  D3DXVECTOR3 n = Cross(U, V);
  // The quad is split along the diagonal from the first corner to the third.
  AddTriangle(o, base, base + 1, base + 2, n);
  AddTriangle(o, base, base + 2, base + 3, n);
}

struct TFaceDir {
  D3DXVECTOR3 N, U, V;  // U x V = N
};

// The directions must stay unit vectors along the axes: Along reads an extent through them, and
// AddCells casts N to whole cell steps.
const TFaceDir kBoxDirs[6] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
};

float Dot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// |a| componentwise times b: picks the extent of a box along a unit axis.
float Along(const D3DXVECTOR3& axis, const D3DXVECTOR3& size) {
  // For the axis (0, 0, -1) and the size (6, 2, 3) this gives 3; the sign of the axis does not
  // matter.
  return std::fabs(axis.x) * size.x + std::fabs(axis.y) * size.y + std::fabs(axis.z) * size.z;
}

}  // namespace

// The sign of the dot product decides whether b and c change places, so callers may pass the
// corners in either order. With A (0,0,0), B (1,0,0), C (1,1,0) the cross product is (0, 0, 1):
// Outward (0,0,1) keeps a, b, c and (0,0,-1) gives a, c, b. A triangle without area yields 0 and
// keeps its order. An index past the vertices throws from at().
void AddTriangle(T3DSWriterObject& o, std::uint32_t a, std::uint32_t b, std::uint32_t c, const D3DXVECTOR3& Outward) {
  const D3DXVECTOR3& A = o.Vertices.at(a);
  const D3DXVECTOR3& B = o.Vertices.at(b);
  const D3DXVECTOR3& C = o.Vertices.at(c);
  if (Dot(Cross(C - B, A - B), Outward) >= 0)
    o.Faces.push_back({a, b, c});
  else
    o.Faces.push_back({a, c, b});
}

void AddBox(T3DSWriterObject& o, const D3DXVECTOR3& Min, const D3DXVECTOR3& Max, float UvPerUnit) {
  D3DXVECTOR3 size = Max - Min;
  D3DXVECTOR3 centre = (Min + Max) * 0.5f;
  for (const TFaceDir& d : kBoxDirs) {
    // Half extents along the face's own axes. For the sockle, from (-3, -2, -1.5) to (3, 0, 1.5),
    // the +x face gets hu 1, hv 1.5 and hn 3, so its centre is (3, -1, 0) and its texture sizes
    // are 2 and 3. Min must not exceed Max on an axis, or the extents turn negative and faces land
    // on the wrong side.
    float hu = Along(d.U, size) * 0.5f, hv = Along(d.V, size) * 0.5f, hn = Along(d.N, size) * 0.5f;
    AddQuad(o, centre + d.N * hn, d.U * hu, d.V * hv, 2 * hu * UvPerUnit, 2 * hv * UvPerUnit);
  }
}

void AddCells(T3DSWriterObject& o, const std::vector<std::array<int, 3>>& Cells, const D3DXVECTOR3& Shift) {
  std::set<std::array<int, 3>> have(Cells.begin(), Cells.end());
  for (const std::array<int, 3>& c : Cells) {
    D3DXVECTOR3 centre(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
    centre += Shift;
    for (const TFaceDir& d : kBoxDirs) {
      std::array<int, 3> next{c[0] + static_cast<int>(d.N.x), c[1] + static_cast<int>(d.N.y),
                              c[2] + static_cast<int>(d.N.z)};
      if (have.count(next)) continue;
      AddQuad(o, centre + d.N * 0.5f, d.U * 0.5f, d.V * 0.5f, 1, 1);
    }
  }
}

void AddPrism(T3DSWriterObject& o, float Radius, float MinY, float MaxY, int Sides) {
  // Sides: one column of two vertices per corner plus a seam column, shared by neighbouring quads.
  auto base = static_cast<std::uint32_t>(o.Vertices.size());
  // One column more than there are sides: the last stands where the first does but has u = 1
  // instead of 0. Without it the last side would run the texture backwards from (Sides - 1) /
  // Sides to 0.
  for (int i = 0; i <= Sides; ++i) {
    // The remainder brings the seam column back to angle 0, so its position matches the first
    // column exactly, without the rounding of a full turn.
    float a = 2.0f * D3DX_PI * static_cast<float>(i % Sides) / static_cast<float>(Sides);
    float x = Radius * std::cos(a), z = Radius * std::sin(a);
    float u = static_cast<float>(i) / static_cast<float>(Sides);
    o.Vertices.push_back({x, MinY, z});
    o.TexCoords.push_back({u, 0});
    o.Vertices.push_back({x, MaxY, z});
    o.TexCoords.push_back({u, 1});
  }
  for (int i = 0; i < Sides; ++i) {
    // Columns are stored bottom then top, so the next column starts two indices further on.
    std::uint32_t b0 = base + 2 * i, t0 = b0 + 1, b1 = b0 + 2, t1 = b0 + 3;
    // The direction through the middle of the side, half a step past its first corner: 15 degrees
    // for side 0 of 12.
    float a = 2.0f * D3DX_PI * (static_cast<float>(i) + 0.5f) / static_cast<float>(Sides);
    D3DXVECTOR3 out(std::cos(a), 0, std::sin(a));
    AddTriangle(o, b0, t0, t1, out);
    AddTriangle(o, b0, t1, b1, out);
  }
  // Caps: a centre and a ring of their own, so that their normals stay flat.
  for (int cap = 0; cap < 2; ++cap) {
    float y = cap ? MaxY : MinY;
    D3DXVECTOR3 out(0, cap ? 1.0f : -1.0f, 0);
    auto centre = static_cast<std::uint32_t>(o.Vertices.size());
    o.Vertices.push_back({0, y, 0});
    o.TexCoords.push_back({0.5f, 0.5f});
    for (int i = 0; i < Sides; ++i) {
      float a = 2.0f * D3DX_PI * static_cast<float>(i) / static_cast<float>(Sides);
      o.Vertices.push_back({Radius * std::cos(a), y, Radius * std::sin(a)});
      // Maps the ring onto a circle filling the texture square: angle 0 gives (1, 0.5).
      o.TexCoords.push_back({0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a)});
    }
    // The remainder closes the fan: with 12 sides the last triangle uses ring vertices 11 and 0.
    for (int i = 0; i < Sides; ++i)
      AddTriangle(o, centre, centre + 1 + i, centre + 1 + (i + 1) % Sides, out);
  }
}

void SetStaticKeys(T3DSWriterObject& o, const D3DXVECTOR3& Position) {
  // The three lists are replaced, so keys set earlier are lost.
  o.PositionKeys = {{0, Position}};
  o.RotationKeys = {{0, 0.0f, {0, 1, 0}}};
  o.ScaleKeys = {{0, {1, 1, 1}}};
}

// ---- the sample theme ----

namespace {

T3DSWriter OneObject(const std::string& name, const T3DSWriterMaterial& material,
                     const std::function<void(T3DSWriterObject&)>& build) {
  T3DSWriter w;
  w.Materials.push_back(material);
  T3DSWriterObject o;
  o.Name = name;
  o.Material = material.Name;
  // Runs before SetStaticKeys, so build can supply the geometry but not the keys. The object is
  // placed at the origin, with its vertices already where they belong.
  build(o);
  SetStaticKeys(o, {0, 0, 0});
  w.Objects.push_back(o);
  w.FirstFrame = 0;
  w.LastFrame = 100;
  return w;
}

T3DSWriterMaterial Mat(const std::string& name, const std::string& texture, std::uint8_t r, std::uint8_t g,
                       std::uint8_t b) {
  return {name, texture, {r, g, b}};
}

}  // namespace

T3DSWriter SampleStone(int Shape) {
  T3DSWriterMaterial m = Mat("STONE", "STONE.PNG", 230, 230, 230);
  if (Shape == 5) return OneObject("Stone", m, [](T3DSWriterObject& o) { AddPrism(o, 0.5f, -0.5f, 0.5f, 12); });
  const TStoneCells cells = SampleStoneCells(Shape);
  if (cells.empty() || Shape > SAMPLE_STONE_SHAPES)
    throw std::invalid_argument("no sample stone of shape " + std::to_string(Shape));
  std::vector<std::array<int, 3>> cells3;
  for (const auto& c : cells) cells3.push_back({c[0], c[1], 0});
  const std::array<float, 2> centre = SampleStoneCentre(Shape);
  return OneObject("Stone", m, [&](T3DSWriterObject& o) { AddCells(o, cells3, {-centre[0], -centre[1], 0}); });
}

T3DSWriter SampleSockle() {
  // The same extents as the collision box in SampleSockleCol: x -3..3, y -2..0, z -1.5..1.5.
  // Change both together, or stones will seem to float or sink in.
  return OneObject("Sockle", Mat("SOCKLE", "SOCKLE.PNG", 200, 200, 200),
                   [](T3DSWriterObject& o) { AddBox(o, {-kSampleSockleWidth / 2, -2, -1.5f}, {kSampleSockleWidth / 2, 0, 1.5f}); });
}

T3DSWriter SampleGround() {
  return OneObject("Ground", Mat("GROUND", "GROUND.PNG", 255, 255, 255), [](T3DSWriterObject& o) {
    // The upper face only, its texture repeated every five units.
    AddQuad(o, {0, kSampleGroundHeight, 0}, {0, 0, 50}, {50, 0, 0}, 20, 20);
  });
}

T3DSWriter SampleGoalMarker(char Which) {
  // The height marker is a bar across the whole play area, the side markers are posts that reach
  // from above the held stone down to the ground; both thick enough to be seen from the start
  // camera. The texture spans the marker's thickness once and repeats along it as often.
  T3DSWriterMaterial m = Mat("GOAL", "GOAL.PNG", 255, 255, 255);
  const float h = kSampleGoalMarkerThickness / 2;
  if (Which == 'T')
    return OneObject("GoalT", m, [h](T3DSWriterObject& o) {
      // 1 / 0.5 gives two repeats per unit: once across the thickness of 0.5 and 56 times along
      // the length of 28.
      AddBox(o, {-kSampleGoalLineHalfLength, -h, -h}, {kSampleGoalLineHalfLength, h, h}, 1 / kSampleGoalMarkerThickness);
    });
  if (Which == 'L' || Which == 'R')
    return OneObject(std::string("Goal") + Which, m, [h](T3DSWriterObject& o) {
      // The post runs from -5 to 1, so its texture repeats 12 times over the height.
      AddBox(o, {-h, kSampleGoalPostBottom, -h}, {h, kSampleGoalPostTop, h}, 1 / kSampleGoalMarkerThickness);
    });
  throw std::invalid_argument(std::string("no goal marker ") + Which);
}

// The game draws cell (column, row) at (column, row): a cell's column is the rounded centre x of
// the stone cell over it, its row the rounded centre y less a half, so the square reaches from
// half a unit left to half a unit right of its origin and from the origin a unit up.
T3DSWriter SampleSilhouetteCell() {
  return OneObject("Cell", Mat("CELL", "", 255, 255, 255),
                   [](T3DSWriterObject& o) { AddBox(o, {-0.5f, 0.0f, -0.025f}, {0.5f, 1.0f, 0.025f}); });
}

// A mill beside the sockle: the tower stands on the ground, the blades (its child) turn about
// the Z axis in front of it, a quarter turn every 25 frames. The vertices are stored where they
// are at frame 0, as 3DS keeps them; the keys place the objects there.
T3DSWriter SampleAddOn() {
  T3DSWriter w;
  w.Materials.push_back(Mat("MILL", "MILL.PNG", 180, 120, 60));
  w.FirstFrame = 0;
  w.LastFrame = 100;

  const D3DXVECTOR3 towerBase(9, kSampleGroundHeight, 3);
  // The blades reach z 2.3 to 2.4 and the tower's front is at 2.5, so the gap of 0.1 keeps them
  // from cutting into it as they turn.
  const D3DXVECTOR3 hub(9, 1.5f, 2.35f);

  T3DSWriterObject tower;
  tower.Name = "Tower";
  tower.Material = "MILL";
  AddBox(tower, towerBase + D3DXVECTOR3(-0.5f, 0, -0.5f), towerBase + D3DXVECTOR3(0.5f, 5, 0.5f));
  SetStaticKeys(tower, towerBase);
  w.Objects.push_back(tower);

  T3DSWriterObject blades;
  blades.Name = "Blades";
  blades.Material = "MILL";
  // The tower is pushed first and therefore has node id 0.
  blades.ParentIndex = 0;
  AddBox(blades, hub + D3DXVECTOR3(-1.8f, -0.15f, -0.05f), hub + D3DXVECTOR3(1.8f, 0.15f, 0.05f));
  AddBox(blades, hub + D3DXVECTOR3(-0.15f, -1.8f, -0.05f), hub + D3DXVECTOR3(0.15f, 1.8f, 0.05f));
  // A child's position counts from its parent, here (0, 3.5, -0.65), although the vertices above
  // are stored in absolute places.
  blades.PositionKeys = {{0, hub - towerBase}};
  blades.ScaleKeys = {{0, {1, 1, 1}}};
  blades.RotationKeys = {{0, 0, {0, 0, 1}}};
  // Each key holds only the turn since the key before it. Four quarter turns make a full one at
  // frame 100, so the motion ends in the pose it began with.
  for (std::uint16_t f = 25; f <= 100; f += 25) blades.RotationKeys.push_back({f, D3DX_PI / 2, {0, 0, 1}});
  w.Objects.push_back(blades);
  return w;
}

// Each under the exact name the game asks for: the stones under "MESHES\STONES\", the rest of
// the theme under "Meshes\" (two folders on a file system that tells case apart).
std::vector<std::pair<std::string, T3DSWriter>> SampleMeshes() {
  std::vector<std::pair<std::string, T3DSWriter>> meshes;
  for (int s = 1; s <= SAMPLE_STONE_SHAPES; ++s)
    meshes.emplace_back("MESHES\\STONES\\DUMMY" + std::to_string(s) + ".H4M", SampleStone(s));
  meshes.emplace_back("Meshes\\Sockle\\DEFAULT.H4M", SampleSockle());
  meshes.emplace_back("Meshes\\G.H4M", SampleGround());
  meshes.emplace_back("Meshes\\GoalT.H4M", SampleGoalMarker('T'));
  meshes.emplace_back("Meshes\\GoalL.H4M", SampleGoalMarker('L'));
  meshes.emplace_back("Meshes\\GoalR.H4M", SampleGoalMarker('R'));
  meshes.emplace_back("Meshes\\TGRStone.H4M", SampleSilhouetteCell());
  meshes.emplace_back("Meshes\\MILL.ADD\\1.H4M", SampleAddOn());
  return meshes;
}

void WriteSampleMeshes(const std::string& datasDir,
                       const std::function<void(const std::string& logicalPath,
                                                const std::vector<std::uint8_t>& plainBytes)>& Write) {
  // Each mesh is turned into bytes just before it is handed over, so if Bytes or Write throws, the
  // meshes before it have already gone out.
  for (const auto& [path, mesh] : SampleMeshes()) Write(path, mesh.Bytes());
}
