// What the units of the rigid-body interface share: the objects behind its handles, the world
// with its Bullet pieces, and the limits and checks of the values it takes.
#pragma once

#include "platform/newton/newton.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btInternalEdgeUtility.h>
#include <LinearMath/btConvexHullComputer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/newton/newton_solver.h"

constexpr int kMaxGroups = 64;
constexpr btScalar kMargin = 0.005f;
constexpr btScalar kReportDistance = 0.005f;
// Solver passes and warm start: newton_solver.h. A tower of 25 layers of 2 x 2 unit boxes slid
// 9 cm sideways in 10 s and still moved at 0.2 m/s at two half steps of 40 passes with Bullet's
// default warm start (0.85); one step of more passes starting from the last impulses keeps it
// and the other towers of bench/physics_bench.cpp at rest, and a tower of ten on a heavy moving
// sockle still rests (tests/unit/tower_rest_test.cpp).
constexpr int kInternalSteps = 1;
constexpr int kChamferSegments = 32;
constexpr int kCylinderSegments = 32;
constexpr int kMaxCompoundParts = 4096;
// Bullet's collision configuration makes pools of 4,096 contact manifolds (880 bytes each) and
// 4,096 collision algorithms (192 bytes) with the world: 4.4 MB, touched when they are made. A
// level holds at most 255 stones; 255 unit boxes packed 6 x 3 x 15 on the sockle have 2,148
// manifolds and 2,166 algorithms at most, and a pile of 255 stones of the five sample shapes let
// fall on it 1,155 and 2,718 (a compound stone has an algorithm for each part pair close to
// another shape). The pools hold 9 manifolds and 12 algorithms a stone (2.6 MB); Bullet takes any
// beyond them from the heap and frees them there.
constexpr int kPoolStones = 256;
constexpr int kManifoldsPerStone = 9;
constexpr int kAlgorithmsPerStone = 12;
constexpr int kManifoldPool = kPoolStones * kManifoldsPerStone;
constexpr int kAlgorithmPool = kPoolStones * kAlgorithmsPerStone;

inline bool Finite(float v) { return std::isfinite(v); }
inline bool PositiveSize(float v) { return std::isfinite(v) && v > 0 && v < 1e6f; }
// A rigid transform: finite, orthonormal axes, no mirror, last column (0, 0, 0, 1).
bool ReadOffset(const dFloat* m, btTransform& out);

struct PairMaterial {
  bool collidable = true;
  float staticFriction = 0.9f;
  float kineticFriction = 0.5f;
  float elasticity = 0.4f;
  float softness = 0.1f;
  void* userData = nullptr;
  NewtonContactBegin begin = nullptr;
  NewtonContactProcess process = nullptr;
  NewtonContactEnd end = nullptr;
  bool HasCallback() const { return begin || process || end; }
};

// The pair in progress, as the contact callbacks see it.
struct NewtonMaterial {
  const PairMaterial* pair = nullptr;
  bool hasContact = false;
  btVector3 position, normal, tangent0, tangent1, relativeVelocity;
};

struct NewtonCollision {
  enum Kind { Convex, Tree, Compound } kind = Convex;
  int refs = 1;
  std::unique_ptr<btCollisionShape> shape;      // in the shape's own frame
  btTransform offset = btTransform::getIdentity();
  std::unique_ptr<btCompoundShape> offsetShape;  // the shape placed at its offset, when it has one
  std::vector<NewtonCollision*> parts;           // a compound's parts (referenced)
  // A tree's triangles (Bullet reads them in place).
  std::vector<float> vertices;
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::unique_ptr<btTriangleInfoMap> edges;  // smooths contacts on the edges between its triangles

  btCollisionShape* BodyShape() const { return offsetShape ? offsetShape.get() : shape.get(); }
};

