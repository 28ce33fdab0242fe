// A tower of 100 stones stepped for 10 s of game time at 1/61 s: the cost of one step through
// the physics wrapper against the same scene set up in bare Bullet with the same solver
// settings (so the ratio is the wrapper's overhead: callbacks, contact walk, materials).
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "physics/u_krWorld.h"
#include "physics/u_zxEvents.h"
#include "tools/mkdata/col_writer.h"

namespace {

constexpr int kLayers = 25;  // 2 x 2 unit stones per layer
constexpr int kSteps = 610;
constexpr float kDt = 1.0f / 61.0f;

template <class F>
double MsPerStep(F&& step) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < kSteps; ++i) step();
  const auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / kSteps;
}

float StonePos(int i, int axis) {
  const int layer = i / 4, cell = i % 4;
  if (axis == 0) return (cell % 2) - 0.5f;
  if (axis == 1) return 0.5f + layer;
  return (cell / 2) - 0.5f;
}

struct TWrapped {
  double ms = 0;
  float topY = 0;
  float drift = 0;      // largest horizontal distance of a stone from where it was put
  float lastSpeed = 0;  // highest stone speed during the last second
};

TWrapped RunWrapper() {
  TKRWorld world;
  NewtonWorld* h = world.GetHandle();
  TZXBodyEvent gravity;
  auto ground = world.CreateMaterial(), sockle = world.CreateMaterial(), stones = world.CreateMaterial();
  for (TKRMaterial* m : {ground.get(), sockle.get(), stones.get()}) {
    m->SetFriction(stones->GetGroupID(), 0.9f, 0.6f);
    m->SetElasticity(stones->GetGroupID(), 0.2f);
    m->SetSoftness(stones->GetGroupID(), 0.1f);
  }
  auto tmp = [](const std::vector<std::uint8_t>& b) {
    auto s = std::make_unique<TMemoryStream>();
    s->Memory = b;
    return s;
  };
  auto groundCol = TKRCollision::CreateFromStream(h, tmp(SampleGroundCol()));
  auto sockleCol = TKRCollision::CreateFromStream(h, tmp(SampleSockleCol()));
  auto boxCol = TKRCollision::CreateFromStream(h, tmp(SampleStoneCol(1)));
  std::vector<std::unique_ptr<TKRBody>> bodies;
  TKRMatrix id;
  D3DXMatrixIdentity(&id);
  auto add = [&](TKRCollision& c, float mass, const TKRMatrix& m, int group) {
    bodies.push_back(std::make_unique<TKRBody>(h, c.GetCollision()));
    TKRBody* b = bodies.back().get();
    b->SetEvent(&gravity);
    b->SetMassMatrix(mass, mass > 0 ? mass : 1, mass > 0 ? mass : 1, mass > 0 ? mass : 1);
    b->SetMatrix(m);
    b->SetAutoFreeze(false);
    b->SetMaterialGroupID(group);
  };
  add(*groundCol, 0, id, ground->GetGroupID());
  add(*sockleCol, 0, id, sockle->GetGroupID());
  for (int i = 0; i < 4 * kLayers; ++i) {
    TKRMatrix m;
    D3DXMatrixTranslation(&m, StonePos(i, 0), StonePos(i, 1), StonePos(i, 2));
    add(*boxCol, 1, m, stones->GetGroupID());
  }
  TWrapped r;
  int step = 0;
  r.ms = MsPerStep([&] {
    world.Update(kDt);
    if (++step <= kSteps - 61) return;
    for (std::size_t i = 2; i < bodies.size(); ++i) {
      const TKRVector v = bodies[i]->GetVelocity();
      r.lastSpeed = std::max(r.lastSpeed, D3DXVec3Length(&v));
    }
  });
  r.topY = bodies.back()->GetMatrix().m[3][1];
  for (int i = 0; i < 4 * kLayers; ++i) {
    const TKRMatrix m = bodies[static_cast<std::size_t>(i) + 2]->GetMatrix();
    r.drift = std::max(r.drift, std::hypot(m.m[3][0] - StonePos(i, 0), m.m[3][2] - StonePos(i, 2)));
  }
  bodies.clear();
  return r;
}

double RunBare(float& topY) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);
  btContactSolverInfo& si = world.getSolverInfo();
  si.m_numIterations = 80;
  si.m_warmstartingFactor = 0.95f;
  si.m_splitImpulse = 1;
  si.m_splitImpulsePenetrationThreshold = -0.02f;
  si.m_solverMode |= SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
  btBoxShape groundShape(btVector3(150, 0.5f, 150)), sockleShape(btVector3(3, 1, 1.5f)), box(btVector3(0.5f, 0.5f, 0.5f));
  for (btBoxShape* s : {&groundShape, &sockleShape, &box}) s->setMargin(0.005f);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  auto add = [&](btCollisionShape* s, float mass, const btVector3& at, float friction) {
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, s, btVector3(mass, mass, mass));
    info.m_friction = friction;
    info.m_restitution = 0.2f;
    bodies.push_back(std::make_unique<btRigidBody>(info));
    bodies.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
    if (mass > 0) bodies.back()->forceActivationState(DISABLE_DEACTIVATION);
    world.addRigidBody(bodies.back().get());
  };
  add(&groundShape, 0, btVector3(0, -2.5f, 0), 1);
  add(&sockleShape, 0, btVector3(0, -1, 0), 1);
  for (int i = 0; i < 4 * kLayers; ++i) add(&box, 1, btVector3(StonePos(i, 0), StonePos(i, 1), StonePos(i, 2)), 0.9f);
  const double ms = MsPerStep([&] {
    world.stepSimulation(kDt, 0, kDt);
  });
  topY = bodies.back()->getWorldTransform().getOrigin().y();
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return ms;
}

}  // namespace

int main() {
  double wrapped = 1e9, bare = 1e9;
  float wrappedTop = 0, bareTop = 0, drift = 0, lastSpeed = 0;
  for (int round = 0; round < 3; ++round) {  // the best of three runs of each
    const TWrapped w = RunWrapper();
    wrapped = std::min(wrapped, w.ms);
    wrappedTop = w.topY;
    drift = w.drift;
    lastSpeed = w.lastSpeed;
    bare = std::min(bare, RunBare(bareTop));
  }
  std::printf("physics_bench: %d stones, %d steps of 1/61 s (10 s of game time)\n", 4 * kLayers, kSteps);
  std::printf("  wrapper:     %.3f ms per step (top stone at %.3f, placed at %.3f)\n", wrapped, wrappedTop,
              StonePos(4 * kLayers - 1, 1));
  std::printf("  tower at rest: sideways drift %.3f m in 10 s, fastest stone in the last second %.3f m/s\n", drift,
              lastSpeed);
  std::printf("  bare Bullet: %.3f ms per step (top stone at %.3f)\n", bare, bareTop);
  std::printf("  overhead ratio: %.3f (target <= 1.0); step under 1 ms: %s\n", wrapped / bare,
              wrapped < 1.0 ? "yes" : "no");
  return 0;
}
