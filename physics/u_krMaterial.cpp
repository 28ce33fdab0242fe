/*
 * Sets how pairs of material groups behave in Newton and routes the contacts of a pair to a
 * TKRMaterialEvent. The event pointer is kept as the pair's user data, and the three callbacks
 * fetch it back from there. Begin stores the material and both bodies, process adds the current
 * contact, and end clears the contact again. The bodies stored at begin therefore still stand
 * during process and end.
 */
#include "physics/u_krMaterial.h"

void TKRMaterial::SetCollidable(std::int32_t OtherGroup, bool State) {
  NewtonMaterialSetDefaultCollidable(FWorld, FGroupID, OtherGroup, State ? 1 : 0);
}

void TKRMaterial::SetFriction(std::int32_t OtherGroup, float StaticFriction, float KineticFriction) {
  NewtonMaterialSetDefaultFriction(FWorld, FGroupID, OtherGroup, StaticFriction, KineticFriction);
}

void TKRMaterial::SetElasticity(std::int32_t OtherGroup, float Value) {
  NewtonMaterialSetDefaultElasticity(FWorld, FGroupID, OtherGroup, Value);
}

void TKRMaterial::SetSoftness(std::int32_t OtherGroup, float Value) {
  NewtonMaterialSetDefaultSoftness(FWorld, FGroupID, OtherGroup, Value);
}

void TKRMaterial::SetCollisionEvent(std::int32_t OtherGroup, TKRMaterialEvent* Event) {
  // The event is passed as a bare pointer, so it must live as long as the pair can report
  // contacts.
  NewtonMaterialSetCollisionCallback(FWorld, FGroupID, OtherGroup, Event, MaterialBeginCallback,
                                     MaterialProcessCallback, MaterialEndCallback);
}

void TKRMaterialEvent::SetContact(const NewtonMaterial* Material, const NewtonContact* Contact) {
  FMaterial = Material;
  FContact = Contact;
}

void TKRMaterialEvent::SetBodies(const NewtonBody* Body0, const NewtonBody* Body1) {
  auto* d0 = static_cast<TKRBodyData*>(NewtonBodyGetUserData(Body0));
  auto* d1 = static_cast<TKRBodyData*>(NewtonBodyGetUserData(Body1));
  // Both records are checked before either field is written, so a throw leaves the old bodies in
  // place.
  if (!d0 || !d1) throw EKRError("Body Data Missing");
  FBody0 = d0->Body;
  FBody1 = d1->Body;
}

void TKRMaterialEvent::GetContactPositionAndNormal(TKRVector& Position, TKRVector& Normal) const {
  dFloat p[3], n[3];
  NewtonMaterialGetContactPositionAndNormal(FMaterial, p, n);
  Position = {p[0], p[1], p[2]};
  Normal = {n[0], n[1], n[2]};
}

void TKRMaterialEvent::GetContactTangentDirections(TKRVector& Tangent0, TKRVector& Tangent1) const {
  dFloat t0[3], t1[3];
  NewtonMaterialGetContactTangentDirections(FMaterial, t0, t1);
  Tangent0 = {t0[0], t0[1], t0[2]};
  Tangent1 = {t1[0], t1[1], t1[2]};
}

float TKRMaterialEvent::GetContactNormalSpeed() const {
  // The contact is null during OnBegin and OnEnd.
  if (!FContact) return 0.0f;
  return NewtonMaterialGetContactNormalSpeed(FMaterial, FContact);
}

float TKRMaterialEvent::GetContactTangentSpeed(int Index) const {
  if (!FContact) return 0.0f;
  return NewtonMaterialGetContactTangentSpeed(FMaterial, FContact, Index);
}

int MaterialBeginCallback(const NewtonMaterial* Material, const NewtonBody* Body0, const NewtonBody* Body1) {
  auto* event = static_cast<TKRMaterialEvent*>(NewtonMaterialGetMaterialPairUserData(Material));
  if (!event) return 0;
  // Clears the contact first, so OnBegin cannot see one left from an earlier pair.
  event->SetContact(Material, nullptr);
  event->SetBodies(Body0, Body1);
  return event->OnBegin();
}

int MaterialProcessCallback(const NewtonMaterial* Material, const NewtonContact* Contact) {
  auto* event = static_cast<TKRMaterialEvent*>(NewtonMaterialGetMaterialPairUserData(Material));
  if (!event) return 0;
  event->SetContact(Material, Contact);
  return event->OnProcess();
}

void MaterialEndCallback(const NewtonMaterial* Material) {
  auto* event = static_cast<TKRMaterialEvent*>(NewtonMaterialGetMaterialPairUserData(Material));
  if (!event) return;
  // The contact is already gone when OnEnd runs, so contact speeds read as 0 there; a handler has
  // to collect them in OnProcess.
  event->SetContact(Material, nullptr);
  event->OnEnd();
}
