/*
 * Measures the tower, compares it with the level's goals, ends failed attempts and decides when a
 * level is solved. DrawPlacedStones takes the poses from the physics bodies and finds the tower's
 * extents; DrawGoalMarkers turns these into the missing and violated flags; UpdateStability needs
 * those flags to run its timers and record the score. Two values flow back into later calls: the
 * stone speed for the markers, and the violation time that ends an attempt. FailedStone is 0 while
 * an attempt runs.
 */
#include "game/u_MainGame.h"

#include <algorithm>
#include <cmath>

#include "engine/u_helperfunctions.h"
#include "engine/u_music.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "ui/u_Menu.h"
#include "game/u_MainGame_internal.h"

using namespace main_game_internal;

// =============================================================================================
// The tower's rules: measurement, goals, failures, stability and score.

// ---- Tower measurement, goals and failures ----

void TMainGame::DrawPlacedStones() {
  // Starting from 0 keeps the origin inside the extents: stones spanning x from 2 to 5 give a left
  // edge of 0 and a right edge of 5.
  TowerHeight = TowerLeft = TowerRight = 0;
  TiltBonus = 0;

  if (FailedStone == 0) {
    if (GroundContactEvent && GroundContactEvent->FContactMarker2 > 0) {
      // Must be set before SetGameOver, which plays the ground sound when the reason is 0.
      FailReason = 0;
      ShakeDeadline = static_cast<std::uint64_t>(FrameTick) + 500;
      SetGameOver(255);
    } else if (MaxGoalViolationTime > 2.0f) {
      SetGameOver(255);
    }
  }

  const bool draw = CanDraw();
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  for (int i = 1; i <= count; ++i) {
    const int k = StoneSequence[i];
    if (!StoneBodies[i] || k < 1 || k > MAX_KINDS) continue;
    // The coverage, outline and shadow passes read this copy of the pose. A stone skipped above
    // keeps its previous matrix and is not measured.
    StoneMatrices[i] = StoneBodies[i]->GetMatrix();
    const TD3DXMatrix& m = StoneMatrices[i];

    // Each stone's origin must lie at least 0.5 above that of the stone before it: after one at y
    // 4, a stone at 4.4 fails and one at 4.5 passes.
    if (AscendingMode && FailedStone == 0 && i >= 2 && StoneMatrices[i - 1].m[3][1] + 0.5f > m.m[3][1]) {
      SetGameOver(static_cast<std::uint8_t>(i));
      FailReason = 10;
    }

    if (IsTilted(m)) TiltBonus = static_cast<std::int16_t>(TiltBonus + Level.TiltPoints[k]);

    for (const TD3DXVector3& v : StoneBounds[k].Vertices) {
      TD3DXVector3 p;
      D3DXVec3TransformCoord(&p, &v, &m);
      if (p.y > TowerHeight) {
        TowerHeight = p.y;
        TopStoneIndex = static_cast<std::uint8_t>(i);
      }
      TowerLeft = std::min(TowerLeft, p.x);
      TowerRight = std::max(TowerRight, p.x);
      // SetGameOver makes FailedStone nonzero, so the first stone found this low is the one
      // reported and later ones change nothing.
      if (FailedStone == 0 && p.y <= -3) {
        SetGameOver(static_cast<std::uint8_t>(i));
        FailReason = 9;
      }
    }

    TVXModel* model = StoneModel(k);
    if (!draw || !model) continue;
    // The wobble affects only the picture; everything measured above used the plain pose.
    model->SetMatrix(WobbledMatrix(i, m));
    if (SphereMapStones) BeginSphereMap();
    SetMaterialColor(Level.KindRed[k], Level.KindGreen[k], Level.KindBlue[k], 255);
    model->Render(false, false, false);
    if (SphereMapStones) Engine->DisableSphereMap(1);
    SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  }
}

