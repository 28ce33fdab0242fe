// Material groups: the default behaviour of a pair of groups (collision, friction, elasticity,
// softness) and the event that receives the contacts of a pair.
#pragma once
#include <cstdint>

#include "physics/u_krBody.h"
#include "physics/u_krMath.h"
#include "platform/newton/newton.h"

class TKRMaterialEvent;

class TKRMaterial {
 public:
  std::int32_t FGroupID = 0;
  NewtonWorld* FWorld = nullptr;

  TKRMaterial(NewtonWorld* World, std::int32_t GroupID) : FGroupID(GroupID), FWorld(World) {}
  std::int32_t GetGroupID() const { return FGroupID; }
  void SetCollidable(std::int32_t OtherGroup, bool State);
  void SetFriction(std::int32_t OtherGroup, float StaticFriction, float KineticFriction);
  void SetElasticity(std::int32_t OtherGroup, float Value);
  void SetSoftness(std::int32_t OtherGroup, float Value);
  // Event nil: every contact of the pair is dropped.
  void SetCollisionEvent(std::int32_t OtherGroup, TKRMaterialEvent* Event);
};

// Receives the contacts of the pairs it serves; its fields describe the callback in progress.
class TKRMaterialEvent {
 public:
  const NewtonMaterial* FMaterial = nullptr;
  const NewtonContact* FContact = nullptr;  // only while a contact is processed
  TKRBody* FBody0 = nullptr;
  TKRBody* FBody1 = nullptr;

  virtual ~TKRMaterialEvent() = default;
  virtual std::int32_t OnBegin() = 0;    // nonzero keeps the pair
  virtual std::int32_t OnProcess() = 0;  // nonzero keeps the contact
  virtual void OnEnd() = 0;

  void SetContact(const NewtonMaterial* Material, const NewtonContact* Contact);
  // Raises EKRError "Body Data Missing" when a body has no user data. Raised inside the
  // library's update, it reaches the caller of TKRWorld.Update once the step has ended.
  void SetBodies(const NewtonBody* Body0, const NewtonBody* Body1);
  void GetContactPositionAndNormal(TKRVector& Position, TKRVector& Normal) const;
  void GetContactTangentDirections(TKRVector& Tangent0, TKRVector& Tangent1) const;
  float GetContactNormalSpeed() const;         // 0 outside a contact
  float GetContactTangentSpeed(int Index) const;  // 0 outside a contact
};

// Handed to the library.
int MaterialBeginCallback(const NewtonMaterial* Material, const NewtonBody* Body0, const NewtonBody* Body1);
int MaterialProcessCallback(const NewtonMaterial* Material, const NewtonContact* Contact);
void MaterialEndCallback(const NewtonMaterial* Material);
