// The rigid-body library interface the physics wrapper calls, built on Bullet 3 (single
// precision). Seconds, radians, world units; vectors are 3 floats; matrices are 16 floats,
// row-major, rows 0-2 the axes and row 3 the position (the same 16 floats Bullet's OpenGL
// matrix functions take).
//
// What callers rely on:
// - All callbacks run inside NewtonUpdate (and the destructor callback inside NewtonDestroyBody
//   or NewtonDestroy), on the caller's thread. One NewtonUpdate is one step for the caller: the
//   transform and leave-world callbacks run once at its end; inside, the solver takes one step
//   (newton.cpp: kInternalSteps), and force and contact callbacks run in each step.
// - Per close body pair whose groups have a collision callback: begin(material, body0, body1)
//   (0 drops the pair for this step), then process(material, contact) once per contact (0 drops
//   that contact before the solver sees it), then end(material); one pair at a time.
// - The force callback of every moving body runs in every solver step; NewtonBodySetForce,
//   NewtonBodyAddForce and NewtonBodyAddTorque only act inside the body's own force callback.
// - An exception thrown by a callback does not travel through Bullet: the layer catches it at
//   its boundary, finishes the step (the pair of a throwing begin or process is dropped) and
//   NewtonUpdate then rethrows the first one.
#pragma once
#include <cstddef>

using dFloat = float;

struct NewtonWorld;
struct NewtonBody;
struct NewtonCollision;
struct NewtonMaterial;
struct NewtonContact;

using NewtonBodyLeaveWorld = void (*)(const NewtonBody* body);
using NewtonSetTransform = void (*)(const NewtonBody* body, const dFloat* matrix);
using NewtonApplyForceAndTorque = void (*)(const NewtonBody* body);
using NewtonBodyDestructor = void (*)(const NewtonBody* body);
using NewtonContactBegin = int (*)(const NewtonMaterial* material, const NewtonBody* body0,
                                   const NewtonBody* body1);
using NewtonContactProcess = int (*)(const NewtonMaterial* material, const NewtonContact* contact);
using NewtonContactEnd = void (*)(const NewtonMaterial* material);
// Reads up to size bytes of serialized data into buffer and returns how many it read; a short
// count ends the data and the shape is refused.
using NewtonDeserialize = std::size_t (*)(void* serializeHandle, void* buffer, std::size_t size);
// Unused (always pass nullptr): the tree is rebuilt from its serialized triangles.
using NewtonTreeCollisionCallback = void (*)(const NewtonBody* body, const NewtonBody* treeBody,
                                             const dFloat* vertex, int vertexStrideInBytes,
                                             int indexCount, const int* indexArray);

// World
NewtonWorld* NewtonCreate();
// Destroys every body still in the world (their destructor callbacks run) and every shape.
void NewtonDestroy(const NewtonWorld* world);
// Bodies whose bounding box leaves this box get the leave-world callback, once per exit.
// The default box is (-100, -100, -100) .. (100, 100, 100).
void NewtonSetWorldSize(const NewtonWorld* world, const dFloat* minPoint, const dFloat* maxPoint);
void NewtonSetBodyLeaveWorldEvent(const NewtonWorld* world, NewtonBodyLeaveWorld callback);
// One step of timestep seconds; a timestep that is not finite or not above zero is refused
// (nothing moves, no callback runs) and NewtonUpdate returns 0; otherwise it returns 1.
int NewtonUpdate(const NewtonWorld* world, dFloat timestep);

// Material groups. Group 0 is the default group every body starts in. Every pair of groups
// starts collidable with static friction 0.9, kinetic friction 0.5, elasticity 0.4, softness 0.1.
// A new id above the limit of 64 groups is -1.
int NewtonMaterialGetDefaultGroupID(const NewtonWorld* world);
int NewtonMaterialCreateGroupID(const NewtonWorld* world);
void NewtonMaterialSetDefaultCollidable(const NewtonWorld* world, int id0, int id1, int state);
void NewtonMaterialSetDefaultFriction(const NewtonWorld* world, int id0, int id1,
                                      dFloat staticFriction, dFloat kineticFriction);
void NewtonMaterialSetDefaultElasticity(const NewtonWorld* world, int id0, int id1, dFloat elasticity);
void NewtonMaterialSetDefaultSoftness(const NewtonWorld* world, int id0, int id1, dFloat softness);
void NewtonMaterialSetCollisionCallback(const NewtonWorld* world, int id0, int id1, void* userData,
                                        NewtonContactBegin begin, NewtonContactProcess process,
                                        NewtonContactEnd end);
void* NewtonMaterialGetMaterialPairUserData(const NewtonMaterial* material);
// Read-back of a pair's defaults as they were last set (this layer's own; for diagnostics and
// tests). False for a group that does not exist.
struct NewtonMaterialPairDefaults {
  bool collidable = true;
  dFloat staticFriction = 0, kineticFriction = 0, elasticity = 0, softness = 0;
  void* userData = nullptr;
};
bool NewtonMaterialGetDefaultPair(const NewtonWorld* world, int id0, int id1, NewtonMaterialPairDefaults* out);

// The contact in progress (inside process). Speeds are of body0 relative to body1; the normal
// points towards body0.
dFloat NewtonMaterialGetContactNormalSpeed(const NewtonMaterial* material, const NewtonContact* contact);
dFloat NewtonMaterialGetContactTangentSpeed(const NewtonMaterial* material, const NewtonContact* contact,
                                            int index);
