// The body and contact events the game uses: gravity, a spring pull to a target matrix, and
// contact averaging with touch detection.
#pragma once
#include <cstdint>

#include "physics/u_krBody.h"
#include "physics/u_krMaterial.h"
#include "physics/u_krMath.h"

// Applies a constant gravity force (direction x mass x magnitude) to every body it serves.
class TZXBodyEvent : public TKRBodyEvent {
 public:
  TKRVector FGravityDir{0, -1, 0};  // unit length
  float FGravity = 9.81f;

  TZXBodyEvent() = default;
  // Stored normalised; a zero or non-finite direction keeps the previous one.
  void SetGravityDirection(float X, float Y, float Z);
  void SetGravity(float G) { FGravity = G; }

  void OnLeaveWorld() override;
  void OnTransform(const TKRMatrix& Matrix) override;
  void OnForceAndTorque() override;
  void OnDestroy() override;
};

// Gravity plus springs that pull the body's anchor to the target position and its axes to the
// target axes (100 m stiffness, 10 m damping, scaled by the mass).
class TZXFollowTarget : public TZXBodyEvent {
 public:
  TKRMatrix FTarget;
  TKRVector FAnchor;         // in the body's own space
  bool FLeverTorque = false;  // when set, the position spring also turns the body

  explicit TZXFollowTarget(const TKRVector& Anchor);
  void SetTarget(const TKRMatrix& Matrix) { FTarget = Matrix; }

  void OnForceAndTorque() override;
};

// Averages the contacts of each touching pair and notices a contact of the watched body.
class TZXMaterialEvent : public TKRMaterialEvent {
 public:
  TKRVector FVelocity;  // summed, then after the pair's end averaged
  TKRVector FPosition;  // summed, then averaged
  std::int32_t FContactCount = 0;
  bool FTouched = false;
  NewtonBody* FWatchedBody = nullptr;
  std::int32_t FContactMarker = 0;

  bool HasTouched() const { return FTouched; }
  // Watches Body (none when nullptr) from now on; the touched flag starts again cleared.
  void WatchBody(TKRBody* Body);
  // The watched body is going: it is watched no more, but a touch already noticed stays noted
  // until the next WatchBody.
  void StopWatching() { FWatchedBody = nullptr; }

  std::int32_t OnBegin() override;
  std::int32_t OnProcess() override;
  void OnEnd() override;
};
