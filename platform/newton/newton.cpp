// The rigid-body interface on Bullet 3.
//
// How the calls map:
// - A world is a btDiscreteDynamicsWorld without gravity of its own: bodies get their forces
//   only from their force callbacks, run in Bullet's pre-tick callback (static and sleeping
//   bodies get none). One NewtonUpdate of dt is kInternalSteps Bullet steps of equal length
//   (stepSimulation(dt / k, 0)); force and contact callbacks run in each of them, the
//   transform and leave-world callbacks once when the update ends.
// - Contacts: a near callback on the dispatcher runs Bullet's narrow phase for the pair, then
//   walks the pair's manifolds (the child manifolds of compounds too) and hands the pair to the
//   group pair's begin / process / end callbacks before the solver runs. Points farther apart
//   than kReportDistance are Bullet's speculative points: they are not reported (a watcher
//   would see a "touch" before the bodies touch) but stay for the solver.
// - Materials: Bullet has one friction coefficient per contact and no softness. Per contact
//   point, whenever the narrow phase makes or renews it (Bullet's contact-added callback, for
//   which every body is flagged):
//     friction    = static friction while the tangential slip speed is below kStaticSlip
//                   (newton_solver.h),
//                   else kinetic friction (both applied along two friction directions);
//     restitution = elasticity (Bullet gives none below its 0.2 velocity threshold);
//     ERP         = 0.3 - 0.28 * softness, CFM = 0.001 * softness (softness clamped to 0..1),
//   so softness 0 is the stiffest correction and 1 lets penetration recover slowly.
// - Shapes keep a small collision margin (kMargin) so stacked stones touch without visible
//   gaps; boxes and cylinders keep their sizes exactly, hulls are shrunk by the margin first.
// - Bullet has no leave-world event: after each step every moving body's box is tested against
//   the world box, and the callback runs once each time a body leaves it.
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
#include "platform/newton/newton_tree.h"

namespace {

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
constexpr int kMaxCompoundParts = 4096;

bool Finite(float v) { return std::isfinite(v); }
bool PositiveSize(float v) { return std::isfinite(v) && v > 0 && v < 1e6f; }

// A rigid transform: finite, orthonormal axes, no mirror, last column (0, 0, 0, 1).
bool ReadOffset(const dFloat* m, btTransform& out) {
  out.setIdentity();
  if (!m) return true;
  for (int i = 0; i < 16; ++i)
    if (!Finite(m[i])) return false;
  const float tol = 1e-3f;
  if (std::fabs(m[3]) > tol || std::fabs(m[7]) > tol || std::fabs(m[11]) > tol || std::fabs(m[15] - 1) > tol)
    return false;
  btVector3 r[3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (std::fabs(r[i].dot(r[j]) - (i == j ? 1.0f : 0.0f)) > tol) return false;
  if (r[0].cross(r[1]).dot(r[2]) <= 0) return false;
  out.setFromOpenGLMatrix(m);
  return true;
}

}  // namespace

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

namespace {

NewtonBody* BodyOf(const btCollisionObject* o) { return static_cast<NewtonBody*>(o->getUserPointer()); }

struct Dispatcher : btCollisionDispatcher {
  NewtonWorld* owner;
  Dispatcher(btCollisionConfiguration* c, NewtonWorld* w) : btCollisionDispatcher(c), owner(w) {}
};

struct GroupFilter : btOverlapFilterCallback {
  NewtonWorld* owner = nullptr;
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
void PreTick(btDynamicsWorld* world, btScalar timeStep);

}  // namespace

struct NewtonWorld {
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config, this};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  GroupFilter filter;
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
    dispatcher.setNearCallback(NearCallback);
    broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setGravity(btVector3(0, 0, 0));
    dynamics.setInternalTickCallback(PreTick, this, true);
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

namespace {

bool GroupFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask)) return false;
  if (!(p1->m_collisionFilterGroup & p0->m_collisionFilterMask)) return false;
  NewtonBody* a = BodyOf(static_cast<btCollisionObject*>(p0->m_clientObject));
  NewtonBody* b = BodyOf(static_cast<btCollisionObject*>(p1->m_clientObject));
  return owner->Pair(a->group, b->group).collidable;
}

