// A sample level drawn as the scene states draw it, for the pixel tests and the benchmark: a level
// of STANDARD of a sample data folder loaded in full with its theme and record tower, stones
// placed by hand, a fixed camera, and the scene passes in the frame order (the playing states'
// own rules and camera motion are left out).
#pragma once
#include <string>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_music.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "frontend/u_CheckSystem.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_files.h"
#include "tests/unit/test_cipher.h"

class TLevelScene {
 public:
  TMainGame Game;

  // The engine hooks that make and release the distortion target, as the program's.
  static void RestoreTarget() { CheckSystem->CreateRenderTarget(512); }
  static void LoseTarget() {
    for (IDirect3DSurface8** p : {&RenderTargetSurface, &RenderTargetDepth, &SavedRenderTarget, &SavedDepthSurface})
      if (*p) (*p)->Release(), *p = nullptr;
    if (RenderTargetTexture) RenderTargetTexture->Release(), RenderTargetTexture = nullptr;
  }
  static void InstallTargetHooks(TVXEngine* e) {
    if (!CheckSystem) CheckSystem = new TCheckSystem();
    e->MinStencilBits = 4;
    e->OnRestoreDeviceObjects = RestoreTarget;
    e->OnLoseDeviceObjects = LoseTarget;
  }

  // After the engine has started, on the DATAS folder datas. False (with Error set) when the
  // level does not load.
  bool Open(const std::string& datas, int number) {
    oldDir_ = GetCurrentDir();
    if (!SetCurrentDir(datas)) return Fail("no data folder " + datas);
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    if (!UseManualSoundOutput()) return Fail("no sound output");
    sound_ = new TVXMusicEngine();
    if (FAILED(sound_->Init(nullptr, 128, 8))) return Fail("no sound engine");
    MusicEngine = sound_;
    sound_->LoadSegment("SOUNDS\\X.H4V", 0, 1, AssetKeyBase, false, true);
    SoundCount = 16;
    for (int n = 0; n < SoundCount; ++n)
      sound_->LoadSegment("SOUNDS\\S" + std::to_string(n) + ".H4V", 0, 1, AssetKeyBase, false, true);
    SoundOn = false;
    if (!SkyBox) SkyBox = new TSkyBox();
    sets_.Add("STANDARD");
    Levelsets = &sets_;
    LevelsetIndex = 0;
    LevelParams = TLevelParams{};
    Game.CreatePhysicsWorld();
    Level.Number = static_cast<std::int16_t>(number);
    Game.LoadLevel(false);
    if (!LevelLoadError.empty()) return Fail(LevelLoadError);
    Game.LoadTheme(true, true, true);
    Game.LoadBests();
    ModelStoneCount = 0;
    Game.LoadRecordTower();
    for (auto& w : WobbleMatrices) D3DXMatrixIdentity(&w);
    PlacedCount = 0;
    NextStoneAllowed = false;
    NextStoneFade = -100;
    FailedStone = 0;
    GameState = GS_PLAY;
    ShadowsOn = true;
    return true;
  }

  void Close() {
    FreeThemeMeshes();
    FreeThemeTextures();
    Game.FreePhysicsWorld();
    Levelsets = nullptr;
    delete SkyBox;
    SkyBox = nullptr;
    MusicEngine = nullptr;
    delete sound_;
    sound_ = nullptr;
    if (!oldDir_.empty()) SetCurrentDir(oldDir_);
  }

  // Stones of kind 1 (unit boxes) in columns of rows on the sockle, bottom row first, and the
  // next stone held above them.
  void PlaceStones(int count, int columns) {
    PlacedCount = count;
    for (int i = 1; i <= count; ++i) {
      const int column = (i - 1) % columns, row = (i - 1) / columns;
      StoneSequence[i] = static_cast<std::int8_t>(i % 3 == 0 ? 2 : 1);
      const float x = static_cast<float>(column) - (columns - 1) * 0.5f;
      D3DXMatrixTranslation(&StoneMatrices[i], x, 0.5f + static_cast<float>(row), 0);
      if (StoneSequence[i] == 2) {  // a bar lies across the row, turned
        TD3DXMatrix r;
        D3DXMatrixRotationY(&r, 1.5708f);
        MatrixMultiply(r, StoneMatrices[i], StoneMatrices[i]);
      }
    }
    StoneSequence[count + 1] = 1;
    StoneSequence[count + 2] = 2;
    StoneSequence[count + 3] = 0;
    D3DXMatrixTranslation(&HeldStoneMatrix, 1.5f, 1.5f + static_cast<float>((count - 1) / columns + 1), 0);
    NextStoneAllowed = true;
    NextStoneFade = 255.3f;
  }

  void SetCamera(float eyeY, float eyeZ, float lookY) {
    Camera->Up = TD3DXVector3(0, 1, 0);
    Camera->Eye = TD3DXVector3(0, eyeY, eyeZ);
    Camera->LookAt = TD3DXVector3(0, lookY, 0);
    Camera->Aspect = static_cast<float>(Engine->PresentParams.BackBufferWidth) / Engine->PresentParams.BackBufferHeight;
    Camera->SetProjection(0.7854f, Camera->Aspect, 5.0f, 400.0f);
    Camera->UpdateView();
  }

  // The scene passes of one frame, inside BeginScene / EndScene; the caller presents.
  void DrawScene() {
    IDirect3DDevice8* d = Engine->Device;
    d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, Engine->ClearColor, 1.0f, 0);
    d->BeginScene();
    if (DistortionOn) Game.RenderDistortionTexture();
    if (SkyBoxOn) Game.DrawSkyBox();
    Camera->UpdateView();
    Game.DrawEnvironment();
    if (ShowSilhouette) Game.DrawSilhouette();
    if (DistortionOn)
      Game.BeginDistortedGround();
    else
      Engine->SetTexture(0, TextureSlot2);
    DrawStones();
    Game.DrawStonePreview();
    Game.DrawTemplateTower();
    if (DistortionOn) Game.EndDistortedGround();
    if (ComixMode) Game.DrawComixOutlines();
    if (ShadowsOn && ShadowAlpha > 0) Game.DrawShadows();
    d->EndScene();
  }

  std::string Error;

 private:
  // The placed stones and the held one, drawn as the tower rules and the held stone draw them.
  void DrawStones() {
    auto draw = [](int k, const TD3DXMatrix& m) {
      TVXModel* model = StoneModels[k];
      if (!model) return;
      model->SetMatrix(m);
      SetMaterialColor(Level.KindRed[k], Level.KindGreen[k], Level.KindBlue[k], 255);
      model->Render(false, false, false);
    };
    for (int i = 1; i <= PlacedCount; ++i) draw(StoneSequence[i], StoneMatrices[i]);
    if (NextStoneAllowed && NextStoneFade >= 255) draw(StoneSequence[PlacedCount + 1], HeldStoneMatrix);
    SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  }
  bool Fail(const std::string& why) {
    Error = why;
    return false;
  }
  std::string oldDir_;
  TTestCipher cipher_;  // the record files are read through it
  TVXMusicEngine* sound_ = nullptr;
  TStringList sets_;
};
