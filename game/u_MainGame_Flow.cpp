// The playing states and the level flow: the frame handlers of states 20 to 70, the start of a
// game, the end of an attempt, the in-game keys, the level music and the one-time defaults. The
// order of a frame (rules, physics step, drawing passes) is written down once, in DrawScene and
// FramePlay.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_camera.h"
#include "engine/u_error.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_input.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "ui/u_Menu.h"
#include "ui/u_MenuHooks.h"

using namespace main_game_internal;

float ScreenFade = 0;
bool RestartRequested = false;
bool ManualBeforeStart = false;
bool ShowFps = false;

namespace {

// Escape was taken in state 50: the old level's play state is still in the world, so leaving
// shows the menu frame rather than the new level with the old tower.
bool LeaveFromMenuFrame = false;

// The fade rate of the black overlay, alpha per second.
constexpr float kFadeSpeed = 300;
// The end delay after success or failure, milliseconds.
constexpr std::uint32_t kEndDelay = 3000;

// Key bytes polled by HandleGameKeys (the keyboard state of this frame).
bool Key(std::uint32_t key) { return Engine && Engine->Input && Engine->Input->KeyDown(key); }
bool Button(std::uint32_t button) { return Engine && Engine->Input && Engine->Input->MouseButton(button); }

void BeginSprites() {
  if (TVXSpriteEngine* s = Sprites()) s->BeginDraw();
}
void EndSprites() {
  if (TVXSpriteEngine* s = Sprites()) s->EndDraw();
}

void KeepCursor() {
  if (Cursor) Cursor->KeepInWindow();
}

// The black overlay one frame darker; at full black the state becomes Next (and true is returned).
bool Darken(std::uint8_t next) {
  ScreenFade += FrameTime() * kFadeSpeed;
  if (!(ScreenFade > 255)) return false;
  ScreenFade = 255;
  GameState = next;
  return true;
}

void ClearMouseFlags() {
  Mouse.LeftClicked = Mouse.LeftDown = Mouse.RightClicked = Mouse.RightDown = false;
}

}  // namespace

// ---- the scene passes ----

void TMainGame::DrawScene(int First) {
  IDirect3DDevice8* device = Engine ? Engine->Device : nullptr;
  // 1-3: the distortion picture (state 60 keeps the last one), the sky, the camera.
  if (First <= 1 && DistortionOn) RenderDistortionTexture();
  if (SkyBoxOn) DrawSkyBox();
  UpdateCamera();
  // 4: state 20 only: the physics step and the settling of the last dropped stone. A solved
  // tower stands frozen during its end delay; a failed one keeps falling.
  if (GameState == GS_PLAY) {
    const bool running = LevelEndTime == 0 && (FailedStone == 0 || FrameTick >= FailTime);
    const bool falling = FailedStone != 0 && FrameTick > FailTime && LevelEndTime != 0;
    if ((running || falling) && PhysicsWorld) PhysicsWorld->Update(FrameTime());
    WaitStoneSettled();
  }
  // 5-8: environment, silhouette, the ground's look, the overlay pulse.
  DrawEnvironment();
  if (ShowSilhouette) DrawSilhouette();
  if (DistortionOn)
    BeginDistortedGround();
  else if (device)
    Engine->SetTexture(0, TextureSlot2);
  if (OverlayOn) PulseOverlay();
  // 9: the held stone, only while the attempt runs (and in the fade-in of a new attempt).
  const bool play = GameState == GS_PLAY || GameState == GS_BIG_HINT;
  if (FailedStone == 0 || (!play && GameState == GS_LEVEL_FADE_IN)) UpdateHeldStone();
  // 10-15: the tower, the preview, the model tower, outlines, shadows, goal markers.
  DrawPlacedStones();
  DrawStonePreview();
  DrawTemplateTower();
  if (OverlayOn && device) device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  if (DistortionOn) EndDistortedGround();
  if (ComixMode) DrawComixOutlines();
  if (ShadowsOn && ShadowAlpha > 0) DrawShadows();
  if (GameState != GS_BIG_HINT) DrawGoalMarkers();
}