// The contact manifolds of a pair. Compound shapes and convex pairs other than two boxes do not
// hand out the manifolds they fill: theirs are found among the dispatcher's by the pair's two
// objects (without this, a compound or cylinder stone on the ground was never reported).
void PairManifolds(btBroadphasePair& pair, btDispatcher& dispatcher, btManifoldArray& manifolds) {
  manifolds.resize(0);
  if (!pair.m_algorithm) return;
  pair.m_algorithm->getAllContactManifolds(manifolds);
  if (manifolds.size() != 0) return;
  const auto* oa = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* ob = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  // Two boxes hand out their manifold whenever they have one: no search.
  if (oa->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE &&
      ob->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
    return;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    btPersistentManifold* mf = dispatcher.getManifoldByIndexInternal(i);
    if ((mf->getBody0() == oa && mf->getBody1() == ob) || (mf->getBody0() == ob && mf->getBody1() == oa))
      manifolds.push_back(mf);
  }
}

void ClearManifolds(btBroadphasePair& pair, btDispatcher& dispatcher, btManifoldArray& manifolds) {
  PairManifolds(pair, dispatcher, manifolds);
  for (int i = 0; i < manifolds.size(); ++i) manifolds[i]->clearManifold();
}

void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
  NewtonWorld* w = static_cast<Dispatcher&>(dispatcher).owner;
  auto* oa = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  auto* ob = static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (!dispatcher.needsCollision(oa, ob)) return;
  NewtonBody* a = BodyOf(oa);
  NewtonBody* b = BodyOf(ob);
  const PairMaterial& pm = w->Pair(a->group, b->group);
  if (!pm.collidable || a->doomed || b->doomed) {
    ClearManifolds(pair, dispatcher, w->manifolds);
    return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
  w->HandleContacts(pair, oa, ob, pm);
}

btVector3 VelocityAt(const btRigidBody* rb, const btVector3& p) {
  return rb->getVelocityInLocalPoint(p - rb->getCenterOfMassPosition());
}

void PreTick(btDynamicsWorld* dw, btScalar) {
  auto* w = static_cast<NewtonWorld*>(dw->getWorldUserInfo());
  for (std::size_t i = 0; i < w->bodies.size(); ++i) {
    NewtonBody* b = w->bodies[i];
    btRigidBody* rb = b->rb.get();
    if (b->doomed || rb->isStaticOrKinematicObject() || !rb->isActive()) continue;
    b->force.setZero();
    b->torque.setZero();
    rb->clearForces();
    if (b->forceCallback) {
      w->forceBody = b;
      w->Guard([&] { b->forceCallback(b); });
      w->forceBody = nullptr;
    }
    rb->applyCentralForce(b->force);
    rb->applyTorque(b->torque);
  }
}

}  // namespace

