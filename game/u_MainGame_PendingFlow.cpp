// TEMPORARY (lead: delete at merge): the one-time game defaults of the loading sequence and the
// start of a game from the menu belong to the playing-states branch; defined here until it is in.
#include "engine/u_camera.h"
#include "engine/u_error.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "ui/u_Menu.h"

void TMainGame::Init() {
  PlayerName = "JOHN DOE";
  PlayerNameBackup = PlayerName;
  LevelMessages.Clear();
  Tutorial.Script.Clear();
  Level.Gravity = 0;
  ComixMode = true;
  LevelsetIndex = 0;
  DistortionCameraZ = -40;
  ModelMatchLimit = 1000;
  SilhouetteExtraLight = false;
  ShowManualFirst = true;
  ManualBeforeStart = false;
  Level.Number = 1;
  ScanLevels();
  ZeroVector = TKRVector{0, 0, 0};
  LevelLight.Direction2[0] = 2.3f;
  LevelLight.Direction2[1] = -14.9f;
  LevelLight.Direction2[2] = 6.0f;
  for (int i = 0; i < 3; ++i) LevelLight.Diffuse[i] = 1.0f, LevelLight.Ambient[i] = 0.5f;
  LevelLight.Diffuse[3] = LevelLight.Ambient[3] = 0;
  if (Engine)
    Engine->SetDirectionalLight(D3DCOLORVALUE{1, 1, 1, 0}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0},
                                D3DCOLORVALUE{0, 0, 0, 0}, D3DVECTOR{2.3f, -14.9f, 6.0f}, 0, 0);
  if (Camera) {
    Camera->FOV = 0.7854f;
    Camera->SetProjection(Camera->FOV, Camera->Aspect, 5.0f, 400.0f);
  }
  OnlyDefaultGraphics = false;
}

void TMainGame::StartGame() {
  ManualBeforeStart = false;
  ShowManualFirst = false;
  LoadLevel(false);
  // The playing states are not on this branch: the menu stays.
  ReportError("a game cannot be played in this build yet");
}