void TMainGame::DrawGoalMarkers() {
  if (AscendingMode) {
    // An ascending level has no goal markers and no goals to miss (the level start leaves a
    // goal missing until the markers have looked, which would keep such a level unsolvable).
    MinGoalMissing = MaxGoalViolated = false;
    return;
  }
  const float dt = FrameTime();
  const bool calm = MaxStoneSpeed < Level.SpeedLimit;
  const bool draw = CanDraw();

  if (draw) {
    // Depth testing is off so that the tower does not hide the markers.
    Engine->Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
    Engine->Device->SetRenderState(D3DRS_ZENABLE, 0);
    const D3DCOLORVALUE black{0, 0, 0, 0};
    const D3DVECTOR direction{LevelLight.Direction[0], LevelLight.Direction[1], LevelLight.Direction[2]};
    Engine->SetDirectionalLight(black, black, black, direction, 0, 0);
  }

  // The side markers follow the held (or next) stone's height.
  if (!LevelSolved && StableTime == 0) {
    // The markers follow at 2 units per second, and the clamp to the target stops them from
    // overshooting. They stand still while the stability timer runs.
    const float target = HeldStoneMatrix.m[3][1];
    const float step = 2 * dt;
    if (GoalMarkerY < target)
      GoalMarkerY = std::min(GoalMarkerY + step, target);
    else if (GoalMarkerY > target)
      GoalMarkerY = std::max(GoalMarkerY - step, target);
  }

  // One marker: a pure translation, the goal's colour, alpha-blended.
  auto marker = [&](TVXModel* model, float x, float y, const TVXTexture& texture, bool bright, bool green) {
    if (!draw || !model) return;
    model->SetMatrix(Translation(x, y, 0));
    Engine->SetTexture(0, texture);
    const std::uint8_t level = bright ? 255 : 150;
    if (green)
      SetMaterialColor(0, level, 0, 180);
    else
      SetMaterialColor(level, 0, 0, 180);
    model->Render(false, false, true);
  };
  // Height goals use the rounded height and a strict comparison. With halves going to even, a goal
  // of 10 is still unmet at 10.5, which rounds to 10, and met at 10.6. The side goals compare
  // unrounded values.
  const float height = std::nearbyint(TowerHeight);

  MinGoalMissing = false;
  if (Level.MinHeight > 0.5f) {
    const bool reached = height > Level.MinHeight;
    if (!reached) MinGoalMissing = true;
    marker(GoalTopModel, 0, Level.MinHeight, MinGoalTexture, reached || HeldTopY > Level.MinHeight, true);
  }
  if (Level.MinLeft < -0.5f) {
    const bool reached = TowerLeft < Level.MinLeft;
    if (!reached) MinGoalMissing = true;
    marker(GoalLeftModel, Level.MinLeft, GoalMarkerY, MinGoalTexture, reached || HeldMinX < Level.MinLeft, true);
  }
  if (Level.MinRight > 0.5f) {
    const bool reached = TowerRight > Level.MinRight;
    if (!reached) MinGoalMissing = true;
    marker(GoalRightModel, Level.MinRight, GoalMarkerY, MinGoalTexture, reached || HeldMaxX > Level.MinRight,
           true);
  }

  // Kept before the flag is rebuilt, so a violation must last into a second frame before it
  // counts.
  const bool violatedBefore = MaxGoalViolated;
  MaxGoalViolated = false;
  if (Level.MaxHeight > 0.5f) {
    const bool exceeded = height > Level.MaxHeight;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalTopModel, 0, Level.MaxHeight, MaxGoalTexture, exceeded || HeldTopY > Level.MaxHeight, false);
  }
  if (Level.MaxLeft < -0.5f) {
    const bool exceeded = TowerLeft < Level.MaxLeft;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalLeftModel, Level.MaxLeft, GoalMarkerY, MaxGoalTexture, exceeded || HeldMinX < Level.MaxLeft,
           false);
  }
  if (Level.MaxRight > 0.5f) {
    const bool exceeded = TowerRight > Level.MaxRight;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalRightModel, Level.MaxRight, GoalMarkerY, MaxGoalTexture, exceeded || HeldMaxX > Level.MaxRight,
           false);
  }

  if (draw) {
    Engine->Device->SetRenderState(D3DRS_ZENABLE, 1);
    Engine->Device->SetRenderState(D3DRS_AMBIENT, 0);
  }

  // A violation counts while it lasts over frames of a calm tower.
  if (MaxGoalViolated && violatedBefore && calm) {
    // The time is still 0 only as a violation starts to count, so the warning is not repeated
    // while it lasts. Above 2 s DrawPlacedStones ends the attempt.
    if (MaxGoalViolationTime == 0 && SoundOn && !SoundPlaying(SOUND_WARNING)) PlaySound(SOUND_WARNING);
    MaxGoalViolationTime += dt;
  } else {
    MaxGoalViolationTime = 0;
  }
}

