// The level start, the stone sequence, the spawn points, and the held stone on real physics:
// dropping by Space and by a touch, settling before the next stone, the exchange.
#include <gtest/gtest.h>

#include <set>

#include "platform/win32/win32.h"

#include "tests/unit/play_fixture.h"

namespace {

const TTestKind kBox{1, 1, 0};
const TTestKind kBar{2, 3, 0};
const TTestKind kT{4, 4, 0};

std::vector<int> Sequence(int from, int to) {
  std::vector<int> v;
  for (int i = from; i <= to; ++i) v.push_back(StoneSequence[i]);
  return v;
}

using Play = TPlayFixture;

// ---------------------------------------------------------------------------- the sequence

TEST_F(Play, ListedStonesAreCutByTheLimitAndTheRestEnds) {
  SetKinds({kBox, kBar, kT});
  SetStones({1, 2, 3, 1, 2, 3, 1, 2, 3, 1}, -7);
  StoneSequence[3] = 1;  // an exchange of the last attempt is undone
  Game.BuildStoneSequence();
  EXPECT_EQ(Sequence(1, 8), (std::vector<int>{1, 2, 3, 1, 2, 3, 1, 0}));
  EXPECT_EQ(Sequence(9, 255), std::vector<int>(247, 0));
  EXPECT_EQ(Level.StoneCount, 7);
  EXPECT_EQ(Level.StoneLimit, -7);  // a negative limit stays negative
}

TEST_F(Play, RandomKindsFillUpToTheLimit) {
  SetKinds({kBox, kBar, kT, kBox});
  SetStones({3, 3, 3}, 250);
  Game.BuildStoneSequence();
  EXPECT_EQ(Sequence(1, 3), (std::vector<int>{3, 3, 3}));
  std::set<int> seen;
  for (int i = 4; i <= 250; ++i) {
    ASSERT_GE(StoneSequence[i], 1) << i;
    ASSERT_LE(StoneSequence[i], 4) << i;
    seen.insert(StoneSequence[i]);
  }
  EXPECT_EQ(seen.size(), 4u);
  EXPECT_EQ(Sequence(251, 255), std::vector<int>(5, 0));

  // The same seed gives the same sequence; another seed another one.
  const std::vector<int> first = Sequence(1, 255);
  RandSeed = 12345;
  Game.BuildStoneSequence();
  EXPECT_EQ(Sequence(1, 255), first);
  RandSeed = 999;
  Game.BuildStoneSequence();
  EXPECT_NE(Sequence(1, 255), first);
}

TEST_F(Play, NoRepeatNeverGivesTheSameKindTwiceAndWrapsToTheFirstKind) {
  Level.NoRepeat = true;
  for (int kinds : {1, 2, 3}) {
    SCOPED_TRACE(testing::Message() << kinds << " kinds");
    std::vector<TTestKind> k(kinds, kBox);
    SetKinds(k);
    SetStones({kinds}, 250);  // the last listed stone counts as the one before
    for (std::uint32_t seed : {1u, 77u, 4242u}) {
      RandSeed = seed;
      Game.BuildStoneSequence();
      for (int i = 2; i <= 250; ++i) {
        ASSERT_GE(StoneSequence[i], 1) << i;
        ASSERT_LE(StoneSequence[i], kinds) << i;  // the wrap never passes the last kind
        if (kinds > 1) {
          ASSERT_NE(StoneSequence[i], StoneSequence[i - 1]) << i;
        }
      }
      if (kinds == 1) {
        EXPECT_EQ(Sequence(1, 250), std::vector<int>(250, 1));
      }
    }
  }
}

TEST_F(Play, TemplateStonesSinkByTheSwapPercent) {
  SetKinds({kBox, kBar, kT});
  SetStones({1, 2});
  Level.IsTemplateLevel = true;
  Level.ExchangeAllowed = true;
  ModelStoneCount = 6;
  const int model[] = {1, 2, 3, 1, 2, 3};
  for (int i = 1; i <= 6; ++i) ModelStoneKinds[i] = static_cast<std::int8_t>(model[i - 1]);
  struct Case {
    int percent;
    bool exchange;
    std::vector<int> expect;
  } cases[] = {
      {0, true, {1, 2, 3, 1, 2, 3, 0}},
      {100, true, {1, 2, 3, 3, 1, 2, 0}},  // the last stone moves to position 3, the rest up by one
      {100, false, {1, 2, 3, 1, 2, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.percent << "% exchange " << c.exchange);
    SwapPercent = static_cast<std::uint8_t>(c.percent);
    Level.ExchangeAllowed = c.exchange;
    Level.StoneLimit = 250;
    Game.BuildStoneSequence();
    EXPECT_EQ(Sequence(1, 7), c.expect);
    EXPECT_EQ(Sequence(8, 255), std::vector<int>(248, 0));
    EXPECT_EQ(Level.StoneLimit, 6);
    EXPECT_EQ(Level.RequiredStones, 6);
  }
}

TEST_F(Play, TemplateKindsTheLevelDoesNotHaveEndTheSequence) {
  SetKinds({kBox, kBar});
  SetStones({});
  Level.IsTemplateLevel = true;
  ModelStoneCount = 3;
  ModelStoneKinds[1] = 2;
  ModelStoneKinds[2] = 7;  // no such kind in this level
  ModelStoneKinds[3] = 1;
  Game.BuildStoneSequence();
  EXPECT_EQ(Sequence(1, 3), (std::vector<int>{2, 0, 1}));
}

// ---------------------------------------------------------------------------- spawn points

TEST_F(Play, FirstSpawnIsTwoAboveTheSockleTopPlusHalfTheStone) {
  struct Case {
    TTestKind kind;
    float y;
  } cases[] = {{kBox, 2.5f}, {kBar, 2.5f}, {kT, 3.0f}};  // T: 2 units high
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.Shape);
    SetKinds({c.kind});
    SetStones({1});
    Game.BuildStoneSequence();
    Game.InitSpawnPosition();
    EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][0], 0);
    EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][1], c.y);
    EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][2], 0);
    EXPECT_FLOAT_EQ(HeldStoneMatrix.m[0][0], 1);  // never rotated
  }
}

