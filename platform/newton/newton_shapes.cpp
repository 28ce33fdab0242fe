// The rigid-body interface: collision shapes.
#include "platform/newton/newton_internal.h"

#include <LinearMath/btPoolAllocator.h>

#include "platform/newton/newton_tree.h"

// Builds Bullet collision shapes from sizes, point clouds and serialized triangles, and counts the
// references to them. The convex creators check their input, read the placement through
// ReadOffset, where null means identity, and hand the shape to Register. The tree and compound
// creators fill their records themselves, and a compound borrows the shapes of its parts. Each new
// record starts with one reference and is entered in the world's collisions set; invalid input
// returns null before a record is made. NewtonReleaseCollision gives a reference back.
bool ReadOffset(const dFloat* m, btTransform& out) {
  out.setIdentity();
  if (!m) return true;
  for (int i = 0; i < 16; ++i)
    if (!Finite(m[i])) return false;
  const float tol = 1e-3f;
  if (std::fabs(m[3]) > tol || std::fabs(m[7]) > tol || std::fabs(m[11]) > tol || std::fabs(m[15] - 1) > tol)
    return false;
  btVector3 r[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  // Equal indices test for unit length, different ones for right angles. An axis of length 1.001
  // has a squared length of about 1.002 and is refused; one of 1.0004 gives about 1.0008 and
  // passes.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(r[i].dot(r[j]) - (i == j ? 1.0f : 0.0f)) > tol) return false;
  // A mirrored set of axes passes the test above, but its triple product is about -1 instead of 1.
  if (r[0].cross(r[1]).dot(r[2]) <= 0) return false;
  out.setFromOpenGLMatrix(m);
  return true;
}

// --------------------------------------------------------------------------------------- Shapes

namespace {

// Takes ownership of the shape. A Bullet body has its shape at its own origin, so a placed shape
// is wrapped in a compound with one child; the compound does not own the child, which stays in
// c->shape. For an identity offset there is no wrapper and BodyShape returns the plain shape.
NewtonCollision* Register(const NewtonWorld* cw, btCollisionShape* shape, const btTransform& offset,
                          const dFloat* offsetMatrix) {
  auto* c = new NewtonCollision();
  c->shape.reset(shape);
  c->offset = offset;
  if (offsetMatrix && !(offset == btTransform::getIdentity())) {
    c->offsetShape = std::make_unique<btCompoundShape>(false, 1);
    c->offsetShape->addChildShape(offset, shape);
  }
  const_cast<NewtonWorld*>(cw)->collisions.insert(c);
  return c;
}

// The margin of a shape whose size already includes it, kept below a quarter of its smallest
// half extent so tiny shapes stay valid.
btScalar InnerMargin(btScalar smallestHalf) { return std::min(kMargin, smallestHalf * 0.25f); }

}  // namespace

NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat rx, dFloat ry, dFloat rz,
                                    const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(rx) || !PositiveSize(ry) || !PositiveSize(rz) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  btCollisionShape* s;
  // Only exactly equal radii give a true sphere.
  if (rx == ry && ry == rz) {
    s = new btSphereShape(rx);
  } else {
    // An ellipsoid: a unit sphere scaled per axis.
    const btVector3 centre(0, 0, 0);
    const btScalar one = 1;
    auto* ms = new btMultiSphereShape(&centre, &one, 1);
    ms->setLocalScaling(btVector3(rx, ry, rz));
    ms->setMargin(InnerMargin(std::min({rx, ry, rz})));
    s = ms;
  }
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz,
                                 const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(dx) || !PositiveSize(dy) || !PositiveSize(dz) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  auto* s = new btBoxShape(btVector3(dx, dy, dz) * 0.5f);
  // setMargin on a box shrinks its inner core to match, so the outer size stays as asked. A unit
  // box gets the full 0.005, while a plate 0.01 thick has a half extent of 0.005 and gets 0.00125.
  s->setMargin(InnerMargin(std::min({dx, dy, dz}) * 0.5f));
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateCone(const NewtonWorld* world, dFloat radius, dFloat height, const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(radius) || !PositiveSize(height) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  auto* s = new btConeShapeX(radius, height);
  s->setMargin(InnerMargin(std::min(radius, height * 0.5f)));
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateCapsule(const NewtonWorld* world, dFloat radius, dFloat height,
                                     const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(radius) || !PositiveSize(height) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  // Bullet's height is the distance between the centres of the two caps, while the height given
  // here includes the caps. Radius 0.5 and height 2 leave 1 between them; radius 0.5 and height
  // 0.8 would leave -0.2, which becomes 0 and makes a sphere of radius 0.5.
  auto* s = new btCapsuleShapeX(radius, std::max(0.0f, height - 2 * radius));
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(radius) || !PositiveSize(height) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  // Two kCylinderSegments-gons around x, not Bullet's round cylinder: a round one lying on a flat
  // face touches it along one line, of which the narrow phase finds one point a step, and the
  // points it keeps give it a small turn every step, so it rolls off by itself. A prism lies on
  // one of its sides and rests there, while a push still rolls it over the flat edges. The sides
  // face the +-y and +-z axes, so a cylinder laid at a quarter turn rests on one; with the margin
  // around them they stand out of the axis exactly by the radius, as do the ends by half the height.
  const btScalar margin = InnerMargin(std::min(radius, height * 0.5f));
  const btScalar half = height * 0.5f - margin;
  // The middle of a side is nearer the axis than its corners by the factor cos(pi / 32), so the
  // corners are pushed out by that much. For radius 1 and height 2 the margin is 0.005 and the
  // corners lie at about 0.9998, which puts the sides at 0.995 and, with the margin, at 1.
  const btScalar corner = (radius - margin) / std::cos(SIMD_PI / kCylinderSegments);
  auto* s = new btConvexHullShape();
  for (int i = 0; i < kCylinderSegments; ++i) {
    const btScalar a = SIMD_2_PI * (i + 0.5f) / kCylinderSegments;
    for (btScalar x : {-half, half}) s->addPoint(btVector3(x, corner * std::cos(a), corner * std::sin(a)), false);
  }
  // The points are added without updating the bounding box, so it must be computed once after the
  // last of them.
  s->recalcLocalAabb();
  s->setMargin(margin);
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                             const dFloat* offsetMatrix) {
  btTransform offset;
  // At a radius of half the height or less, the inner disc would have no size left.
  if (!PositiveSize(radius) || !PositiveSize(height) || radius <= height * 0.5f || !ReadOffset(offsetMatrix, offset))
    return nullptr;
  // A disc swept by a sphere of half the height: the disc's points with that margin.
  auto* s = new btConvexHullShape();
  // Radius 1 and height 0.5 give a disc of 0.75; the margin of 0.25 brings the rim back to 1 and
  // makes the thickness 0.5. The margin is part of the form here, so changing it changes the size.
  const btScalar inner = radius - height * 0.5f;
  for (int i = 0; i < kChamferSegments; ++i) {
    const btScalar a = SIMD_2_PI * i / kChamferSegments;
    s->addPoint(btVector3(0, inner * std::cos(a), inner * std::sin(a)), false);
  }
  s->recalcLocalAabb();
  s->setMargin(height * 0.5f);
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* cloud, int stride,
                                        const dFloat* offsetMatrix) {
  btTransform offset;
  // The stride is in bytes, and 12 is the room three floats need.
  if (count < 4 || !cloud || stride < 12 || !ReadOffset(offsetMatrix, offset)) return nullptr;
  std::vector<btVector3> pts(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const float* p = reinterpret_cast<const float*>(reinterpret_cast<const char*>(cloud) +
                                                    static_cast<std::size_t>(i) * static_cast<std::size_t>(stride));
    if (!Finite(p[0]) || !Finite(p[1]) || !Finite(p[2]) || std::fabs(p[0]) > 1e6f || std::fabs(p[1]) > 1e6f ||
        std::fabs(p[2]) > 1e6f)
      return nullptr;
    pts[i] = btVector3(p[0], p[1], p[2]);
  }
  // The points must span a volume: the farthest point from the first, then from that line,
  // then from that plane.
  std::size_t ia = 0, ib = 0, ic = 0;
  btScalar best = 0;
  // If all the points coincide, ib stays 0, ab is zero and the size test below returns null.
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (pts[i].distance2(pts[0]) > best) best = pts[i].distance2(pts[0]), ib = i;
  const btVector3 ab = pts[ib] - pts[ia];
  best = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The squared length of the cross product grows with the squared distance from the line, so
    // the largest value marks the farthest point without a division.
    const btScalar d = ab.cross(pts[i] - pts[ia]).length2();
    if (d > best) best = d, ic = i;
  }
  const btVector3 n = ab.cross(pts[ic] - pts[ia]);
  btScalar volume = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) volume = std::max(volume, std::fabs(n.dot(pts[i] - pts[ia])));
  const btScalar size = std::sqrt(ab.length2());
  // volume is a triple product, six times that of the tetrahedron spanned. Comparing it with the
  // cube of the length makes the test independent of scale: a cloud 10 long must exceed 0.001. A
  // unit cube whose first point is a corner gives 1 against about 0.000005.
  if (size <= 0 || volume <= 1e-6f * size * size * size) return nullptr;

  btConvexHullComputer hull;
  // Moves the faces inward by kMargin, but by no more than a quarter of the hull's inner radius,
  // and returns the distance actually used.
  const btScalar shrink = hull.compute(&pts[0].x(), sizeof(btVector3), count, kMargin, 0.25f);
  if (hull.vertices.size() < 4 || shrink < 0) return nullptr;
  auto* s = new btConvexHullShape();
  for (int i = 0; i < hull.vertices.size(); ++i) s->addPoint(hull.vertices[i], false);
  s->recalcLocalAabb();
  // Using the shrink distance as margin brings the faces back to where the cloud had them. At a
  // shrink of 0 the hull kept its full size, and kMargin lies outside it.
  s->setMargin(shrink > 0 ? shrink : kMargin);
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateTreeCollisionFromSerialization(const NewtonWorld* world, NewtonTreeCollisionCallback,
                                                            NewtonDeserialize read, void* handle) {
  if (!read) return nullptr;
  std::uint8_t header[kTreeHeaderSize];
  if (read(handle, header, sizeof header) != sizeof header) return nullptr;
  // Assembles little-endian values byte by byte, so the result does not depend on the host's byte
  // order or on alignment.
  auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
  };
  if (std::memcmp(header, kTreeMagic, 4) != 0 || u32(4) != kTreeVersion) return nullptr;
  const std::uint32_t nv = u32(8), nt = u32(12);
  // The counts are bounded before they size the buffers below. At least one triangle and three
  // vertices are needed.
  if (nv < 3 || nv > kTreeMaxVertices || nt < 1 || nt > kTreeMaxTriangles) return nullptr;

  std::vector<std::uint8_t> raw(static_cast<std::size_t>(nv) * 12);
  if (read(handle, raw.data(), raw.size()) != raw.size()) return nullptr;
  std::vector<float> vertices(static_cast<std::size_t>(nv) * 3);
  for (std::size_t i = 0; i < vertices.size(); ++i) {
    std::uint32_t bits = static_cast<std::uint32_t>(raw[i * 4]) | static_cast<std::uint32_t>(raw[i * 4 + 1]) << 8 |
                         static_cast<std::uint32_t>(raw[i * 4 + 2]) << 16 |
                         static_cast<std::uint32_t>(raw[i * 4 + 3]) << 24;
    std::memcpy(&vertices[i], &bits, 4);
    if (!Finite(vertices[i]) || std::fabs(vertices[i]) > 1e6f) return nullptr;
  }
  raw.assign(static_cast<std::size_t>(nt) * 12, 0);
  if (read(handle, raw.data(), raw.size()) != raw.size()) return nullptr;
  std::vector<int> indices;
  indices.reserve(static_cast<std::size_t>(nt) * 3);
  for (std::size_t t = 0; t < nt; ++t) {
    std::uint32_t v[3];
    for (int k = 0; k < 3; ++k) {
      const std::uint8_t* p = &raw[(t * 3 + k) * 4];
      v[k] = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
             static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
      // Must come before the area test, which reads the vertices through these indices.
      if (v[k] >= nv) return nullptr;
    }
    auto at = [&](std::uint32_t i) { return btVector3(vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]); };
    // The squared length is that of twice the area, so triangles of up to about 5e-7 are left out.
    // Legs of 0.01 at a right angle give 1e-8 and stay. The vertices of a dropped triangle remain,
    // so the other indices keep their meaning.
    if ((at(v[1]) - at(v[0])).cross(at(v[2]) - at(v[0])).length2() <= 1e-12f) continue;  // no area
    for (int k = 0; k < 3; ++k) indices.push_back(static_cast<int>(v[k]));
  }
  if (indices.empty()) return nullptr;

  auto* c = new NewtonCollision();
  c->kind = NewtonCollision::Tree;
  // The arrays move into the record before the mesh is made, because the mesh keeps pointers into
  // them. Neither vector may be resized while the shape exists.
  c->vertices = std::move(vertices);
  c->indices = std::move(indices);
  c->mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(c->indices.size() / 3), c->indices.data(),
                                                         3 * static_cast<int>(sizeof(int)), static_cast<int>(nv),
                                                         c->vertices.data(), 3 * static_cast<int>(sizeof(float)));
  // Builds its bounding volume tree in the constructor, so the mesh must already be complete.
  auto* s = new btBvhTriangleMeshShape(c->mesh.get(), true);
  s->setMargin(kMargin);
  c->shape.reset(s);
  c->edges = std::make_unique<btTriangleInfoMap>();
  // Also attaches the map to the shape, so the map has to live as long as the shape does.
  btGenerateInternalEdgeInfo(s, c->edges.get());
  const_cast<NewtonWorld*>(world)->collisions.insert(c);
  return c;
}

NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const parts[]) {
  if (count < 1 || count > kMaxCompoundParts || !parts) return nullptr;
  // The whole list is checked before the first reference is taken, so a refusal has nothing to
  // undo. Trees and other compounds are refused as parts.
  for (int i = 0; i < count; ++i)
    if (!parts[i] || parts[i]->kind != NewtonCollision::Convex) return nullptr;
  auto* c = new NewtonCollision();
  c->kind = NewtonCollision::Compound;
  auto* s = new btCompoundShape(true, count);
  for (int i = 0; i < count; ++i) {
    // Uses the bare shape with the part's offset, not its offsetShape wrapper, so the compound
    // stays one level deep.
    s->addChildShape(parts[i]->offset, parts[i]->shape.get());
    // A part listed twice is added as two children and gains two references, matched by two
    // entries in parts.
    ++parts[i]->refs;
    c->parts.push_back(parts[i]);
  }
  c->shape.reset(s);
  const_cast<NewtonWorld*>(world)->collisions.insert(c);
  return c;
}

void NewtonReleaseCollision(const NewtonWorld* cw, const NewtonCollision* collision) {
  if (!cw || !collision) return;
  auto* c = const_cast<NewtonCollision*>(collision);
  // A collision created and given to one body has two references; the caller's release leaves one,
  // and the shape lives on.
  if (--c->refs <= 0) const_cast<NewtonWorld*>(cw)->FreeCollision(c);
}

int NewtonWorldGetCollisionCount(const NewtonWorld* world) { return static_cast<int>(world->collisions.size()); }

int NewtonWorldGetManifoldCount(const NewtonWorld* world) { return world->dispatcher.getNumManifolds(); }

void NewtonWorldGetPoolSizes(const NewtonWorld* cw, int* manifolds, int* algorithms) {
  auto* w = const_cast<NewtonWorld*>(cw);
  *manifolds = w->config.getPersistentManifoldPool()->getMaxCount();
  *algorithms = w->config.getCollisionAlgorithmPool()->getMaxCount();
}

// Counts points, not pairs: a manifold holds from 0 to 4, and a pair whose boxes overlap without
// contact can have an empty one.
int NewtonWorldGetContactCount(const NewtonWorld* world) {
  int n = 0;
  for (int i = 0; i < world->dispatcher.getNumManifolds(); ++i)
    n += world->dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
  return n;
}
