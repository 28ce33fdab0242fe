// Stones must stack: a tower stands still, friction holds a box on a slope, and a tower past
// its tipping point falls. The scene is the game's: ground, sockle and stone groups, masses
// with moments of inertia equal to the mass, auto-freeze off.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "tests/unit/physics_scene.h"

namespace {

struct TTowerScene : TScene {
  std::unique_ptr<TKRMaterial> Ground = World.CreateMaterial();
  std::unique_ptr<TKRMaterial> Sockle = World.CreateMaterial();
  std::unique_ptr<TKRMaterial> Stones = World.CreateMaterial();
  TKRCollision* Box = Shape(SampleStoneCol(1));

  TTowerScene(float staticFriction = 0.9f, float kineticFriction = 0.6f) {
    World.SetWorldSize({-300, -50, -300}, {300, 300, 300});
    for (TKRMaterial* m : {Ground.get(), Sockle.get(), Stones.get()}) {
      m->SetCollidable(Stones->GetGroupID(), true);
      m->SetFriction(Stones->GetGroupID(), staticFriction, kineticFriction);
      m->SetElasticity(Stones->GetGroupID(), 0.2f);
      m->SetSoftness(Stones->GetGroupID(), 0.1f);
    }
    Body(Shape(SampleGroundCol()), 0, At(0, 0, 0), Ground->GetGroupID());
  }
  TKRBody* SockleBody(float mass = 0) { return Body(Shape(SampleSockleCol()), mass, At(0, 0, 0), Sockle->GetGroupID()); }
  TKRBody* Stone(float x, float y, float z = 0) { return Body(Box, 1, At(x, y, z), Stones->GetGroupID()); }
  float MaxSpeed() const {
    float v = 0;
    for (const auto& b : Bodies) {
      const TKRVector l = b->GetVelocity(), w = b->GetOmega();
      v = std::max({v, D3DXVec3Length(&l), D3DXVec3Length(&w)});
    }
    return v;
  }
};

TEST(Stacking, TenBoxTowerOnTheSockleStandsStill) {
  for (float sockleMass : {0.0f, 50.0f}) {
    SCOPED_TRACE(testing::Message() << "sockle mass " << sockleMass);
    TTowerScene s;
    s.SockleBody(sockleMass);  // standing on the ground, its top at 0
    std::vector<TKRBody*> tower;
    for (int i = 0; i < 10; ++i) tower.push_back(s.Stone(0, 0.5f + i));
    float worst = 0;
    for (int step = 0; step < 610; ++step) {
      s.World.Update(1.0f / 61);
      worst = std::max(worst, s.MaxSpeed());
    }
    EXPECT_LT(worst, 0.05f);
    for (int i = 0; i < 10; ++i) {
      const TKRVector p = Position(tower[i]);
      EXPECT_NEAR(p.x, 0, 0.01f) << i;
      EXPECT_NEAR(p.y, 0.5f + i, 0.02f) << i;  // no visible gaps or sinking
    }
  }
}

TEST(Stacking, ABlockWithMoreClosePairsThanThePoolsHoldStandsStill) {
  // 6 x 3 x 24 unit boxes packed on the sockle: more close pairs than a level of 255 stones can
  // have, and more than the world's pools of manifolds and collision algorithms hold (each box
  // pair has one of each); those beyond come from the heap and are solved all the same.
  TTowerScene s;
  s.SockleBody();
  std::vector<std::pair<TKRBody*, TKRVector>> block;
  for (int layer = 0; layer < 24; ++layer)
    for (int x = 0; x < 6; ++x)
      for (int z = 0; z < 3; ++z) {
        const TKRVector at{x - 2.5f, 0.5f + layer, z - 1.0f};
        block.emplace_back(s.Stone(at.x, at.y, at.z), at);
      }
  s.Run(1.0f);
  int manifolds = 0, algorithms = 0;
  NewtonWorldGetPoolSizes(s.World.GetHandle(), &manifolds, &algorithms);
  EXPECT_GT(NewtonWorldGetManifoldCount(s.World.GetHandle()), std::max(manifolds, algorithms));
  EXPECT_LT(s.MaxSpeed(), 0.05f);
  float side = 0, sink = 0;
  for (const auto& [body, at] : block) {
    const TKRVector p = Position(body);
    side = std::max(side, std::hypot(p.x - at.x, p.z - at.z));
    sink = std::max(sink, at.y - p.y);
  }
  EXPECT_LT(side, 0.05f);
  EXPECT_LT(sink, 0.02f);  // every box stands on the one below
}

TEST(Stacking, DroppedStonesSettle) {
  // Stones let go a little above the tower, as the game drops them, come to rest on it.
  TTowerScene s;
  s.SockleBody();
  for (int i = 0; i < 8; ++i) {
    s.Stone(0.05f * (i % 3), 0.5f + i * 1.0f + 0.3f);
    s.Run(1.0f);
  }
  s.Run(3.0f);
  EXPECT_LT(s.MaxSpeed(), 0.05f);
  EXPECT_NEAR(Position(s.Bodies.back().get()).y, 7.5f, 0.05f);
}

// A box on a 20 degree slope (a static slab turned about z), let go at rest.
float SlideOnSlope(float staticFriction, float kineticFriction) {
  TTowerScene s(staticFriction, kineticFriction);
  TKRMatrix turn;
  D3DXMatrixRotationZ(&turn, D3DXToRadian(20));
  s.Body(s.Shape(BoxCol(20, 1, 6)), 0, turn * At(0, 5, 0), s.Sockle->GetGroupID());
  TKRMatrix place = At(0, 1.0f, 0) * turn * At(0, 5, 0);  // resting on the top face
  TKRBody* b = s.Body(s.Box, 1, place, s.Stones->GetGroupID());
  const TKRVector start = Position(b);
  s.Run(3.0f);
  const TKRVector d = Position(b) - start;
  return D3DXVec3Length(&d);
}

TEST(Stacking, StaticFrictionHoldsABoxOnASlope) {
  EXPECT_LT(SlideOnSlope(0.9f, 0.6f), 0.02f);  // tan 20 = 0.36 below 0.9
  EXPECT_GT(SlideOnSlope(0.1f, 0.1f), 1.0f);
  // Static friction holds it; once it slides the kinetic value rules.
  EXPECT_LT(SlideOnSlope(0.5f, 0.1f), 0.02f);
}

// A stone let go a little above the ground (static friction 0.9, kinetic 0.3) at 0.3 m/s sideways
// slides to rest and rests, then is pulled sideways by a part of g: the pull is the gravity event's
// direction turned. Returns how far the stone moved in the second of the pull.
float PullAfterSlidingToRest(const std::vector<std::uint8_t>& stoneCol, float drop, float pull) {
  TScene s;
  auto ground = s.World.CreateMaterial(), stones = s.World.CreateMaterial();
  ground->SetFriction(stones->GetGroupID(), 0.9f, 0.3f);
  ground->SetElasticity(stones->GetGroupID(), 0.2f);
  s.Body(s.Shape(SampleGroundCol()), 0, At(0, 0, 0), ground->GetGroupID());
  TKRBody* b = s.Body(s.Shape(stoneCol), 1, At(0, kSampleGroundHeight + 0.5f + drop, 0), stones->GetGroupID());
  b->SetVelocity({0.3f, 0, 0});
  s.Run(1.5f);
  const TKRVector v = b->GetVelocity();
  EXPECT_LT(D3DXVec3Length(&v), 0.05f) << "the stone came to rest";
  const TKRVector rest = Position(b);
  s.Gravity.SetGravityDirection(pull, -1, 0);
  s.Gravity.SetGravity(9.81f * std::sqrt(1 + pull * pull));  // g down, pull x g sideways
  s.Run(1.0f);
  const TKRVector d = Position(b) - rest;
  return D3DXVec3Length(&d);
}

TEST(Stacking, EveryContactPointTakesTheFrictionOfItsSlipEveryStep) {
  // Bullet keeps a hull's contact points for many steps once made (a box's are made anew every
  // step): a point made while the stone slid must take static friction once it rests, and
  // kinetic friction again when the stone slides.
  std::vector<std::array<float, 3>> corners;
  for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f});
  TColWriter hull;
  hull.PartCount(1);
  hull.Hull(corners);
  const std::pair<const char*, std::vector<std::uint8_t>> stones[] = {{"hull", hull.Bytes}, {"box", SampleStoneCol(1)}};
  for (const auto& [name, stone] : stones)
    for (float drop : {0.01f, 0.02f, 0.05f}) {
      SCOPED_TRACE(testing::Message() << name << " let go " << drop << " above the ground");
      // Below the static limit: held.
      EXPECT_LT(PullAfterSlidingToRest(stone, drop, 0.7f), 0.01f);
      // Above it the stone slides at (1.2 - 0.3) g: 4.41 m in the second (on static friction
      // 0.3 g, 1.47 m).
      EXPECT_NEAR(PullAfterSlidingToRest(stone, drop, 1.2f), 0.5f * 0.9f * 9.81f, 0.25f);
    }
}