TEST_F(Play, NextSpawnIsOverTheTopStoneWithJitter) {
  SetKinds({kBox, kT});
  SetStones({1, 2, 1}, 3);
  Game.BuildStoneSequence();
  PlacedCount = 1;
  TowerHeight = 3;

  TopStoneIndex = 0;  // no top stone yet: over the centre, no draw
  std::uint32_t seed = RandSeed;
  Game.ComputeNextSpawn(false);
  EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][1], 0.75f + 3 + 2);  // T reaches 0.75 below its centre
  EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][0], 0);
  EXPECT_EQ(RandSeed, seed);

  TopStoneIndex = 1;
  D3DXMatrixTranslation(&StoneMatrices[1], 1.0f, 2.5f, 0.75f);
  std::set<int> offsets;
  for (int i = 0; i < 200; ++i) {
    Game.ComputeNextSpawn(false);
    const float dx = (HeldStoneMatrix.m[3][0] - 1.0f) * 10;
    ASSERT_NEAR(dx, std::nearbyint(dx), 1e-4);
    offsets.insert(static_cast<int>(std::nearbyint(dx)));
    ASSERT_FLOAT_EQ(HeldStoneMatrix.m[3][2], 0.75f);
  }
  EXPECT_EQ(offsets, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));

  // Keeping the position still draws the jitter, and uses the next stone's depth.
  D3DXMatrixTranslation(&HeldStoneMatrix, -2, 9, 1.5f);
  PlacedCount = 2;  // next is a box: 0.5 below its origin
  seed = RandSeed;
  Game.ComputeNextSpawn(true);
  EXPECT_NE(RandSeed, seed);
  EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][0], -2);
  EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][1], 5.5f);
  EXPECT_FLOAT_EQ(HeldStoneMatrix.m[3][2], 1.5f);

  // Past the end of the sequence nothing changes.
  PlacedCount = 3;
  const TD3DXMatrix before = HeldStoneMatrix;
  Game.ComputeNextSpawn(false);
  EXPECT_EQ(std::memcmp(&before, &HeldStoneMatrix, sizeof before), 0);
}

// ---------------------------------------------------------------------------- level start

