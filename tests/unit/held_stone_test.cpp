// The player's hand: the held stone's target follows the mouse inside the play area and the
// swing, turns with the buttons; the held stone's extent; the next stone's fade-in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/unit/play_fixture.h"

namespace {

const TTestKind kBox{1, 1, 0};
constexpr float kPi = 3.14159265358979f;

class HeldStone : public TPlayFixture {
 protected:
  void SetUp() override {
    TPlayFixture::SetUp();
    SetKinds({kBox, kBox});
    SetStones({1, 1, 1});
    Level.MouseSignX = 1;
    Level.MouseSignY = 1;
    Game.StartLevel();
    ASSERT_NE(HeldStoneBody, nullptr);
    TakeSounds();
  }
  float TX() const { return HeldStoneTarget.m[3][0]; }
  float TY() const { return HeldStoneTarget.m[3][1]; }
};

TEST_F(HeldStone, FollowsTheMouseByTheLevelsSigns) {
  struct Case {
    int signX, signY;
    float dx, dy;  // target movement for 10 counts right and 10 counts up
  } cases[] = {{1, 1, 0.5f, 0.5f}, {-1, 1, -0.5f, 0.5f}, {0, -1, 0, -0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.signX << " " << c.signY);
    Level.MouseSignX = static_cast<std::int8_t>(c.signX);
    Level.MouseSignY = static_cast<std::int8_t>(c.signY);
    MoveTarget(0, 2.5f, 0);
    MoveMouse(10, -10);  // mouse y grows downwards
    Game.UpdateHeldStone();
    EXPECT_NEAR(TX(), c.dx, 1e-5f);
    EXPECT_NEAR(TY(), 2.5f + c.dy, 1e-5f);
  }
  // The step scales with the camera distance.
  Level.MouseSignX = 1;
  CameraDistance = 160;
  MoveTarget(0, 2.5f, 0);
  Game.UpdateHeldStone();
  EXPECT_NEAR(TX(), 1.0f, 1e-5f);
  // The follower pulls the body to the target, and the held matrix is the body's.
  EXPECT_EQ(std::memcmp(&HeldStoneFollower->FTarget, &HeldStoneTarget, sizeof(TD3DXMatrix)), 0);
  const TD3DXMatrix body = HeldStoneBody->GetMatrix();
  EXPECT_EQ(std::memcmp(&HeldStoneMatrix, &body, sizeof(TD3DXMatrix)), 0);
}

TEST_F(HeldStone, MouseDoesNothingDuringTheIntroAfterSuccessWhenMovingIsOffOrOutsidePlay) {
  MoveMouse(10, -10);
  const auto still = [&](const char* what) {
    MoveTarget(1, 2.5f, 0);
    Game.UpdateHeldStone();
    EXPECT_FLOAT_EQ(TX(), 1) << what;
    EXPECT_FLOAT_EQ(TY(), 2.5f) << what;
  };
  CameraIntro = true;
  still("intro");
  CameraIntro = false;
  LevelSolved = true;
  still("solved");
  LevelSolved = false;
  MoveEnabled = false;
  still("moving off");
  MoveEnabled = true;
  GameState = 25;
  still("big hint");
  GameState = 20;
  SteadyTower = true;  // the stability countdown freezes the hand
  still("steady tower");
}

TEST_F(HeldStone, StaysWithinTheTowerHeightAndTheSideLimits) {
  TowerHeight = 3;
  MoveMouse(100, -100);  // 5 units a frame
  for (int i = 0; i < 10; ++i) Game.UpdateHeldStone();
  EXPECT_FLOAT_EQ(TX(), 15);
  EXPECT_FLOAT_EQ(TY(), 13);
  MoveMouse(-100, 0);
  for (int i = 0; i < 10; ++i) Game.UpdateHeldStone();
  EXPECT_FLOAT_EQ(TX(), -15);

  // The extent is taken at the target before the side limit: a unit box at x = -17.5.
  MoveTarget(-15, 3, 0);
  Game.UpdateHeldStone();
  EXPECT_FLOAT_EQ(HeldMinX, -20.5f);  // the box at -20 after this frame's 5 units
  EXPECT_FLOAT_EQ(HeldMaxX, 0);  // the extent starts from 0
  EXPECT_FLOAT_EQ(HeldTopY, 3.5f);
  EXPECT_FLOAT_EQ(TX(), -15);
}

TEST_F(HeldStone, SwingDriftsTheTargetAndItsAngleStaysWithinATurn) {
  SwingAmplitude = 0.5f;
  SwingSpeedX = 90;
  SwingSpeedY = 0;
  MoveTarget(0, 2.5f, 0);
  Game.UpdateHeldStone();
  const float a = 90 * Dt;
  EXPECT_FLOAT_EQ(SwingAngleX, a);
  EXPECT_NEAR(SwingOffsetX, std::sin(a * kPi / 180) * 0.5f, 1e-6f);
  EXPECT_NEAR(TX(), SwingOffsetX, 1e-6f);
  Game.UpdateHeldStone();
  EXPECT_NEAR(TX(), std::sin(a * kPi / 180) * 0.5f + std::sin(2 * a * kPi / 180) * 0.5f, 1e-5f);
  EXPECT_FLOAT_EQ(SwingOffsetY, 0);

  // Past a full turn the angle starts again; a huge speed from a level file does not hang.
  SwingAngleX = 359;
  Game.UpdateHeldStone();
  EXPECT_NEAR(SwingAngleX, 359 + a - 360, 1e-3f);
  SwingSpeedX = 2000000000;
  SwingSpeedY = -2000000000;
  for (int i = 0; i < 3; ++i) Game.UpdateHeldStone();
  EXPECT_LE(std::fabs(SwingAngleX), 360);
  EXPECT_LE(std::fabs(SwingAngleY), 360);
  EXPECT_TRUE(std::isfinite(TX()));
}

TEST_F(HeldStone, TurnsWithTheButtonsAndNoticesTilt) {
  HoldButton(0);
  MoveTarget(1, 2.5f, 0);
  for (int i = 0; i < 30; ++i) Game.UpdateHeldStone();
  // 30 frames at one radian per second about Z, in place.
  const float angle = 30 * Dt;
  EXPECT_NEAR(HeldStoneTarget.m[0][0], std::cos(angle), 1e-4f);
  EXPECT_NEAR(HeldStoneTarget.m[0][1], std::sin(angle), 1e-4f);
  EXPECT_FLOAT_EQ(TX(), 1);
  EXPECT_FLOAT_EQ(TY(), 2.5f);
  HoldButton(0, false);
  HoldButton(1);
  for (int i = 0; i < 30; ++i) Game.UpdateHeldStone();
  EXPECT_NEAR(HeldStoneTarget.m[0][0], 1, 1e-4f);
  HoldButton(1, false);

  // Tilted between 20 and 70 degrees away from an axis: one turn of that angle from upright.
  struct Case {
    float degrees;
    bool tilted;
  } cases[] = {{10, false}, {19.9f, false}, {20.1f, true}, {45, true}, {69.9f, true},
               {70.1f, false}, {80, false}, {90, false}, {-45, true}, {135, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.degrees);
    MoveTarget(0, 2.5f, 0);
    TurnedTilted = !c.tilted;
    Engine->ElapsedTime = std::fabs(c.degrees) * kPi / 180;
    HoldButton(c.degrees >= 0 ? 0 : 1);
    Game.UpdateHeldStone();
    HoldButton(0, false);
    HoldButton(1, false);
    EXPECT_EQ(TurnedTilted, c.tilted);
  }
}

TEST_F(HeldStone, AscendingLevelsTurnAboutTheUprightAxisAndTurnLockWaitsForBothButtonsUp) {
  AscendingMode = true;
  TurnedTilted = false;
  Engine->ElapsedTime = kPi / 4;
  HoldButton(0);
  Game.UpdateHeldStone();
  EXPECT_NEAR(HeldStoneTarget.m[0][0], std::cos(kPi / 4), 1e-5f);
  EXPECT_NEAR(HeldStoneTarget.m[0][2], -std::sin(kPi / 4), 1e-5f);  // about Y
  EXPECT_NEAR(HeldStoneTarget.m[1][1], 1, 1e-6f);
  EXPECT_FALSE(TurnedTilted);  // only turns about Z tilt a stone
  AscendingMode = false;

  // After a big hint closed with a click: no turning until both buttons were up once.
  MoveTarget(0, 2.5f, 0);
  TurnLock = true;
  Game.UpdateHeldStone();  // button 0 still held
  EXPECT_TRUE(TurnLock);
  EXPECT_FLOAT_EQ(HeldStoneTarget.m[0][0], 1);
  HoldButton(0, false);
  HoldButton(1);
  Game.UpdateHeldStone();
  EXPECT_TRUE(TurnLock);
  HoldButton(1, false);
  Game.UpdateHeldStone();
  EXPECT_FALSE(TurnLock);
  EXPECT_FLOAT_EQ(HeldStoneTarget.m[0][0], 1);  // the releasing frame turns nothing
  HoldButton(0);
  Game.UpdateHeldStone();
  EXPECT_NEAR(HeldStoneTarget.m[0][0], std::cos(kPi / 4), 1e-5f);

  TurnEnabled = false;  // a tutorial step may forbid turning
  MoveTarget(0, 2.5f, 0);
  Game.UpdateHeldStone();
  EXPECT_FLOAT_EQ(HeldStoneTarget.m[0][0], 1);
}

TEST_F(HeldStone, NextStoneWaitsForACalmTowerOrTheDelayThenFadesInAndBecomesABody) {
  Level.NextStoneCalmSpeed = 0.3f;
  // As a drop leaves it, with the next stone allowed once the last one settled.
  const auto afterDrop = [&](float towerSpeed) {
    Game.StartLevel();
    Hold(DIK_SPACE);
    Game.DropStone();
    Hold(DIK_SPACE, false);
    ASSERT_EQ(HeldStoneBody, nullptr);
    NextStoneAllowed = true;
    NextStoneTime = FrameTick + 500;
    MaxStoneSpeed = towerSpeed;
    TakeSounds();
  };

  // A calm tower: the fade starts at once, sounds as it passes 0 and is a body after 0.44 s.
  afterDrop(0.1f);
  int frames = 0;
  while (HeldStoneBody == nullptr && frames < 100) {
    Game.UpdateHeldStone();
    ++frames;
    if (NextStoneFade < 0) {
      EXPECT_TRUE(TakeSounds().empty());
    }
    if (frames == 8) {
      EXPECT_EQ(TakeSounds(), std::vector<int>{SOUND_NEXT_STONE});  // -100 + 8 x 13.1
    }
  }
  EXPECT_EQ(frames, static_cast<int>(std::ceil(355 / (800 * Dt))));
  EXPECT_FLOAT_EQ(NextStoneFade, 255.3f);
  EXPECT_TRUE(TakeSounds().empty());

  // A moving tower: the next stone waits for the delay after the drop.
  afterDrop(0.3f);
  for (int i = 0; i < 30; ++i) {
    FrameTick += 16;  // 480 ms
    Game.UpdateHeldStone();
    ASSERT_FLOAT_EQ(NextStoneFade, -100) << i;
  }
  FrameTick += 21;
  for (int i = 0; i < 8; ++i) Game.UpdateHeldStone();
  EXPECT_GT(NextStoneFade, 0);
  // Once visible it keeps fading in, whatever the tower and the clock do.
  MaxStoneSpeed = 5;
  FrameTick = static_cast<std::uint32_t>(NextStoneTime);
  for (int i = 0; i < 20; ++i) Game.UpdateHeldStone();
  EXPECT_NE(HeldStoneBody, nullptr);

  // The end of the sequence hands out nothing.
  afterDrop(0);
  for (int i = 2; i <= MAX_STONES; ++i) StoneSequence[i] = 0;
  for (int i = 0; i < 60; ++i) Game.UpdateHeldStone();
  EXPECT_EQ(HeldStoneBody, nullptr);
  EXPECT_FLOAT_EQ(NextStoneFade, -100);
}

TEST_F(HeldStone, HeldBodyFollowsTheMouseOnRealPhysics) {
  MoveMouse(4, 0);  // 0.2 a frame for 20 frames
  Run(20 * Dt);
  MoveMouse(0, 0);
  EXPECT_NEAR(TX(), 4, 1e-4f);
  Run(1.5f);
  EXPECT_NEAR(Pos(HeldStoneBody.get()).x, 4, 0.02f);
  EXPECT_EQ(PlacedCount, 0);
}

TEST_F(HeldStone, AFullSequenceIndexIsNeverReadPastItsEnd) {
  PlacedCount = MAX_STONES;  // every stone dropped
  NextStoneFade = -100;
  Game.UpdateHeldStone();
  EXPECT_FLOAT_EQ(NextStoneFade, -100);
}

}  // namespace
