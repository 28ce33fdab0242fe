// The rigid-body interface: bodies.
#include "platform/newton/newton_internal.h"

namespace {

// Keeps a NewtonBody record beside each Bullet rigid body and passes changes from one to the
// other. The record's mass decides the body's role: above 0 it is dynamic, otherwise static, and
// AddToWorld and Wake both read it, so it must be set before they run. A new body starts static
// and becomes dynamic through NewtonBodySetMassMatrix. Destruction takes effect at once outside an
// update, and is queued in the world's doomed list inside one.
NewtonBody* B(const NewtonBody* b) { return const_cast<NewtonBody*>(b); }

// The static group with a mask of everything but static keeps pairs of two static bodies out of
// the broadphase. The filter is fixed when a body is added, so a change of role needs a removal
// and a new add.
void AddToWorld(NewtonBody* b) {
  if (b->mass > 0)
    b->world->dynamics.addRigidBody(b->rb.get());
  else
    b->world->dynamics.addRigidBody(b->rb.get(), btBroadphaseProxy::StaticFilter,
                                    btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void Wake(NewtonBody* b) {
  // Leaves DISABLE_DEACTIVATION in place, since activate goes through setActivationState, which
  // does not overwrite that state.
  if (b->mass > 0) b->rb->activate(true);
}

}  // namespace

NewtonBody* NewtonCreateBody(const NewtonWorld* cw, const NewtonCollision* collision) {
  if (!cw || !collision) return nullptr;
  auto* w = const_cast<NewtonWorld*>(cw);
  auto* b = new NewtonBody();
  b->world = w;
  b->collision = const_cast<NewtonCollision*>(collision);
  // The body's own reference keeps the shape alive after the caller releases its handle.
  ++b->collision->refs;
  btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->collision->BodyShape());
  info.m_friction = 0.5f;
  info.m_restitution = 0;
  b->rb = std::make_unique<btRigidBody>(info);
  b->rb->setUserPointer(b);
  // Bullet calls the contact-added callback only if one of the two objects carries this flag.
  if (b->collision->kind == NewtonCollision::Tree)
    b->rb->setCollisionFlags(b->rb->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
  b->index = w->bodies.size();
  w->bodies.push_back(b);
  AddToWorld(b);
  return b;
}

void NewtonDestroyBody(const NewtonWorld*, const NewtonBody* cb) {
  if (!cb) return;
  NewtonBody* b = B(cb);
  // A body already queued must not enter the doomed list twice.
  if (b->doomed) return;
  NewtonWorld* w = b->world;
  if (b->destructorCallback) {
    // The destructor callback runs even during an update (the body is freed when the step ends).
    try {
      b->destructorCallback(b);
    } catch (...) {
      // Outside an update the exception reaches the caller, but only after the body is freed.
      // Inside one, the first exception is kept in pending and later ones are dropped.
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
  // One negative or non-finite value rejects the whole call, before any field changes.
  for (float v : {mass, ixx, iyy, izz})
    if (!Finite(v) || v < 0) return;
  const bool wasDynamic = b->mass > 0, dynamic = mass > 0;
  b->mass = mass;
  b->ixx = ixx;
  b->iyy = iyy;
  b->izz = izz;
  if (wasDynamic != dynamic) b->world->dynamics.removeRigidBody(b->rb.get());
  b->rb->setMassProps(mass, dynamic ? btVector3(ixx, iyy, izz) : btVector3(0, 0, 0));
  // setMassProps sets only the local inverse inertia; this turns it into world axes for the
  // current orientation.
  b->rb->updateInertiaTensor();
  if (wasDynamic != dynamic) {
    int flags = b->rb->getCollisionFlags();
    b->rb->setCollisionFlags(dynamic ? flags & ~btCollisionObject::CF_STATIC_OBJECT
                                     : flags | btCollisionObject::CF_STATIC_OBJECT);
    AddToWorld(b);
    // Adding a body as static puts it to sleep in Bullet, so its activation state is set anew
    // here, following the stored autoFreeze.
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
  // The world does not refresh the boxes of inactive bodies each step, so a moved static body
  // would otherwise keep its old box in the broadphase.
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
  // Forced, because a plain setActivationState cannot leave DISABLE_DEACTIVATION. For a static
  // body only the flag is stored, until it gains mass.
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
  // Forces and torques are accepted only while this body's force callback runs; at other times the
  // call does nothing.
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