TEST(Stacking, LeaningTowerPastItsTippingPointFalls) {
  for (float lean : {0.1f, 0.3f}) {
    SCOPED_TRACE(testing::Message() << "lean " << lean);
    TTowerScene s;
    s.SockleBody();
    std::vector<TKRBody*> tower;
    for (int i = 0; i < 5; ++i) tower.push_back(s.Stone(-1 + lean * i, 0.5f + i));
    s.Run(5.0f);
    const float topY = Position(tower.back()).y;
    if (lean < 0.2f) {
      EXPECT_NEAR(topY, 4.5f, 0.02f);  // the stones above each box stay over it
    } else {
      EXPECT_LT(topY, 3.0f);  // the upper stones' centre is beyond the lowest box's edge
    }
  }
}

// A contact's softness must not depend on the masses at it: a heavy sockle standing on the ground
// under a strong gravity rests as firmly as a light one, and so do the stones on it.
TEST(Stacking, ABoxRestsOnASockleOfAnyMassUnderAnyGravity) {
  for (float sockleMass : {0.0f, 1000.0f, 1e6f})
    for (float g : {9.81f, 30.0f, 100.0f}) {
      SCOPED_TRACE(testing::Message() << "sockle mass " << sockleMass << ", gravity " << g);
      TTowerScene s;
      s.Gravity.SetGravity(g);
      TKRBody* sockle = s.SockleBody(sockleMass);
      TKRBody* box = s.Stone(0, 0.5f);
      float sink = 0, worst = 0;
      for (int step = 0; step < 5 * 61; ++step) {
        s.World.Update(1.0f / 61);
        sink = std::max(sink, -Position(sockle).y);
        if (step >= 2 * 61) worst = std::max(worst, s.MaxSpeed());
      }
      EXPECT_LT(worst, 0.05f);
      EXPECT_LT(sink, 0.003f);
      EXPECT_NEAR(Position(box).y, Position(sockle).y + 0.5f, 0.003f);
    }
}

