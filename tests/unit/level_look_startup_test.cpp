// The start-up side of the level look: the distortion target made with the device's new caps,
// the anti-aliasing types offered and applied, and the sample levels that use them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "engine/u_Encrypt.h"
#include "frontend/u_CheckSystem.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/sample_data.h"
#include "tools/mkdata/mkdata.h"
#include "ui/u_Menu.h"

namespace fs = std::filesystem;

namespace {

void ReleaseTarget() {
  for (IDirect3DSurface8** p : {&RenderTargetSurface, &RenderTargetDepth, &SavedRenderTarget, &SavedDepthSurface})
    if (*p) (*p)->Release(), *p = nullptr;
  if (RenderTargetTexture) RenderTargetTexture->Release(), RenderTargetTexture = nullptr;
}

class LevelLookStartup : public EngineTest {
 protected:
  TCheckSystem check;
  TMenu menu;
  void SetUp() override {
    EngineTest::SetUp();
    CheckSystem = &check;
    MultiSample = TMultiSampleInfo{};
    RenderTargetReady = false;
  }
  void TearDown() override {
    ReleaseTarget();
    RenderTargetReady = false;
    CheckSystem = nullptr;
    EngineTest::TearDown();
  }
  // Starts the engine with the program's device-object hooks for the target.
  void Start(bool bumpStage) {
    if (bumpStage) fake->adapters[0].caps.TextureOpCaps |= D3DTEXOPCAPS_BUMPENVMAP;
    engine->OnRestoreDeviceObjects = [] { CheckSystem->CreateRenderTarget(512); };
    engine->OnLoseDeviceObjects = ReleaseTarget;
    ASSERT_EQ(engine->Start(), S_OK);
  }
};

TEST_F(LevelLookStartup, WithTheBumpStageTheTargetIsMadeAtCreationAndAfterEveryReset) {
  Start(true);
  ASSERT_TRUE(engine->CanBumpEnvMap);
  EXPECT_TRUE(RenderTargetReady);
  ASSERT_NE(RenderTargetSurface, nullptr);
  D3DSURFACE_DESC t, dd;
  RenderTargetSurface->GetDesc(&t);
  RenderTargetDepth->GetDesc(&dd);
  EXPECT_EQ(t.Width, 512u);
  EXPECT_EQ(t.Usage, D3DUSAGE_RENDERTARGET);
  EXPECT_EQ(t.Format, engine->BackBufferDesc.Format);
  EXPECT_EQ(dd.Width, 512u);
  EXPECT_EQ(dd.Format, engine->PresentParams.AutoDepthStencilFormat);
  EXPECT_EQ(dd.MultiSampleType, D3DMULTISAMPLE_NONE);
  // A reset releases the target first (the device refuses nothing it still holds) and makes it again.
  Log().clear();
  ASSERT_EQ(engine->ChangeResolution(800, 600, 32, false), S_OK);
  EXPECT_TRUE(InOrder({"Reset(800x600", "CreateTexture(512x512, 1, 0x00000001", "CreateDepthStencilSurface(512x512"}));
  EXPECT_TRUE(RenderTargetReady);
}

TEST_F(LevelLookStartup, WithoutTheStageOrWhenTheDeviceRefusesThereIsNoTarget) {
  Start(false);
  EXPECT_FALSE(RenderTargetReady);
  EXPECT_EQ(Find("CreateTexture(512x512"), -1);
  // The stage is there but the device cannot make targets: not ready, and what was made is
  // released with the next loss.
  Dev()->failRenderTargets = true;
  engine->CanBumpEnvMap = true;
  check.CreateRenderTarget(512);
  EXPECT_FALSE(RenderTargetReady);
  EXPECT_EQ(RenderTargetTexture, nullptr);
}

TEST_F(LevelLookStartup, AntiAliasingTypesAreMarkedPerModeAndAppliedAtStart) {
  fake->adapters[0].multiSampleFullscreen = {D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_4_SAMPLES};
  Start(false);
  check.CheckMultiSampleTypes();
  for (int t = 0; t <= 16; ++t) {
    EXPECT_EQ(MultiSample.Fullscreen[t], t == 1 || t == 2 || t == 4) << t;
    EXPECT_FALSE(MultiSample.Windowed[t]) << t;
  }
  fake->adapters[0].multiSampleWindowed = {D3DMULTISAMPLE_4_SAMPLES};
  check.CheckMultiSampleTypes();
  EXPECT_TRUE(MultiSample.Windowed[4]);
  EXPECT_TRUE(MultiSample.Windowed[1]);
  EXPECT_FALSE(MultiSample.Windowed[2]);
  // The saved choice of 4 samples, applied to the running (windowed) mode.
  MultiSample.Chosen = 4;
  menu.ApplyDisplayMode("", true);
  EXPECT_EQ(engine->PresentParams.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_EQ(Dev()->PresentParameters().MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
  EXPECT_TRUE(engine->Ready);
  // Chosen on the setup screen: off again.
  MultiSample.Pending = 0;
  menu.ApplyDisplayMode("9908000600", false);
  EXPECT_EQ(Dev()->PresentParameters().MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(MultiSample.Chosen, 0);
}

TEST_F(LevelLookStartup, ATypeTheDeviceRefusesFallsBackToNoneAndTheSettingStays) {
  Start(false);
  MultiSample.Chosen = 4;  // saved on a display that had it
  menu.ApplyDisplayMode("", true);
  EXPECT_TRUE(engine->Ready);  // the device runs, without anti-aliasing
  EXPECT_EQ(Dev()->PresentParameters().MultiSampleType, D3DMULTISAMPLE_NONE);
  EXPECT_EQ(MultiSample.Chosen, 4);
  EXPECT_EQ(Count("Reset("), 2);  // refused with 4 samples, then made without
}

// ---- the sample levels of the look ----

std::string SampleData() { return SampleDataDir("look").string(); }

class LookLevels : public EngineTest {
 protected:
  TMainGame Game;
  TVXMusicEngine* Sound = nullptr;
  TStringList Sets;
  std::string OldDir;
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    const std::string data = SampleData();
    OldDir = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(data));
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    ASSERT_NO_FATAL_FAILURE(StartSampleSounds(Sound));
    SkyBox = new TSkyBox();
    Sets.Add("STANDARD");
    Levelsets = &Sets;
    LevelsetIndex = 0;
    LevelParams = TLevelParams{};
    OnlyDefaultGraphics = false;
    Game.CreatePhysicsWorld();
  }
  void TearDown() override {
    FreeSampleLevel(Game, Sound);
    RenderTargetReady = false;
    SetCurrentDir(OldDir);
    EngineTest::TearDown();
  }
  void Load(int number) {
    Level.Number = static_cast<std::int16_t>(number);
    Game.LoadLevel(false);
    ASSERT_EQ(LevelLoadError, "");
    Game.LoadTheme(true, true, true);
  }
};

TEST_F(LookLevels, TheGlassLevelLoadsItsBumpMapOnlyWithATarget) {
  RenderTargetReady = true;
  Load(5);
  EXPECT_TRUE(DistortionOn);
  EXPECT_TRUE(DistortSky && DistortGround && DistortAddOns && DistortSockle);
  EXPECT_EQ(DistortionDepth, 60);
  EXPECT_FLOAT_EQ(DistortionStrength, 0.04f);
  ASSERT_NE(DistortionTexture.Texture, nullptr);
  EXPECT_EQ(Level.AddOnCount, 1);
  EXPECT_GT(AddOns[1].Strength, 0);  // the event line drew the add-on's first strength
  RenderTargetReady = false;
  Load(5);
  EXPECT_FALSE(DistortionOn);
}

TEST_F(LookLevels, TheComicLevelHasOutlinesAndItsRecordTowerBesideTheRealOne) {
  Load(6);
  EXPECT_TRUE(ComixMode);
  ASSERT_NE(SockleOutlineModel, nullptr);
  ASSERT_NE(StoneOutlineModels[1], nullptr);
  Game.LoadBests();
  Game.LoadRecordTower();
  EXPECT_EQ(BestScores[6], 20);
  EXPECT_TRUE(Level.ShowModelTower);
  ASSERT_EQ(ModelStoneCount, 4);
  EXPECT_EQ(ModelStoneKinds[2], 2);
  EXPECT_FLOAT_EQ(ModelStoneMatrices[3]._41, 8.1f);
  EXPECT_FLOAT_EQ(ModelStoneMatrices[3]._42, 2.5f);
  EXPECT_FLOAT_EQ(ModelSockleMatrix._41, 8.0f);
}

}  // namespace
