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
//   point, in every step just before the solver turns the points of the moving islands into
//   constraints (newton_solver::MaterialSolver), kept points and renewed ones alike:
//     friction    = static friction while the tangential slip speed is below kStaticSlip
//                   (newton_solver.h),
//                   else kinetic friction (both applied along two friction directions);
//     restitution = elasticity (Bullet gives none below its 0.2 velocity threshold);
//     ERP         = 0.3 - 0.28 * softness (softness clamped to 0..1),
//     CFM         = kSoftCFM * softness * the larger inverse mass of the two bodies (a static
//                   body's is 0): Bullet adds the CFM to the contact's inverse effective mass,
//                   so one in proportion to it gives a softness the same give at every mass
//                   (0.001 * softness wherever a body of mass 1 touches),
//   so softness 0 is the stiffest correction and 1 lets penetration recover slowly.
// - Shapes keep a small collision margin (kMargin) so stacked stones touch without visible
//   gaps; boxes and cylinders keep their sizes exactly, hulls are shrunk by the margin first.
//   A cylinder is a prism of kCylinderSegments sides (newton_shapes.cpp), so that one laid on
//   its side rests.
// - Bullet has no leave-world event: after each step every moving body's box is tested against
//   the world box, and the callback runs once each time a body leaves it.
#include "platform/newton/newton_internal.h"

namespace newton_internal {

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

newton_solver::ContactMaterial PairMaterialOf::operator()(const btPersistentManifold& m) const {
  const PairMaterial& pm = owner->Pair(BodyOf(m.getBody0())->group, BodyOf(m.getBody1())->group);
  return {pm.staticFriction, pm.kineticFriction, pm.elasticity, pm.softness};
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

}  // namespace newton_internal

using newton_internal::BodyOf;
using newton_internal::VelocityAt;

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

// Bullet calls this for every contact point that its narrow phase adds or renews on a tree (tree
// bodies are flagged with CF_CUSTOM_MATERIAL_CALLBACK): the contact normals are corrected on the
// edges between its triangles, so a body sliding or resting across an inner edge does not bump.
bool TreeContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int part0, int index0,
                      const btCollisionObjectWrapper* w1, int part1, int index1) {
  btAdjustInternalEdgeContacts(cp, w1, w0, part1, index1);
  btAdjustInternalEdgeContacts(cp, w0, w1, part0, index0);
  return false;
}

}  // namespace

NewtonWorld* NewtonCreate() {
  gContactAddedCallback = TreeContactAdded;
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
