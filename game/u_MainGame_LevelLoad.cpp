#include "game/u_MainGame.h"
#include "engine/u_error.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_camera.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"

using namespace main_game_internal;

// =============================================================================================
// ---- Level loading ----

namespace main_game_internal {

// A name from a level file that may become part of a path: not empty (an empty name stands for
// the default file), no separator and no "..", so a lookup never leaves its folder.
bool UsableName(const std::string& name) { return !name.empty() && IsSafeLevelName(name); }

// Before + Name + After when the name is usable and that file exists; else Fallback, which is
// not looked up (its loader reports it missing).
std::string Themed(const std::string& Before, const std::string& Name, const std::string& After,
                   const std::string& Fallback) {
  if (UsableName(Name)) {
    std::string path = Before + Name + After;
    if (FileExists(path)) return path;
  }
  return Fallback;
}

}  // namespace main_game_internal

namespace {

// What a full load reads before it changes anything: every shape, and the sound files it will
// load. Nothing of the loaded level is touched until all of it is there.
struct TLevelPhysicsFiles {
  std::unique_ptr<TKRCollision> Ground, Sockle;
  std::unique_ptr<TKRCollision> Kinds[MAX_KINDS + 1];
  std::vector<std::pair<std::string, std::int32_t>> Sounds;  // file, slot
  bool OwnLoop = false;
};

TLevelPhysicsFiles ReadLevelPhysicsFiles() {
  if (!PhysicsWorld) throw EReadError("the physics world does not exist: a level cannot be loaded in full");
  NewtonWorld* world = PhysicsWorld->GetHandle();
  TLevelPhysicsFiles f;
  f.Ground = TKRCollision::CreateFromFile(world, Themed("COLS\\", Level.GroundName, "\\G.COL", "COLS\\G.COL"));
  f.Sockle = TKRCollision::CreateFromFile(
      world, Themed("COLS\\SOCKLE\\", Level.SockleName, ".COL", "COLS\\SOCKLE\\DEFAULT.COL"));
  for (int k = 1; k <= Level.KindCount; ++k)
    f.Kinds[k] = TKRCollision::CreateFromFile(world, "COLS\\STONES\\" + std::to_string(Level.KindShape[k]) + ".COL");
  for (int i = 3; i <= static_cast<int>(SoundCount) - 1; ++i) {
    const std::string name = "\\S" + std::to_string(i) + ".H4V";
    std::string path = Themed("SOUNDS\\", Level.SoundSet, name, "");
    if (!path.empty()) {
      if (i == 12) f.OwnLoop = true;
    } else {
      path = "SOUNDS" + name;
      if (!FileExists(path)) throw EFOpenError(path);
    }
    f.Sounds.emplace_back(path, i + 2);
  }
  return f;
}

D3DCOLORVALUE Rgb0(const float c[4]) { return D3DCOLORVALUE{c[0], c[1], c[2], 0}; }

// The level's directional light as the file (or the default look) gives it.
void SetLevelDirectionalLight() {
  if (!Engine || !Engine->Device) return;
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  const D3DVECTOR direction{LevelLight.Direction[0], LevelLight.Direction[1], LevelLight.Direction[2]};
  Engine->SetDirectionalLight(Rgb0(LevelLight.Diffuse), Rgb0(LevelLight.Ambient), zero, direction, 0, 0);
}

// What the parse of a level file hands to the engine: sky spin, clear colour and fog, light,
// camera up vector.
void ApplyLevelToEngine() {
  if (SkyBox) SkyBox->ResetRotation();
  if (Engine) Engine->ClearColor = LevelParams.File.ClearColor;
  if (Engine && Engine->Device) {
    if (LevelFog) {
      Engine->SetFog(LevelParams.File.ClearColor, LevelParams.File.FogStart, LevelParams.File.FogEnd);
      Engine->FogOn();
    } else {
      Engine->FogOff();
    }
  }
  SetLevelDirectionalLight();
  if (Camera) Camera->Up = TD3DXVector3(0, Level.UpsideDown ? -1.0f : 1.0f, 0);
}

// Static friction, kinetic friction, elasticity and softness of one pair, against the stones;
// the pair collides and reports to Event.
void SetStonePair(TKRMaterial& Material, const float* Values, TWKEvent* Event) {
  const std::int32_t stones = StoneMaterial->GetGroupID();
  Material.SetFriction(stones, Values[0], Values[1]);
  Material.SetElasticity(stones, Values[2]);
  Material.SetSoftness(stones, Values[3]);
  Material.SetCollidable(stones, true);
  Material.SetCollisionEvent(stones, Event);
}

// A body that does not move by itself: mass Mass (0: fixed), at the origin, in Group. Its
// moments of inertia are the mass, as a stone's are: with moments of 1 a sockle of mass 1000
// spun at the first stone that landed on it and the tower slid off.
std::unique_ptr<TKRBody> NewFixedBody(TKRCollision& Collision, float Mass, std::int32_t Group) {
  auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), Collision.GetCollision());
  body->SetEvent(GravityEvent.get());
  body->SetMassMatrix(Mass, std::max(Mass, 1.0f), std::max(Mass, 1.0f), std::max(Mass, 1.0f));
  body->SetMatrix(Identity());
  body->SetAutoFreeze(false);
  body->SetMaterialGroupID(Group);
  return body;
}

