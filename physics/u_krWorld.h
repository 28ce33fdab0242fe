// The physics world, stepped in sub-steps of at most about 1/61 s.
#pragma once
#include <cstdint>
#include <memory>

#include "physics/u_krBody.h"
#include "physics/u_krMaterial.h"
#include "physics/u_krMath.h"
#include "platform/newton/newton.h"

class TKRWorld {
 public:
  NewtonWorld* FWorld = nullptr;
  bool FSubStep = false;

  TKRWorld();
  // Every body and collision object must be freed before the world.
  ~TKRWorld();
  TKRWorld(const TKRWorld&) = delete;
  TKRWorld& operator=(const TKRWorld&) = delete;

  // dt above 1/61: round(dt x 61) steps of dt / that count (halves to even); else one step.
  // A dt that is not finite or not above zero moves nothing. An error raised by a callback
  // (such as "Body Data Missing") reaches the caller here, after the step it arose in.
  void Update(float dt);
  void SetWorldSize(const TKRVector& MinPoint, const TKRVector& MaxPoint);
  void SetBodyLeaveWorldEvent(NewtonBodyLeaveWorld Callback);
  // Raises EKRError when the library has no group left.
  std::int32_t CreateGroupID();
  std::unique_ptr<TKRMaterial> CreateMaterial();
  NewtonWorld* GetHandle() const { return FWorld; }
};