TEST_F(Play, StartLevelResetsTheAttemptAndHandsTheFirstStone) {
  SetKinds({kBox, kBar});
  SetStones({2, 1});
  Level.StartPoints = 7;
  Game.StartLevel();
  // A failed attempt with stones on the tower...
  Hold(DIK_SPACE);
  Frame();
  Hold(DIK_SPACE, false);
  ASSERT_EQ(PlacedCount, 1);
  FailedStone = 1;
  FailReason = 0;
  Points = 1;
  // ...is cleared by the next start.
  Game.StartLevel();
  EXPECT_EQ(PlacedCount, 0);
  EXPECT_EQ(StoneBodies[1], nullptr);
  EXPECT_EQ(FailedStone, 0);
  EXPECT_EQ(FailReason, 255);
  EXPECT_EQ(Points, 7);
  EXPECT_TRUE(DropArmed);
  EXPECT_TRUE(NextStoneAllowed);
  EXPECT_FLOAT_EQ(NextStoneFade, 255.3f);
  EXPECT_EQ(Sequence(1, 2), (std::vector<int>{2, 1}));
  ASSERT_NE(HeldStoneBody, nullptr);
  float m, ixx, iyy, izz;
  HeldStoneBody->GetMassMatrix(m, ixx, iyy, izz);
  EXPECT_FLOAT_EQ(m, 3);  // the bar
  EXPECT_FLOAT_EQ(izz, 3);
  EXPECT_FLOAT_EQ(Pos(HeldStoneBody.get()).y, 2.5f);
}

TEST_F(Play, LevelStartSounds) {
  SetKinds({kBox});
  SetStones({1});
  struct Case {
    bool soundOn, ownLoop;
    std::vector<int> expect;
  } cases[] = {{true, false, {SOUND_LEVEL_START}},
               {true, true, {SOUND_LEVEL_START, SOUND_LEVEL_LOOP}},
               {false, true, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "sound " << c.soundOn << " own loop " << c.ownLoop);
    SoundOn = c.soundOn;
    OwnLoopSound = c.ownLoop;
    Game.StartLevel();
    EXPECT_EQ(TakeSounds(), c.expect);
  }
  // Music that cannot start switches the music off at once.
  MusicChoice = ActiveMusicChoice = 2;
  const DWORD start = GetTickCount();
  Game.StartLevel();
  EXPECT_EQ(MusicChoice, 0);
  EXPECT_EQ(ActiveMusicChoice, 0);
  EXPECT_LT(GetTickCount() - start, 1000u);
  // Without sound a drop is silent too.
  Hold(DIK_SPACE);
  Frame();
  EXPECT_EQ(PlacedCount, 1);
  EXPECT_EQ(TakeSounds(), std::vector<int>{});
}

// R over a tower, after the tutorial's only step has run out: the new attempt runs the script
// again with its key-help lines, and its goal relative to the tower is taken from the empty
// sockle, not from the tower the attempt before left.
TEST_F(Play, RAfterATowerStartsTheTutorialAgainOverTheEmptySockle) {
  SetKinds({kBox});
  SetStones({1, 1, 1, 1, 1, 1});
  LanguageCount = 1;
  Language = 0;
  LevelMessages.Clear();
  LevelMessages.Add("BUILD TWO HIGH;;;0");
  MessageCounts[0] = 1;
  MessageCounts[1] = MessageCounts[2] = 0;
  Tutorial.Script.Clear();
  Tutorial.Script.Add("0;200;0;0;2;0;0;0;0;");  // 200 ms, then the height goal stays 2 above the tower
  Tutorial.HasScript = true;
  Game.StartLevel();
  EXPECT_FLOAT_EQ(Level.MinHeight, 2);
  EXPECT_EQ(MenuLineCount, 12);
  for (float y : {0.5f, 1.5f, 2.5f}) PlaceStone(1, 2, y);  // beside the held stone
  Run(0.5f);
  ASSERT_NEAR(TowerHeight, 3, 0.05f);
  ASSERT_FALSE(Tutorial.Active);  // the script has run out

  Hold(DIK_R);
  Frame();
  Hold(DIK_R, false);
  ASSERT_TRUE(RunUntil([] { return GameState == GS_LEVEL_FADE_IN; }, 3));
  EXPECT_EQ(PlacedCount, 0);
  EXPECT_TRUE(Tutorial.Active);
  EXPECT_FLOAT_EQ(Level.MinHeight, 2);
  EXPECT_EQ(MenuLineCount, 12);
  EXPECT_EQ(MenuLines[10].Text, "<RETURN> - NEXT SENTENCE");
}