void SetDefaultLookParams();

}  // namespace

std::string LevelLoadError;

namespace {

const std::uint8_t kDefaultKindColors[12][3] = {{90, 90, 255},   {255, 255, 0}, {255, 0, 0},    {0, 255, 0},
                                               {255, 0, 255},   {0, 255, 255}, {255, 150, 0},  {128, 0, 255},
                                               {255, 0, 128},   {0, 255, 150}, {176, 225, 30}, {0, 168, 255}};

}  // namespace

void TMainGame::LoadLevel(bool PreviewOnly) {
  if (!Levelsets || LevelsetIndex >= Levelsets->Count()) return;
  const std::string set = (*Levelsets)[LevelsetIndex];
  const std::string base = "LEVELS\\" + set + "\\" + std::to_string(Level.Number);
  if (!IsSafeLevelName(set) || !FileExists(base + ".LVL")) return;

  TLevelLoadContext context;
  context.Number = Level.Number;
  context.Language = Language;
  context.BestScore = BestScores[Level.Number];
  context.BestStoneCount = BestStoneCounts[Level.Number];

  // The parse and, for a full load, every shape and sound file, before anything is applied: a
  // load that fails leaves the loaded level as it was.
  const TLevelParams previous = LevelParams;
  TAddOn previousAddOns[4];
  std::copy(std::begin(AddOns), std::end(AddOns), std::begin(previousAddOns));
  const std::int8_t previousResume = Tutorial.ResumeStep;
  TLevelPhysicsFiles files;
  TStringList script;
  bool hasScript = false;
  try {
    ReadLevelFile(base + ".LVL", context);
    // The default look names the default ground, sockle and sounds: the shapes and sounds below
    // are read by those names.
    if (OnlyDefaultGraphics) SetDefaultLookParams();
    if (!PreviewOnly) files = ReadLevelPhysicsFiles();
    if (FileExists(base + ".TUT")) {
      TEncrypt().LoadStringList(base + ".TUT", 1, script, DataKeyBase, false, true);
      hasScript = true;
    }
  } catch (const Exception& e) {
    // The number the caller asked for goes too: the parameters are those of the level loaded
    // last, and so is its number (records are written under it).
    LevelParams = previous;
    if (LoadedLevelNumber) Level.Number = *LoadedLevelNumber;
    std::copy(std::begin(previousAddOns), std::end(previousAddOns), std::begin(AddOns));
    Tutorial.ResumeStep = previousResume;
    LevelLoadError = e.Message();
    ReportError("the level " + base + ".LVL was not loaded: " + LevelLoadError);
    return;
  }
  LevelLoadError.clear();
  LoadedLevelNumber = Level.Number;

  ApplyLevelToEngine();

  // The tutorial script.
  Tutorial.Active = hasScript;
  if (hasScript) {
    Tutorial.Step = 0;
    Tutorial.Script = std::move(script);
    LoadTutorialStep(0);
  }
  Tutorial.HasScript = Tutorial.Active;

  if (OnlyDefaultGraphics) ApplyDefaultGraphics();
  CameraIntro = true;
  if (PreviewOnly) return;
  SpawnPointDue = true;

  // Full load: no stone is left, the pairs, ground and sockle of this level, gravity, shapes.
  for (auto& b : StoneBodies) b.reset();
  FreeHeldBody();
  HeldStoneFollower.reset();
  GroundBody.reset();
  SockleBody.reset();

  const float* pairs = LevelParams.File.MaterialPairs;
  SetStonePair(*StoneMaterial, pairs + 0, StoneContactEvent.get());
  SetStonePair(*GroundMaterial, pairs + 4, GroundContactEvent.get());
  SetStonePair(*SockleMaterial, pairs + 8, StoneContactEvent.get());

  GroundBody = NewFixedBody(*files.Ground, 0, GroundMaterial->GetGroupID());
  SockleBody = NewFixedBody(*files.Sockle, LevelParams.File.SockleMass, SockleMaterial->GetGroupID());
  GravityEvent->SetGravity(Level.Gravity);

  for (auto& c : KindCollisions) c.reset();
  for (int k = 1; k <= Level.KindCount; ++k) KindCollisions[k] = std::move(files.Kinds[k]);

  // The level's sounds, each slot from the level's sound set or back to the default.
  OwnLoopSound = files.OwnLoop;
  if (MusicEngine)
    for (const auto& [path, slot] : files.Sounds)
      if (FAILED(MusicEngine->LoadSegment(path, slot, 1, AssetKeyBase, false, true)))
        ReportError("level " + std::to_string(Level.Number) + ": the sound " + path + " could not be loaded into slot " +
                    std::to_string(slot));
}

