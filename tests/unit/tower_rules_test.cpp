// The tower's rules: measuring height, extent and tilt; goals; every way an attempt fails; the
// stability countdown, success, score, records and the unlocked range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "tests/unit/play_fixture.h"

namespace {

const TTestKind kBox{1, 1, 0};
const TTestKind kBar{2, 3, 0};

class Tower : public TPlayFixture {
 protected:
  void SetUp() override {
    TPlayFixture::SetUp();
    SetKinds({kBar, kBox, kBox});
    Level.TiltPoints[2] = 3;
    Level.TiltPoints[3] = 5;
    SetStones({2, 2, 2});
    Level.Number = 4;
    Game.StartLevel();
    TakeSounds();
  }
  // Only placed stones: the hand is empty and the sequence used up after them.
  void NoMoreStones() {
    Game.SetGameOver(255);  // frees the held body the simple way
    FailedStone = 0;
    FailReason = 255;
    FailZoomOut = false;
    for (int i = PlacedCount + 1; i <= MAX_STONES; ++i) StoneSequence[i] = 0;
    TakeSounds();
  }
};

// ---------------------------------------------------------------------------- measuring

TEST_F(Tower, MeasuresHeightSidesTopStoneAndTilt) {
  Game.DrawPlacedStones();  // no stones: all 0, nothing fails
  EXPECT_EQ(TowerHeight, 0);
  EXPECT_EQ(TowerLeft, 0);
  EXPECT_EQ(TowerRight, 0);
  EXPECT_EQ(TiltBonus, 0);
  EXPECT_EQ(FailedStone, 0);

  PlaceStone(1, 0, 0.5f);           // bar: x -1.5..1.5, y 0..1
  PlaceStone(2, -1, 1.5f, 0, 45);   // box turned 45 degrees: tilted, 3 points
  PlaceStone(3, 2, 1.5f, 0, 30);    // box turned 30 degrees: tilted, 5 points
  PlaceStone(2, 0, 3.0f, 0, 90);    // box turned 90 degrees: not tilted
  Game.DrawPlacedStones();
  EXPECT_NEAR(TowerHeight, 3.5f, 1e-5f);
  EXPECT_EQ(TopStoneIndex, 4);
  EXPECT_NEAR(TowerLeft, -1 - std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(TowerRight, 2 + 0.5f * (std::cos(0.5236f) + std::sin(0.5236f)), 1e-4f);
  EXPECT_EQ(TiltBonus, 8);
  EXPECT_EQ(FailedStone, 0);
  const TD3DXMatrix m = StoneBodies[2]->GetMatrix();
  EXPECT_EQ(std::memcmp(&StoneMatrices[2], &m, sizeof m), 0);

  // Recomputed every frame: a stone that lies flat again loses its points.
  TD3DXMatrix flat;
  D3DXMatrixTranslation(&flat, -1, 1.5f, 0);
  StoneBodies[2]->SetMatrix(flat);
  Game.DrawPlacedStones();
  EXPECT_EQ(TiltBonus, 5);
  EXPECT_NEAR(TowerLeft, -1.5f, 1e-5f);

  // The top stone is only replaced by a higher vertex.
  StoneBodies[4].reset();
  Game.DrawPlacedStones();
  EXPECT_NEAR(TowerHeight, 1.5f + std::sqrt(0.5f) * std::cos(0.2618f), 1e-3f);
  EXPECT_EQ(TopStoneIndex, 3);
}

TEST_F(Tower, MinAndMaxGoalsWithTheRoundedHeight) {
  // A goal of 10 in the level file is stored as 9.52; the height is rounded, halves to even.
  struct Case {
    const char* what;
    float minHeight, maxHeight, minLeft, maxLeft, minRight, maxRight;
    float height, left, right;
    bool missing, violated;
  } cases[] = {
      {"no goals", 0, 0, 0, 0, 0, 0, 20, -20, 20, false, false},
      {"height 9.49 misses 10", 9.52f, 0, 0, 0, 0, 0, 9.49f, 0, 0, true, false},
      {"height 9.5 reaches 10", 9.52f, 0, 0, 0, 0, 0, 9.5f, 0, 0, false, false},
      {"height 9.5 exceeds a maximum of 10", 0, 9.52f, 0, 0, 0, 0, 9.5f, 0, 0, false, true},
      {"height 9.49 keeps a maximum of 10", 0, 9.52f, 0, 0, 0, 0, 9.49f, 0, 0, false, false},
      {"left reached", 0, 0, -2, 0, 0, 0, 0, -2.01f, 0, false, false},
      {"left missed", 0, 0, -2, 0, 0, 0, 0, -2, 0, true, false},
      {"left exceeded", 0, 0, 0, -3, 0, 0, 0, -3.01f, 0, false, true},
      {"right reached", 0, 0, 0, 0, 2, 0, 0, 0, 2.01f, false, false},
      {"right missed", 0, 0, 0, 0, 2, 0, 0, 0, 2, true, false},
      {"right exceeded", 0, 0, 0, 0, 0, 3, 0, 0, 3.01f, false, true},
      {"goals within 0.5 of the centre are off", 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Level.MinHeight = c.minHeight;
    Level.MaxHeight = c.maxHeight;
    Level.MinLeft = c.minLeft;
    Level.MaxLeft = c.maxLeft;
    Level.MinRight = c.minRight;
    Level.MaxRight = c.maxRight;
    TowerHeight = c.height;
    TowerLeft = c.left;
    TowerRight = c.right;
    Game.DrawGoalMarkers();
    EXPECT_EQ(MinGoalMissing, c.missing);
    EXPECT_EQ(MaxGoalViolated, c.violated);
  }
}

TEST_F(Tower, SideMarkersFollowTheNextStonesHeightAtTwoUnitsASecond) {
  D3DXMatrixTranslation(&HeldStoneMatrix, 0, 1, 0);
  GoalMarkerY = 0;
  Game.DrawGoalMarkers();
  EXPECT_NEAR(GoalMarkerY, 2 * Dt, 1e-6f);
  for (int i = 0; i < 60; ++i) Game.DrawGoalMarkers();
  EXPECT_FLOAT_EQ(GoalMarkerY, 1);  // never past it
  D3DXMatrixTranslation(&HeldStoneMatrix, 0, -1, 0);
  StableTime = 0.1f;  // the countdown holds the markers
  Game.DrawGoalMarkers();
  EXPECT_FLOAT_EQ(GoalMarkerY, 1);
  StableTime = 0;
  Game.DrawGoalMarkers();
  EXPECT_NEAR(GoalMarkerY, 1 - 2 * Dt, 1e-6f);
}

// ---------------------------------------------------------------------------- failures

TEST_F(Tower, EachFailure) {
  struct Case {
    const char* what;
    std::function<void()> setUp;
    float seconds;  // of rules frames until it must have failed
    int stone, reason, sound;
  } cases[] = {
      {"ground contact",
       [] { GroundContactEvent->FContactMarker2 = 255; }, Dt, 255, 0, SOUND_GROUND_FAIL},
      {"lowest vertex at -3",
       [this] {
         PlaceStone(2, 0, 0.5f);
         PlaceStone(2, 5, -2.5f);
       },
       Dt, 2, 9, SOUND_FAIL},
      {"ascending order broken by 0.49",
       [this] {
         AscendingMode = true;
         PlaceStone(2, 0, 0.5f);
         PlaceStone(2, 0, 0.99f);
       },
       Dt, 2, 10, SOUND_FAIL},
      {"maximum height exceeded for more than 2 s of a calm tower",
       [this] {
         Level.MaxHeight = 1.52f;
         PlaceStone(2, 0, 0.5f);
         PlaceStone(2, 0, 1.5f);
       },
       2.1f, 255, 255, SOUND_FAIL},
      {"out of stones with a goal missed, 2.5 s after the last drop",
       [this] {
         Level.MinHeight = 4.52f;
         PlaceStone(2, 0, 0.5f);
         NoMoreStones();
       },
       2.55f, 1, 255, SOUND_FAIL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AscendingMode = false;
    Game.StartLevel();
    Level.MaxHeight = Level.MinHeight = 0;
    c.setUp();
    TakeSounds();
    if (c.seconds > Dt) {
      RunRules(c.seconds - 0.15f);
      EXPECT_EQ(FailedStone, 0) << "failed too early";
    }
    RunRules(c.seconds > Dt ? 0.15f : Dt);
    EXPECT_EQ(FailedStone, c.stone);
    EXPECT_EQ(FailReason, c.reason);
    EXPECT_EQ(MessageDue, 255);
    std::vector<int> sounds = TakeSounds();
    EXPECT_NE(std::find(sounds.begin(), sounds.end(), c.sound), sounds.end());
    if (c.stone == 255) {
      EXPECT_LT(FailTime, FrameTick);  // the end delay may start in the next frame
    }
    if (c.reason == 0) {
      EXPECT_EQ(FailTime, FrameTick - 1);
      EXPECT_EQ(ShakeDeadline, FrameTick + 500u);
    }
    if (c.stone != 1) {  // the stone rules' failures end the held stone and zoom out
      EXPECT_EQ(HeldStoneBody, nullptr);
      EXPECT_TRUE(FailZoomOut);
    }
    // Nothing fails twice: later tests leave the failure as it is.
    const std::uint8_t stone = FailedStone, reason = FailReason;
    GroundContactEvent->FContactMarker2 = 255;
    RunRules(0.2f);
    EXPECT_EQ(FailedStone, stone);
    EXPECT_EQ(FailReason, reason);
  }
}

TEST_F(Tower, NearMissesDoNotFail) {
  PlaceStone(2, 0, 0.5f);
  PlaceStone(2, 5, -2.49f);  // lowest vertex at -2.99
  Game.DrawPlacedStones();
  EXPECT_EQ(FailedStone, 0);

  Game.StartLevel();
  AscendingMode = true;
  PlaceStone(2, 0, 0.5f);
  PlaceStone(2, 0, 1.0f);  // exactly 0.5 higher
  RunRules(0.5f);
  EXPECT_EQ(FailedStone, 0);
}

TEST_F(Tower, AMovingTowerRestartsTheViolationTime) {
  Level.MaxHeight = 1.52f;
  PlaceStone(2, 0, 0.5f);
  PlaceStone(2, 0, 1.5f);
  RunRules(1.5f);
  EXPECT_GT(MaxGoalViolationTime, 1.4f);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_WARNING});
  StoneBodies[2]->SetVelocity({0, 0, Level.SpeedLimit});
  RulesFrame();  // measures the speed
  RulesFrame();  // a tower moving at the speed limit or faster is not calm
  EXPECT_EQ(MaxGoalViolationTime, 0);
  StoneBodies[2]->SetVelocity({0, 0, 0});
  RunRules(1.9f);
  EXPECT_EQ(FailedStone, 0);
  RunRules(0.2f);
  EXPECT_EQ(FailedStone, 255);
}

TEST_F(Tower, GroundWinsOverALongViolationInTheSameFrame) {
  MaxGoalViolationTime = 2.5f;
  GroundContactEvent->FContactMarker2 = 255;
  Game.DrawPlacedStones();
  EXPECT_EQ(FailReason, 0);
  EXPECT_EQ(FailedStone, 255);
  EXPECT_EQ(GroundContactEvent->FContactMarker2, 0);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_GROUND_FAIL});
}