TEST_F(Play, AscendingLevelKeepsItsSequenceAndSpawnPoint) {
  SetKinds({kBox, kBar});
  SetStones({1, 2, 1, 2});
  AscendingMode = true;
  // The first attempt after the level load spawns over the sockle, whatever the spawn matrix
  // held before (the program starts it all zero).
  HeldStoneMatrix = TD3DXMatrix{};
  Game.StartLevel();
  ASSERT_NE(HeldStoneBody, nullptr);
  EXPECT_FLOAT_EQ(Pos(HeldStoneBody.get()).x, 0);
  EXPECT_NEAR(Pos(HeldStoneBody.get()).y, 2.5f, 1e-4);  // 2 above the sockle, by half the box
  StoneSequence[1] = 2;  // exchanged in the previous attempt
  StoneSequence[2] = 1;
  D3DXMatrixTranslation(&HeldStoneMatrix, 1.5f, 6, 0);  // where the last held stone was
  Game.StartLevel();
  EXPECT_EQ(Sequence(1, 4), (std::vector<int>{2, 1, 1, 2}));
  ASSERT_NE(HeldStoneBody, nullptr);
  EXPECT_FLOAT_EQ(Pos(HeldStoneBody.get()).x, 1.5f);
  EXPECT_FLOAT_EQ(Pos(HeldStoneBody.get()).y, 6);
}

// ---------------------------------------------------------------------------- the held stone

TEST_F(Play, HeldStoneHangsOnItsSpringUntilSpaceDropsIt) {
  SetKinds({kBox});
  SetStones({1, 1});
  Game.StartLevel();
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_LEVEL_START});
  Run(1.5f);
  ASSERT_NE(HeldStoneBody, nullptr);
  EXPECT_EQ(PlacedCount, 0);
  // Pulled by 9.81 against springs of 100 per unit: 0.0981 below its target.
  EXPECT_NEAR(Pos(HeldStoneBody.get()).y, 2.5f - 0.0981f, 0.01f);

  Hold(DIK_SPACE);
  Frame();
  EXPECT_EQ(PlacedCount, 1);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_DROP});
  EXPECT_EQ(HeldStoneBody, nullptr);
  ASSERT_NE(StoneBodies[1], nullptr);
  EXPECT_FALSE(DropArmed);
  EXPECT_FALSE(NextStoneAllowed);
  EXPECT_FLOAT_EQ(NextStoneFade, -100);

  // It falls and settles on the sockle (top at 0).
  Run(3);
  const TD3DXVector3 p = Pos(StoneBodies[1].get());
  EXPECT_NEAR(p.y, 0.5f, 0.03f);
  EXPECT_NEAR(p.x, 0, 0.05f);
  const TKRVector v = StoneBodies[1]->GetVelocity();
  EXPECT_LT(D3DXVec3Length(&v), 0.05f);

  // Space still held: the next stone came but is not dropped until Space was released.
  ASSERT_NE(HeldStoneBody, nullptr);
  EXPECT_EQ(PlacedCount, 1);
  Hold(DIK_SPACE, false);
  Frame();
  Hold(DIK_SPACE);
  Frame();
  EXPECT_EQ(PlacedCount, 2);
}

TEST_F(Play, TouchingTheTowerDropsTheStone) {
  SetKinds({kBox});
  SetStones({1, 1});
  Game.StartLevel();
  Run(0.5f);
  MoveTarget(0, 0.2f, 0);  // into the sockle
  TakeSounds();
  ASSERT_TRUE(RunUntil([] { return PlacedCount == 1; }, 2));
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_TOUCH_DROP});
  EXPECT_EQ(HeldStoneBody, nullptr);
  EXPECT_TRUE(StoneContactEvent->HasTouched());  // still noted for the rest of the frame's rules
  // The stone had not reached the target: it was dropped by the touch at the sockle's top.
  EXPECT_GT(Pos(StoneBodies[1].get()).y, 0.3f);
  Run(2);
  EXPECT_NEAR(Pos(StoneBodies[1].get()).y, 0.5f, 0.03f);

  // The next stone touches the placed one and is dropped onto it.
  ASSERT_NE(HeldStoneBody, nullptr);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_NEXT_STONE});
  EXPECT_FALSE(StoneContactEvent->HasTouched());  // the new stone is watched afresh
  MoveTarget(0, 0.8f, 0);
  ASSERT_TRUE(RunUntil([] { return PlacedCount == 2; }, 2));
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_TOUCH_DROP});
  Run(2);
  EXPECT_NEAR(Pos(StoneBodies[2].get()).y, 1.5f, 0.05f);
}

