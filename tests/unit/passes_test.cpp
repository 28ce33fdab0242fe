// The environment and stone passes on the recording device: what each pass draws, in which
// order, and what it leaves set behind. The level state each pass reads is set up here.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/u_SkyBox.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_shadowvolumes.h"
#include "engine/u_vxmodel.h"
#include "game/u_MainGame.h"
#include "game/u_MainGame_internal.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_random.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/recording_sprite.h"
#include "tools/mkdata/mk_3ds.h"

namespace {

TVXModel* Loaded(const T3DSWriter& w) {
  TMemoryStream s;
  s.Memory = w.Bytes();
  auto* m = new TVXModel();
  EXPECT_EQ(m->LoadFromStream(s, false), S_OK) << m->LastError;
  return m;
}

std::string Num(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", std::fabs(f) < 1e-4f ? 0.0f : f);
  return b;
}

class PassTest : public EngineTest {
 protected:
  TMainGame Game;
  std::vector<TVXModel*> models;
  std::vector<TShadowVolume*> volumes;

  TVXModel* Keep(TVXModel* m) {
    models.push_back(m);
    return m;
  }
  TShadowVolume* Volume(TVXModel*& model) {
    volumes.push_back(new TShadowVolume(model, 1));
    return volumes.back();
  }

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    LevelParams = TLevelParams{};
    FrameTick = 100000;
    engine->ElapsedTime = 0.02f;
    PlacedCount = 0;
    NextStoneFade = -100;
    NextStoneAllowed = false;
    SteadyTower = false;
    FailedStone = 0;
    ModelStoneCount = 0;
    BestScores = {};
    GameState = GS_PLAY;
    for (int x = GRID_MIN_COLUMN; x <= GRID_MAX_COLUMN; ++x)  // no cell another test left
      for (int y = GRID_MIN_ROW; y <= GRID_MAX_ROW; ++y) GridCell(x, y) = CoverageCell(x, y) = false;
    for (int k = 1; k <= 2; ++k) {
      StoneModels[k] = Keep(Loaded(SampleStone(k)));
      StoneOutlineModels[k] = Keep(Loaded(SampleStone(k)));
      StoneBoundsModels[k] = Keep(Loaded(SampleStone(k)));
      StoneShadowVolumes[k] = Volume(StoneOutlineModels[k]);
      Level.KindRed[k] = static_cast<std::uint8_t>(10 * k);
    }
    SockleModel = Keep(Loaded(SampleSockle()));
    SockleOutlineModel = Keep(Loaded(SampleSockle()));
    GroundModel = Keep(Loaded(SampleGround()));
    GroundOutlineModel = Keep(Loaded(SampleGround()));
    TangramStoneModel = Keep(Loaded(SampleSilhouetteCell()));
    SockleShadowVolume = Volume(SockleModel);
    LevelLight.Direction[0] = 1;
    LevelLight.Direction2[1] = -1;
    LevelLight.Diffuse[0] = 0.5f;
    Level.LightPosition[1] = 40;
    Level.LightPosition[2] = -20;
    D3DXMatrixIdentity(&Camera->View);
    for (auto& w : WobbleMatrices) D3DXMatrixIdentity(&w);
    ASSERT_EQ(engine->Device->BeginScene(), D3D_OK);
    Log().clear();
  }
  void TearDown() override {
    engine->Device->EndScene();
    for (int i = 1; i <= 3; ++i) AddOns[i] = TAddOn{};
    for (auto* v : volumes) delete v;
    for (auto* m : models) delete m;
    for (int k = 1; k <= MAX_KINDS; ++k)
      StoneModels[k] = StoneOutlineModels[k] = StoneBoundsModels[k] = nullptr, StoneShadowVolumes[k] = nullptr;
    SockleModel = SockleOutlineModel = GroundModel = GroundOutlineModel = TangramStoneModel = nullptr;
    SockleShadowVolume = nullptr;
    for (auto** p : {&RenderTargetSurface, &RenderTargetDepth, &SavedRenderTarget, &SavedDepthSurface})
      if (*p) (*p)->Release(), *p = nullptr;
    if (RenderTargetTexture) RenderTargetTexture->Release(), RenderTargetTexture = nullptr;
    RenderTargetReady = false;
    EngineTest::TearDown();
  }