void TMainGame::DrawBlackOverlay(float Alpha) {
  if (TVXSpriteEngine* s = Sprites()) {
    const std::int32_t a = RoundToInt(std::clamp(Alpha, 0.0f, 255.0f));
    s->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height), BlackTexture, false,
                  D3DCOLOR_ARGB(a, 0, 0, 0));
  }
  EndSprites();
}

void TMainGame::DrawMenuFrame(bool PicturesLast) {
  TVXSpriteEngine* s = Sprites();
  if (!s || !Menu) return;
  s->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height), BackgroundTexture, false,
                0xFFFFFFFFu);
  const bool pictures = CurrentMenu == MENU_MAIN || CurrentMenu == MENU_LEVEL;
  if (pictures && !PicturesLast) Menu->DrawMenuPictures();
  Menu->DrawHighlightBox();
  Menu->DrawItems();
  if (ShowHelpLines) Menu->DrawHelpLines();
  if (pictures && PicturesLast) Menu->DrawMenuPictures();
  if (Cursor) Cursor->Draw(Mouse.HotSpotX, Mouse.HotSpotY, ScaleX, Mouse.Tint);
}

// ---- state 20 ----

void TMainGame::FramePlay() {
  // 1-2: motion; a failed attempt arms its end delay once its fail time has passed.
  KeepCursor();
  UpdateCameraShake();
  if (WobblePlaced || WobbleModel) UpdateStoneWobble();
  if (Level.LightTurnSpeed != 0) RotateLight();
  if (FailedStone != 0 && FrameTick > FailTime && LevelEndTime == 0) LevelEndTime = FrameTick + kEndDelay;

  // 3-6: the scene with the physics step; 7: the stability rule.
  DrawScene(1);
  if (FailedStone == 0) UpdateStability();

  // 8: the head-up display.
  BeginSprites();
  DrawPanel();
  UpdateHudTexts(0);
  if (Menu && Sprites()) Menu->DrawItems();
  if (FireworkOn) DrawRecordFirework();
  EndSprites();

  // 9-13: keys, the drop, the slow-frame icon and frame rate, the contact marker, re-arming.
  HandleGameKeys();
  if (GameState == GS_PLAY && NextStoneFade >= 255 && FailedStone == 0 && LevelEndTime == 0) DropStone();
  if (SlowFrame) DrawSlowFrameIcon();
  if (ShowFps && Menu && Sprites()) Menu->DrawFps();
  if (SoundOn) ClearContactMarker();
  if (!Button(0) && !Key(DIK_SPACE) && NextStoneFade > 254) DropArmed = true;

  // 14: the end of the attempt once the delay is over; holding Space keeps the level on screen.
  // Only while still playing: R or Escape in this frame has ended it already.
  if (GameState == GS_PLAY && LevelEndTime != 0 && FrameTick > LevelEndTime && !Key(DIK_SPACE)) EndLevel();
  // 15: the tutorial.
  if (Tutorial.Active) UpdateTutorial();
}

