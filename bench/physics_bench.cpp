// Towers of unit stones on the sockle stepped for 10 s of game time at 1/61 s, through the physics
// wrapper and in bare Bullet set up as the wrapper sets it up (the same solver settings, and the
// same contact parameters on every point in every step: friction by slip, restitution, contact
// ERP and CFM), so that the ratio of the two is the wrapper's own cost. For each scene: the cost
// of a step, the contact points the solver has per step, how far the stones slid sideways from
// where they were put, and the fastest stone of the last second (the stability rule: a level is
// solved only while every stone is slower than its speed limit, 0.05 m/s on the strictest sample
// level).
// `physics_bench --sweep` steps the towers in bare Bullet for several solver pass counts and warm
// starts, as the wrapper's settings (platform/newton/newton_solver.h) were chosen.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "physics/u_krWorld.h"
#include "physics/u_zxEvents.h"
#include "platform/newton/newton.h"
#include "platform/newton/newton_solver.h"
#include "tools/mkdata/col_writer.h"

namespace {

constexpr int kSteps = 610;
constexpr float kDt = 1.0f / 61.0f;
constexpr float kStaticFriction = 0.9f, kKineticFriction = 0.6f, kElasticity = 0.2f, kSoftness = 0.1f;
constexpr float kRestSpeed = 0.05f;

struct TTower {
  const char* name;
  std::vector<btVector3> stones;  // centres of unit boxes
};

std::vector<TTower> Towers() {
  std::vector<TTower> t(4);
  t[0].name = "2 x 2 aligned, 25 layers";
  for (int layer = 0; layer < 25; ++layer)
    for (int cell = 0; cell < 4; ++cell) t[0].stones.emplace_back((cell % 2) - 0.5f, 0.5f + layer, (cell / 2) - 0.5f);
  t[1].name = "2 x 2, every other layer 0.15 aside, 20";
  for (int layer = 0; layer < 20; ++layer)
    for (int cell = 0; cell < 4; ++cell)
      t[1].stones.emplace_back((cell % 2) - 0.5f + (layer % 2) * 0.15f, 0.5f + layer, (cell / 2) - 0.5f);
  t[2].name = "wall of 3 and 2 in turn, 20 layers";
  for (int layer = 0; layer < 20; ++layer)
    for (int i = 0; i < (layer % 2 ? 2 : 3); ++i)
      t[2].stones.emplace_back(layer % 2 ? i - 0.5f : i - 1.0f, 0.5f + layer, 0);
  t[3].name = "single column, 20 stones";
  for (int layer = 0; layer < 20; ++layer) t[3].stones.emplace_back(0, 0.5f + layer, 0);
  return t;
}

struct TResult {
  double ms = 0;        // per step
  double contacts = 0;  // contact points per step
  float drift = 0;      // largest sideways distance of a stone from where it was put
  float lastSpeed = 0;  // fastest stone during the last second
};

using Clock = std::chrono::steady_clock;

// Steps with step(), timing only the steps; after each, sample(stepIndex) reads the scene.
template <class Step, class Sample>
double TimedSteps(Step&& step, Sample&& sample) {
  double ms = 0;
  for (int i = 0; i < kSteps; ++i) {
    const auto t0 = Clock::now();
    step();
    ms += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    sample(i);
  }
  return ms / kSteps;
}

void Track(TResult& r, int step, const btVector3& at, const btVector3& put, float speed) {
  if (step >= kSteps - 61) r.lastSpeed = std::max(r.lastSpeed, speed);
  if (step == kSteps - 1) r.drift = std::max(r.drift, std::hypot(at.x() - put.x(), at.z() - put.z()));
}

TResult RunWrapper(const TTower& tower) {
  TKRWorld world;
  NewtonWorld* h = world.GetHandle();
  TZXBodyEvent gravity;
  auto ground = world.CreateMaterial(), sockle = world.CreateMaterial(), stones = world.CreateMaterial();
  for (TKRMaterial* m : {ground.get(), sockle.get(), stones.get()}) {
    m->SetFriction(stones->GetGroupID(), kStaticFriction, kKineticFriction);
    m->SetElasticity(stones->GetGroupID(), kElasticity);
    m->SetSoftness(stones->GetGroupID(), kSoftness);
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
  for (const btVector3& p : tower.stones) {
    TKRMatrix m;
    D3DXMatrixTranslation(&m, p.x(), p.y(), p.z());
    add(*boxCol, 1, m, stones->GetGroupID());
  }
  TResult r;
  r.ms = TimedSteps([&] { world.Update(kDt); },
                    [&](int step) {
                      r.contacts += NewtonWorldGetContactCount(h);
                      if (step < kSteps - 61) return;
                      for (std::size_t i = 0; i < tower.stones.size(); ++i) {
                        const TKRVector v = bodies[i + 2]->GetVelocity();
                        const TKRMatrix m = bodies[i + 2]->GetMatrix();
                        Track(r, step, btVector3(m.m[3][0], m.m[3][1], m.m[3][2]), tower.stones[i], D3DXVec3Length(&v));
                      }
                    });
  r.contacts /= kSteps;
  bodies.clear();
  return r;
}

TResult RunBare(const TTower& tower, int passes = newton_solver::kPasses,
                btScalar warmStart = newton_solver::kWarmStart) {
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  auto material = [](const btPersistentManifold&) {
    return newton_solver::ContactMaterial{kStaticFriction, kKineticFriction, kElasticity, kSoftness};
  };
  newton_solver::MaterialSolver<decltype(material)> solver(material);
  btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
  world.setGravity(btVector3(0, -9.81f, 0));
  world.setForceUpdateAllAabbs(false);
  newton_solver::ConfigureSolver(world.getSolverInfo(), passes, warmStart);
  // The ground and the sockle as the wrapper makes them from their files: a box placed at its
  // offset inside a compound, the body at the origin.
  btBoxShape groundBox(btVector3(150, 0.5f, 150)), sockleBox(btVector3(3, 1, 1.5f)), box(btVector3(0.5f, 0.5f, 0.5f));
  for (btBoxShape* s : {&groundBox, &sockleBox, &box}) s->setMargin(0.005f);
  btCompoundShape groundShape, sockleShape;
  groundShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -2.5f, 0)), &groundBox);
  sockleShape.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0, -1, 0)), &sockleBox);
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  // In the order the wrapper makes a body: added as a static one at the origin, then made
  // dynamic (removed and added again) and placed. The solver visits contacts in the order the
  // broad phase found the pairs, and a tower of aligned stones is sensitive to that order.
  auto add = [&](btCollisionShape* s, float mass, const btVector3& at) {
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, s);
    bodies.push_back(std::make_unique<btRigidBody>(info));
    btRigidBody* b = bodies.back().get();
    world.addRigidBody(b, btBroadphaseProxy::StaticFilter, btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
    if (mass > 0) {
      world.removeRigidBody(b);
      b->setMassProps(mass, btVector3(mass, mass, mass));
      b->updateInertiaTensor();
      b->setCollisionFlags(b->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT);
      world.addRigidBody(b);
      b->forceActivationState(ACTIVE_TAG);
    }
    const btTransform t(btQuaternion::getIdentity(), at);
    b->setWorldTransform(t);
    b->setInterpolationWorldTransform(t);
    world.updateSingleAabb(b);
    if (mass > 0) {
      b->activate(true);
      b->forceActivationState(DISABLE_DEACTIVATION);
    }
  };
  add(&groundShape, 0, btVector3(0, 0, 0));
  add(&sockleShape, 0, btVector3(0, 0, 0));
  for (const btVector3& p : tower.stones) add(&box, 1, p);
  TResult r;
  r.ms = TimedSteps([&] { world.stepSimulation(kDt, 0, kDt); },
                    [&](int step) {
                      for (int i = 0; i < dispatcher.getNumManifolds(); ++i)
                        r.contacts += dispatcher.getManifoldByIndexInternal(i)->getNumContacts();
                      if (step < kSteps - 61) return;
                      for (std::size_t i = 0; i < tower.stones.size(); ++i) {
                        const btRigidBody* b = bodies[i + 2].get();
                        Track(r, step, b->getWorldTransform().getOrigin(), tower.stones[i], b->getLinearVelocity().length());
                      }
                    });
  r.contacts /= kSteps;
  for (auto& b : bodies) world.removeRigidBody(b.get());
  return r;
}