  // The log from line `from` as a draw list: each mesh draw as "mesh@x,y,z" (its world
  // translation), a shadow volume's two passes as "volume", the darkening quad as "quad", and the
  // target, clear, light and texture lines the passes are about.
  std::vector<std::string> Draws(int from = 0) {
    std::vector<std::string> out;
    std::string world = "?", fvf;
    for (int i = from; i < static_cast<int>(Log().size()); ++i) {
      const std::string& l = Log()[i];
      if (l.rfind("SetTransform(WORLD, [", 0) == 0) {
        std::vector<float> v;
        for (std::size_t p = l.find('[') + 1; p < l.size() && v.size() < 16; p = l.find(',', p) + 1) {
          v.push_back(std::stof(l.substr(p)));
          if (l.find(',', p) == std::string::npos) break;
        }
        world = Num(v[12]) + "," + Num(v[13]) + "," + Num(v[14]);
      } else if (l.rfind("SetVertexShader(", 0) == 0) {
        fvf = l;
      } else if (l.rfind("DrawIndexedPrimitive", 0) == 0) {
        out.push_back("mesh@" + world);
      } else if (l.rfind("Draw(", 0) == 0) {
        if (fvf == "SetVertexShader(0x00000002)") {
          if (out.empty() || out.back() != "volume") out.push_back("volume");
        } else {
          out.push_back(fvf == "SetVertexShader(0x00000044)" ? "quad" : "draw");
        }
      } else if (l.rfind("SetRenderTarget", 0) == 0 || l.rfind("Clear", 0) == 0 || l.rfind("GetRenderTarget", 0) == 0 ||
                 l.rfind("GetDepthStencilSurface", 0) == 0) {
        out.push_back(l);
      } else if (l.rfind("SetLight(0", 0) == 0) {
        out.push_back("light" + l.substr(l.find(", dir"), l.find(", pos") - l.find(", dir")));
      }
    }
    return out;
  }
  std::vector<std::string> Meshes(int from = 0) {
    std::vector<std::string> out;
    for (auto& d : Draws(from))
      if (d.rfind("mesh@", 0) == 0) out.push_back(d);
    return out;
  }
  // Makes the distortion target as the start-up checks do on a device with the bump stage.
  void MakeTarget() {
    IDirect3DDevice8* d = engine->Device;
    ASSERT_EQ(d->CreateTexture(512, 512, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                               &RenderTargetTexture), D3D_OK);
    ASSERT_EQ(RenderTargetTexture->GetSurfaceLevel(0, &RenderTargetSurface), D3D_OK);
    ASSERT_EQ(d->CreateDepthStencilSurface(512, 512, D3DFMT_D24S8, D3DMULTISAMPLE_NONE, &RenderTargetDepth), D3D_OK);
    RenderTargetReady = true;
    Log().clear();
  }
  TD3DXMatrix At(float x, float y, float z) { return main_game_internal::Translation(x, y, z); }
  void Place(int position, int kind, const TD3DXMatrix& m) {
    StoneSequence[position] = static_cast<std::int8_t>(kind);
    StoneMatrices[position] = m;
  }
};

using V = std::vector<std::string>;

// ---- the glass look ----

