#include "game/u_MainGame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "ui/u_Menu.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"

using namespace main_game_internal;

// =============================================================================================
// The level start and the stone sequence.

namespace {

// Starts music slot 1 and waits at most 5 s for it to play; false when it never does.
bool StartMusicSlot1() {
  if (!MusicEngine) return false;
  if (FAILED(MusicEngine->PlayOgg(1))) return false;  // no music slot: it will never play
  const DWORD start = GetTickCount();
  while (!MusicEngine->IsOggPlaying(1)) {
    if (GetTickCount() - start >= 5000) return false;
    Sleep(1);
  }
  return true;
}

// The level's point light, coloured by the level's ambient colour; lighting on.
void SetLevelPointLight() {
  if (!Engine || !Engine->Device) return;
  const D3DCOLORVALUE ambient{LevelLight.Ambient[0], LevelLight.Ambient[1], LevelLight.Ambient[2], 0};
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  const D3DVECTOR position{Level.LightPosition[0], Level.LightPosition[1], Level.LightPosition[2]};
  Engine->SetPointLight(ambient, ambient, zero, position, 100000, 0);
  Engine->SetLighting(true);
}

}  // namespace

namespace main_game_internal {

std::uint8_t PlayLineCount() {
  constexpr std::uint8_t kPlayLines = 9, kTutorialLines = 12;
  return Tutorial.Active ? kTutorialLines : kPlayLines;
}

}  // namespace main_game_internal

void TMainGame::BuildStoneSequence() {
  int n = Level.StoneCount;
  const int limit = std::abs(static_cast<int>(Level.StoneLimit));
  if (limit < n) {
    n = limit;
    Level.StoneCount = static_cast<std::uint8_t>(n);
  }
  for (int i = 1; i <= n; ++i) StoneSequence[i] = StoneSequenceCopy[i];

  if (Level.IsTemplateLevel) {
    // The model tower's stones follow the listed ones; a template never names more stones
    // than the list holds, nor a kind the level does not have.
    const int L = std::min<int>(ModelStoneCount, MAX_STONES);
    Level.StoneLimit = static_cast<std::int16_t>(L);
    Level.RequiredStones = static_cast<std::uint8_t>(L);
    if (L != n)
      for (int i = 1; i <= L; ++i) {
        const int k = ModelStoneKinds[i];
        StoneSequence[i] = static_cast<std::int8_t>(k >= 1 && k <= Level.KindCount ? k : 0);
      }
    for (int i = L + 1; i <= MAX_STONES; ++i) StoneSequence[i] = 0;
    if (Level.ExchangeAllowed && n + 2 <= L)
      for (int pos = L; pos >= n + 2; --pos)
        if (Random(100) < SwapPercent) std::swap(StoneSequence[pos], StoneSequence[pos - 1]);
    return;
  }

  const int N = std::max<int>(Level.KindCount, 1);
  for (int k = n + 1; k <= MAX_STONES; ++k) {
    if (Level.StoneLimit != 0 && k > limit) {
      StoneSequence[k] = 0;
      continue;
    }
    int kind = Random(N) + 1;
    if (Level.NoRepeat && k > 1 && kind == StoneSequence[k - 1]) {
      kind = Random(N) + 1;
      if (kind == StoneSequence[k - 1]) kind = kind % N + 1;
    }
    StoneSequence[k] = static_cast<std::int8_t>(kind);
  }
}

void TMainGame::InitSpawnPosition() {
  const int k = StoneSequence[1];
  if (k < 1 || k > MAX_KINDS) return;  // no first stone: the spawn point stays
  const TMeshBounds& b = StoneBounds[k];
  const TD3DXMatrix id = Identity();
  const float h = b.Vertices.empty() ? 0.0f : (b.HighestY(id) - b.LowestY(id)) / 2;
  float top = 0;
  if (!SockleBounds.Vertices.empty()) top = SockleBounds.HighestY(SockleBody ? SockleBody->GetMatrix() : id);
  HeldStoneMatrix = Translation(0, top + h + 2, 0);
}

void TMainGame::ComputeNextSpawn(bool KeepPosition) {
  if (PlacedCount >= MAX_STONES) return;
  const int k = StoneSequence[PlacedCount + 1];
  if (k < 1 || k > MAX_KINDS) return;
  const TMeshBounds& b = StoneBounds[k];
  const float low = b.Vertices.empty() ? 0.0f : b.LowestY(Identity());
  const float y = std::fabs(low) + TowerHeight + 2;
  // The exchange keeps the stone where the player holds it, tower or not.
  if (TopStoneIndex == 0) {
    HeldStoneMatrix = KeepPosition ? Translation(HeldStoneMatrix.m[3][0], y, HeldStoneMatrix.m[3][2])
                                   : Translation(0, y, 0);
    return;
  }
  const int j = Random(11) - 5;
  if (KeepPosition) {
    HeldStoneMatrix = Translation(HeldStoneMatrix.m[3][0], y, HeldStoneMatrix.m[3][2]);
  } else {
    const TD3DXMatrix& top = StoneMatrices[TopStoneIndex];
    HeldStoneMatrix = Translation(top.m[3][0] + j / 10.0f, y, top.m[3][2]);
  }
}

