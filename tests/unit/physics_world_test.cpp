// The physics world's sub-steps, body callbacks and the gravity and follow-target events.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/unit/physics_scene.h"

namespace {

// Counts force callbacks (each solver step, two per library update) and records how far the
// body moved in each library update.
struct TStepRecorder : TKRBodyEvent {
  int Forces = 0;
  std::vector<float> StepX;
  float LastX = 0;
  void OnLeaveWorld() override {}
  void OnTransform(const TKRMatrix& m) override {
    StepX.push_back(m.m[3][0] - LastX);
    LastX = m.m[3][0];
  }
  void OnForceAndTorque() override { ++Forces; }
  void OnDestroy() override {}
};

struct TSubStepCase {
  float Dt;
  bool SubStep;
  int Steps;
  float StepLength;
};

TEST(PhysicsWorld, SubStepTable) {
  const TSubStepCase cases[] = {
      {1.0f / 61.0f, true, 1, 1.0f / 61.0f},  // exactly 1/61: one step
      {0.01f, true, 1, 0.01f},
      {0.02f, true, 1, 0.02f},                // x 61 = 1.22: one step, not capped
      {0.0246f, true, 2, 0.0123f},            // x 61 = 1.5006
      {0.05f, true, 3, 0.05f / 3},
      {0.5f, true, 30, 0.5f / 30},            // x 61 = 30.5: halves to even
      {1.0f, true, 61, 1.0f / 61},
      {0.5f, false, 1, 0.5f},                 // sub-stepping off: any dt is one step
      {0.0f, true, 0, 0},                     // refused
      {-0.1f, true, 0, 0},
      {std::numeric_limits<float>::quiet_NaN(), true, 0, 0},
      {std::numeric_limits<float>::infinity(), true, 0, 0},
  };
  for (const TSubStepCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "dt " << c.Dt << " sub-step " << c.SubStep);
    TStepRecorder rec;  // events outlive the bodies they serve
    TScene s;
    s.World.FSubStep = c.SubStep;
    TKRBody* b = s.Body(s.Shape(BoxCol(1, 1, 1)), 1, At(0, 0, 0), 0, &rec);
    b->SetVelocity({1, 0, 0});  // no force: x advances by the step length each step
    s.World.Update(c.Dt);
    EXPECT_EQ(rec.Forces, c.Steps);  // one solver step per library update
    ASSERT_EQ(rec.StepX.size(), static_cast<size_t>(c.Steps));
    for (float dx : rec.StepX) EXPECT_NEAR(dx, c.StepLength, 1e-5f);
  }
}

TEST(PhysicsWorld, OneGravityEventServesBodiesOfDifferentMass) {
  struct TSeen : TZXBodyEvent {
    std::vector<TKRBody*> Seen;
    void OnForceAndTorque() override {
      Seen.push_back(FBody);
      TZXBodyEvent::OnForceAndTorque();
    }
  } gravity;
  TScene s;
  TKRCollision* box = s.Shape(BoxCol(1, 1, 1));
  TKRBody* light = s.Body(box, 1, At(0, 50, 0), 0, &gravity);
  TKRBody* heavy = s.Body(box, 20, At(5, 50, 0), 0, &gravity);
  s.World.Update(1.0f / 61);
  ASSERT_EQ(gravity.Seen.size(), 2u);  // one solver step, both bodies in it
  EXPECT_NE(gravity.Seen[0], gravity.Seen[1]);
  s.Run(0.5f);
  // Each body got its own mass x g: both fall alike.
  EXPECT_NEAR(light->GetVelocity().y, heavy->GetVelocity().y, 1e-4f);
  EXPECT_NEAR(light->GetVelocity().y, -9.81f * (0.5f + 1.0f / 61), 0.2f);
}

TEST(PhysicsWorld, GravityReplacesTheForceAndKeepsItsDirectionWhenGivenZero) {
  struct TPush : TZXBodyEvent {
    void OnForceAndTorque() override {
      AddForce({100, 0, 0});  // wiped by the gravity that follows
      TZXBodyEvent::OnForceAndTorque();
    }
  } gravity;
  TScene s;
  TKRBody* b = s.Body(s.Shape(BoxCol(1, 1, 1)), 2, At(0, 50, 0), 0, &gravity);
  gravity.SetGravityDirection(0, 0, 0);  // ignored: the old direction stays
  gravity.SetGravityDirection(std::nanf(""), 1, 0);
  EXPECT_EQ(gravity.FGravityDir, TKRVector(0, -1, 0));
  s.Run(1.0f);
  EXPECT_NEAR(b->GetVelocity().x, 0, 1e-5f);
  EXPECT_NEAR(b->GetVelocity().y, -9.81f, 0.2f);

  gravity.SetGravityDirection(0, 0, 3);  // stored normalised
  EXPECT_NEAR(gravity.FGravityDir.z, 1, 1e-6f);
  gravity.SetGravity(2);
  const float vz = b->GetVelocity().z;
  s.Run(1.0f);
  EXPECT_NEAR(b->GetVelocity().z - vz, 2, 0.1f);
}