TEST_F(PassTest, GlassMatrixMapsTheDepthPlaneOntoTheTargetAndTheStagesComeAndGo) {
  TD3DXMatrix P;
  D3DXMatrixPerspectiveFovLH(&P, 0.7854f, 4.0f / 3.0f, 5.0f, 400.0f);
  const TD3DXMatrix m = main_game_internal::GlassTextureMatrix(P, 60);
  const float w = 60 * P._33 + P._34;  // 60 x 400 / 395 + 1
  EXPECT_NEAR(w, 61.7595f, 1e-3f);
  EXPECT_NEAR(m._11, 0.5f * 1.81066f / w, 1e-5f);
  EXPECT_NEAR(m._22, -0.5f * 2.41421f / w, 1e-5f);
  EXPECT_EQ(m._41, 0.5f);
  EXPECT_EQ(m._42, 0.5f);
  for (float e : {m._12, m._13, m._14, m._21, m._23, m._24, m._31, m._32, m._33, m._34, m._43, m._44}) EXPECT_EQ(e, 0);

  MakeTarget();
  Camera->Projection = P;
  DistortionDepth = 60;
  DistortionStrength = 0.04f;
  Game.BeginDistortedGround();
  EXPECT_TRUE(InOrder({"SetTextureStageState(0, COLOROP, 22)",
                       "SetTextureStageState(0, BUMPENVMAT00, " + std::to_string(FloatBits(0.04f)) + ")",
                       "SetTextureStageState(0, BUMPENVMAT11, " + std::to_string(FloatBits(0.04f)) + ")",
                       "SetTextureStageState(0, BUMPENVLSCALE, " + std::to_string(FloatBits(1.0f)) + ")",
                       "SetTextureStageState(1, COLOROP, 4)", "SetTextureStageState(1, ALPHAARG1, 0)",
                       "SetTextureStageState(2, COLOROP, 4)", "SetTextureStageState(2, TEXCOORDINDEX, 0)",
                       "SetTexture(1, texture)", "SetTransform(TEXTURE1, [", "SetTextureStageState(1, TEXTURETRANSFORMFLAGS, 2)",
                       "SetTextureStageState(1, TEXCOORDINDEX, 131072)", "SetLight(0, type 3, diffuse (0.5,0,0,0), dir (0,-1,0)"}));
  D3DMATRIX t1;
  engine->Device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1), &t1);
  EXPECT_FLOAT_EQ(t1._11, m._11);
  Log().clear();
  Game.EndDistortedGround();
  EXPECT_EQ(Log(), (V{"SetTextureStageState(1, TEXTURETRANSFORMFLAGS, 0)", "SetTextureStageState(0, COLOROP, 4)",
                      "SetTextureStageState(1, COLOROP, 1)"}));
}

TEST_F(PassTest, GlassStagesNeverSampleAMissingTarget) {
  RenderTargetReady = false;
  Game.BeginDistortedGround();
  EXPECT_EQ(Find("SetTexture(1, texture)"), -1);
  EXPECT_GE(Find("SetTexture(1, null)"), 0);
}

// ---- the distortion picture ----

TEST_F(PassTest, DistortionPictureDrawsTheChosenPartsIntoTheTargetAndReturnsToTheBackBuffer) {
  MakeTarget();
  engine->ClearColor = 0xFF102030u;
  DistortGround = DistortSockle = true;
  Camera->Eye = TD3DXVector3(3, 4, -80);
  Game.RenderDistortionTexture();
  EXPECT_EQ(Draws(), (V{"GetRenderTarget -> backbuffer", "GetDepthStencilSurface -> autodepth",
                        "SetRenderTarget(target, depth) -> 0x00000000", "Clear(0, 3, 0xFF102030, 1, 0)",
                        "light, dir (0,-1,0)", "mesh@0,0,0", "mesh@0,0,0",
                        "SetRenderTarget(backbuffer, autodepth) -> 0x00000000", "Clear(0, 3, 0xFF102030, 1, 0)"}));
  EXPECT_EQ(Find("SetTransform(VIEW"), -1);  // |DistortionCameraZ| <= 0.1: the normal camera

  // From another height: the view moves for the picture and comes back.
  DistortionCameraZ = -30;
  CameraFocus = TD3DXVector3(0, 5, 0);
  Camera->LookAt = TD3DXVector3(0, 2, 0);
  Log().clear();
  Game.RenderDistortionTexture();
  int view = Find("SetTransform(VIEW");
  ASSERT_GE(view, 0);
  EXPECT_LT(view, Find("DrawIndexedPrimitive"));
  EXPECT_EQ(Camera->Eye.z, -80);
  EXPECT_EQ(Camera->LookAt.y, 2);
  EXPECT_GT(Find("SetTransform(VIEW", Find("SetRenderTarget(backbuffer")), 0);
}