TEST_F(Play, TouchingTheGroundDoesNotDropTheStoneButFailsTheAttempt) {
  SetKinds({kBox});
  SetStones({1});
  Game.StartLevel();
  MoveTarget(5, 2.5f, 0);  // beside the sockle...
  Run(1);
  TakeSounds();
  MoveTarget(5, -1.4f, 0);  // ...down onto the ground (top at -2)
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 3));
  EXPECT_EQ(PlacedCount, 0);
  EXPECT_EQ(FailedStone, 255);
  EXPECT_EQ(FailReason, 0);
  EXPECT_EQ(HeldStoneBody, nullptr);  // the held stone vanishes
  EXPECT_EQ(GroundContactEvent->FContactMarker2, 0);
  EXPECT_FALSE(StoneContactEvent->HasTouched());
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_GROUND_FAIL});
}

TEST_F(Play, NextStoneWaitsUntilTheLastOneSettled) {
  SetKinds({kBox});
  SetStones({1, 1, 1});
  Game.StartLevel();
  D3DXMatrixTranslation(&HeldStoneMatrix, 0, 6, 0);  // a long fall
  Game.CreateHeldStone();
  Hold(DIK_SPACE);
  Frame();
  Hold(DIK_SPACE, false);
  ASSERT_EQ(PlacedCount, 1);

  // While it falls nothing comes; the next stone comes only after 0.3 s at rest.
  int fallingFrames = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        if (StoneBodies[1]->GetVelocity().y < -0.5f) {
          ++fallingFrames;
          EXPECT_FALSE(NextStoneAllowed);
          EXPECT_EQ(HeldStoneBody, nullptr);
        }
        return NextStoneAllowed;
      },
      5));
  EXPECT_GT(fallingFrames, 20);
  EXPECT_NEAR(Pos(StoneBodies[1].get()).y, 0.5f, 0.05f);
  // The next spawn point is 2 above the tower for the next stone's shape, over the centre.
  EXPECT_NEAR(HeldStoneMatrix.m[3][1], 0.5f + TowerHeight + 2, 1e-3f);  // measured a frame before
  ASSERT_TRUE(RunUntil([] { return HeldStoneBody != nullptr; }, 1));
}

TEST_F(Play, StoneBobbingUpwardsDoesNotCountAsSettled) {
  SetKinds({kBox});
  SetStones({1, 1});
  Game.StartLevel();
  Hold(DIK_SPACE);
  Frame();
  ASSERT_EQ(PlacedCount, 1);
  struct Step {
    float vy;
    float seconds;
    bool allowed;
  } steps[] = {{0.9f, 0.2f, false}, {1.0f, 0.0f, false}, {-0.4f, 0.2f, false},
               {-0.5f, 0.0f, false}, {0, 0.2f, false},   {0, 0.15f, true}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.vy);
    const int n = std::max(1, static_cast<int>(std::lround(s.seconds / Dt)));
    for (int i = 0; i < n; ++i) {
      StoneBodies[1]->SetVelocity({0, s.vy, 0});
      Game.WaitStoneSettled();
    }
    EXPECT_EQ(NextStoneAllowed, s.allowed);
  }
}

TEST_F(Play, DroppedStoneKeepsTheHeldVelocityAndLosesItsSpin) {
  SetKinds({kBox});
  SetStones({1});
  Game.StartLevel();
  HeldStoneBody->SetVelocity({2, 0.5f, -1});
  HeldStoneBody->SetOmega({0, 0, 4});
  Hold(DIK_SPACE);
  Game.DropStone();
  ASSERT_EQ(PlacedCount, 1);
  const TKRVector v = StoneBodies[1]->GetVelocity(), w = StoneBodies[1]->GetOmega();
  EXPECT_FLOAT_EQ(v.x, 2);
  EXPECT_FLOAT_EQ(v.y, 0.5f);
  EXPECT_FLOAT_EQ(v.z, -1);
  EXPECT_FLOAT_EQ(D3DXVec3Length(&w), 0);
}

TEST_F(Play, PointsAfterDropsNeverFallBelowOne) {
  SetKinds({{1, 1, -5}, {1, 1, 3}, {1, 1, 0}});
  SetStones({1, 2, 1, 2, 2, 3});
  Level.StartPoints = 2;
  Game.StartLevel();
  const int expect[] = {1, 4, 1, 4, 7, 7};
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(RunUntil([] { return HeldStoneBody != nullptr && DropArmed; }, 5)) << i;
    MoveTarget(0, HeldStoneMatrix.m[3][1], 0);  // over the centre, so that the tower stands
    Run(0.5f);
    Hold(DIK_SPACE);
    Frame();
    Hold(DIK_SPACE, false);
    ASSERT_EQ(PlacedCount, i + 1);
    EXPECT_EQ(Points, expect[i]) << "after drop " << i + 1;
  }
  // Even a start below 1 is lifted by the first drop.
  Level.StartPoints = -20;
  Game.StartLevel();
  Hold(DIK_SPACE);
  Frame();
  EXPECT_EQ(Points, 1);
}