TEST(PhysicsWorld, FollowTargetSettlesBelowItsTargetAndTurnsToItsAxes) {
  TZXFollowTarget follow(TKRVector(0, 0, 0));
  TScene s;
  TKRMatrix target, turn;
  D3DXMatrixRotationY(&turn, 0.5f);
  target = turn * At(2, 10, -1);
  follow.SetTarget(target);
  TKRBody* b = s.Body(s.Shape(BoxCol(1, 1, 1)), 3, At(0, 8, 0), 0, &follow);
  s.Run(8.0f);
  const TKRVector p = Position(b);
  EXPECT_NEAR(p.x, 2, 1e-3f);
  EXPECT_NEAR(p.y, 10 - 0.0981f, 1e-3f);  // the 100 m spring balances m x 9.81
  EXPECT_NEAR(p.z, -1, 1e-3f);
  const TKRMatrix m = b->GetMatrix();
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(m.m[r][c], target.m[r][c], 2e-3f) << r << c;
  const TKRVector v = b->GetVelocity();
  EXPECT_LT(D3DXVec3Length(&v), 1e-3f);
}

TEST(PhysicsWorld, LeaveWorldMarksTheBodyOnce) {
  struct TLeave : TZXBodyEvent {
    int Left = 0;
    void OnLeaveWorld() override {
      ++Left;
      TZXBodyEvent::OnLeaveWorld();
    }
  } gravity;
  TScene s;
  s.World.SetWorldSize({-10, -10, -10}, {10, 10, 10});
  TKRBody* b = s.Body(s.Shape(BoxCol(1, 1, 1)), 1, At(0, 0, 0), 0, &gravity);
  EXPECT_TRUE(b->FInWorld);
  s.Run(3.0f);  // falls past -10
  EXPECT_EQ(gravity.Left, 1);
  EXPECT_FALSE(b->FInWorld);
}

TEST(PhysicsWorld, DestroyRunsOnDestroyWhileTheUserDataLives) {
  struct TDestroy : TZXBodyEvent {
    TKRBody* Destroyed = nullptr;
    bool HadData = false;
    void OnDestroy() override {
      Destroyed = FBody;
      HadData = NewtonBodyGetUserData(FBody->GetHandle()) != nullptr;
    }
  } event;
  TScene s;
  TKRBody* b = s.Body(s.Shape(BoxCol(1, 1, 1)), 1, At(0, 0, 0), 0, &event);
  s.Bodies.clear();
  EXPECT_EQ(event.Destroyed, b);
  EXPECT_TRUE(event.HadData);
}

TEST(PhysicsWorld, BodyWithoutEventOrUserDataIgnoresCallbacks) {
  TScene s;
  TKRCollision* box = s.Shape(BoxCol(1, 1, 1));
  TKRBody quiet(s.World.GetHandle(), box->GetCollision());
  quiet.SetEvent(nullptr);
  quiet.SetMassMatrix(1, 1, 1, 1);
  NewtonBody* raw = NewtonCreateBody(s.World.GetHandle(), box->GetCollision());
  NewtonBodySetMassMatrix(raw, 1, 1, 1, 1);
  const TKRMatrix apart = At(5, 0, 0);
  NewtonBodySetMatrix(raw, &apart.m[0][0]);
  NewtonBodySetForceAndTorqueCallback(raw, BodyForceAndTorqueCallback);
  NewtonBodySetTransformCallback(raw, BodyTransformCallback);
  s.Run(0.5f);
  // No event, no force: neither body fell.
  EXPECT_EQ(quiet.GetVelocity().y, 0);
  dFloat v[3];
  NewtonBodyGetVelocity(raw, v);
  EXPECT_EQ(v[1], 0);
  NewtonDestroyBody(s.World.GetHandle(), raw);
}

}  // namespace