void NewtonMaterialGetContactPositionAndNormal(const NewtonMaterial* material, dFloat* position,
                                               dFloat* normal);
void NewtonMaterialGetContactTangentDirections(const NewtonMaterial* material, dFloat* dir0, dFloat* dir1);

// Shapes. Every creator returns nullptr for sizes that are not finite and above zero, or an
// offset matrix that is not finite or not a rigid transform; offsetMatrix nullptr = identity.
// The round shapes have their axis along the x axis of their offset matrix; a capsule's
// height is its whole length, caps included.
NewtonCollision* NewtonCreateSphere(const NewtonWorld* world, dFloat radiusX, dFloat radiusY,
                                    dFloat radiusZ, const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateBox(const NewtonWorld* world, dFloat dx, dFloat dy, dFloat dz,
                                 const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateCone(const NewtonWorld* world, dFloat radius, dFloat height,
                                  const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateCapsule(const NewtonWorld* world, dFloat radius, dFloat height,
                                     const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                      const dFloat* offsetMatrix);
NewtonCollision* NewtonCreateChamferCylinder(const NewtonWorld* world, dFloat radius, dFloat height,
                                             const dFloat* offsetMatrix);
// At least 4 finite points spanning a volume; the stride is in bytes (at least 12).
NewtonCollision* NewtonCreateConvexHull(const NewtonWorld* world, int count, const dFloat* vertexCloud,
                                        int strideInBytes, const dFloat* offsetMatrix);
// Reads the serialized tree format of platform/newton/newton_tree.h through the callback;
// nullptr when the data is short or invalid. A tree only collides as part of a static body.
NewtonCollision* NewtonCreateTreeCollisionFromSerialization(const NewtonWorld* world,
                                                            NewtonTreeCollisionCallback userCallback,
                                                            NewtonDeserialize deserializeFunction,
                                                            void* serializeHandle);
// Parts must be convex shapes (no tree, no compound); nullptr otherwise or for count < 1.
NewtonCollision* NewtonCreateCompoundCollision(const NewtonWorld* world, int count,
                                               NewtonCollision* const collisionPrimitiveArray[]);
// Drops the caller's reference; bodies and compounds hold their own.
void NewtonReleaseCollision(const NewtonWorld* world, const NewtonCollision* collision);
// Diagnostics: how many shapes the world holds (referenced by a caller, a body or a compound).
int NewtonWorldGetCollisionCount(const NewtonWorld* world);
// Diagnostics: the contact points the solver has now (the benchmark compares scenes with it).
int NewtonWorldGetContactCount(const NewtonWorld* world);
// Diagnostics: the contact manifolds the world has now (one for each close shape pair), and how
// many manifolds and collision algorithms its pools hold; Bullet takes any beyond from the heap.
int NewtonWorldGetManifoldCount(const NewtonWorld* world);
void NewtonWorldGetPoolSizes(const NewtonWorld* world, int* manifolds, int* algorithms);

// Bodies. A new body is static (mass 0) at the identity matrix in group 0 with auto-freeze on;
// nullptr when the shape is nullptr.
NewtonBody* NewtonCreateBody(const NewtonWorld* world, const NewtonCollision* collision);
void NewtonDestroyBody(const NewtonWorld* world, const NewtonBody* body);
NewtonWorld* NewtonBodyGetWorld(const NewtonBody* body);
void NewtonBodySetUserData(const NewtonBody* body, void* userData);
void* NewtonBodyGetUserData(const NewtonBody* body);
// mass 0 makes the body static; negative or non-finite values are refused (nothing changes).
void NewtonBodySetMassMatrix(const NewtonBody* body, dFloat mass, dFloat Ixx, dFloat Iyy, dFloat Izz);
void NewtonBodyGetMassMatrix(const NewtonBody* body, dFloat* mass, dFloat* Ixx, dFloat* Iyy, dFloat* Izz);
void NewtonBodySetMatrix(const NewtonBody* body, const dFloat* matrix);
void NewtonBodyGetMatrix(const NewtonBody* body, dFloat* matrix);
void NewtonBodySetMaterialGroupID(const NewtonBody* body, int id);
int NewtonBodyGetMaterialGroupID(const NewtonBody* body);
// 1: the body may fall asleep when at rest (no callbacks while asleep); 0: it never does.
void NewtonBodySetAutoFreeze(const NewtonBody* body, int state);
void NewtonBodySetVelocity(const NewtonBody* body, const dFloat* velocity);
void NewtonBodyGetVelocity(const NewtonBody* body, dFloat* velocity);
void NewtonBodySetOmega(const NewtonBody* body, const dFloat* omega);
void NewtonBodyGetOmega(const NewtonBody* body, dFloat* omega);
void NewtonBodySetForce(const NewtonBody* body, const dFloat* force);
void NewtonBodyAddForce(const NewtonBody* body, const dFloat* force);
void NewtonBodyAddTorque(const NewtonBody* body, const dFloat* torque);
void NewtonBodySetTransformCallback(const NewtonBody* body, NewtonSetTransform callback);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* body, NewtonApplyForceAndTorque callback);
void NewtonBodySetDestructorCallback(const NewtonBody* body, NewtonBodyDestructor callback);
