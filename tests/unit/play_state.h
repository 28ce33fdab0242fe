// The play state of an attempt as the program starts it (zeroed globals), whatever an earlier
// test in the same process left: a fixture that starts "a fresh program" begins with it.
#pragma once
#include "game/u_MainGame.h"
#include "game/u_Variables.h"

namespace play_state {

inline void ResetPlayState() {
  PlacedCount = 0;
  Points = TiltBonus = 0;
  TowerHeight = TowerLeft = TowerRight = 0;
  NextStoneFade = 0;
  NextStoneTime = 0;
  NextStoneAllowed = DropArmed = ExchangeLatch = TurnedTilted = false;
  SettleTime = 0;
  MoveEnabled = TurnEnabled = true;
  TowerCandidate = SteadyTower = MinGoalMissing = MaxGoalViolated = false;
  CandidateTime = StableTime = OutOfStonesTime = MaxGoalViolationTime = 0;
  LevelSolved = NewRecord = false;
  FailedStone = 0;
  FailReason = 255;
  FailTime = LevelEndTime = 0;
  FireworkOn = LevelsetSolved = ReplayRequested = ReplayNewRecord = FailZoomOut = false;
  ShakeDeadline = PanelDeadline = 0;
  ShakeX = ShakeY = CameraSpeedX = CameraSpeedY = FireworkRadius = PanelFade = 0;
  Tutorial = TTutorialState{};
}

}  // namespace play_state
