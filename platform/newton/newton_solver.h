// How the rigid-body layer sets up Bullet's solver and its contact points. Only the layer and the
// physics benchmark include it: the benchmark builds its bare Bullet scene with the same.
#pragma once
#include <btBulletDynamicsCommon.h>

#include <algorithm>

namespace newton_solver {

// Solver passes per step and how much of the last step's contact impulses a step starts from.
// `physics_bench --sweep` steps four towers for 10 s at 40 to 100 passes and warm starts of 0.85
// to 1: at 40 and 60 passes at least one tower still moves faster than 0.05 m/s in its last
// second (the strictest speed limit of a level); at 80 passes with the full impulses every tower
// rests (under 0.025 m/s, under 3 cm of drift) at the cost of 80 passes with 95 %.
inline constexpr int kPasses = 80;
inline constexpr btScalar kWarmStart = 1.0f;
// Below this tangential slip speed a contact takes the static friction, else the kinetic one.
inline constexpr btScalar kStaticSlip = 0.1f;

inline void ConfigureSolver(btContactSolverInfo& si, int passes = kPasses, btScalar warmStart = kWarmStart) {
  si.m_numIterations = passes;
  si.m_warmstartingFactor = warmStart;
  si.m_splitImpulse = 1;
  si.m_splitImpulsePenetrationThreshold = -0.02f;
  si.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
}

// How much a contact gives per unit of softness and of inverse mass. Bullet adds the CFM (over
// the step) to the inverse of the contact's effective mass, so a CFM of its own would make the
// contacts of heavy bodies the softer the heavier they are (a sockle of mass 1000 sinks and bobs
// under its stones, one of 1e6 sinks through the ground). The CFM follows the lighter body's
// inverse mass instead: the larger of the two, which is between half and all of the pair's
// inverse mass, so a softness gives about the same give at every mass, and the same as an
// absolute 0.001 * softness wherever a stone of mass 1 touches.
inline constexpr btScalar kSoftCFM = 0.001f;

// A contact point's material: friction by slip, restitution from the elasticity, and the
// softness (clamped to 0..1) as contact ERP 0.3 - 0.28 s and CFM kSoftCFM * s * invMass,
// invMass being the larger of the two bodies' inverse masses (0 for a static body).
inline void ApplyContactMaterial(btManifoldPoint& pt, btScalar staticFriction, btScalar kineticFriction,
                                 btScalar elasticity, btScalar softness, btScalar slip, btScalar invMass) {
  pt.m_combinedFriction = slip < kStaticSlip ? staticFriction : kineticFriction;
  pt.m_combinedRestitution = elasticity;
  const btScalar s = std::clamp(softness, btScalar(0), btScalar(1));
  pt.m_contactERP = 0.3f - 0.28f * s;
  pt.m_contactCFM = kSoftCFM * s * invMass;
  pt.m_contactPointFlags |= BT_CONTACT_FLAG_HAS_CONTACT_ERP | BT_CONTACT_FLAG_HAS_CONTACT_CFM;
}

struct ContactMaterial {
  btScalar staticFriction, kineticFriction, elasticity, softness;
};

// The speed at which body 0 slides over body 1 at a contact point: their relative velocity there
// less its part along the contact normal.
inline btScalar SlipSpeed(const btRigidBody* a, const btRigidBody* b, const btManifoldPoint& pt) {
  const btVector3 p = pt.getPositionWorldOnB();
  btVector3 v(0, 0, 0);
  if (a) v += a->getVelocityInLocalPoint(p - a->getCenterOfMassPosition());
  if (b) v -= b->getVelocityInLocalPoint(p - b->getCenterOfMassPosition());
  v -= pt.m_normalWorldOnB * v.dot(pt.m_normalWorldOnB);
  return v.length();
}

// Gives every point of a manifold its material for the step about to be solved. Bullet keeps a
// point for many steps once made (convex hull, cylinder and other GJK pairs renew one point a
// step), so the friction follows the point's slip only when it is chosen here, each step.
inline void ApplyManifoldMaterial(btPersistentManifold& m, const ContactMaterial& mat) {
  const btRigidBody* a = btRigidBody::upcast(m.getBody0());
  const btRigidBody* b = btRigidBody::upcast(m.getBody1());
  const btScalar invMass = std::max(a ? a->getInvMass() : btScalar(0), b ? b->getInvMass() : btScalar(0));
  for (int i = 0; i < m.getNumContacts(); ++i) {
    btManifoldPoint& pt = m.getContactPoint(i);
    ApplyContactMaterial(pt, mat.staticFriction, mat.kineticFriction, mat.elasticity, mat.softness,
                         SlipSpeed(a, b, pt), invMass);
  }
}

// A solver that hands each manifold to MaterialOf(manifold) -> ContactMaterial and gives its
// points that material just before they become the step's constraints: the manifolds of moving
// islands only, after the narrow phase has made, renewed or dropped their points, with the
// velocities the narrow phase saw.
template <class MaterialOf>
class MaterialSolver : public btSequentialImpulseConstraintSolver {
 public:
  explicit MaterialSolver(MaterialOf materialOf) : materialOf_(materialOf) {}

 protected:
  void convertContacts(btPersistentManifold** manifolds, int count, const btContactSolverInfo& info) override {
    for (int i = 0; i < count; ++i) ApplyManifoldMaterial(*manifolds[i], materialOf_(*manifolds[i]));
    btSequentialImpulseConstraintSolver::convertContacts(manifolds, count, info);
  }

 private:
  MaterialOf materialOf_;
};

}  // namespace newton_solver