TEST_F(PassTest, DistortionPictureSkipsWhenTheTargetWasLostBetweenFrames) {
  MakeTarget();
  DistortGround = true;
  Game.RenderDistortionTexture();
  ASSERT_GE(Find("SetRenderTarget(target"), 0);
  // The device was reset: the lose hook released the target, the restore could not make it.
  RenderTargetSurface->Release();
  RenderTargetSurface = nullptr;
  RenderTargetTexture->Release();
  RenderTargetTexture = nullptr;
  Log().clear();
  Game.RenderDistortionTexture();
  EXPECT_EQ(Draws(), V{});
  // The back buffer stays the target for everything after it.
  IDirect3DSurface8* s = nullptr;
  ASSERT_EQ(engine->Device->GetRenderTarget(&s), D3D_OK);
  EXPECT_EQ(RecordingDevice::SurfaceName(s), "backbuffer");
  s->Release();
}

// ---- sky box and environment ----

TEST_F(PassTest, SkyBoxIsDrawnWideAndTheProjectionComesBack) {
  SkyBox = new TSkyBox();
  Camera->Aspect = 4.0f / 3.0f;
  Game.DrawSkyBox();
  delete SkyBox;
  SkyBox = nullptr;
  EXPECT_FLOAT_EQ(Camera->FOV, 0.7854f);
  TD3DXMatrix wide, normal;
  D3DXMatrixPerspectiveFovLH(&wide, 1.0f, 4.0f / 3.0f, 5, 400);
  D3DXMatrixPerspectiveFovLH(&normal, 0.7854f, 4.0f / 3.0f, 5, 400);
  int first = Find("SetTransform(PROJECTION, [" + Num(wide._11));
  ASSERT_GE(first, 0);
  EXPECT_GT(Find("SetTransform(PROJECTION, [" + Num(normal._11), first), first);
}

TEST_F(PassTest, EnvironmentDrawsAddOnsSocklesAndGroundAndLeavesTheStoneLight) {
  Level.AddOnCount = 1;
  AddOns[1].Model = Keep(Loaded(SampleAddOn()));
  AddOns[1].EventMode = ADDON_STILL;
  Level.ShowModelTower = true;
  ModelSockleMatrix = At(12, 0, 0);
  Game.DrawEnvironment();
  // The mill's tower and blades, the model's sockle, the sockle, the ground.
  EXPECT_EQ(Draws(), (V{"light, dir (1,0,0)", "mesh@9,-2,3", "mesh@9,1.5,2.35", "mesh@12,0,0", "mesh@0,0,0",
                        "mesh@0,0,0", "light, dir (0,-1,0)"}));
  DWORD lighting = 0;
  engine->Device->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(lighting, 1u);
}