TEST_F(Tower, FailureStopsTheLoopSounds) {
  RepeatSoundForTest(SOUND_STABILITY_LOOP);
  RepeatSoundForTest(SOUND_LEVEL_LOOP);
  Game.SetGameOver(3);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_FAIL});
  EXPECT_EQ(FailedStone, 3);
  EXPECT_EQ(FailTime, 0u);  // a stone of its own: the end delay starts at once
  Game.SetGameOver(0);      // never reads as a running attempt
  EXPECT_EQ(FailedStone, 255);
}

TEST_F(Tower, ContactMarkerOfTheStonesIsCleared) {
  StoneContactEvent->FContactMarker2 = 255;
  Game.ClearContactMarker();
  EXPECT_EQ(StoneContactEvent->FContactMarker2, 0);
}

// ---------------------------------------------------------------------------- stability

// A calm tower of one box meeting a height goal of 1.
class Stable : public Tower {
 protected:
  void SetUp() override {
    Tower::SetUp();
    Level.MinHeight = 0.52f;
    Level.RequiredStones = 1;
    PlaceStone(2, 0, 0.5f);
  }
};

TEST_F(Stable, SolvedAfterACandidateRunOf03AndATimerOf59Seconds) {
  RunRules(0.3f);
  EXPECT_TRUE(TowerCandidate);
  EXPECT_FALSE(SteadyTower);
  RunRules(0.05f);
  EXPECT_TRUE(SteadyTower);
  EXPECT_EQ(TakeSounds(), std::vector<int>{});
  RunRules(0.5f);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_STABILITY_LOOP});
  RepeatSoundForTest(SOUND_STABILITY_LOOP);  // the loop goes on
  RunRules(5.2f);
  EXPECT_FALSE(LevelSolved);
  EXPECT_EQ(LevelEndTime, 0u);
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 0.3f));
  EXPECT_GE(StableTime, 5.9f);
  EXPECT_EQ(LevelEndTime, FrameTick + 3000u);
  // Height 1 + start points 0 + no tilt: a best of 1, a new record, its sound and firework.
  EXPECT_EQ(BestScores[4], 1);
  EXPECT_TRUE(NewRecord);
  EXPECT_TRUE(FireworkOn);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_NEW_RECORD});
  // The held stone is frozen while the tower stands.
  EXPECT_TRUE(SteadyTower);
}