void TMainGame::SetGameOver(std::uint8_t Stone) {
  if (Stone == 0) Stone = 255;  // 0 would read as a running attempt
  FailZoomOut = true;
  FailedStone = Stone;
  if (GroundContactEvent) GroundContactEvent->FContactMarker2 = 0;
  // The test for 0 keeps the subtraction from going below the first tick.
  if (Stone == 255) FailTime = FrameTick > 0 ? FrameTick - 1 : 0;
  MessageDue = 255;
  if (SoundOn) {
    StopIfPlaying(SOUND_STABILITY_LOOP);
    StopIfPlaying(SOUND_LEVEL_LOOP);
    PlaySound(FailReason == 0 ? SOUND_GROUND_FAIL : SOUND_FAIL);
  }
  FreeHeldBody();
}

void TMainGame::ClearContactMarker() {
  if (StoneContactEvent && StoneContactEvent->FContactMarker2 > 0) StoneContactEvent->FContactMarker2 = 0;
}

// ---- Stability, success and score ----

namespace {

// The stability rule's failure: the loop sounds stop, the failure sounds, a message is due.
void FailByStability() {
  // Unlike SetGameOver, this neither zooms out nor frees the held stone. The 1 in FailedStone only
  // marks the attempt as over; it does not single out a stone.
  if (SoundOn) {
    StopIfPlaying(SOUND_STABILITY_LOOP);
    StopIfPlaying(SOUND_LEVEL_LOOP);
    PlaySound(SOUND_FAIL);
  }
  MessageDue = 255;
  FailedStone = 1;
}

}  // namespace