TEST_F(Play, LevelWithoutStonesNeverDropsKindZero) {
  SetKinds({kBox});
  SetStones({});
  Level.IsTemplateLevel = true;  // an empty template and list
  ModelStoneCount = 0;
  Game.StartLevel();
  EXPECT_EQ(StoneSequence[1], 0);
  EXPECT_EQ(HeldStoneBody, nullptr);
  Hold(DIK_SPACE);
  Run(0.5f);
  Game.DropStone();
  EXPECT_EQ(PlacedCount, 0);
  EXPECT_EQ(StoneBodies[1], nullptr);
}

TEST_F(Play, KindWithoutAShapeIsNeverHeldNorDropped) {
  SetKinds({kBox, kBox});
  KindCollisions[2].reset();  // its collision file could not be read
  SetStones({2, 1});
  Game.StartLevel();
  EXPECT_EQ(HeldStoneBody, nullptr);
  Hold(DIK_SPACE);
  Run(0.2f);
  EXPECT_EQ(PlacedCount, 0);
}

// ---------------------------------------------------------------------------- the exchange

TEST_F(Play, ExchangeSwapsTheNextTwoOncePerPress) {
  SetKinds({kBox, kBar, kT});
  SetStones({1, 2, 3});
  Level.ExchangeAllowed = true;
  Game.StartLevel();
  MoveTarget(1.0f, 3.0f, 0);
  Run(1);
  const float x = Pos(HeldStoneBody.get()).x;

  TakeSounds();
  Hold(DIK_TAB);
  Run(0.5f);  // held for many frames: one exchange
  EXPECT_EQ(Sequence(1, 3), (std::vector<int>{2, 1, 3}));
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_EXCHANGE});
  ASSERT_NE(HeldStoneBody, nullptr);
  float m, i1, i2, i3;
  HeldStoneBody->GetMassMatrix(m, i1, i2, i3);
  EXPECT_FLOAT_EQ(m, 3);  // now the bar is held
  // Spawned at the old stone's x and z, for its own shape above the tower, unrotated.
  const TD3DXMatrix& spawn = HeldStoneTarget;
  EXPECT_NEAR(spawn.m[3][0], x, 0.01f);
  EXPECT_FLOAT_EQ(spawn.m[3][1], 0.5f + 2);
  EXPECT_FLOAT_EQ(spawn.m[1][1], 1);

  Hold(DIK_TAB, false);
  Frame();
  Hold(DIK_TAB);
  Frame();
  EXPECT_EQ(Sequence(1, 3), (std::vector<int>{1, 2, 3}));  // a new press swaps back
}

TEST_F(Play, ExchangeNeedsAHeldStoneAStoneBehindItAndARunningAttempt) {
  SetKinds({kBox, kBar});
  Level.ExchangeAllowed = true;
  struct Case {
    const char* name;
    std::vector<int> stones;
    void (*setup)();
  } cases[] = {
      {"last stone of the sequence", {1}, [] {}},
      {"attempt failed, held stone gone", {1, 2}, [] {
         FailedStone = 255;
         HeldStoneBody.reset();
       }},
      {"next stone still fading in", {1, 2}, [] { NextStoneFade = 120; }},
      {"no held body", {1, 2}, [] { HeldStoneBody.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetStones(c.stones, static_cast<int>(c.stones.size()));
    Game.StartLevel();
    c.setup();
    const std::vector<int> before = Sequence(1, 3);
    const TKRBody* held = HeldStoneBody.get();
    Game.ExchangeStone();
    EXPECT_EQ(Sequence(1, 3), before);
    EXPECT_EQ(HeldStoneBody.get(), held);
    EXPECT_FALSE(ExchangeLatch);
  }
}

}  // namespace

// Every sample shape, a single box as well as a compound or a cylinder, that comes down beside
// the sockle fails the attempt by its ground contact.
TEST_F(Play, EveryStoneShapeOnTheGroundFailsTheAttempt) {
  for (int shape = 1; shape <= SAMPLE_STONE_SHAPES; ++shape) {
    SCOPED_TRACE(testing::Message() << "shape " << shape);
    SetKinds({{shape, 1, 0}});
    SetStones({1, 1});
    Game.StartLevel();
    PlaceStone(1, 6, 3);
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 3));
    EXPECT_EQ(FailReason, 0);
  }
}