void TMainGame::HandleGameKeys() {
  if (Engine && Engine->Input) Engine->Input->Update();
  // 1: Shift+I shows the frame rate until Shift is released.
  if (Key(DIK_LSHIFT) || Key(DIK_RSHIFT)) {
    if (Key(DIK_I)) ShowFps = true;
  } else {
    ShowFps = false;
  }
  // 2: R during the end delay: a replay, now.
  if (Key(DIK_R) && LevelEndTime != 0) {
    if (NewRecord) ReplayNewRecord = true;
    LevelEndTime = FrameTick - 1;
    CameraIntro = false;
    ReplayRequested = true;
  }
  // 3: TAB exchanges the held stone (only in play: the fade-in of a level holds a stone too),
  // or sounds the refusal once per press.
  if (Key(DIK_TAB)) {
    if (Level.ExchangeAllowed) {
      if (GameState == GS_PLAY) ExchangeStone();
    } else {
      if (SoundOn && !KeyHit[17] && !SoundPlaying(SOUND_EXCHANGE_REFUSED)) PlaySound(SOUND_EXCHANGE_REFUSED);
      KeyHit[17] = true;
    }
  } else {
    ExchangeLatch = false;
    KeyHit[17] = false;
  }
  // 4: F3 starts the record firework.
  if (Key(DIK_F3)) FireworkOn = true;
  // 5: R while playing restarts the level.
  if (Key(DIK_R) && GameState == GS_PLAY) {
    RestartRequested = true;
    CameraIntro = false;
    EndLevel();
  }
  // 6: Escape while no fade runs leaves the game.
  if (Key(DIK_ESCAPE) && ScreenFade == 0) {
    LeaveFromMenuFrame = GameState == GS_ENTER_GAME;
    GameState = GS_LEAVE_FADE_OUT;
    if (SoundOn) {
      StopSound(SOUND_WARNING);
      StopSound(SOUND_LEVEL_LOOP);
      StopSound(SOUND_STABILITY_LOOP);
    }
    if (NewRecord) SaveRecord();
    UpdateUnlockedLevel();
  }
}

void TMainGame::EndLevel() {
  if (SoundOn) {
    StopIfPlaying(SOUND_STABILITY_LOOP);
    StopIfPlaying(SOUND_WARNING);
    StopIfPlaying(SOUND_LEVEL_LOOP);
  }
  if (NewRecord) SaveRecord();
  ScreenFade = 0;
  GameState = GS_LEVEL_FADE_OUT;
  LevelsetSolved = LevelSolved && Level.Number == Level.LastNumber && !RestartRequested;
  if (LevelsetSolved) GameState = GS_LEAVE_FADE_OUT;
  LeaveFromMenuFrame = false;
}

void TMainGame::StartGame() {
  ManualBeforeStart = false;
  ShowManualFirst = false;
  RestartRequested = false;
  ScreenFade = 0;
  LoadLevel(false);
  if (!LevelLoadError.empty()) {
    // The chosen level cannot be played: the menu stays.
    ReportError("the game cannot start: " + LevelLoadError);
    return;
  }
  GameState = GS_ENTER_GAME;
  LeaveFromMenuFrame = false;
  ModelStoneCount = 0;
  LevelSolved = false;
  // A game from the menu is a new attempt, whatever the attempt left with Escape ended in: a
  // tutorial resumes its lesson only after a failure of its own attempt, and no end delay or
  // replay of the old attempt is taken into the new one (R during the fade would skip the
  // camera intro, a replay would reload an ascending level without its record tower).
  FailedStone = 0;
  LevelEndTime = 0;
  ReplayRequested = ReplayNewRecord = false;
  LoadRecordTower();
  MusicChanged = true;
}

// ---- state 50 ----

void TMainGame::FrameEnterGame() {
  KeepCursor();
  if (WobblePlaced || WobbleModel) UpdateStoneWobble();
  HandleGameKeys();
  BeginSprites();
  DrawMenuFrame(false);
  if (GameState == GS_ENTER_GAME && Darken(GS_LEVEL_LOAD))
    for (int i = 5; i <= 7; ++i) MenuLines[i].XOffset = MenuLines[i].Spacing = 0;
  DrawBlackOverlay(ScreenFade);
}

// ---- states 30, 35, 40 ----

void TMainGame::FrameLevelChange() {
  KeepCursor();
  if (WobblePlaced || WobbleModel) UpdateStoneWobble();
  HandleGameKeys();
  if (Level.LightTurnSpeed != 0) RotateLight();

  switch (GameState) {
    case GS_LEVEL_FADE_OUT:
      DrawScene(1);
      BeginSprites();
      DrawPanel();
      Darken(GS_LEVEL_LOAD);
      DrawBlackOverlay(ScreenFade);
      break;
    case GS_LEVEL_LOAD:
      ChangeLevel();
      break;
    case GS_LEVEL_FADE_IN:
      DrawScene(1);
      BeginSprites();
      ScreenFade -= FrameTime() * kFadeSpeed;
      if (!(ScreenFade >= 0)) {
        ScreenFade = 0;
        if (Level.BigHint > 0) BeginBigHintPage();
        GameState = Level.BigHint > 0 ? GS_BIG_HINT : GS_PLAY;
      }
      DrawBlackOverlay(ScreenFade);
      break;
    default:
      break;  // Escape has just left for state 60
  }
}