TEST_F(Stable, OneFrameOutOfCandidacyRestartsBoth) {
  RunRules(3);
  EXPECT_GT(StableTime, 2.5f);
  StoneBodies[1]->SetVelocity({0, Level.SpeedLimit + 0.01f, 0});
  RulesFrame();
  EXPECT_FALSE(TowerCandidate);
  EXPECT_FALSE(SteadyTower);
  EXPECT_EQ(StableTime, 0);
  EXPECT_EQ(CandidateTime, 0);
  StoneBodies[1]->SetVelocity({0, 0, 0});
  RunRules(6.1f);
  EXPECT_FALSE(LevelSolved);
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 0.2f));
}

TEST_F(Stable, AStoneAtExactlyTheSpeedLimitStillAllowsTheTimer) {
  StoneBodies[1]->SetVelocity({0, 0, Level.SpeedLimit});
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 6.5f));
  EXPECT_FLOAT_EQ(MaxStoneSpeed, Level.SpeedLimit);
}

TEST_F(Stable, NeverStartsWithOneStoneTooFewOrAGoalMissed) {
  Level.RequiredStones = 2;
  RunRules(7);
  EXPECT_FALSE(TowerCandidate);
  EXPECT_EQ(StableTime, 0);
  EXPECT_FALSE(LevelSolved);
  Level.RequiredStones = 1;
  Level.MinHeight = 1.52f;
  RunRules(7);
  EXPECT_FALSE(LevelSolved);
}