void NewtonWorld::HandleContacts(btBroadphasePair& pair, btCollisionObject* oa, btCollisionObject* ob,
                                 const PairMaterial& pm) {
  if (!pair.m_algorithm || !pm.HasCallback()) return;
  PairManifolds(pair, dispatcher, manifolds);
  auto* ra = static_cast<btRigidBody*>(oa);
  auto* rb = static_cast<btRigidBody*>(ob);
  NewtonBody* a = BodyOf(oa);
  NewtonBody* b = BodyOf(ob);

  if (pm.HasCallback()) {
    material.pair = &pm;
    material.hasContact = false;
    bool keep = true;
    if (pm.begin) keep = Guard([&] { return pm.begin(&material, a, b); }) != 0;
    if (!keep) {
      for (int m = 0; m < manifolds.size(); ++m) manifolds[m]->clearManifold();
      return;
    }
    for (int m = 0; m < manifolds.size(); ++m) {
      btPersistentManifold* mf = manifolds[m];
      const bool flip = mf->getBody0() != oa;
      bool drop[MANIFOLD_CACHE_SIZE] = {};
      const int n = mf->getNumContacts();
      for (int i = 0; i < n; ++i) {
        btManifoldPoint& pt = mf->getContactPoint(i);
        if (pt.getDistance() > kReportDistance) continue;
        if (!pm.process) continue;
        material.position = (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
        material.normal = flip ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB;
        btPlaneSpace1(material.normal, material.tangent0, material.tangent1);
        material.relativeVelocity = VelocityAt(ra, material.position) - VelocityAt(rb, material.position);
        material.hasContact = true;
        const int r = Guard([&] { return pm.process(&material, reinterpret_cast<const NewtonContact*>(&pt)); });
        material.hasContact = false;
        drop[i] = r == 0;
      }
      for (int i = n - 1; i >= 0; --i)
        if (drop[i]) mf->removeContactPoint(i);
    }
    if (pm.end) Guard([&] { pm.end(&material); });
  }
}

void NewtonWorld::FreeBody(NewtonBody* b) {
  dynamics.removeRigidBody(b->rb.get());
  NewtonBody* last = bodies.back();
  bodies[b->index] = last;
  last->index = b->index;
  bodies.pop_back();
  NewtonReleaseCollision(this, b->collision);
  delete b;
}

void NewtonWorld::FreeCollision(NewtonCollision* c) {
  collisions.erase(c);
  for (NewtonCollision* p : c->parts) NewtonReleaseCollision(this, p);
  delete c;
}

// ---------------------------------------------------------------------------------------- World

namespace {

// Bullet calls this for every contact point that its narrow phase adds or renews (every body is
// flagged with CF_CUSTOM_MATERIAL_CALLBACK). Contacts with a tree first get their normals
// corrected on the edges between its triangles, so a body sliding or resting across an inner
// edge does not bump; then the point takes its group pair's material.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                  const btCollisionObjectWrapper* w1, int part1, int index1) {
  btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  const auto* ra = static_cast<const btRigidBody*>(w0->getCollisionObject());
  const auto* rb = static_cast<const btRigidBody*>(w1->getCollisionObject());
  NewtonBody* a = BodyOf(ra);
  NewtonBody* b = BodyOf(rb);
  if (!a || !b || !a->world) return false;
  const btVector3 p = cp.getPositionWorldOnB();
  btVector3 v = VelocityAt(ra, p) - VelocityAt(rb, p);
  v -= cp.m_normalWorldOnB * v.dot(cp.m_normalWorldOnB);
  const PairMaterial& pm = a->world->Pair(a->group, b->group);
  newton_solver::ApplyContactMaterial(cp, pm.staticFriction, pm.kineticFriction, pm.elasticity, pm.softness, v.length());
  return false;
}

}  // namespace

NewtonWorld* NewtonCreate() {
  gContactAddedCallback = ContactAdded;
  return new NewtonWorld();
}

void NewtonDestroy(const NewtonWorld* cw) {
  if (!cw) return;
  auto* w = const_cast<NewtonWorld*>(cw);
  while (!w->bodies.empty()) NewtonDestroyBody(w, w->bodies.back());
  for (NewtonCollision* c : w->collisions) delete c;  // parts and compounds alike
  w->collisions.clear();
  delete w;
}

void NewtonSetWorldSize(const NewtonWorld* cw, const dFloat* minPoint, const dFloat* maxPoint) {
  auto* w = const_cast<NewtonWorld*>(cw);
  w->worldMin = btVector3(std::min(minPoint[0], maxPoint[0]), std::min(minPoint[1], maxPoint[1]),
                          std::min(minPoint[2], maxPoint[2]));
  w->worldMax = btVector3(std::max(minPoint[0], maxPoint[0]), std::max(minPoint[1], maxPoint[1]),
                          std::max(minPoint[2], maxPoint[2]));
}

void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* cw, NewtonBodyLeaveWorld callback) {
  const_cast<NewtonWorld*>(cw)->leaveWorld = callback;
}

