/*
 * Owns a Newton world, advances it by frame time and hands out material groups. Update splits long
 * frames into equal steps, and force callbacks run within those steps.
 */
#include "physics/u_krWorld.h"

#include <cmath>

TKRWorld::TKRWorld() {
  FSubStep = true;
  FWorld = NewtonCreate();
  SetBodyLeaveWorldEvent(BodyLeaveWorldCallback);
}

TKRWorld::~TKRWorld() { NewtonDestroy(FWorld); }

void TKRWorld::Update(float dt) {
  // A frame time of zero, below zero or NaN would step the world backwards or poison it.
  if (!std::isfinite(dt) || dt <= 0) return;
  if (FSubStep && dt > 1.0f / 61.0f) {
    // The count is at least 1, because dt x 61 is above 1 here. For dt = 0.05 the product is 3.05,
    // so three steps of about 0.0167 run.
    const int n = static_cast<int>(std::nearbyint(static_cast<double>(dt) * 61.0));
    const float step = dt / static_cast<float>(n);
    for (int i = 0; i < n; ++i) NewtonUpdate(FWorld, step);
  } else {
    NewtonUpdate(FWorld, dt);
  }
}

void TKRWorld::SetWorldSize(const TKRVector& MinPoint, const TKRVector& MaxPoint) {
  const dFloat lo[3] = {MinPoint.x, MinPoint.y, MinPoint.z};
  const dFloat hi[3] = {MaxPoint.x, MaxPoint.y, MaxPoint.z};
  NewtonSetWorldSize(FWorld, lo, hi);
}

void TKRWorld::SetBodyLeaveWorldEvent(NewtonBodyLeaveWorld Callback) { NewtonSetBodyLeaveWorldEvent(FWorld, Callback); }

std::int32_t TKRWorld::CreateGroupID() {
  const int id = NewtonMaterialCreateGroupID(FWorld);
  // A negative id is the library's refusal.
  if (id < 0) throw EKRError("The physics world has no material group left");
  return id;
}

std::unique_ptr<TKRMaterial> TKRWorld::CreateMaterial() {
  return std::make_unique<TKRMaterial>(FWorld, CreateGroupID());
}