TEST_F(Stable, OutOfStonesACandidateMayStandButFailsWhenItStopsBeingOne) {
  NoMoreStones();
  RunRules(3);
  EXPECT_EQ(FailedStone, 0);
  Level.MinHeight = 1.52f;  // no longer a candidate
  RulesFrame();
  EXPECT_EQ(FailedStone, 1);
  EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_FAIL});
}

TEST_F(Stable, ScoreIsRoundedHeightPlusPointsPlusTiltAndReplacesOnlyALowerBest) {
  struct Case {
    float height;
    int points, tilt, best;
    int expectBest;
    bool record;
  } cases[] = {
      {12.5f, 20, 3, 34, 35, true},
      {12.5f, 20, 3, 35, 35, false},
      {13.5f, 20, 3, 0, 37, true},
      {0, 1, -10, 0, 1, true},          // a solved level always scores at least 1
      {300, 32767, 32767, 0, 65535, true},  // and at most what the table holds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " " << c.points << " " << c.tilt << " " << c.best);
    NewRecord = LevelSolved = false;
    LevelEndTime = 0;
    BestScores[4] = static_cast<std::uint16_t>(c.best);
    TowerHeight = c.height;
    Points = static_cast<std::int16_t>(c.points);
    TiltBonus = static_cast<std::int16_t>(c.tilt);
    MinGoalMissing = MaxGoalViolated = false;
    CandidateTime = 1;
    SteadyTower = true;
    StableTime = 5.9f - Dt / 2;
    Game.UpdateStability();
    EXPECT_TRUE(LevelSolved);
    EXPECT_EQ(BestScores[4], c.expectBest);
    EXPECT_EQ(NewRecord, c.record);
    EXPECT_EQ(TakeSounds(), std::vector<int>{c.record ? SOUND_NEW_RECORD : SOUND_SOLVED});
  }
  // A level number outside the table is solved without a record.
  Level.Number = 201;
  NewRecord = LevelSolved = false;
  LevelEndTime = 0;
  StableTime = 5.9f - Dt / 2;
  Game.UpdateStability();
  EXPECT_TRUE(LevelSolved);
  EXPECT_FALSE(NewRecord);
}