int NewtonUpdate(const NewtonWorld* cw, dFloat timestep) {
  auto* w = const_cast<NewtonWorld*>(cw);
  if (!std::isfinite(timestep) || timestep <= 0 || w->inUpdate) return 0;
  w->inUpdate = true;
  for (int k = 0; k < kInternalSteps; ++k)
    w->dynamics.stepSimulation(timestep / kInternalSteps, 0, timestep / kInternalSteps);

  float m[16];
  for (std::size_t i = 0; i < w->bodies.size(); ++i) {
    NewtonBody* b = w->bodies[i];
    btRigidBody* rb = b->rb.get();
    if (b->doomed || rb->isStaticOrKinematicObject() || !rb->isActive()) continue;
    if (b->transformCallback) {
      rb->getWorldTransform().getOpenGLMatrix(m);
      w->Guard([&] { b->transformCallback(b, m); });
    }
    btVector3 lo, hi;
    rb->getCollisionShape()->getAabb(rb->getWorldTransform(), lo, hi);
    const bool inside = lo.x() >= w->worldMin.x() && lo.y() >= w->worldMin.y() && lo.z() >= w->worldMin.z() &&
                        hi.x() <= w->worldMax.x() && hi.y() <= w->worldMax.y() && hi.z() <= w->worldMax.z();
    if (!inside && !b->outside && w->leaveWorld) w->Guard([&] { w->leaveWorld(b); });
    b->outside = !inside;
  }
  w->inUpdate = false;
  std::vector<NewtonBody*> doomed;
  doomed.swap(w->doomed);
  for (NewtonBody* b : doomed) w->FreeBody(b);
  if (w->pending) {
    std::exception_ptr e = w->pending;
    w->pending = nullptr;
    std::rethrow_exception(e);
  }
  return 1;
}

// --------------------------------------------------------------------------------------- Groups

int NewtonMaterialGetDefaultGroupID(const NewtonWorld*) { return 0; }

int NewtonMaterialCreateGroupID(const NewtonWorld* cw) {
  auto* w = const_cast<NewtonWorld*>(cw);
  if (w->groupCount >= kMaxGroups) return -1;
  return w->groupCount++;
}

void NewtonMaterialSetDefaultCollidable(const NewtonWorld* cw, int id0, int id1, int state) {
  const_cast<NewtonWorld*>(cw)->SetPair(id0, id1, [&](PairMaterial& p) { p.collidable = state != 0; });
}

bool NewtonMaterialGetDefaultPair(const NewtonWorld* cw, int id0, int id1, NewtonMaterialPairDefaults* out) {
  auto* w = const_cast<NewtonWorld*>(cw);
  if (!w || !out || !w->ValidGroup(id0) || !w->ValidGroup(id1)) return false;
  const PairMaterial& p = w->Pair(id0, id1);
  out->collidable = p.collidable;
  out->staticFriction = p.staticFriction;
  out->kineticFriction = p.kineticFriction;
  out->elasticity = p.elasticity;
  out->softness = p.softness;
  out->userData = p.userData;
  return true;
}

void NewtonMaterialSetDefaultFriction(const NewtonWorld* cw, int id0, int id1, dFloat staticFriction,
                                      dFloat kineticFriction) {
  if (!Finite(staticFriction) || !Finite(kineticFriction)) return;
  const_cast<NewtonWorld*>(cw)->SetPair(id0, id1, [&](PairMaterial& p) {
    p.staticFriction = std::max(0.0f, staticFriction);
    p.kineticFriction = std::max(0.0f, kineticFriction);
  });
}

void NewtonMaterialSetDefaultElasticity(const NewtonWorld* cw, int id0, int id1, dFloat elasticity) {
  if (!Finite(elasticity)) return;
  const_cast<NewtonWorld*>(cw)->SetPair(id0, id1,
                                        [&](PairMaterial& p) { p.elasticity = std::clamp(elasticity, 0.0f, 1.0f); });
}

void NewtonMaterialSetDefaultSoftness(const NewtonWorld* cw, int id0, int id1, dFloat softness) {
  if (!Finite(softness)) return;
  const_cast<NewtonWorld*>(cw)->SetPair(id0, id1,
                                        [&](PairMaterial& p) { p.softness = std::clamp(softness, 0.0f, 1.0f); });
}

void NewtonMaterialSetCollisionCallback(const NewtonWorld* cw, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end) {
  const_cast<NewtonWorld*>(cw)->SetPair(id0, id1, [&](PairMaterial& p) {
    p.userData = userData;
    p.begin = begin;
    p.process = process;
    p.end = end;
  });
}

void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* material) {
  return material && material->pair ? material->pair->userData : nullptr;
}

// -------------------------------------------------------------------------------------- Contact

dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact*) {
  if (!material || !material->hasContact) return 0;
  return material->relativeVelocity.dot(material->normal);
}

dFloat NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact*, int index) {
  if (!material || !material->hasContact) return 0;
  return material->relativeVelocity.dot(index == 0 ? material->tangent0 : material->tangent1);
}