void TMainGame::ChangeLevel() {
  // 1-3: the level to play: the next one after a solved attempt, else the same one (an
  // ascending level replayed is read again, its stone list grown with the record).
  if (!LevelSolved || ReplayRequested) {
    if (AscendingMode && ReplayRequested) {
      LoadLevel(false);
      ModelStoneCount = 0;
    }
  } else {
    Level.Number = StepLevelNumber(true);
    LoadLevel(false);
    ModelStoneCount = 0;
    LoadRecordTower();
  }
  if (!LevelLoadError.empty()) ReportError(LevelLoadError);
  if (ReplayRequested && ReplayNewRecord) LoadRecordTower();
  // 4: the theme, unless the level restarts.
  if (!RestartRequested) {
    try {
      LoadTheme(true, true, false);
    } catch (const Exception& e) {
      // Without its look the level cannot be shown: back to the menus.
      ReportError(e.what());
      RestartRequested = false;
      LevelsetSolved = false;
      ScreenFade = 255;
      GameState = GS_LEAVE_MENU;
      return;
    }
  }
  RestartRequested = false;
  // 5-6: after a failure the tutorial resumes at its resume step; the new attempt.
  if (FailedStone != 0) Tutorial.ResumeStep = static_cast<std::int8_t>(std::abs(static_cast<int>(Tutorial.ResumeStep)));
  StartLevel();
  GameState = GS_LEVEL_FADE_IN;
  BeginSprites();
  DrawBlackOverlay(255);
  UpdateCamera();
}

// ---- states 60, 65, 70 ----

void TMainGame::FrameLeaveGame() {
  if (WobblePlaced || WobbleModel) UpdateStoneWobble();
  switch (GameState) {
    case GS_LEAVE_FADE_OUT:
      if (Level.LightTurnSpeed != 0) RotateLight();
      if (LeaveFromMenuFrame) {
        BeginSprites();
        DrawMenuFrame(false);
      } else {
        DrawScene(2);
        BeginSprites();
        DrawPanel();
        if (Menu && Sprites()) Menu->DrawItems();
      }
      Darken(GS_LEAVE_MENU);
      DrawBlackOverlay(ScreenFade);
      break;
    case GS_LEAVE_MENU:
      ChooseEndMenu();
      break;
    case GS_LEAVE_FADE_IN:
      if (Menu) Menu->PollKeyEdges();
      if (CurrentMenu == MENU_MAIN) {
        // Escape has already taken the player to the main menu.
        GameState = GS_MENU;
        ClearMouseFlags();
        return;
      }
      if (MenuHooks.HandleEscape) MenuHooks.HandleEscape();
      BeginSprites();
      DrawMenuFrame(true);
      ScreenFade -= FrameTime() * kFadeSpeed;
      if (!(ScreenFade > 0)) {
        ScreenFade = 0;
        GameState = GS_MENU;
        EffectType = 0;
        ClearMouseFlags();
      }
      DrawBlackOverlay(ScreenFade);
      if (MenuHooks.UpdateHover) MenuHooks.UpdateHover();
      if (ShowFps && Menu && Sprites()) Menu->DrawFps();
      break;
    default:
      break;
  }
}

