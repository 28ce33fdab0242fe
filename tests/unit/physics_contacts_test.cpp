// Contact callbacks of material pairs: their order, dropping pairs and contacts, contact
// averaging and touch detection, and the error of a body without its data.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "physics/u_wkEvent.h"
#include "tests/unit/physics_scene.h"

namespace {

// Records the callbacks it sees as one letter each, with the pair on begin.
struct TRecorder : TKRMaterialEvent {
  std::string Log;
  std::vector<std::pair<TKRBody*, TKRBody*>> Pairs;
  bool KeepPair = true, KeepContact = true;
  int Processed = 0;
  std::int32_t OnBegin() override {
    Log += 'B';
    Pairs.push_back({FBody0, FBody1});
    return KeepPair;
  }
  std::int32_t OnProcess() override {
    Log += 'P';
    ++Processed;
    EXPECT_NE(FContact, nullptr);
    return KeepContact;
  }
  void OnEnd() override {
    Log += 'E';
    EXPECT_EQ(FContact, nullptr);
  }
};

// Ground (static), two stone groups; stone boxes resting on the ground and on each other.
struct TContactScene : TScene {
  std::unique_ptr<TKRMaterial> Ground = World.CreateMaterial();
  std::unique_ptr<TKRMaterial> Stones = World.CreateMaterial();
  TKRCollision* Box = Shape(BoxCol(1, 1, 1));
  TKRBody* Floor = Body(Shape(BoxCol(40, 1, 40)), 0, At(0, -0.5f, 0), Ground->GetGroupID());
  TKRBody* Stone(float x, float y) { return Body(Box, 1, At(x, y, 0), Stones->GetGroupID()); }
};

TEST(PhysicsContacts, BeginProcessEndOnePairAtATime) {
  TContactScene s;
  TRecorder rec;
  s.Ground->SetCollisionEvent(s.Stones->GetGroupID(), &rec);
  s.Stones->SetCollisionEvent(s.Stones->GetGroupID(), &rec);
  s.Stone(0, 0.5f);
  s.Stone(0, 1.5f);
  s.Stone(3, 0.5f);
  s.Run(1.0f);
  ASSERT_FALSE(rec.Log.empty());
  // Only whole groups B P* E, never one pair's callbacks inside another's.
  int open = 0;
  for (char c : rec.Log) {
    if (c == 'B') {
      EXPECT_EQ(open++, 0);
    } else if (c == 'P') {
      EXPECT_EQ(open, 1);
    } else {
      EXPECT_EQ(--open, 0);
    }
  }
  EXPECT_EQ(open, 0);
  EXPECT_GT(rec.Processed, 0);
  // Three touching pairs each step: ground-stone twice, stone-stone once.
  bool stoneStone = false;
  for (auto& p : rec.Pairs) stoneStone |= p.first != s.Floor && p.second != s.Floor;
  EXPECT_TRUE(stoneStone);
  EXPECT_GE(rec.Pairs.size(), 3u * 61u);
}

TEST(PhysicsContacts, DroppedPairOrContactLetsTheBoxFallThrough) {
  enum { Keep, DropPair, DropContact, NilEvent } modes[] = {Keep, DropPair, DropContact, NilEvent};
  for (auto mode : modes) {
    SCOPED_TRACE(mode);
    TContactScene s;
    TRecorder rec;
    rec.KeepPair = mode != DropPair;
    rec.KeepContact = mode != DropContact;
    s.Ground->SetCollisionEvent(s.Stones->GetGroupID(), mode == NilEvent ? nullptr : &rec);
    TKRBody* b = s.Stone(0, 0.6f);
    s.Run(1.5f);
    if (mode == Keep) {
      EXPECT_NEAR(Position(b).y, 0.5f, 0.02f);
    } else {
      EXPECT_LT(Position(b).y, -2.0f);
    }
    if (mode == DropPair) {
      EXPECT_EQ(rec.Log.find('P'), std::string::npos);  // no process after a dropped begin
    }
  }
}

TEST(PhysicsContacts, CollidableOffLetsTheBoxFallThrough) {
  TContactScene s;
  s.Ground->SetCollidable(s.Stones->GetGroupID(), false);
  TKRBody* b = s.Stone(0, 0.6f);
  s.Run(1.0f);
  EXPECT_LT(Position(b).y, -1.0f);
}

TEST(PhysicsContacts, ContactAveragingAndTouchDetection) {
  TContactScene s;
  s.Ground->SetFriction(s.Stones->GetGroupID(), 0, 0);  // lets the box slide freely
  TWKEvent watch;
  s.Ground->SetCollisionEvent(s.Stones->GetGroupID(), &watch);
  TKRBody* b = s.Stone(2, 0.5f);
  TKRBody* other = s.Stone(-5, 0.5f);
  watch.WatchBody(b);
  s.Run(0.3f);
  EXPECT_TRUE(watch.HasTouched());
  EXPECT_EQ(watch.FContactMarker, 255);
  EXPECT_EQ(watch.FContactMarker2, 255);

  // A body that stops being watched (it is going) keeps its touch noted; nothing sets it anew.
  watch.StopWatching();
  EXPECT_TRUE(watch.HasTouched());
  EXPECT_EQ(watch.FWatchedBody, nullptr);

  // Watching another body clears the flag; a step with its contacts sets it again.
  watch.WatchBody(other);
  EXPECT_FALSE(watch.HasTouched());
  watch.FContactMarker2 = 0;

  // A resting box on a flat face: the averaged point is under its centre, at the floor.
  s.Bodies.pop_back();  // only the box at x = 2 touches the ground now
  s.Run(0.2f);
  EXPECT_FALSE(watch.HasTouched());  // the watched body is gone
  EXPECT_GE(watch.FContactCount, 4);
  EXPECT_NEAR(watch.FPosition.x, 2, 0.01f);
  EXPECT_NEAR(watch.FPosition.y, 0, 0.01f);
  EXPECT_NEAR(watch.FPosition.z, 0, 0.01f);
  EXPECT_LT(D3DXVec3Length(&watch.FVelocity), 0.02f);
  EXPECT_EQ(watch.FContactMarker2, 255);

  // Sliding at 2 along x: the averaged velocity is the box's relative to the floor.
  b->SetVelocity({2, 0, 0});
  s.World.Update(1.0f / 61);
  const float sign = watch.FBody0 == b ? 1.0f : -1.0f;
  EXPECT_NEAR(watch.FVelocity.x * sign, 2, 0.05f);
  EXPECT_NEAR(watch.FVelocity.y, 0, 0.05f);

  // Outside a contact the speeds read 0.
  EXPECT_EQ(watch.GetContactNormalSpeed(), 0.0f);
  EXPECT_EQ(watch.GetContactTangentSpeed(1), 0.0f);
}

TEST(PhysicsContacts, PairEndWithoutContactsChangesNothing) {
  TZXMaterialEvent e;
  e.FVelocity = {1, 2, 3};
  e.FPosition = {4, 5, 6};
  e.FContactCount = 0;
  e.OnEnd();
  EXPECT_EQ(e.FVelocity, TKRVector(1, 2, 3));
  EXPECT_EQ(e.FPosition, TKRVector(4, 5, 6));
  EXPECT_EQ(e.FContactMarker, 0);
  EXPECT_FALSE(e.HasTouched());
}

TEST(PhysicsContacts, BodyDataMissingIsRaisedAfterTheStep) {
  TContactScene s;
  TRecorder rec;
  s.Ground->SetCollisionEvent(s.Stones->GetGroupID(), &rec);
  TKRBody* faller = s.Stone(10, 5);
  // A body made without TKRBody has no user data.
  NewtonBody* raw = NewtonCreateBody(s.World.GetHandle(), s.Box->GetCollision());
  NewtonBodySetMassMatrix(raw, 1, 1, 1, 1);
  NewtonBodySetMaterialGroupID(raw, s.Stones->GetGroupID());
  const TKRMatrix on = At(0, 0.5f, 0);
  NewtonBodySetMatrix(raw, &on.m[0][0]);
  const float y0 = Position(faller).y;
  try {
    s.World.Update(0.05f);  // three steps
    FAIL() << "no error";
  } catch (const EKRError& e) {
    EXPECT_STREQ(e.what(), "Body Data Missing");
  }
  // The first step ran to its end (the other body moved); the remaining sub-steps did not.
  const float y1 = Position(faller).y;
  EXPECT_LT(y1, y0);
  EXPECT_GT(y1, y0 - 0.01f);
  // The world stays usable.
  NewtonDestroyBody(s.World.GetHandle(), raw);
  s.World.Update(0.05f);
  EXPECT_LT(Position(faller).y, y1);
}

}  // namespace