void Print(const char* what, const TResult& r) {
  std::printf("    %-8s %7.3f ms  %6.1f contacts  drift %6.3f m  last second %6.3f m/s%s\n", what, r.ms, r.contacts,
              r.drift, r.lastSpeed, r.lastSpeed < kRestSpeed ? "" : "  MOVING");
}

void Sweep(const std::vector<TTower>& towers) {
  std::printf("Sweep in bare Bullet with the wrapper's contact parameters (drift m / last second m/s; ms per step):\n");
  std::printf("  %-6s %-5s", "passes", "warm");
  for (const TTower& t : towers) std::printf(" | %-22.22s", t.name);
  std::printf(" | ms all\n");
  for (int passes : {40, 60, 80, 100})
    for (btScalar warm : {0.85f, 0.95f, 1.0f}) {
      std::printf("  %-6d %-5.2f", passes, warm);
      double ms = 0;
      bool rest = true;
      for (const TTower& t : towers) {
        const TResult r = RunBare(t, passes, warm);
        ms += r.ms;
        rest = rest && r.lastSpeed < kRestSpeed;
        std::printf(" | %6.3f / %5.3f %6.2f", r.drift, r.lastSpeed, r.ms);
      }
      std::printf(" | %6.2f%s\n", ms, rest ? "" : "  not all at rest");
    }
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<TTower> towers = Towers();
  if (argc > 1 && std::strcmp(argv[1], "--sweep") == 0) {
    Sweep(towers);
    return 0;
  }
  std::printf("physics_bench: towers on the sockle, %d steps of 1/61 s (10 s of game time); solver %d passes, "
              "warm start %.2f\n",
              kSteps, newton_solver::kPasses, newton_solver::kWarmStart);
  double wrappedAll = 0, bareAll = 0;
  for (const TTower& t : towers) {
    TResult w, b;
    w.ms = b.ms = 1e9;
    for (int round = 0; round < 3; ++round) {  // the best time of three runs of each, in turn
      const TResult rw = RunWrapper(t), rb = RunBare(t);
      const double wm = std::min(w.ms, rw.ms), bm = std::min(b.ms, rb.ms);
      w = rw;
      b = rb;
      w.ms = wm;
      b.ms = bm;
    }
    std::printf("  %s (%zu stones): wrapped / bare %.3f\n", t.name, t.stones.size(), w.ms / b.ms);
    Print("wrapper", w);
    Print("bare", b);
    wrappedAll += w.ms;
    bareAll += b.ms;
  }
  std::printf("  all towers: wrapped / bare %.3f (target <= 1.0)\n", wrappedAll / bareAll);
  return 0;
}