void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, dFloat* position, dFloat* normal) {
  btVector3 p(0, 0, 0), n(0, 0, 0);
  if (material && material->hasContact) {
    p = material->position;
    n = material->normal;
  }
  for (int i = 0; i < 3; ++i) {
    position[i] = p[i];
    normal[i] = n[i];
  }
}

void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, dFloat* dir0, dFloat* dir1) {
  btVector3 t0(0, 0, 0), t1(0, 0, 0);
  if (material && material->hasContact) {
    t0 = material->tangent0;
    t1 = material->tangent1;
  }
  for (int i = 0; i < 3; ++i) {
    dir0[i] = t0[i];
    dir1[i] = t1[i];
  }
}

// --------------------------------------------------------------------------------------- Shapes

namespace {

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
  auto* s = new btCapsuleShapeX(radius, std::max(0.0f, height - 2 * radius));
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(radius) || !PositiveSize(height) || !ReadOffset(offsetMatrix, offset)) return nullptr;
  auto* s = new btCylinderShapeX(btVector3(height * 0.5f, radius, radius));
  s->setMargin(InnerMargin(std::min(radius, height * 0.5f)));
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                             const dFloat* offsetMatrix) {
  btTransform offset;
  if (!PositiveSize(radius) || !PositiveSize(height) || radius <= height * 0.5f || !ReadOffset(offsetMatrix, offset))
    return nullptr;
  // A disc swept by a sphere of half the height: the disc's points with that margin.
  auto* s = new btConvexHullShape();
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
  for (std::size_t i = 0; i < pts.size(); ++i)
    if (pts[i].distance2(pts[0]) > best) best = pts[i].distance2(pts[0]), ib = i;
  const btVector3 ab = pts[ib] - pts[ia];
  best = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) {
    const btScalar d = ab.cross(pts[i] - pts[ia]).length2();
    if (d > best) best = d, ic = i;
  }
  const btVector3 n = ab.cross(pts[ic] - pts[ia]);
  btScalar volume = 0;
  for (std::size_t i = 0; i < pts.size(); ++i) volume = std::max(volume, std::fabs(n.dot(pts[i] - pts[ia])));
  const btScalar size = std::sqrt(ab.length2());
  if (size <= 0 || volume <= 1e-6f * size * size * size) return nullptr;

  btConvexHullComputer hull;
  const btScalar shrink = hull.compute(&pts[0].x(), sizeof(btVector3), count, kMargin, 0.25f);
  if (hull.vertices.size() < 4 || shrink < 0) return nullptr;
  auto* s = new btConvexHullShape();
  for (int i = 0; i < hull.vertices.size(); ++i) s->addPoint(hull.vertices[i], false);
  s->recalcLocalAabb();
  s->setMargin(shrink > 0 ? shrink : kMargin);
  return Register(world, s, offset, offsetMatrix);
}

NewtonCollision* NewtonCreateTreeCollisionFromSerialization(const NewtonWorld* world, NewtonTreeCollisionCallback,
                                                            NewtonDeserialize read, void* handle) {
  if (!read) return nullptr;
  std::uint8_t header[kTreeHeaderSize];
  if (read(handle, header, sizeof header) != sizeof header) return nullptr;
  auto u32 = [&](int at) {
    return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
  };
  if (std::memcmp(header, kTreeMagic, 4) != 0 || u32(4) != kTreeVersion) return nullptr;
  const std::uint32_t nv = u32(8), nt = u32(12);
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
      if (v[k] >= nv) return nullptr;
    }
    auto at = [&](std::uint32_t i) { return btVector3(vertices[i * 3], vertices[i * 3 + 1], vertices[i * 3 + 2]); };
    if ((at(v[1]) - at(v[0])).cross(at(v[2]) - at(v[0])).length2() <= 1e-12f) continue;  // no area
    for (int k = 0; k < 3; ++k) indices.push_back(static_cast<int>(v[k]));
  }
  if (indices.empty()) return nullptr;

  auto* c = new NewtonCollision();
  c->kind = NewtonCollision::Tree;
  c->vertices = std::move(vertices);
  c->indices = std::move(indices);
  c->mesh = std::make_unique<btTriangleIndexVertexArray>(static_cast<int>(c->indices.size() / 3), c->indices.data(),
                                                         3 * static_cast<int>(sizeof(int)), static_cast<int>(nv),
                                                         c->vertices.data(), 3 * static_cast<int>(sizeof(float)));
  auto* s = new btBvhTriangleMeshShape(c->mesh.get(), true);
  s->setMargin(kMargin);
  c->shape.reset(s);
  c->edges = std::make_unique<btTriangleInfoMap>();
  btGenerateInternalEdgeInfo(s, c->edges.get());
  const_cast<NewtonWorld*>(world)->collisions.insert(c);
  return c;
}

NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const parts[]) {
  if (count < 1 || count > kMaxCompoundParts || !parts) return nullptr;
  for (int i = 0; i < count; ++i)
    if (!parts[i] || parts[i]->kind != NewtonCollision::Convex) return nullptr;
  auto* c = new NewtonCollision();
  c->kind = NewtonCollision::Compound;
  auto* s = new btCompoundShape(true, count);
  for (int i = 0; i < count; ++i) {
    s->addChildShape(parts[i]->offset, parts[i]->shape.get());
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
  if (--c->refs <= 0) const_cast<NewtonWorld*>(cw)->FreeCollision(c);
}

int NewtonWorldGetCollisionCount(const NewtonWorld* world) { return static_cast<int>(world->collisions.size()); }

int NewtonWorldGetContactCount(const NewtonWorld* world) {
  int n = 0;
  for (int i = 0; i < world->dispatcher.getNumManifolds(); ++i)
    n += world->dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
  return n;
}

// --------------------------------------------------------------------------------------- Bodies

namespace {

NewtonBody* B(const NewtonBody* b) { return const_cast<NewtonBody*>(b); }

void AddToWorld(NewtonBody* b) {
  if (b->mass > 0)
    b->world->dynamics.addRigidBody(b->rb.get());
  else
    b->world->dynamics.addRigidBody(b->rb.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void Wake(NewtonBody* b) {
  if (b->mass > 0) b->rb->activate(true);
}

}  // namespace

NewtonBody* NewtonCreateBody(const NewtonWorld* cw, const NewtonCollision* collision) {
  if (!cw || !collision) return nullptr;
  auto* w = const_cast<NewtonWorld*>(cw);
  auto* b = new NewtonBody();
  b->world = w;
  b->collision = const_cast<NewtonCollision*>(collision);
  ++b->collision->refs;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->collision->BodyShape());
  info.m_friction = 0.5f;
  info.m_restitution = 0;
  b->rb = std::make_unique<btRigidBody>(info);
  b->rb->setUserPointer(b);
  b->rb->setCollisionFlags(b->rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b->index = w->bodies.size();
  w->bodies.push_back(b);
  AddToWorld(b);
  return b;
}

void NewtonDestroyBody(const NewtonWorld*, const NewtonBody* cb) {
  if (!cb) return;
  NewtonBody* b = B(cb);
  if (b->doomed) return;
  NewtonWorld* w = b->world;
  if (b->destructorCallback) {
    // The destructor callback runs even during an update (the body is freed when the step ends).
    try {
      b->destructorCallback(b);
    } catch (...) {
      if (!w->inUpdate) {
        b->destructorCallback = nullptr;
        w->FreeBody(b);
        throw;
      }
      if (!w->pending) w->pending = std::current_exception();
    }
  }
  if (w->inUpdate) {
    b->doomed = true;
    w->doomed.push_back(b);
  } else {
    w->FreeBody(b);
  }
}

NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body) { return body ? body->world : nullptr; }
void NewtonBodySetUserData(const NewtonBody* body, void* userData) { B(body)->userData = userData; }
void* NewtonBodyGetUserData(const NewtonBody* body) { return body ? body->userData : nullptr; }

void NewtonBodySetMassMatrix(const NewtonBody* cb, dFloat mass, dFloat ixx, dFloat iyy, dFloat izz) {
  NewtonBody* b = B(cb);
  for (float v : {mass, ixx, iyy, izz})
    if (!Finite(v) || v < 0) return;
  const bool wasDynamic = b->mass > 0, dynamic = mass > 0;
  b->mass = mass;
  b->ixx = ixx;
  b->iyy = iyy;
  b->izz = izz;
  if (wasDynamic != dynamic) b->world->dynamics.removeRigidBody(b->rb.get());
  b->rb->setMassProps(mass, dynamic ? btVector3(ixx, iyy, izz) : btVector3(0, 0, 0));
  b->rb->updateInertiaTensor();
  if (wasDynamic != dynamic) {
    int flags = b->rb->getCollisionFlags();
    b->rb->setCollisionFlags(dynamic ? flags & ~btCollisionObject::CF_STATIC_OBJECT
                                     : flags | btCollisionObject::CF_STATIC_OBJECT);
    AddToWorld(b);
    if (dynamic) b->rb->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
  }
  Wake(b);
}

void NewtonBodyGetMassMatrix(const NewtonBody* b, dFloat* mass, dFloat* ixx, dFloat* iyy, dFloat* izz) {
  *mass = b->mass;
  *ixx = b->ixx;
  *iyy = b->iyy;
  *izz = b->izz;
}

void NewtonBodySetMatrix(const NewtonBody* cb, const dFloat* matrix) {
  NewtonBody* b = B(cb);
  for (int i = 0; i < 16; ++i)
    if (!Finite(matrix[i])) return;
  btTransform t;
  t.setFromOpenGLMatrix(matrix);
  b->rb->setWorldTransform(t);
  b->rb->setInterpolationWorldTransform(t);
  b->world->dynamics.updateSingleAabb(b->rb.get());
  Wake(b);
}

void NewtonBodyGetMatrix(const NewtonBody* b, dFloat* matrix) { b->rb->getWorldTransform().getOpenGLMatrix(matrix); }

void NewtonBodySetMaterialGroupID(const NewtonBody* cb, int id) {
  NewtonBody* b = B(cb);
  if (!b->world->ValidGroup(id)) return;
  b->group = id;
  Wake(b);
}

int NewtonBodyGetMaterialGroupID(const NewtonBody* b) { return b->group; }

void NewtonBodySetAutoFreeze(const NewtonBody* cb, int state) {
  NewtonBody* b = B(cb);
  b->autoFreeze = state != 0;
  if (b->mass > 0) b->rb->forceActivationState(b->autoFreeze ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

void NewtonBodySetVelocity(const NewtonBody* cb, const dFloat* v) {
  if (!Finite(v[0]) || !Finite(v[1]) || !Finite(v[2])) return;
  B(cb)->rb->setLinearVelocity(btVector3(v[0], v[1], v[2]));
  Wake(B(cb));
}

void NewtonBodyGetVelocity(const NewtonBody* b, dFloat* v) {
  const btVector3& l = b->rb->getLinearVelocity();
  v[0] = l.x(), v[1] = l.y(), v[2] = l.z();
}

void NewtonBodySetOmega(const NewtonBody* cb, const dFloat* w) {
  if (!Finite(w[0]) || !Finite(w[1]) || !Finite(w[2])) return;
  B(cb)->rb->setAngularVelocity(btVector3(w[0], w[1], w[2]));
  Wake(B(cb));
}

void NewtonBodyGetOmega(const NewtonBody* b, dFloat* w) {
  const btVector3& a = b->rb->getAngularVelocity();
  w[0] = a.x(), w[1] = a.y(), w[2] = a.z();
}

void NewtonBodySetForce(const NewtonBody* b, const dFloat* f) {
  if (b->world->forceBody != b) return;
  B(b)->force = btVector3(f[0], f[1], f[2]);
}

void NewtonBodyAddForce(const NewtonBody* b, const dFloat* f) {
  if (b->world->forceBody != b) return;
  B(b)->force += btVector3(f[0], f[1], f[2]);
}

void NewtonBodyAddTorque(const NewtonBody* b, const dFloat* t) {
  if (b->world->forceBody != b) return;
  B(b)->torque += btVector3(t[0], t[1], t[2]);
}

void NewtonBodySetTransformCallback(const NewtonBody* b, NewtonSetTransform callback) {
  B(b)->transformCallback = callback;
}
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* b, NewtonApplyForceAndTorque callback) {
  B(b)->forceCallback = callback;
}
void NewtonBodySetDestructorCallback(const NewtonBody* b, NewtonBodyDestructor callback) {
  B(b)->destructorCallback = callback;
}