void TMainGame::ChooseEndMenu() {
  GameState = GS_LEAVE_FADE_IN;
  LeaveFromMenuFrame = false;
  HoveredLine = 0;
  if (LevelsetSolved) {
    CurrentMenu = MENU_SET_SOLVED;
    const std::string own = "LEVELS\\" + LevelsetName() + "\\CONGR.H4G";
    LoadPicture(FileExists(own) ? own : "GRAPHICS\\CONGR.H4G", BackgroundTexture);
    if (SoundOn && MusicEngine) {
      // The level set's own win sound keeps the common file's name in the set's sound folder.
      const std::string ownWin = "SOUNDS\\" + LevelsetName() + "\\WIN.H4V";
      const std::string win = FileExists(ownWin) ? ownWin : "SOUNDS\\WIN.H4V";
      if (FAILED(MusicEngine->LoadSegment(win, SOUND_NEXT_STONE, 1, AssetKeyBase, false, true)))
        ReportError(win + ": the win sound could not be loaded");
      else
        PlaySound(SOUND_NEXT_STONE);
    }
  } else {
    CurrentMenu = MENU_LEVEL;
    LoadPicture("GRAPHICS\\M-" + std::to_string(MENU_LEVEL) + ".H4G", BackgroundTexture);
    LoadPicture("GRAPHICS\\CORNER2.H4P", TextureSlot2);
  }
  if (MenuHooks.BuildMenu) MenuHooks.BuildMenu(CurrentMenu);
  if (MusicEngine) MusicEngine->StopOgg(1);
  if (MusicChoice != 0 && CurrentMenu != MENU_SET_SOLVED && MenuHooks.PlayMenuMusic) MenuHooks.PlayMenuMusic();
  BeginSprites();
  DrawBlackOverlay(255);
}

// ---- music, the background picture, the one-time defaults ----

void TMainGame::StartLevelMusic() {
  if (MusicChoice != 0 && !Level.MusicName.empty() && MusicEngine) {
    const std::string own = "MUSIC\\" + Level.MusicName + ".OGG";
    const std::string file = FileExists(own) ? own : "MUSIC\\DEFAULT.OGG";
    if (FAILED(MusicEngine->LoadOgg(file, 1, 1, AssetKeyBase, false, true))) {
      ReportError(file + ": the level music could not be loaded");
    } else {
      MusicEngine->SetOggLoops(-1, 1);
      MusicEngine->SetOggVolume(MusicVolume * 2 + 2, 1);
    }
  }
  MusicChanged = false;
}

void TMainGame::SetBackPicture() {
  if (Effects)
    Effects->StartTransition("BACKPIC.H4G", MenuTransition.FirstType, MenuTransition.FirstDuration, 0, false);
}

void TMainGame::Init() {
  OrientationCos = OrientationSin = static_cast<float>(std::cos(3.14159265358979 / 4));
  PlayerName = "JOHN DOE";
  PlayerNameBackup = PlayerName;
  LevelMessages.Clear();
  Tutorial.Script.Clear();
  Level.Gravity = 0;
  ComixMode = true;
  LevelsetIndex = 0;
  DistortionCameraZ = -40;
  ModelDistanceTolerance = 0.2f;
  ModelAngleTolerance = 0.05f;
  ModelMatchLimit = 1000;
  SilhouetteExtraLight = false;
  ShowManualFirst = true;
  ManualBeforeStart = false;
  // The first levelset that holds a level, at its first level (level 1 when it has one); the
  // loading sequence ends the start-up when no set holds a level.
  Level.Number = 1;
  SelectFirstLevelset();
  ZeroVector = TKRVector(0, 0, 0);
  LevelLight.Direction2[0] = 2.3f;
  LevelLight.Direction2[1] = -14.9f;
  LevelLight.Direction2[2] = 6.0f;
  for (int i = 0; i < 3; ++i) {
    LevelLight.Diffuse[i] = 1;
    LevelLight.Ambient[i] = 0.5f;
  }
  LevelLight.Diffuse[3] = LevelLight.Ambient[3] = 0;
  if (Engine && Engine->Device)
    Engine->SetDirectionalLight(D3DCOLORVALUE{1, 1, 1, 0}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0},
                                D3DCOLORVALUE{0, 0, 0, 0}, D3DVECTOR{2.3f, -14.9f, 6.0f}, 0, 0);
  if (Camera) {
    Camera->FOV = 0.7854f;
    Camera->SetProjection(Camera->FOV, Camera->Aspect, 5.0f, 400.0f);
  }
  OnlyDefaultGraphics = false;
}