TEST(Stacking, EightHeavyBoxesStandOnAHeavySockle) {
  TTowerScene s;
  s.SockleBody(1000);
  std::vector<TKRBody*> tower;
  for (int i = 0; i < 8; ++i) tower.push_back(s.Body(s.Box, 100, At(0, 0.5f + i, 0), s.Stones->GetGroupID()));
  float worst = 0;
  for (int step = 0; step < 10 * 61; ++step) {
    s.World.Update(1.0f / 61);
    if (step >= 2 * 61) worst = std::max(worst, s.MaxSpeed());
  }
  EXPECT_LT(worst, 0.05f);
  for (int i = 0; i < 8; ++i) {
    const TKRVector p = Position(tower[i]);
    EXPECT_NEAR(p.x, 0, 0.01f) << i;
    EXPECT_NEAR(p.y, 0.5f + i, 0.02f) << i;
  }
}

// The sample cylinder laid on its side (its axis along x) on a flat top, let go at rest.
TKRBody* LyingCylinder(TTowerScene& s, float y) {
  TKRMatrix turn;
  D3DXMatrixRotationZ(&turn, D3DXToRadian(90));
  return s.Body(s.Shape(SampleStoneCol(5)), 1.5f, turn * At(0, y, 0), s.Stones->GetGroupID());
}

TEST(Stacking, ALyingCylinderStaysWhereItIsLaidAndRollsWhenPushed) {
  const struct {
    const char* on;
    float sockleMass, top;
  } cases[] = {{"static sockle", 0, 0}, {"sockle of mass 1000", 1000, 0}, {"ground", -1, kSampleGroundHeight}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.on);
    TTowerScene s;
    if (c.sockleMass >= 0) s.SockleBody(c.sockleMass);
    TKRBody* cylinder = LyingCylinder(s, c.top + 0.5f);
    const TKRVector start = Position(cylinder);
    float drift = 0;
    for (int step = 0; step < 20 * 61; ++step) {
      s.World.Update(1.0f / 61);
      const TKRVector d = Position(cylinder) - start;
      drift = std::max(drift, D3DXVec3Length(&d));
    }
    EXPECT_LT(drift, 0.01f);
  }
  // Pushed sideways at 1 m/s on the ground it rolls on: friction turns the slide into rolling at
  // v / (1 + I / (m r^2)) = 0.2 m/s (the game's moment of inertia equals the mass), and the flat
  // sides take little of that.
  TTowerScene s;
  TKRBody* cylinder = LyingCylinder(s, kSampleGroundHeight + 0.5f);
  s.Run(0.5f);
  cylinder->SetVelocity({0, 0, 1});
  s.Run(1.0f);
  const TKRVector start = Position(cylinder);
  s.Run(3.0f);
  const TKRVector v = cylinder->GetVelocity(), w = cylinder->GetOmega();
  EXPECT_GT(Position(cylinder).z - start.z, 0.45f);
  EXPECT_GT(v.z, 0.12f);
  EXPECT_NEAR(D3DXVec3Length(&w) * 0.5f, v.z, 0.03f);  // rolling, not sliding: omega r = v
  EXPECT_NEAR(Position(cylinder).y, kSampleGroundHeight + 0.5f, 0.01f);
}

}  // namespace