TEST_F(Stable, AFallingTowerCancelsTheEndDelay) {
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 6.5f));
  StoneBodies[1]->SetVelocity({0, -1, 0});
  RulesFrame();
  EXPECT_EQ(LevelEndTime, 0u);
  EXPECT_TRUE(LevelSolved);
}

TEST_F(Stable, SilhouetteLevelStoresItsFirstSolutionAsTheModel) {
  Level.IsTemplateLevel = Level.HasSilhouette = true;
  Level.ModelOffset[0] = 10;
  Level.ModelOffset[1] = 1;
  Level.ModelOffset[2] = -2;
  Level.UpsideDown = true;
  ModelStoneCount = 1;
  NoMoreStones();
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 6.5f));
  EXPECT_EQ(BestScores[4], 1);
  EXPECT_TRUE(NewRecord);
  EXPECT_EQ(ModelStoneKinds[1], 2);
  EXPECT_NEAR(ModelStoneMatrices[1].m[3][0], -10, 1e-5f);
  EXPECT_NEAR(ModelStoneMatrices[1].m[3][1], 1.5f, 1e-5f);
  EXPECT_NEAR(ModelStoneMatrices[1].m[3][2], -2, 1e-5f);
  EXPECT_EQ(ModelStoneCount, 1);

  // A later solution changes neither.
  LevelSolved = NewRecord = false;
  LevelEndTime = 0;
  StableTime = 0;
  ModelStoneMatrices[1].m[3][0] = 99;
  ASSERT_TRUE(RunRulesUntil([] { return LevelSolved; }, 6.5f));
  EXPECT_FALSE(NewRecord);
  EXPECT_EQ(BestScores[4], 1);
  EXPECT_EQ(ModelStoneMatrices[1].m[3][0], 99);
}

TEST_F(Stable, ModelLevelThatDoesNotMatchFailsWhenTheTimerRunsOut) {
  Level.IsTemplateLevel = true;
  NoMoreStones();
  ModelMatchCheck = false;  // a miss fails only when the timer runs out
  ModelMatchFactor = 100;
  ModelStoneCount = 0;  // no model stone for the placed ones: the rating goes to its cap
  ASSERT_TRUE(RunRulesUntil([] { return FailedStone != 0; }, 6.5f));
  EXPECT_GT(ModelMatchScore, ModelMatchLimit);
  EXPECT_EQ(FailedStone, 1);
  EXPECT_FALSE(LevelSolved);
  EXPECT_GE(StableTime, 5.9f);
}

TEST(UnlockedLevels, ThreeBeyondTheHighestSolvedLevel) {
  struct Case {
    std::vector<int> solved;
    int highest;
  } cases[] = {{{}, 3}, {{7}, 10}, {{2, 7, -1}, 10}, {{199}, 200}, {{200}, 200}, {{0}, 3}, {{-5, -2}, 3}, {{1}, 4}};
  TMainGame game;
  for (const Case& c : cases) {
    BestScores = {};
    for (int level : c.solved) BestScores[level] = 1;
    game.UpdateUnlockedLevel();
    EXPECT_EQ(HighestUnlockedLevel, c.highest) << testing::PrintToString(c.solved);
  }
  BestScores = {};
}

}  // namespace
