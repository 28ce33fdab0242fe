// Rigid bodies, the events that receive their callbacks, and collision shapes read from
// collision files (.COL).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "physics/u_krMath.h"
#include "platform/newton/newton.h"
#include "platform/vcl/vcl_classes.h"

class TKRBody;

// Receives the callbacks of the bodies it serves. One event may serve many bodies: FBody is
// set to the body concerned before every call.
class TKRBodyEvent {
 public:
  TKRBody* FBody = nullptr;

  virtual ~TKRBodyEvent() = default;
  virtual void OnLeaveWorld() = 0;
  // Matrix: a private copy of the body's new matrix.
  virtual void OnTransform(const TKRMatrix& Matrix) = 0;
  virtual void OnForceAndTorque() = 0;
  virtual void OnDestroy() = 0;

  void SetBody(TKRBody* Body) { FBody = Body; }
  // Only inside OnForceAndTorque, on FBody: SetForce replaces the force of this step.
  void SetForce(const TKRVector& Force);
  void AddForce(const TKRVector& Force);
  void AddTorque(const TKRVector& Torque);
};

// Attached to every library body as its user data.
struct TKRBodyData {
  TKRBody* Body = nullptr;
  TKRBodyEvent* Event = nullptr;
};

class TKRBody {
 public:
  NewtonBody* FBody = nullptr;
  bool FInWorld = false;

  // Raises EKRError when the library refuses the shape (a nil shape).
  TKRBody(NewtonWorld* World, const NewtonCollision* Collision);
  // The event's OnDestroy runs inside, while the user data still exists.
  ~TKRBody();
  TKRBody(const TKRBody&) = delete;
  TKRBody& operator=(const TKRBody&) = delete;

  void SetEvent(TKRBodyEvent* Event);
  void SetMassMatrix(float Mass, float Ixx, float Iyy, float Izz);
  void GetMassMatrix(float& Mass, float& Ixx, float& Iyy, float& Izz) const;
  void SetMatrix(const TKRMatrix& Matrix);
  TKRMatrix GetMatrix() const;
  void SetMaterialGroupID(int ID);
  void SetAutoFreeze(bool State);
  void SetVelocity(const TKRVector& Velocity);
  TKRVector GetVelocity() const;
  void SetOmega(const TKRVector& Omega);
  TKRVector GetOmega() const;
  NewtonBody* GetHandle() const { return FBody; }
  void MarkOutOfWorld() { FInWorld = false; }
};

using TCollisionPrimitiveArray = std::vector<NewtonCollision*>;
using TKRVectorArray = std::vector<TKRVector>;

// The most parts a collision file may hold.
constexpr std::int32_t KR_MAX_COLLISION_PARTS = 256;

// The farthest a part's offset may move it from the body's origin, and the largest size or
// hull coordinate a part may have.
constexpr float KR_MAX_COLLISION_OFFSET = 1.0e6f;

// A collision shape read from a collision file: one part, or a compound of parts.
//
// Collision file, little-endian: int32 N (1 .. KR_MAX_COLLISION_PARTS), then N parts, each a
// type byte and its data; "offset" is 16 float32, a row-major rigid transform in body space:
//   0 sphere        float32 radius x, y, z; offset
//   1 box           float32 size x, y, z; offset
//   2 tree          serialized tree data (platform/newton/newton_tree.h); no offset
//   3 convex hull   uint16 n (4 or more); n x float32 x, y, z; no offset
//   4 cone          float32 radius, height; offset
//   5 capsule       float32 radius, height; offset
//   6 cylinder      float32 HEIGHT, radius (the reverse of 4, 5 and 7); offset
//   7 chamfer cyl.  float32 radius, height; offset
// A file that breaks this layout, ends early or holds a size the library refuses raises
// EKRError naming the file and the part, and builds no shape.
class TKRCollision {
 public:
  NewtonCollision* FCollision = nullptr;
  TCollisionPrimitiveArray FParts;
  NewtonWorld* FWorld = nullptr;
  std::int32_t FPartCount = 0;

  // Reads the file through the path resolver; raises EFOpenError when it cannot be opened.
  static std::unique_ptr<TKRCollision> CreateFromFile(NewtonWorld* World, const std::string& FileName);
  // Reads the stream from its position and frees it at the end. Name is used in errors.
  static std::unique_ptr<TKRCollision> CreateFromStream(NewtonWorld* World, std::unique_ptr<TMemoryStream> Stream,
                                                        const std::string& Name = "stream");
  ~TKRCollision();
  TKRCollision(const TKRCollision&) = delete;
  TKRCollision& operator=(const TKRCollision&) = delete;

  // The shape for one new body: the shared single part, or a new compound of the parts.
  NewtonCollision* GetCollision();

 private:
  TKRCollision() = default;
};

// Handed to the library.
void BodyTransformCallback(const NewtonBody* Body, const dFloat* Matrix);
void BodyForceAndTorqueCallback(const NewtonBody* Body);
void BodyDestructorCallback(const NewtonBody* Body);
void BodyLeaveWorldCallback(const NewtonBody* Body);
// Reads up to Size bytes from the stream (a TMemoryStream) and returns how many it read.
std::size_t CollisionDeserializeCallback(void* Stream, void* Buffer, std::size_t Size);