void TMainGame::UpdateStability() {
  const float dt = FrameTime();
  const bool stonesRemain = KindAt(PlacedCount + 1) != 0;

  // Template levels: the outline or the model tower first.
  if (Level.IsTemplateLevel && PlacedCount > 0 && (NextStoneFade > 254.5f || StableTime + dt >= 0.5f)) {
    if (Level.HasSilhouette) {
      CheckSilhouetteCoverage();
      if (StoneOutsideSilhouette) {
        if (ModelMatchCheck) {
          FailReason = 10;
          FailByStability();
          return;
        }
        // While stones remain, a misfit leaves the method here, so the candidate state and timers
        // stay as they were. After the last stone the frame goes on and the match is judged at the
        // end.
        if (stonesRemain) return;
      }
    } else {
      RateModelMatch();
      // The score is a deviation: larger is worse.
      if (ModelMatchScore > ModelMatchLimit && stonesRemain) return;
    }
  }

  // Is the tower a candidate?
  TowerCandidate = false;
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  if (count > 0) {
    TowerCandidate = !MinGoalMissing && !MaxGoalViolated && count >= Level.RequiredStones;
    if (!stonesRemain) {
      OutOfStonesTime += dt;
      // At this point the flag covers only the goals and the stone count, so motion alone does not
      // fail the tower here.
      if (!TowerCandidate && OutOfStonesTime > 2.5f) FailByStability();
    }
    MaxStoneSpeed = 0;
    for (int i = 1; i <= count; ++i) {
      if (!StoneBodies[i]) continue;
      const TKRVector v = StoneBodies[i]->GetVelocity();
      MaxStoneSpeed = std::max(MaxStoneSpeed, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
      if (MaxStoneSpeed > Level.SpeedLimit) TowerCandidate = false;
    }
  }

  // A candidate for more than 0.3 s is a steady tower.
  if (TowerCandidate) {
    CandidateTime += dt;
    if (CandidateTime > 0.3f) SteadyTower = true;
  } else {
    SteadyTower = false;
    CandidateTime = 0;
  }

  // The stability timer.
  if (TowerCandidate && SteadyTower) {
    // Starts only once the tower has been a candidate for over 0.3 s, and any frame that breaks
    // the conditions sets it back to 0.
    StableTime += dt;
  } else {
    // The countdown on the head-up display goes with the timer.
    if (StableTime > 0 && Menu) {
      MenuLines[5].Text.clear();
      Menu->LayoutItemsX("5-30,");
    }
    StableTime = 0;
    LevelEndTime = 0;
    if (SoundOn) StopIfPlaying(SOUND_STABILITY_LOOP);
  }

  // True only in the frame that crosses 0.5 s: with a frame time of 0.02, 0.51 passes because 0.49
  // was still below.
  if (StableTime >= 0.5f && StableTime - dt < 0.5f && SoundOn && !SoundPlaying(SOUND_STABILITY_LOOP) &&
      FailedStone == 0) {
    RepeatSound(SOUND_STABILITY_LOOP);
    PlaySound(SOUND_STABILITY_LOOP);
  }

  if (StableTime < 5.9f || LevelEndTime != 0) return;

  // Score and record.
  const int number = Level.Number;
  if (FailedStone == 0 && TLevelTable<std::uint16_t>::Has(number)) {
    if (!Level.IsTemplateLevel) {
      // A solved level always scores: 0 would read as never solved.
      const int score = std::clamp(static_cast<int>(std::nearbyint(TowerHeight)) + Points + TiltBonus, 1, 65535);
      // An equal score is no record. The clamp above keeps the value within the table's 16 bits.
      if (score > BestScores[number]) {
        BestScores[number] = static_cast<std::uint16_t>(score);
        NewRecord = true;
      }
    } else if (Level.HasSilhouette) {
      // Outline levels store 1 as a mark of being solved, and only the first solution becomes the
      // template. Model-tower levels store nothing here.
      if (BestScores[number] == 0 && !StoneOutsideSilhouette) {
        BestScores[number] = 1;
        NewRecord = true;
        StoreTowerAsTemplate();
      }
    }
  }

  if (StableTime - dt < 5.9f) {
    MessageDue = 255;
    const bool modelMissed = Level.IsTemplateLevel && !Level.HasSilhouette && ModelMatchScore > ModelMatchLimit;
    const bool outlineMissed = Level.IsTemplateLevel && Level.HasSilhouette && StoneOutsideSilhouette;
    if (modelMissed || outlineMissed) {
      FailByStability();
      return;
    }
    if (SoundOn) {
      StopSound(SOUND_STABILITY_LOOP);
      StopIfPlaying(SOUND_LEVEL_LOOP);
      ActiveMusicChoice = 0;
      if (MusicEngine) MusicEngine->StopOgg(1);
      PlaySound(NewRecord ? SOUND_NEW_RECORD : SOUND_SOLVED);
    }
  }

  if (NewRecord) FireworkOn = true;
  LevelSolved = true;
  // A nonzero end time also makes the early return above skip scoring in later frames, until a
  // timer reset clears it.
  LevelEndTime = static_cast<std::uint64_t>(FrameTick) + 3000;
}

void TMainGame::StoreTowerAsTemplate() {
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  // Only the x offset changes sign: with an offset of 8, a stone at x 1.5 is stored at 9.5, or at
  // -6.5 when the level is upside down.
  const float sx = Level.UpsideDown ? -1.0f : 1.0f;
  for (int i = 1; i <= count; ++i) {
    ModelStoneKinds[i] = StoneSequence[i];
    ModelStoneMatrices[i] = StoneMatrices[i];
    ModelStoneMatrices[i].m[3][0] += Level.ModelOffset[0] * sx;
    ModelStoneMatrices[i].m[3][1] += Level.ModelOffset[1];
    ModelStoneMatrices[i].m[3][2] += Level.ModelOffset[2];
  }
}

void TMainGame::UpdateUnlockedLevel() {
  // Searches down from the last level and stops at the first with a score, so gaps below do not
  // matter: a best level of 40 unlocks 43, and 199 gives 200 because of the cap. With no scores it
  // stays 3.
  HighestUnlockedLevel = 3;
  for (int d = TLevelTable<std::uint16_t>::Last; d >= TLevelTable<std::uint16_t>::First; --d) {
    if (BestScores[d] == 0) continue;
    const int highest = std::min(d + 3, 200);
    if (highest > 3) HighestUnlockedLevel = static_cast<std::uint8_t>(highest);
    break;
  }
}

// ---- The outline and model-tower tests; their bodies come with that unit ----
