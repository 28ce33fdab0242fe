/*
 * Supplies gravity and spring forces to bodies and condenses the contacts of a pair into averages.
 * The force handlers run once per body and step: gravity sets the force, and the follower adds its
 * springs on top. For contacts, OnBegin clears the sums, OnProcess adds to them and OnEnd divides
 * them by the count.
 */
#include "physics/u_zxEvents.h"

#include <cmath>

namespace {

TKRVector Row(const TKRMatrix& m, int k) { return {m.m[k][0], m.m[k][1], m.m[k][2]}; }

TKRVector Cross(const TKRVector& a, const TKRVector& b) {
  TKRVector r;
  D3DXVec3Cross(&r, &a, &b);
  return r;
}

}  // namespace

// ------------------------------------------------------------------------------------ TZXBodyEvent

void TZXBodyEvent::SetGravityDirection(float X, float Y, float Z) {
  const TKRVector d(X, Y, Z);
  const float len = D3DXVec3Length(&d);
  // A NaN or infinite component makes the length non-finite, so this one test also protects the
  // division.
  if (!std::isfinite(len) || len <= 0) return;
  FGravityDir = d / len;
}

void TZXBodyEvent::OnLeaveWorld() { FBody->MarkOutOfWorld(); }
void TZXBodyEvent::OnTransform(const TKRMatrix&) {}
void TZXBodyEvent::OnDestroy() {}

void TZXBodyEvent::OnForceAndTorque() {
  float m, ixx, iyy, izz;
  FBody->GetMassMatrix(m, ixx, iyy, izz);
  SetForce(FGravityDir * (m * FGravity));
}

// --------------------------------------------------------------------------------- TZXFollowTarget

TZXFollowTarget::TZXFollowTarget(const TKRVector& Anchor) : FAnchor(Anchor) { D3DXMatrixIdentity(&FTarget); }

void TZXFollowTarget::OnForceAndTorque() {
  // Must come first: the base uses SetForce, which would wipe out a spring force added earlier.
  TZXBodyEvent::OnForceAndTorque();
  float m, ixx, iyy, izz;
  FBody->GetMassMatrix(m, ixx, iyy, izz);
  const TKRVector v = FBody->GetVelocity();
  const TKRVector w = FBody->GetOmega();
  const TKRMatrix M = FBody->GetMatrix();

  TKRVector P;
  D3DXVec3TransformCoord(&P, &FAnchor, &M);
  // For mass 2, an anchor 0.5 from its target and a body at rest, the pull is 0.5 x 200 = 100; a
  // speed of 1 takes off 20.
  const TKRVector F = (Row(FTarget, 3) - P) * (100 * m) - v * (10 * m);
  AddForce(F);
  // The lever arm runs from the body's position to the anchor.
  if (FLeverTorque) AddTorque(Cross(P - Row(M, 3), F) - w * (0.1f * m));
  for (int k = 0; k < 3; ++k) {
    const TKRVector a = Row(M, k);
    // Since a x a is zero, the product equals a x target axis: it vanishes when the axes align and
    // turns the body towards the target otherwise. The damping term is applied in each of the
    // three passes, 30 x mass in total.
    AddTorque(Cross(a, (Row(FTarget, k) - a) * (100 * m)) - w * (10 * m));
  }
}

// -------------------------------------------------------------------------------- TZXMaterialEvent

void TZXMaterialEvent::WatchBody(TKRBody* Body) {
  FTouched = false;
  FWatchedBody = Body ? Body->GetHandle() : nullptr;
}

std::int32_t TZXMaterialEvent::OnBegin() {
  FVelocity = {0, 0, 0};
  FPosition = {0, 0, 0};
  FContactCount = 0;
  return 1;
}

std::int32_t TZXMaterialEvent::OnProcess() {
  const float vn = GetContactNormalSpeed();
  const float vt0 = GetContactTangentSpeed(0);
  const float vt1 = GetContactTangentSpeed(1);
  TKRVector point, normal, t0, t1;
  GetContactPositionAndNormal(point, normal);
  GetContactTangentDirections(t0, t1);
  ++FContactCount;
  FPosition += point;
  // Rebuilds the contact velocity as a vector from its speeds along the normal and the two
  // tangents.
  FVelocity += normal * vn + t0 * vt0 + t1 * vt1;
  return 1;
}

void TZXMaterialEvent::OnEnd() {
  // Without contacts the zeros from OnBegin stay and the marker is left alone; this also avoids
  // dividing by zero.
  if (FContactCount <= 0) return;
  FVelocity = FVelocity / static_cast<float>(FContactCount);
  FPosition = FPosition / static_cast<float>(FContactCount);
  // The watched body may be on either side of the pair.
  if (!FTouched && FWatchedBody &&
      ((FBody0 && FBody0->GetHandle() == FWatchedBody) || (FBody1 && FBody1->GetHandle() == FWatchedBody)))
    FTouched = true;
  FContactMarker = 255;
}