TEST_F(PassTest, AddOnEventsPlayOncePauseAndLoopAtTheirStrength) {
  Level.AddOnCount = 1;
  AddOns[1] = TAddOn{};  // no strength or pause range another test left
  AddOns[1].Model = Keep(Loaded(SampleAddOn()));
  TAddOn& a = AddOns[1];
  // Mode 1, strength 50 fps, pause 20 tenths: 100 frames in 2 s, then 2 s at frame 0.
  a.EventMode = ADDON_EVENT;
  a.StrengthBase = 5000;
  a.PauseBase = 20;
  Game.RollLevelEvent(1, true);
  EXPECT_EQ(a.Strength, 50);
  EXPECT_EQ(a.NextEventTick, FrameTick + 2000u);
  FrameTick += 2001;
  engine->ElapsedTime = 0.5f;
  for (int i = 0; i < 4; ++i) Game.DrawEnvironment();
  EXPECT_EQ(a.Phase, 100);  // 4 x 25 frames: not past the end yet
  Game.DrawEnvironment();
  EXPECT_EQ(a.Phase, 0);
  EXPECT_EQ(a.NextEventTick, FrameTick + 2000u);
  FrameTick += 1999;
  Game.DrawEnvironment();
  EXPECT_EQ(a.Phase, 0);  // still pausing
  FrameTick += 2;
  Game.DrawEnvironment();
  EXPECT_EQ(a.Phase, 25);

  // Mode 0 without a strength range: a constant speed; a long frame wraps into 0..100 at once.
  a = TAddOn{};
  a.Model = models.back();
  a.EventMode = ADDON_LOOP;
  a.StrengthBase = 10000;  // 100 fps
  Game.RollLevelEvent(1, true);
  engine->ElapsedTime = 3.3f;
  Game.DrawEnvironment();
  EXPECT_NEAR(a.Phase, 30, 1e-3f);
  EXPECT_EQ(a.Strength, 100);
  a.Phase = 0;
  engine->ElapsedTime = 2.0f;  // exactly two loops: reduced to 100, not past it
  Game.DrawEnvironment();
  EXPECT_EQ(a.Phase, 100);
  a.Phase = 30;

  // Mode 255: no animation, still drawn.
  a.EventMode = ADDON_STILL;
  Log().clear();
  Game.DrawEnvironment();
  EXPECT_NEAR(a.Phase, 30, 1e-3f);
  EXPECT_EQ(Meshes().size(), 4u);  // the mill's two parts, sockle, ground
}

TEST_F(PassTest, AddOnEventsAtTheLimitsOfTheFileDoNotOverflow) {
  // A level file may give any 32-bit base and range: base plus the drawn part stays positive.
  TAddOn& a = AddOns[1];
  a = TAddOn{};
  a.EventMode = ADDON_EVENT;
  a.StrengthBase = a.PauseBase = std::numeric_limits<std::int32_t>::max();
  a.StrengthRange = a.PauseRange = std::numeric_limits<std::int32_t>::max();
  const std::uint32_t seed = RandSeed;
  RandSeed = 0x4D60AE66u;  // the next two draws lie near the top of their range
  Game.RollLevelEvent(1, true);
  RandSeed = seed;
  EXPECT_GE(a.Strength, static_cast<float>(std::numeric_limits<std::int32_t>::max()) / 100.0f);
  EXPECT_GE(a.NextEventTick, FrameTick + std::numeric_limits<std::int32_t>::max() * 100ull);
  a = TAddOn{};
}

// ---- stone passes ----

TEST_F(PassTest, PreviewShowsTheNextStonesBesideTheView) {
  PlacedCount = 2;
  for (int i : {1, 2, 3, 4}) StoneSequence[i] = 1;
  StoneSequence[5] = 0;
  PreviewCount = 0;
  Game.DrawStonePreview();
  EXPECT_EQ(Meshes(), V{});
  // Three asked, one left after the held stone: one, 14.4 up in camera space.
  PreviewCount = 3;
  Game.DrawStonePreview();
  EXPECT_EQ(Meshes(), V{"mesh@-20,14.4,45"});
  // With comix the outline first.
  ComixMode = true;
  StoneSequence[5] = 2;
  Log().clear();
  Game.DrawStonePreview();
  EXPECT_EQ(Meshes(), (V{"mesh@-20,14.4,45", "mesh@-20,14.4,45", "mesh@-20,10.1,45", "mesh@-20,10.1,45"}));
}

