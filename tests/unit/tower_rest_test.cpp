// Towers must come to rest. A tall tower of 2 x 2 unit boxes on the sockle, stepped as the game
// steps its world for 10 s: no stone may creep sideways, and in the last second every stone must
// be still. Looking only at the top stone's height hides a slow sideways slide, so the test
// measures each stone's horizontal drift from where it was put and its speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/unit/physics_scene.h"

namespace {

struct TRestMeasure {
  float Drift = 0;     // largest horizontal distance of a stone from where it was put
  float LastSpeed = 0; // highest linear speed of a stone during the last second
};

TRestMeasure MeasureTower(int layers, float seconds) {
  TScene s;
  s.World.SetWorldSize({-300, -50, -300}, {300, 300, 300});
  auto ground = s.World.CreateMaterial(), sockle = s.World.CreateMaterial(), stones = s.World.CreateMaterial();
  for (TKRMaterial* m : {ground.get(), sockle.get(), stones.get()}) {
    m->SetFriction(stones->GetGroupID(), 0.9f, 0.6f);
    m->SetElasticity(stones->GetGroupID(), 0.2f);
    m->SetSoftness(stones->GetGroupID(), 0.1f);
  }
  s.Body(s.Shape(SampleGroundCol()), 0, At(0, 0, 0), ground->GetGroupID());
  s.Body(s.Shape(SampleSockleCol()), 0, At(0, 0, 0), sockle->GetGroupID());
  TKRCollision* box = s.Shape(SampleStoneCol(1));
  std::vector<TKRBody*> tower;
  std::vector<TKRVector> start;
  for (int layer = 0; layer < layers; ++layer)
    for (int cell = 0; cell < 4; ++cell) {
      const TKRVector p{(cell % 2) - 0.5f, 0.5f + layer, (cell / 2) - 0.5f};
      tower.push_back(s.Body(box, 1, At(p.x, p.y, p.z), stones->GetGroupID()));
      start.push_back(p);
    }
  const float dt = 1.0f / 61.0f;
  const int steps = static_cast<int>(std::lround(seconds / dt)), lastSecond = steps - 61;
  TRestMeasure r;
  for (int step = 0; step < steps; ++step) {
    s.World.Update(dt);
    if (step < lastSecond) continue;
    for (TKRBody* b : tower) {
      const TKRVector v = b->GetVelocity();
      r.LastSpeed = std::max(r.LastSpeed, D3DXVec3Length(&v));
    }
  }
  for (std::size_t i = 0; i < tower.size(); ++i) {
    const TKRVector p = Position(tower[i]);
    r.Drift = std::max(r.Drift, std::hypot(p.x - start[i].x, p.z - start[i].z));
  }
  return r;
}

TEST(TowerRest, TallTowerOfBoxesStaysWhereItWasBuilt) {
  for (int layers : {10, 25}) {
    SCOPED_TRACE(testing::Message() << layers << " layers");
    const TRestMeasure r = MeasureTower(layers, 10);
    EXPECT_LT(r.Drift, 0.03f);
    EXPECT_LT(r.LastSpeed, 0.05f);
  }
}

}  // namespace