void TMainGame::StartLevel() {
  // 1-3: overlay, music, unlocked levels.
  SetOverlayStage(OverlayOn);
  if (MusicChanged) StartLevelMusic();
  if (MusicChoice != 0) {
    const bool playing = StartMusicSlot1();
    if (!playing) MusicChoice = 0;
    ActiveMusicChoice = MusicChoice;  // the choice the music plays with, 0 when none plays
  }
  UpdateUnlockedLevel();
  SteadyTower = false;

  // 4, 6: flags and timers (the tutorial is armed once the tower is gone, below).
  FireworkOn = LevelSolved = LevelsetSolved = ReplayRequested = ReplayNewRecord = NewRecord = false;
  MaxGoalViolated = ExchangeLatch = TurnLock = false;
  NextStoneAllowed = MinGoalMissing = MoveEnabled = TurnEnabled = true;
  ShakeDeadline = 0;
  ShakeX = ShakeY = 0;
  TurnedTilted = false;
  PanelDeadline = FrameTick + 5000;
  MaxStoneSpeed = 0;
  ModelMatchScore = 0;
  NextStoneTime = 0;

  // 7: the sockle back at rest.
  if (SockleBody) {
    SockleBody->SetMatrix(Identity());
    SockleBody->SetVelocity(ZeroVector);
    SockleBody->SetOmega(ZeroVector);
  }

  // 8: markers, camera motion, messages, the first stone present and armed.
  if (GroundContactEvent) GroundContactEvent->FContactMarker2 = 0;
  CameraSpeedX = CameraSpeedY = 0;
  FailZoomOut = false;
  FireworkRadius = 0;
  FailReason = 255;
  MessageDue = 255;
  PanelFade = 0;
  NextStoneFade = 255.3f;
  DropArmed = true;
  LevelEndTime = 0;
  StableTime = SettleTime = CandidateTime = 0;

  // 9: camera.
  if (!CameraIntro) {
    CameraDistance = CameraSavedDistance;
    CameraFocus.y = CameraFocusTarget.y = 2;
  }
  CameraPitch = 60;
  CameraYaw = 180;
  CameraFocus.x = CameraFocus.z = 0;

  // 10: no stone bodies are left, and no touch of the last attempt's stones stays noted.
  for (auto& b : StoneBodies) b.reset();
  FreeHeldBody();
  HeldStoneFollower.reset();
  if (StoneContactEvent) StoneContactEvent->WatchBody(nullptr);

  // 11-13: counters and measures.
  FailTime = 0;
  FailedStone = 0;
  TowerHeight = TowerLeft = TowerRight = 0;
  PlacedCount = 0;
  Points = Level.StartPoints;
  GoalMarkerY = 0;
  if (Level.IsTemplateLevel) {
    ModelMatchOffsetX = ModelSockleMatrix.m[3][0];
    ModelMatchOffsetZ = ModelSockleMatrix.m[3][2];
    for (int i = 1; i <= ModelStoneCount; ++i) ModelStoneFree[i] = true;
    ShowSilhouette = SilhouetteAlways || Level.HasSilhouette;
  } else {
    ShowSilhouette = false;
  }
  // The cells the last attempt's tower covered are shown uncovered again.
  ClearCoverageGrid();
  HeldMinX = HeldMaxX = HeldTopY = 0;
  MaxGoalViolationTime = OutOfStonesTime = 0;

  // 5: the tutorial, armed again at its resume step, after the last attempt's tower is gone:
  // a step's goals relative to the tower are taken from the empty sockle, not from the tower
  // the last attempt (or the last level) left. Its key-help lines count from this attempt's
  // first frame.
  Tutorial.Active = Tutorial.HasScript;
  if (Tutorial.Active) {
    Tutorial.Step = Tutorial.ResumeStep < 0 ? 0 : Tutorial.ResumeStep;
    Tutorial.PlacedAtStep = 0;
    LoadTutorialStep(Tutorial.Step);
  }
  MenuLineCount = PlayLineCount();

  // 14-15: the sequence, the first spawn point and the first held stone. An ascending level
  // keeps the sequence and the spawn point of the previous attempt; its first attempt after a
  // load has none and spawns over the sockle like any level.
  if (!AscendingMode) {
    BuildStoneSequence();
    InitSpawnPosition();
  } else if (SpawnPointDue) {
    InitSpawnPosition();
  }
  SpawnPointDue = false;
  UpdateHudTexts(1);
  CreateHeldStone();

  // 16: the level's point light.
  SetLevelPointLight();

  // 17: level sounds.
  if (SoundOn) {
    PlaySound(SOUND_LEVEL_START);
    if (OwnLoopSound) {
      StopSound(SOUND_LEVEL_LOOP);
      RepeatSound(SOUND_LEVEL_LOOP);
      PlaySound(SOUND_LEVEL_LOOP);
    }
  }
}

// ---- later parts of the level start ----