namespace {

// The level parameters of the default look; the engine's fog and light follow in
// ApplyDefaultGraphics.
void SetDefaultLookParams() {
  ShadowAlpha = 120;
  ShadowAlphaFactor = 120.0f / 255.0f;
  SkyBoxOn = false;
  SkyPictureOn = true;
  Level.GroundName.clear();
  Level.AddOnSet.clear();
  Level.SoundSet.clear();
  Level.TextureTheme = "PLASTIC";
  Level.SkyPicture = "PLASTIC";
  Level.StoneTexture = "NEUTRAL";
  Level.ModelTexture = "NEUTRAL";
  Level.SockleName = "DEFAULT";
  Level.MeshLetters = "DY";
  for (std::uint8_t& c : Level.MaterialColor) c = 255;
  for (int k = 1; k <= Level.KindCount; ++k) {
    const int s = Level.KindShape[k];
    if (s < 1 || s > 12) continue;
    Level.KindRed[k] = kDefaultKindColors[s - 1][0];
    Level.KindGreen[k] = kDefaultKindColors[s - 1][1];
    Level.KindBlue[k] = kDefaultKindColors[s - 1][2];
  }
  Level.LightPosition[0] = 300;
  Level.LightPosition[1] = 300;
  Level.LightPosition[2] = -200;
  Level.LightTurnSpeed = 0;
  SphereMapStones = false;
  DistortSky = DistortGround = DistortAddOns = DistortSockle = DistortionOn = false;
  LevelFog = false;
  const float direction[3] = {0, -40, -52}, direction2[3] = {38, -25, 15};
  std::copy(direction, direction + 3, LevelLight.Direction);
  std::copy(direction2, direction2 + 3, LevelLight.Direction2);
  for (int i = 0; i < 3; ++i) {
    LevelLight.Diffuse[i] = 1;
    LevelLight.Ambient[i] = 0.5f;
  }
  ComixMode = false;
  HudColors[1] = 0x8080FF;
  HudColors[2] = 0xFFFF00;
  HudColors[3] = 0x00FF00;
  HudColors[4] = 0xFF0000;
  for (std::uint8_t& c : ModelColor) c = 0;
  ModelOneColor = ModelTextured = SilhouetteExtraLight = SilhouetteFlatModel = ModelShowFlag = ModelExtraLight = false;
  ModelAlpha = 150;
  SilhouetteCellScale = 1.01f;
}

}  // namespace

void TMainGame::ApplyDefaultGraphics() {
  SetDefaultLookParams();
  if (Engine && Engine->Device) Engine->FogOff();
  SetLevelDirectionalLight();
}