struct NewtonBody {
  NewtonWorld* world = nullptr;
  NewtonCollision* collision = nullptr;
  std::unique_ptr<btRigidBody> rb;
  void* userData = nullptr;
  NewtonSetTransform transformCallback = nullptr;
  NewtonApplyForceAndTorque forceCallback = nullptr;
  NewtonBodyDestructor destructorCallback = nullptr;
  float mass = 0, ixx = 0, iyy = 0, izz = 0;
  int group = 0;
  bool autoFreeze = true;
  bool outside = false;
  bool doomed = false;  // destroyed inside an update; freed when the step ends
  btVector3 force{0, 0, 0}, torque{0, 0, 0};
  std::size_t index = 0;  // in the world's body list
};

namespace newton_internal {

inline NewtonBody* BodyOf(const btCollisionObject* o) { return static_cast<NewtonBody*>(o->getUserPointer()); }

struct Dispatcher : btCollisionDispatcher {
  NewtonWorld* owner;
  Dispatcher(btCollisionConfiguration* c, NewtonWorld* w) : btCollisionDispatcher(c), owner(w) {}
};

struct GroupFilter : btOverlapFilterCallback {
  NewtonWorld* owner = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// The material of a manifold's two bodies' group pair (newton.cpp).
struct PairMaterialOf {
  NewtonWorld* owner;
  newton_solver::ContactMaterial operator()(const btPersistentManifold& m) const;
};
using Solver = newton_solver::MaterialSolver<PairMaterialOf>;

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
void PreTick(btDynamicsWorld* world, btScalar timeStep);

// The collision configuration's pools (kManifoldPool, kAlgorithmPool).
inline btDefaultCollisionConstructionInfo PoolSizes() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return info;
}

}  // namespace newton_internal

struct NewtonWorld {
  btDefaultCollisionConfiguration config{newton_internal::PoolSizes()};
  newton_internal::Dispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  newton_internal::Solver solver{newton_internal::PairMaterialOf{this}};
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  newton_internal::GroupFilter filter;
  std::vector<NewtonBody*> bodies;
  std::vector<NewtonBody*> doomed;
  std::unordered_set<NewtonCollision*> collisions;
  int groupCount = 1;
  std::vector<PairMaterial> pairs = std::vector<PairMaterial>(kMaxGroups * kMaxGroups);
  btVector3 worldMin{-100, -100, -100}, worldMax{100, 100, 100};
  NewtonBodyLeaveWorld leaveWorld = nullptr;
  const NewtonBody* forceBody = nullptr;  // the body whose force callback runs
  bool inUpdate = false;
  std::exception_ptr pending;
  NewtonMaterial material;
  btManifoldArray manifolds;

  NewtonWorld() {
    filter.owner = this;
    dispatcher.setNearCallback(newton_internal::NearCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(btVector3(0, 0, 0));
    dynamics.setInternalTickCallback(newton_internal::PreTick, this, true);
    dynamics.setForceUpdateAllAabbs(false);
    newton_solver::ConfigureSolver(dynamics.getSolverInfo());
  }

  bool ValidGroup(int id) const { return id >= 0 && id < groupCount; }
  PairMaterial& Pair(int a, int b) { return pairs[static_cast<std::size_t>(a) * kMaxGroups + b]; }
  template <class F>
  void SetPair(int a, int b, F f) {
    if (!ValidGroup(a) || !ValidGroup(b)) return;
    f(Pair(a, b));
    f(Pair(b, a));
  }

  // Runs a callback of the caller's; an exception is kept for NewtonUpdate to rethrow.
  template <class F>
  auto Guard(F f) -> decltype(f()) {
    try {
      return f();
    } catch (...) {
      if (!pending) pending = std::current_exception();
      return decltype(f())();
    }
  }

  void HandleContacts(btBroadphasePair& pair, btCollisionObject* oa, btCollisionObject* ob, const PairMaterial& pm);
  void FreeBody(NewtonBody* b);
  void FreeCollision(NewtonCollision* c);
};