TEST_F(PassTest, TemplateTowerIsAGuideUntilTheLevelHasABestScore) {
  Level.ShowModelTower = true;
  Level.IsTemplateLevel = true;
  Level.Number = 3;
  ModelStoneCount = 2;
  ModelStoneKinds[1] = 1;
  ModelStoneKinds[2] = 2;
  ModelStoneMatrices[1] = At(10, 1, 0);
  ModelStoneMatrices[2] = At(10, 2, 0);
  ModelOneColor = ModelExtraLight = true;
  ModelColor[0] = 200;
  WobbleModel = true;
  WobbleMatrices[1] = At(0, 0, 5);
  Game.DrawTemplateTower();
  // Guide: one colour, flat light and back to the stone light, no wobble.
  EXPECT_EQ(Draws(), (V{"light, dir (0,20,100)", "mesh@10,1,0", "mesh@10,2,0", "light, dir (0,-1,0)"}));
  EXPECT_EQ(Count("SetMaterial((0.784314"), 1);
  // Solved once: the kinds' colours and the wobble, like a record tower.
  BestScores[3] = 120;
  Log().clear();
  Game.DrawTemplateTower();
  EXPECT_EQ(Draws(), (V{"mesh@10,1,5", "mesh@10,2,0"}));
  EXPECT_GE(Find("SetMaterial((0.0392157"), 0);
  Level.ShowModelTower = false;
  Log().clear();
  Game.DrawTemplateTower();
  EXPECT_EQ(Draws(), V{});
}

TEST_F(PassTest, SilhouetteDrawsTheCellsStillOpenInsideTheGrid) {
  Level.HasSilhouette = true;
  GridMinX = -1;
  GridMaxX = 1;
  GridMinY = 0;
  GridMaxY = 0;
  SilhouetteCellScale = 2;
  for (int x = -3; x <= 3; ++x) GridCell(x, 0) = true;  // cells beyond the bounds stay hidden
  CoverageCell(0, 0) = true;
  Game.DrawSilhouette();
  EXPECT_EQ(Draws(), (V{"mesh@-1,0,2", "mesh@1,0,2", "light, dir (0,-1,0)"}));
  CoverageCell(1, 0) = true;
  Log().clear();
  Game.DrawSilhouette();
  EXPECT_EQ(Meshes(), (V{"mesh@-1,0,2"}));
  for (int x = -3; x <= 3; ++x) GridCell(x, 0) = CoverageCell(x, 0) = false;
}

// The overlay pulse and the black fade take their alphas rounded as everything in the game is:
// to the nearest integer, halves to the even one.
TEST_F(PassTest, OverlayAlphasRoundHalvesToEven) {
  OverlayPulseSpeed = 1;
  engine->ElapsedTime = 0.5f;
  const struct {
    float blend;
    DWORD alpha;
  } pulses[] = {{0, 0}, {1, 2}, {2, 2}, {-2, 2}, {253, 254}, {254, 254}, {255, 255}};  // 255.5 starts again at -255
  for (const auto& c : pulses) {
    SCOPED_TRACE(c.blend);
    OverlayBlend = c.blend;
    Game.PulseOverlay();
    DWORD factor = 0;
    ASSERT_EQ(engine->Device->GetRenderState(D3DRS_TEXTUREFACTOR, &factor), D3D_OK);
    EXPECT_EQ(factor >> 24, c.alpha);
    EXPECT_EQ(factor & 0xFFFFFFu, 0xFFFFFFu);
  }
  const TVXTexture kept = BlackTexture;  // what an earlier theme load left stays its own
  BlackTexture = TVXTexture{};
  ASSERT_EQ(engine->Device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &BlackTexture.Texture), D3D_OK);
  BlackTexture.Width = BlackTexture.Height = 4;
  TRecordingSprite recorder;
  ID3DXSprite* real = engine->Sprites->Sprite;
  engine->Sprites->Sprite = &recorder;
  for (float fade : {0.5f, 1.5f, 2.5f, 254.5f}) Game.DrawBlackOverlay(fade);
  engine->Sprites->Sprite = real;
  BlackTexture.Texture->Release();
  BlackTexture = kept;
  ASSERT_EQ(recorder.draws.size(), 4u);
  const DWORD alphas[] = {0, 2, 2, 254};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(recorder.draws[i].color, alphas[i] << 24) << i;
}

