// The game's play rules without a window: the physics world as the game makes it, a level set
// up as the level load leaves it (sample ground, sockle and stone shapes), a clock the test
// moves, a seeded Random, keys, buttons and mouse movement the test holds, and a sound engine
// whose 17 slots hold short sounds on an output that only the test pulls, so a played sound
// stays playing. Frame() runs the game's own frame handler of the current playing state.
#pragma once
#include <cstring>
#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_input.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "platform/dinput8/dinput8.h"
#include "tests/unit/held_keys.h"
#include "tests/unit/play_state.h"
#include "tests/unit/sample_data.h"
#include "tests/unit/test_cipher.h"
#include "ui/u_Menu.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/col_writer.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/sound_synth.h"


// One stone kind of a test level.
struct TTestKind {
  int Shape = 1;
  float Mass = 1;
  int DropPoints = 0;
};

class TPlayFixture : public ::testing::Test {
 private:
  std::string Dir_, OldDir_;
  TStringList Sets_;

 protected:
  TTestCipher Cipher;  // the game's data files are read through it
  TMainGame Game;
  TVXEngine* EngineObject = nullptr;
  TVXInputEngine* Input = nullptr;
  TVXMusicEngine* Sound = nullptr;
  float Dt = 1.0f / 61.0f;

  void SetUp() override {
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0);
    Input = new TVXInputEngine(nullptr);
    ASSERT_TRUE(Input->Initialized);
    EngineObject = new TVXEngine();
    EngineObject->Input = Input;
    Engine = EngineObject;
    ASSERT_TRUE(UseManualSoundOutput());
    Sound = new TVXMusicEngine();
    ASSERT_EQ(Sound->Init(nullptr, 128, 8), S_OK);
    for (int slot = 1; slot <= 17; ++slot) {
      TMemoryStream wav;
      wav.Memory = soundsynth::MakeWav16(std::vector<std::int16_t>(200, 1000), MIX_RATE, 2);
      ASSERT_EQ(Sound->SetSegment(wav, wav.Size(), 0, false), S_OK);
    }
    MusicEngine = Sound;
    FrameTick = 100000;
    Engine->ElapsedTime = Dt;
    RandSeed = 12345;
    SoundOn = true;
    GameState = 20;
    LevelParams = TLevelParams{};
    play_state::ResetPlayState();
    Level.Gravity = 9.81f;
    Level.StoneLimit = 250;
    Level.SpeedLimit = 0.3f;
    Level.RequiredStones = MAX_STONES;  // no tower is finished unless a test says so
    AscendingMode = false;
    ModelStoneCount = 0;
    TopStoneIndex = 0;
    OwnLoopSound = false;
    CameraIntro = false;
    CameraDistance = CameraSavedDistance = 80;  // one mouse count moves the held stone by 0.05
    GoalMarkerY = 0;
    SwingAngleX = SwingAngleY = 0;
    BestScores = {};
    Tutorial = TTutorialState{};
    // No silhouette and nothing covered: what a level without a template starts with.
    std::memset(SilhouetteGrid, 0, sizeof SilhouetteGrid);
    std::memset(CoverageGrid, 0, sizeof CoverageGrid);
    GridMinX = GridMaxX = GridMinY = GridMaxY = GridWidth = GridHeight = 0;
    for (TMeshBounds& b : StoneBounds) b.Vertices.clear();
    SockleBounds.Vertices = SampleSockle().Objects[0].Vertices;
    Game.CreatePhysicsWorld();
    BuildLevelBodies();
    GameState = 20;
  }

  void TearDown() override {
    for (std::uint32_t k = 0; k < 256; ++k)
      if (Input->Keys[k]) Hold(k, false);
    for (int b = 0; b < 3; ++b) HoldButton(b, false);
    Game.FreePhysicsWorld();
    Levelsets = nullptr;
    SetCurrentDir(OldDir_);
    std::filesystem::remove_all(Dir_);
    Engine = nullptr;
    delete EngineObject;  // with the input engine
    MusicEngine = nullptr;
    delete Sound;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Quit();
  }

  // The level's kinds and listed stones, as a level file gives them.
  void SetKinds(const std::vector<TTestKind>& kinds) {
    Level.KindCount = static_cast<std::uint8_t>(kinds.size());
    for (int k = 1; k <= static_cast<int>(kinds.size()); ++k) {
      const TTestKind& t = kinds[k - 1];
      Level.KindShape[k] = static_cast<std::uint8_t>(t.Shape);
      KindMass[k] = t.Mass;
      Level.DropPoints[k] = static_cast<std::int8_t>(t.DropPoints);
      KindCollisions[k] = Collision(SampleStoneCol(t.Shape));
      StoneBounds[k].Vertices = SampleStone(t.Shape).Objects[0].Vertices;
    }
  }
  void SetStones(const std::vector<int>& stones, int limit = 250) {
    Level.StoneCount = static_cast<std::uint8_t>(stones.size());
    for (int i = 1; i <= static_cast<int>(stones.size()); ++i)
      StoneSequence[i] = StoneSequenceCopy[i] = static_cast<std::int8_t>(stones[i - 1]);
    Level.StoneLimit = static_cast<std::int16_t>(limit);
  }

  // ---- sounds ----
  // The slots playing now, ascending; then every slot is stopped.
  std::vector<int> TakeSounds() {
    std::vector<int> playing;
    for (int slot = 1; slot <= 17; ++slot)
      if (Sound->IsSegmentPlaying(slot)) playing.push_back(slot);
    Sound->StopSegment(0);
    return playing;
  }

  // ---- clock and input ----
  // Keys and buttons go down and up as the window would report them, so that the game's own
  // poll of the input devices sees them; the polled state changes at once as well, for the
  // rules a test calls without a poll.
  void Hold(std::uint32_t key, bool down = true) {
    Input->Keys[key] = down ? 0x80 : 0;
    PressKey(key, down);
  }
  void HoldButton(int button, bool down = true) {
    Input->MouseState.rgbButtons[button] = down ? 0x80 : 0;
    PressButton(button, down);
  }
  // Mouse movement reported by every poll until changed.
  void MoveMouse(int dx, int dy) {
    MouseDX = dx;
    MouseDY = dy;
    Input->MouseState.lX = dx;
    Input->MouseState.lY = dy;
  }
  int MouseDX = 0, MouseDY = 0;

  // One frame of the program in a playing state: the game's own frame handler of the state
  // (state 20 is the frame order of play: rules, physics step, drawing passes, keys, drop).
  void Frame() {
    FrameTick += static_cast<std::uint32_t>(std::lround(Dt * 1000));
    Engine->ElapsedTime = Dt;
    if (MouseDX != 0 || MouseDY != 0) PushMouseMotion(MouseDX, MouseDY);
    GameStateFrame(Game);
  }
  void Run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / Dt)); i < n; ++i) Frame();
  }
  // Runs until the condition holds; false after the time is up.
  template <class F>
  bool RunUntil(F condition, float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / Dt)); i < n; ++i) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }

  // The player's hand moves the held stone's target.
  void MoveTarget(float x, float y, float z) {
    D3DXMatrixTranslation(&HeldStoneTarget, x, y, z);
  }

  // A placed stone of kind k at (x, y, z), turned by degrees about Z, at rest: what a drop
  // leaves once the stone has come to lie there.
  void PlaceStone(int k, float x, float y, float z = 0, float degreesZ = 0) {
    ++PlacedCount;
    StoneSequence[PlacedCount] = static_cast<std::int8_t>(k);
    TD3DXMatrix m;
    D3DXMatrixRotationZ(&m, degreesZ * 3.14159265358979f / 180);
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), KindCollisions[k]->GetCollision());
    body->SetEvent(GravityEvent.get());
    body->SetMassMatrix(KindMass[k], KindMass[k], KindMass[k], KindMass[k]);
    body->SetMatrix(m);
    body->SetAutoFreeze(false);
    body->SetMaterialGroupID(StoneMaterial->GetGroupID());
    StoneBodies[PlacedCount] = std::move(body);
  }

  // The rules of one playing frame on a world that does not move: measuring, goals, stability.
  void RulesFrame() {
    FrameTick += static_cast<std::uint32_t>(std::lround(Dt * 1000));
    Engine->ElapsedTime = Dt;
    Game.DrawPlacedStones();
    Game.DrawGoalMarkers();
    if (FailedStone == 0) Game.UpdateStability();
  }
  void RunRules(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / Dt)); i < n; ++i) RulesFrame();
  }
  template <class F>
  bool RunRulesUntil(F condition, float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / Dt)); i < n; ++i) {
      if (condition()) return true;
      RulesFrame();
    }
    return condition();
  }
  // A sound slot playing as the game left it (for the tests of what stops it).
  void RepeatSoundForTest(int slot) { Sound->PlaySegment(0x4080, slot); }

  static TD3DXVector3 Pos(const TKRBody* b) {
    const TD3DXMatrix m = b->GetMatrix();
    return {m.m[3][0], m.m[3][1], m.m[3][2]};
  }

 private:
  static std::unique_ptr<TKRCollision> Collision(const std::vector<std::uint8_t>& bytes) {
    auto s = std::make_unique<TMemoryStream>();
    s->Memory = bytes;
    return TKRCollision::CreateFromStream(PhysicsWorld->GetHandle(), std::move(s), "test shape");
  }

  // A full level load of a sample level on the sample shapes, with the pair values and the
  // resting sockle the play tests are written for; the level parameters stay those set up above.
  void BuildLevelBodies() {
    Dir_ = (std::filesystem::temp_directory_path() / ("skelvane_play_" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(Dir_);
    {
      TDataWriter w(Dir_);
      WriteSampleCollisions(w);
      std::vector<std::string> lines = SampleLevelFiles()[1].second;
      const char* pairs[12] = {"0.9", "0.7", "0.05", "0.1", "0.9", "0.7", "0.05", "0.1", "0.9", "0.7", "0.05", "0.1"};
      for (int i = 0; i < 12; ++i) lines[static_cast<std::size_t>(4 + i)] = pairs[i];
      auto mass = std::find(lines.begin(), lines.end(), "Sockle mass, preview picture, shadow alpha");
      ASSERT_NE(mass, lines.end());
      *(mass + 1) = "0";
      w.WriteLines("LEVELS\\PLAY\\1.LVL", lines);
    }
    OldDir_ = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(Dir_));
    Sets_.Clear();
    Sets_.Add("PLAY");
    Levelsets = &Sets_;
    LevelsetIndex = 0;
    SoundCount = 0;  // the level keeps the test's sounds
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    OnlyDefaultGraphics = false;
    const TLevelParams wanted = LevelParams;
    const TTutorialState tutorial = Tutorial;
    const bool intro = CameraIntro;
    Level.Number = 1;
    Game.LoadLevel(false);
    ASSERT_EQ(LevelLoadError, "");
    ASSERT_NE(GroundBody, nullptr);
    ASSERT_NE(SockleBody, nullptr);
    for (auto& c : KindCollisions) c.reset();
    LevelParams = wanted;
    Level.Number = 1;
    Tutorial = tutorial;
    CameraIntro = intro;
    GravityEvent->SetGravity(Level.Gravity);
  }
};
