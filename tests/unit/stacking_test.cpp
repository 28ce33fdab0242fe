// Stones must stack: a tower stands still, friction holds a box on a slope, and a tower past
// its tipping point falls. The scene is the game's: ground, sockle and stone groups, masses
// with moments of inertia equal to the mass, auto-freeze off.
#include <gtest/gtest.h>

#include <cmath>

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

}  // namespace