TEST_F(PassTest, FlatModelSilhouetteShowsTheFreeModelStonesOnTheTower) {
  SilhouetteFlatModel = true;
  ModelStoneCount = 2;
  ModelStoneKinds[1] = ModelStoneKinds[2] = 1;
  ModelStoneMatrices[1] = At(10, 1, 0);
  ModelStoneMatrices[2] = At(10, 2, 0);
  ModelStoneFree[1] = true;
  ModelStoneFree[2] = false;
  Level.ModelOffset[1] = 0;
  ModelMatchOffsetX = 10;
  Game.DrawSilhouette();
  EXPECT_EQ(Meshes(), V{"mesh@0,0.92,1.15"});
  SilhouetteMarkValue = true;  // every model stone, matched or not
  Log().clear();
  Game.DrawSilhouette();
  EXPECT_EQ(Meshes(), (V{"mesh@0,0.92,1.15", "mesh@0,1.92,1.15"}));
}

TEST_F(PassTest, OutlinesInOrderWithTheFadingHeldStoneInBlack) {
  Level.AddOnCount = 0;
  Place(1, 1, At(0, 1, 0));
  Place(2, 2, At(0, 2, 0));
  PlacedCount = 2;
  StoneSequence[3] = 1;
  HeldStoneMatrix = At(0, 8, 0);
  NextStoneAllowed = true;
  NextStoneFade = 100;
  Game.DrawComixOutlines();
  EXPECT_EQ(Meshes(), (V{"mesh@0,0,0", "mesh@0,0,0", "mesh@0,1,0", "mesh@0,2,0", "mesh@0,8,0"}));
  EXPECT_GE(Find("SetMaterial((0,0,0,0.392157)"), 0);  // black at the fade's alpha
  // A failed attempt shows no held stone outside the fade-in state.
  FailedStone = 2;
  Log().clear();
  Game.DrawComixOutlines();
  EXPECT_EQ(Meshes().size(), 4u);
}

TEST_F(PassTest, ShadowsDarkenOnceAndAFadingStonesShadowFadesWithIt) {
  ShadowAlpha = 120;
  ShadowAlphaFactor = 120.0f / 255.0f;
  Place(1, 1, At(0, 1, 0));
  PlacedCount = 1;
  StoneSequence[2] = 2;
  HeldStoneMatrix = At(0, 8, 0);
  NextStoneAllowed = true;
  NextStoneFade = 255.3f;
  Game.DrawShadows();
  // Sockle, placed stone, held stone: one quad for all.
  EXPECT_EQ(Draws(), (V{"volume", "quad"}));
  EXPECT_EQ(Count("Draw(4,"), 6);
  // The quad is plain black: no texture bound when it is drawn.
  int quad = static_cast<int>(Log().size()) - 1;
  while (quad > 0 && Log()[quad].rfind("Draw(5", 0) != 0) --quad;
  int tex = quad;
  while (tex > 0 && Log()[tex].rfind("SetTexture(0", 0) != 0) --tex;
  EXPECT_EQ(Log()[tex], "SetTexture(0, null)");
  EXPECT_GE(Find("SetRenderState(STENCILFUNC, 4)"), 0);

  NextStoneFade = 127.5f;
  Log().clear();
  Game.DrawShadows();
  EXPECT_EQ(Draws(), (V{"volume", "quad", "Clear(0, 4, 0x00000000, 1, 0)", "volume", "quad"}));
  EXPECT_GE(Find("Draw(4,"), 0);
  int secondQuad = Find("SetVertexShader(0x00000044)", Find("Clear(0, 4"));
  EXPECT_GE(secondQuad, 0);
  // 127.5 x 120 / 255 = 60: the held stone's shadow at half strength.
  EXPECT_EQ(Count("Draw(5"), 2);
}

}  // namespace
