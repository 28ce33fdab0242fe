// A game played headless through the game's own frame handlers on the generated sample data:
// the engine runs on the recording device, keys and buttons arrive as window events, the clock
// is the test's, and the physics are the real ones. Stones are dropped by script: the held
// stone's target is set over the tower, then Space is held for a frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "platform/vcl/vcl_random.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "engine_fixture.h"
#include "tests/unit/sample_data.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/dsound/dsound.h"
#include "platform/vcl/vcl_files.h"
#include "tests/unit/held_keys.h"
#include "tests/unit/play_state.h"
#include "tools/mkdata/col_writer.h"
#include "tools/mkdata/level_patch.h"
#include "tools/mkdata/mkdata.h"
#include "ui/u_Menu.h"
#include "ui/u_MenuHooks.h"

namespace fs = std::filesystem;

namespace {

// The sample data, written once; each test plays on its own copy (records are written).
const fs::path& MasterData() { return SampleDataDir("flow"); }

std::vector<std::uint8_t> BuiltMenus;
void RecordBuildMenu(std::uint8_t menu) { BuiltMenus.push_back(menu); }

class LevelFlow : public EngineTest {
 protected:
  TMainGame Game;
  TVXMusicEngine* Sound = nullptr;
  TStringList Sets;
  std::string OldDir;
  fs::path Dir;
  std::set<std::uint8_t> Visited;
  std::vector<std::uint32_t> HeldKeys;

  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    Dir = MasterData().parent_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Dir);
    fs::copy(MasterData(), Dir, fs::copy_options::recursive);
    // A levelset of three copies of the sample level "Up High" (four stones one on another),
    // the second with the common big hint page.
    for (int n = 1; n <= 3; ++n) {
      TLevelPatch l = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
      l.Set(level_label::Options, 6, n == 2 ? "1" : "0");
      TDataWriter(Dir.string()).WriteLines("LEVELS\\RUN\\" + std::to_string(n) + ".LVL", l.Lines);
    }
    OldDir = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(Dir.string()));
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    RandSeed = 12345;  // the stone sequences and spins of a test do not hang on the tests before it
    ASSERT_NO_FATAL_FAILURE(StartSampleSounds(Sound));
    SoundOn = true;
    MusicChoice = 0;
    SkyBox = new TSkyBox();
    delete Menu;  // a fresh menu, not one another test left
    Menu = new TMenu();
    LanguageCount = 2;
    Language = 0;
    Sets.Add("RUN");
    Sets.Add("STANDARD");
    Sets.Add("TOWERFORMS");
    Levelsets = &Sets;
    LevelParams = TLevelParams{};
    play_state::ResetPlayState();  // a tutorial's first goals are set from the tower's size
    BestScores = {};
    BestHeights = {};  // no records but those the test's own data holds
    BestStoneCounts = {};
    OnlyDefaultGraphics = false;  // the levels' own look, whatever a settings test read last
    BuiltMenus.clear();
    MenuHooks.BuildMenu = RecordBuildMenu;
    FrameTick = 100000;
    engine->ElapsedTime = 1.0f / 61;
    Game.CreatePhysicsWorld();
    Game.Init();
    Game.LoadSilhouetteStones();
    ASSERT_EQ(SilhouetteLoadError, "");
    // The fixed assets, as the loading sequence loads them.
    Level.Number = 1;
    Game.LoadLevel(false);
    ASSERT_EQ(LevelLoadError, "");
    ASSERT_NO_THROW(Game.LoadTheme(true, true, true));
  }

  void TearDown() override {
    for (std::uint32_t k : HeldKeys) PressKey(k, false);
    for (int b = 0; b < 2; ++b) PressButton(b, false);
    MenuHooks = TMenuHooks{};
    FreeSampleLevel(Game, Sound);
    delete Menu;
    Menu = nullptr;
    SetCurrentDir(OldDir);
    fs::remove_all(Dir);
    EngineTest::TearDown();
  }

  void Hold(std::uint32_t key, bool down = true) {
    PressKey(key, down);
    if (down) HeldKeys.push_back(key);
  }

  // One frame of the dispatcher in a game state.
  void Frame() {
    FrameTick += 16;
    Visited.insert(GameState);
    GameStateFrame(Game);
  }
  bool RunUntil(const std::function<bool()>& condition, float seconds) {
    for (int i = 0, n = static_cast<int>(seconds * 61); i < n; ++i) {
      if (condition()) return true;
      Frame();
    }
    return condition();
  }
  bool RunToState(std::uint8_t state, float seconds = 10) {
    return RunUntil([state] { return GameState == state; }, seconds);
  }

  void StartAt(const char* set, int level) {
    LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf(set));
    Game.ScanLevels();
    Level.Number = static_cast<std::int16_t>(level);
    Game.StartGame();
    ASSERT_EQ(GameState, GS_ENTER_GAME);
    ASSERT_TRUE(RunUntil([] { return GameState == GS_PLAY || GameState == GS_BIG_HINT; }, 10));
  }

  // Waits for the next stone in the hand, brings it over x and lets it go.
  ::testing::AssertionResult DropAt(float x) {
    if (!RunUntil([] { return HeldStoneBody && NextStoneFade >= 255 && DropArmed && GameState == GS_PLAY; }, 8))
      return ::testing::AssertionFailure() << "no stone came to the hand";
    HeldStoneTarget.m[3][0] = x;
    if (!RunUntil(
            [x] {
              if (!HeldStoneBody) return false;
              const TKRVector v = HeldStoneBody->GetVelocity();
              return std::fabs(HeldStoneBody->GetMatrix().m[3][0] - x) < 0.02f && D3DXVec3Length(&v) < 0.05f;
            },
            5))
      return ::testing::AssertionFailure() << "the held stone did not come to rest over " << x;
    const int before = PlacedCount;
    PressKey(DIK_SPACE, true);
    Frame();
    PressKey(DIK_SPACE, false);
    Frame();
    if (PlacedCount != before + 1) return ::testing::AssertionFailure() << "Space did not drop the stone";
    return ::testing::AssertionSuccess();
  }
  // The sample level "Up High": four stones one on another reach its height goal.
  ::testing::AssertionResult BuildTower() {
    for (int i = 0; i < 4; ++i)
      if (auto r = DropAt(0); !r) return r << " (stone " << i + 1 << ")";
    return ::testing::AssertionSuccess();
  }
  // Holds key for one frame.
  void Tap(std::uint32_t key) {
    PressKey(key, true);
    Frame();
    PressKey(key, false);
  }
  // Holds mouse button b for one frame: a click.
  void Click(int b = 0) {
    PressButton(b, true);
    Frame();
    PressButton(b, false);
  }
};

// Reads of theme files while the frames run.
struct TThemeReads {
  int Count = 0;
  TThemeReads() {
    SetFileObserver([this](TFileQuery q, const std::string& p) {
      if (q == TFileQuery::Read && (p.rfind("MESHES\\", 0) == 0 || p.rfind("TEXTURES\\", 0) == 0)) ++Count;
    });
  }
  ~TThemeReads() { SetFileObserver(nullptr); }
};

TEST_F(LevelFlow, AWholeLevelPlayedThroughTheFrameOrder) {
  StartAt("RUN", 1);
  EXPECT_TRUE(Visited.count(GS_ENTER_GAME) && Visited.count(GS_LEVEL_LOAD) && Visited.count(GS_LEVEL_FADE_IN));
  ASSERT_TRUE(BuildTower());
  // The stability wait: calm for 0.3 s, then 5.9 s of timer; the countdown shows meanwhile.
  bool countdown = false;
  ASSERT_TRUE(RunUntil(
      [&] {
        countdown = countdown || MenuLines[5].Text.rfind("TOWER MUST BE STABLE FOR ", 0) == 0;
        return LevelSolved;
      },
      10));
  EXPECT_TRUE(countdown);
  EXPECT_EQ(FailedStone, 0);
  const int score = static_cast<int>(std::nearbyint(TowerHeight)) + Points + TiltBonus;
  EXPECT_EQ(BestScores[1], score);
  EXPECT_TRUE(NewRecord);
  // The end delay, then the record is written and the next level comes.
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_OUT, 4));
  EXPECT_FALSE(NewRecord);
  ASSERT_TRUE(FileExists(RecordFileName(1)));
  TStringList rec;
  Encrypt->LoadStringList(RecordFileName(1), 1, rec, DataKeyBase, false, true);
  EXPECT_EQ(rec[2], std::to_string(score));
  EXPECT_EQ(rec[4], "4");
  TThemeReads reads;
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 3));
  EXPECT_EQ(Level.Number, 2);
  EXPECT_GT(reads.Count, 0);  // a new level loads its theme
  EXPECT_EQ(PlacedCount, 0);
}

TEST_F(LevelFlow, AGameRunsThroughTheLevelsetWithAFailureAndARestart) {
  StartAt("RUN", 1);
  // A failure: a stone dropped beside the sockle touches the ground; the same level again.
  ASSERT_TRUE(DropAt(6));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  EXPECT_EQ(FailReason, 0);
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_OUT, 5));
  {
    TThemeReads reads;
    ASSERT_TRUE(RunToState(GS_PLAY, 5));
    EXPECT_EQ(Level.Number, 1);
    EXPECT_GT(reads.Count, 0);
  }
  // A restart with R: the same level without loading the theme.
  ASSERT_TRUE(DropAt(0));
  {
    TThemeReads reads;
    Tap(DIK_R);
    EXPECT_EQ(GameState, GS_LEVEL_FADE_OUT);
    ASSERT_TRUE(RunToState(GS_PLAY, 5));
    EXPECT_EQ(Level.Number, 1);
    EXPECT_EQ(reads.Count, 0);
    EXPECT_EQ(PlacedCount, 0);
  }
  // Three levels solved; the second shows its big hint page until a click.
  for (int n = 1; n <= 3; ++n) {
    SCOPED_TRACE(testing::Message() << "level " << n);
    if (n == 2) {
      ASSERT_EQ(GameState, GS_BIG_HINT);
      Frame();
      EXPECT_EQ(GameState, GS_BIG_HINT);
      EXPECT_EQ(MenuLines[1].Text, "EACH STEP ENDS ITS WAY:");
      Click();
      ASSERT_EQ(GameState, GS_PLAY);
    }
    ASSERT_EQ(Level.Number, n);
    ASSERT_TRUE(BuildTower());
    ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
    if (n < 3) {
      ASSERT_TRUE(RunUntil([n] { return Level.Number == n + 1 && (GameState == GS_PLAY || GameState == GS_BIG_HINT); }, 10));
    }
  }
  // The last level: the level-set-solved menu.
  ASSERT_TRUE(RunToState(GS_LEAVE_FADE_OUT, 5));
  EXPECT_TRUE(LevelsetSolved);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  EXPECT_EQ(CurrentMenu, MENU_SET_SOLVED);
  EXPECT_EQ(BuiltMenus, std::vector<std::uint8_t>{MENU_SET_SOLVED});
  for (std::uint8_t s : {GS_ENTER_GAME, GS_LEVEL_LOAD, GS_LEVEL_FADE_IN, GS_BIG_HINT, GS_PLAY, GS_LEVEL_FADE_OUT,
                         GS_LEAVE_FADE_OUT, GS_LEAVE_MENU, GS_LEAVE_FADE_IN})
    EXPECT_TRUE(Visited.count(s)) << "state " << int(s);
}

TEST_F(LevelFlow, RInTheEndDelayAfterARecordReplaysWithTheNewRecordTower) {
  StartAt("RUN", 1);
  ASSERT_TRUE(BuildTower());
  ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
  ASSERT_TRUE(NewRecord);
  ASSERT_NE(LevelEndTime, 0u);
  Tap(DIK_R);
  EXPECT_TRUE(ReplayRequested);
  EXPECT_TRUE(ReplayNewRecord);
  EXPECT_EQ(GameState, GS_LEVEL_FADE_OUT);
  EXPECT_TRUE(FileExists(RecordFileName(1)));
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 3));
  EXPECT_EQ(Level.Number, 1);  // replayed, not the next level
  EXPECT_EQ(ModelStoneCount, 4);
  EXPECT_TRUE(Level.ShowModelTower);
}

TEST_F(LevelFlow, EscapeLeavesOnlyWhileNoFadeRunsAndSavesAPendingRecord) {
  // In the first frame of state 50 the fade is still 0: Escape leaves, and the frames that
  // follow show the menu, not the new level with the old tower.
  LevelsetIndex = 0;
  Game.ScanLevels();
  Level.Number = 1;
  Game.StartGame();
  Hold(DIK_ESCAPE);
  Frame();
  PressKey(DIK_ESCAPE, false);
  EXPECT_EQ(GameState, GS_LEAVE_FADE_OUT);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  EXPECT_EQ(CurrentMenu, MENU_LEVEL);

  // During a fade Escape does nothing.
  Game.StartGame();
  Frame();
  Frame();
  ASSERT_GT(ScreenFade, 0);
  Tap(DIK_ESCAPE);
  EXPECT_EQ(GameState, GS_ENTER_GAME);
  ASSERT_TRUE(RunToState(GS_PLAY));

  // After a new record, Escape in the end delay saves it before leaving.
  ASSERT_TRUE(BuildTower());
  ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
  ASSERT_TRUE(NewRecord);
  ASSERT_FALSE(FileExists(RecordFileName(1)));
  Tap(DIK_ESCAPE);
  EXPECT_EQ(GameState, GS_LEAVE_FADE_OUT);
  EXPECT_FALSE(NewRecord);
  EXPECT_TRUE(FileExists(RecordFileName(1)));
}

TEST_F(LevelFlow, TheEndOfALevelRunsOnceEvenWhenEscapeComesInTheSameFrame) {
  StartAt("RUN", 1);
  ASSERT_TRUE(BuildTower());
  ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
  // Escape in the very frame in which the end delay runs out: the game leaves, it does not
  // change level.
  ASSERT_TRUE(RunUntil([] { return FrameTick + 16 > LevelEndTime; }, 4));
  Tap(DIK_ESCAPE);
  EXPECT_EQ(GameState, GS_LEAVE_FADE_OUT);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  EXPECT_EQ(CurrentMenu, MENU_LEVEL);
  EXPECT_EQ(BuiltMenus, std::vector<std::uint8_t>{MENU_LEVEL});
}

TEST_F(LevelFlow, TabNeverMakesAHeldBodyAfterAFailureNorOutsidePlay) {
  // "Up High" with the exchange allowed.
  TLevelPatch l = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  l.Set(level_label::Exchange, 1, "True").List(level_label::StoneList, {"1", "2", "1"});
  TDataWriter(".").WriteLines("LEVELS\\SWAP\\1.LVL", l.Lines);
  Sets.Add("SWAP");
  StartAt("SWAP", 1);
  ASSERT_TRUE(Level.ExchangeAllowed);
  // Failed: the held stone is gone and TAB brings none back.
  ASSERT_TRUE(DropAt(6));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  ASSERT_EQ(HeldStoneBody, nullptr);
  Hold(DIK_TAB);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(HeldStoneBody, nullptr);
  PressKey(DIK_TAB, false);
  // During the fade-in of the next attempt a stone hangs there, but TAB leaves it alone.
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 6));
  const std::int8_t first = StoneSequence[1], second = StoneSequence[2];
  ASSERT_NE(first, second);
  Hold(DIK_TAB);
  Frame();
  PressKey(DIK_TAB, false);
  EXPECT_EQ(StoneSequence[1], first);
  EXPECT_EQ(StoneSequence[2], second);
}

TEST_F(LevelFlow, BigHintFallBacksAndAMissingPage) {
  // A set's own page 1 in English only, with one picture: a German player reads it.
  TDataWriter(Dir.string())
      .WriteLines("LEVELS\\TOWERFORMS\\BIGHINTS\\1.TXT",
                  {"FILL THE OUTLINE.", "ALL STONES MUST LIE IN IT.", "THE GHOST SHOWS ONE WAY.", "CLICK TO START."});
  Language = 1;
  std::vector<std::string> read;
  SetFileObserver([&](TFileQuery q, const std::string& p) {
    if (q == TFileQuery::Read && p.find("BIGHINTS") != std::string::npos) read.push_back(p);
  });
  StartAt("TOWERFORMS", 1);
  EXPECT_EQ(GameState, GS_BIG_HINT);
  Frame();
  Frame();
  EXPECT_EQ(MenuLines[1].Text, "FILL THE OUTLINE.");
  EXPECT_EQ(MenuLineCount, 4);
  EXPECT_EQ(read, (std::vector<std::string>{"LEVELS\\TOWERFORMS\\BIGHINTS\\1.TXT", "LEVELS\\TOWERFORMS\\BIGHINTS\\1.H4G"}));
  Click(1);
  EXPECT_EQ(GameState, GS_PLAY);
  EXPECT_EQ(MenuLineCount, 9);
  // The common page 1 has a German text block and a German picture.
  read.clear();
  LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf("STANDARD"));
  Level.BigHint = 1;
  GameState = GS_BIG_HINT;
  Frame();
  EXPECT_EQ(MenuLines[1].Text, "JEDER SCHRITT ENDET ANDERS:");
  EXPECT_EQ(read, (std::vector<std::string>{"INFOS\\BIGHINTS\\1.TXT", "INFOS\\BIGHINTS\\1-1.H4G"}));
  SetFileObserver(nullptr);
  // A page that exists nowhere: state 25 lasts one frame.
  Level.BigHint = 2;
  GameState = GS_BIG_HINT;
  Frame();
  EXPECT_EQ(GameState, GS_PLAY);
  EXPECT_EQ(Level.BigHint, 0);
}

// The sample tutorial's touch step ends in the frame in which the held stone, brought down
// with the mouse onto the tower, touches it and is dropped: no Enter is needed.
TEST_F(LevelFlow, TheTutorialsTouchStepEndsWithTheTouch) {
  StartAt("STANDARD", -1);
  if (GameState == GS_BIG_HINT) Click();  // past the level's big hint page
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(Tutorial.Active);
  ASSERT_TRUE(RunUntil([] { return !CameraIntro; }, 10));  // the hand follows the mouse now
  // Enter ends the steps before the Space step (reading, TAB, the tilted turn).
  for (int step = Tutorial.Step + 1; step <= 3; ++step) {
    Tap(DIK_RETURN);
    Frame();
    ASSERT_EQ(Tutorial.Step, step);
  }
  // The Space step: the stone let go over the sockle.
  ASSERT_EQ(Tutorial.WaitCode, -32);
  ASSERT_TRUE(DropAt(0));
  ASSERT_EQ(Tutorial.Step, 4);
  ASSERT_EQ(Tutorial.WaitCode, -256);
  // The next stone comes; the mouse brings it down until it touches the stone below.
  ASSERT_TRUE(RunUntil([] { return HeldStoneBody && NextStoneFade >= 255 && DropArmed; }, 8));
  const std::uint32_t start = FrameTick;
  ASSERT_TRUE(RunUntil(
      [] {
        if (PlacedCount == 2) return true;
        PushMouseMotion(0, 3);
        return false;
      },
      5));
  const std::uint32_t dropped = FrameTick;
  EXPECT_GT(dropped, start);
  EXPECT_EQ(Tutorial.Step, 5) << "the touch did not end the step";
  EXPECT_EQ(Tutorial.WaitCode, -257);
  // The next step waits for one more stone; the touch noted does not end it too.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(Tutorial.Step, 5);
  EXPECT_EQ(PlacedCount, 2);
}

// The sample tutorial as a new player meets it: every lesson ends by what its message asks for
// (RETURN, TAB, a tilted turn, Space, a touch, a drop, the reading time, RETURN after building),
// from the first step to the end of the script, without a failed attempt on the way.
TEST_F(LevelFlow, TheSampleTutorialRunsFromItsFirstLessonToItsLast) {
  StartAt("STANDARD", -1);
  ASSERT_EQ(GameState, GS_BIG_HINT);
  Click();
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(Tutorial.Active);
  ASSERT_EQ(Tutorial.Step, 0);
  ASSERT_TRUE(RunUntil([] { return !CameraIntro; }, 10));
  auto stepIs = [](int step) { return [step] { return Tutorial.Step == step; }; };
  // 0: the welcome, read, then RETURN.
  Tap(DIK_RETURN);
  ASSERT_TRUE(RunUntil(stepIs(1), 1));
  // 1: TAB held swaps the stone.
  ASSERT_TRUE(RunUntil([] { return HeldStoneBody && NextStoneFade >= 255; }, 8));
  Hold(DIK_TAB);
  ASSERT_TRUE(RunUntil(stepIs(2), 1));
  PressKey(DIK_TAB, false);
  // 2: a mouse button held turns the stone until it lies at a slant.
  PressButton(0, true);
  ASSERT_TRUE(RunUntil(stepIs(3), 3));
  PressButton(0, false);
  EXPECT_TRUE(TurnedTilted);
  // 3: Space lets it go over the sockle.
  ASSERT_TRUE(DropAt(0));
  ASSERT_TRUE(RunUntil(stepIs(4), 1));
  // 4: the next stone, brought down with the mouse, touches the tower.
  ASSERT_TRUE(RunUntil([] { return HeldStoneBody && NextStoneFade >= 255 && DropArmed; }, 8));
  ASSERT_TRUE(RunUntil(
      [] {
        if (Tutorial.Step == 5) return true;
        PushMouseMotion(0, 3);
        return false;
      },
      5));
  // 5: one more stone dropped.
  ASSERT_TRUE(DropAt(0));
  ASSERT_TRUE(RunUntil(stepIs(6), 1));
  // 6: the reading time of its message runs out by itself.
  ASSERT_TRUE(RunUntil(stepIs(7), 10)) << "wait " << Tutorial.WaitCode << ", failed stone " << int(FailedStone)
                                        << ", solved " << LevelSolved << ", active " << Tutorial.Active;
  // 7: the last lesson; RETURN ends the script.
  Tap(DIK_RETURN);
  ASSERT_TRUE(RunUntil([] { return !Tutorial.Active; }, 1));
  EXPECT_EQ(FailedStone, 0) << "an attempt failed on the way";
}

// The cells of the outline that the tower covered, counted over the silhouette grid.
int CoveredCells() {
  int n = 0;
  for (int x = std::max<int>(GridMinX, GRID_MIN_COLUMN); x <= std::min<int>(GridMaxX, GRID_MAX_COLUMN); ++x)
    for (int y = std::max<int>(GridMinY, GRID_MIN_ROW); y <= std::min<int>(GridMaxY, GRID_MAX_ROW); ++y)
      n += CoverageCell(x, y) != SilhouetteMarkValue;
  return n;
}

// Every new attempt at a silhouette level, after R as after a failure, shows the whole outline
// open again, before a stone of the new attempt has landed.
TEST_F(LevelFlow, ANewAttemptStartsWithTheOutlineUncovered) {
  StartAt("TOWERFORMS", 1);
  if (GameState == GS_BIG_HINT) Click();  // past the level's big hint page
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(ShowSilhouette);
  ASSERT_TRUE(DropAt(0));  // the bar on the sockle, inside the outline
  ASSERT_TRUE(RunUntil([] { return CoveredCells() > 0; }, 3));

  // R: the same level again.
  Tap(DIK_R);
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 3));
  EXPECT_EQ(CoveredCells(), 0) << "after R";
  ASSERT_TRUE(RunToState(GS_PLAY, 5));
  EXPECT_EQ(CoveredCells(), 0);

  // A failure: a stone dropped beside the sockle; the next attempt again shows the open outline.
  ASSERT_TRUE(DropAt(0));
  ASSERT_TRUE(RunUntil([] { return CoveredCells() > 0; }, 3));
  ASSERT_TRUE(DropAt(6));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 6));
  EXPECT_EQ(CoveredCells(), 0) << "after the failure";
}

// Each sample level's solution tower, put together at rest on the level's own physics
// (materials, gravity, sockle), must pass the level's stability rule: calm for 0.3 s, then
// 5.9 s of timer.
TEST_F(LevelFlow, EverySampleSolutionTowerStandsLongEnough) {
  struct TStone {
    int kind;
    float x, y;
  };
  struct Case {
    const char* set;
    int level;
    std::vector<TStone> tower;
    bool sampleRecord = false;  // the level comes with a record (and its ghost tower)
  } cases[] = {
      {"STANDARD", 0, {{1, 0, 0.5f}, {1, 0, 1.5f}, {1, 0, 2.5f}}},
      {"STANDARD", 1, {{1, 0, 0.5f}, {2, 0, 1.5f}, {1, 0, 2.5f}, {1, 0, 3.5f}}},
      // Both sides: an L hanging half a unit over the sockle's left edge, a T in the middle, a box
      // on the right and one on the T's knob (the L and the T lie on their centres of mass).
      {"STANDARD", 2, {{1, -3 + 1 / 3.0f, 0.5f + 1 / 3.0f}, {2, 0, 0.75f}, {3, 2.5f, 0.5f}, {3, 0, 2.5f}}},
      // Speed limit 0.05, between the height marks and inside the side marks.
      {"STANDARD", 3, {{3, 0, 0.5f}, {1, -1, 1.5f}, {1, 1, 1.5f}, {2, 0, 1.5f}, {1, 0, 2.5f}}},
      {"STANDARD", 4, {{1, 0, 0.5f}, {1, 0, 1.5f}, {1, 0, 2.5f}, {1, 0, 3.5f}, {1, 0, 4.5f}}},
      // The glass and the comic level; the comic level's record (its ghost, four stones) is beaten
      // by a tower of five.
      {"STANDARD", 5, {{1, 0, 0.5f}, {2, 0, 1.5f}, {1, 0, 2.5f}, {1, 0, 3.5f}}},
      {"STANDARD", 6, {{1, 0, 0.5f}, {2, 0, 1.5f}, {1, 0, 2.5f}, {1, 0, 3.5f}, {1, 0, 4.5f}}, true},
      {"WASTELAND", 1, {{1, 0, 0.5f}}},
      {"WASTELAND", 2, {{1, 0, 0.5f}, {1, 0, 1.5f}, {1, 0, 2.5f}}},
      {"TOWERFORMS", 1, {{2, 0, 0.5f}, {1, -1, 1.5f}, {1, 1, 1.5f}, {2, 0, 2.5f}}},
      {"TOWERFORMS", 2, {{2, 0, 0.5f}, {1, 0, 1.5f}, {2, 0, 2.5f}}},
  };
  Sets.Add("WASTELAND");
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.set << " " << c.level);
    StartAt(c.set, c.level);
    if (GameState == GS_BIG_HINT) Click();  // past the level's big hint page
    ASSERT_EQ(GameState, GS_PLAY);
    Tutorial.Active = false;  // the goals of the level file
    HeldStoneBody.reset();
    NextStoneAllowed = false;
    NextStoneFade = -100;
    if (c.sampleRecord) Game.LoadBests();  // the set's records as the menus read them
    const int record = BestScores[c.level];
    if (c.sampleRecord) {  // its ghost tower solves the level too
      EXPECT_GT(record, 0);
      EXPECT_GE(ModelStoneCount, Level.RequiredStones) << "the record's ghost tower";
    }
    for (const TStone& s : c.tower) {
      Points = static_cast<std::int16_t>(Points + Level.DropPoints[s.kind]);  // as each drop gives them
      ++PlacedCount;
      StoneSequence[PlacedCount] = static_cast<std::int8_t>(s.kind);
      TD3DXMatrix m;
      D3DXMatrixTranslation(&m, s.x, s.y + 0.002f, 0);
      auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), KindCollisions[s.kind]->GetCollision());
      body->SetEvent(GravityEvent.get());
      body->SetMassMatrix(KindMass[s.kind], KindMass[s.kind], KindMass[s.kind], KindMass[s.kind]);
      body->SetMatrix(m);
      body->SetAutoFreeze(false);
      body->SetMaterialGroupID(StoneMaterial->GetGroupID());
      StoneBodies[PlacedCount] = std::move(body);
    }
    if (Level.IsTemplateLevel) {
      ASSERT_EQ(PlacedCount, ModelStoneCount);
    }
    float worst = 0;
    EXPECT_TRUE(RunUntil(
        [&] {
          if (PlacedCount > 0 && StableTime > 0) worst = std::max(worst, MaxStoneSpeed);
          return LevelSolved || FailedStone != 0;
        },
        12));
    EXPECT_TRUE(LevelSolved) << "speed limit " << Level.SpeedLimit << ", fastest stone " << MaxStoneSpeed
                             << ", height " << TowerHeight;
    EXPECT_EQ(FailedStone, 0) << "reason " << int(FailReason);
    EXPECT_LE(worst, Level.SpeedLimit);
    if (c.sampleRecord) {
      EXPECT_GT(BestScores[c.level], record) << "the sample record is beaten";
    }
    Tap(DIK_ESCAPE);
    ASSERT_TRUE(RunToState(GS_MENU, 5));
  }
}

// Every sample level as a new player meets it: a tutorial begins at its first lesson, and a
// model tower (a template shown as a ghost, or the record tower a record will leave) stands on
// its own sockle clear of the real one and inside the view of the level's first playing frame.
TEST_F(LevelFlow, EverySampleLevelStartsItsTutorialAtTheFirstStepAndShowsItsModelTowerBesideTheRealOne) {
  Sets.Add("WASTELAND");
  const float clear = kSampleSockleWidth + 1;  // the two sockles' centres, a unit of ground between them
  int tutorials = 0, ghosts = 0;
  for (int s = 0; s < Sets.Count(); ++s) {
    if (Sets[s] == "RUN") continue;
    LevelsetIndex = static_cast<std::uint8_t>(s);
    Game.ScanLevels();
    const int first = Level.FirstNumber, last = Level.LastNumber;
    for (int n = first; n <= last; ++n) {
      SCOPED_TRACE(testing::Message() << Sets[s] << " " << n);
      StartAt(Sets[s].c_str(), n);
      if (GameState == GS_BIG_HINT) Click();  // past the level's big hint page
      ASSERT_EQ(GameState, GS_PLAY);
      Frame();  // the first playing frame
      if (Tutorial.HasScript) {
        ++tutorials;
        EXPECT_TRUE(Tutorial.Active);
        EXPECT_EQ(Tutorial.Step, 0);
      }
      EXPECT_GE(std::fabs(static_cast<float>(Level.ModelOffset[0])), clear) << "where a record tower would stand";
      if (Level.ShowModelTower) {
        ++ghosts;
        EXPECT_GE(std::fabs(ModelSockleMatrix.m[3][0] - SockleBody->GetMatrix().m[3][0]), clear);
        TD3DXMatrix viewProjection;
        D3DXMatrixMultiply(&viewProjection, &Camera->View, &Camera->Projection);
        for (int i = 1; i <= ModelStoneCount; ++i) {
          const D3DXVECTOR3 at(ModelStoneMatrices[i].m[3][0], ModelStoneMatrices[i].m[3][1], ModelStoneMatrices[i].m[3][2]);
          D3DXVECTOR3 p;
          D3DXVec3TransformCoord(&p, &at, &viewProjection);
          EXPECT_TRUE(std::fabs(p.x) < 0.95f && std::fabs(p.y) < 0.95f) << "model stone " << i << " at " << p.x << ", " << p.y;
        }
      }
      Tap(DIK_ESCAPE);
      ASSERT_TRUE(RunToState(GS_MENU, 5));
    }
  }
  EXPECT_GE(tutorials, 2);
  EXPECT_GE(ghosts, 2);
}

// The tutorial of level -1 runs from its welcome; a failed attempt starts again at the step the
// level file names (stored negated: the file's 3 is the lesson on moving and dropping).
TEST_F(LevelFlow, TheTutorialResumesAtTheLevelsStepAfterAFailure) {
  StartAt("STANDARD", -1);
  ASSERT_EQ(GameState, GS_BIG_HINT);
  Click();
  ASSERT_EQ(GameState, GS_PLAY);
  Frame();
  EXPECT_EQ(Tutorial.Step, 0);
  EXPECT_EQ(MenuLines[7].Text, "WELCOME TO THE TUTORIAL!");
  // A stone let go beside the sockle touches the ground.
  ASSERT_TRUE(DropAt(kSampleSockleWidth));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  ASSERT_TRUE(RunUntil([] { return GameState != GS_PLAY; }, 8));
  ASSERT_TRUE(RunToState(GS_PLAY, 10));
  Frame();
  EXPECT_TRUE(Tutorial.Active);
  EXPECT_EQ(Tutorial.Step, 3);
  EXPECT_EQ(MenuLines[7].Text, "MOVE THE STONE WITH THE MOUSE");

  // A failed attempt left with Escape while its stone falls: the lesson started again from the
  // menu is a new game and begins at its welcome.
  ASSERT_TRUE(DropAt(kSampleSockleWidth));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  ASSERT_EQ(GameState, GS_PLAY);
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  StartAt("STANDARD", -1);
  ASSERT_EQ(GameState, GS_BIG_HINT);
  Click();
  Frame();
  EXPECT_EQ(Tutorial.Step, 0) << "a game from the menu resumed the failed attempt's lesson";
  EXPECT_EQ(MenuLines[7].Text, "WELCOME TO THE TUTORIAL!");
}

// A tutorial step's goal relative to the tower is taken from the empty sockle at every new
// attempt: after a failure with a tower standing, on the level that follows a solved tower, and
// from the menu after another level was left with its tower: each time the goal of a first start.
TEST_F(LevelFlow, ATutorialsRelativeGoalIsTakenFromTheEmptySockleAtEveryAttempt) {
  // RUN 4: the sample tutorial level 0 with its script, after the three towers of RUN.
  TStringList script;
  TEncrypt().LoadStringList("LEVELS\\STANDARD\\0.TUT", 1, script, DataKeyBase, false, true);
  ASSERT_EQ(script.Count(), 1);
  TDataWriter w(Dir.string());
  w.WriteLines("LEVELS\\RUN\\4.LVL", TLevelPatch::Of("LEVELS\\STANDARD\\0.LVL").Lines);
  w.WriteLines("LEVELS\\RUN\\4.TUT", {script[0]});
  const auto height = [] { return std::nearbyint(TowerHeight); };

  // A first start: the script's 2 above the empty sockle.
  StartAt("STANDARD", 0);
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(Tutorial.Active);
  const float first = Level.MinHeight;
  EXPECT_FLOAT_EQ(first, 2);

  // Two stones stand, the third touches the ground beside the sockle: the attempt fails with a
  // tower two high, and the next one asks for the first start's height.
  ASSERT_TRUE(DropAt(0));
  ASSERT_TRUE(DropAt(0));
  ASSERT_TRUE(RunUntil([&] { return height() == 2; }, 3));
  ASSERT_TRUE(DropAt(kSampleSockleWidth));
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 8));
  EXPECT_FLOAT_EQ(Level.MinHeight, first) << "after a failure with a tower standing";
  ASSERT_TRUE(RunToState(GS_PLAY, 5));  // Escape waits for the fade
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));

  // RUN 3 solved with a tower four high; the tutorial level comes next.
  StartAt("RUN", 3);
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(BuildTower());
  ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
  EXPECT_GE(height(), 4);
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 8));
  ASSERT_EQ(Level.Number, 4);
  ASSERT_TRUE(Tutorial.Active);
  EXPECT_FLOAT_EQ(Level.MinHeight, first) << "after a solved level's tower";
  ASSERT_TRUE(RunToState(GS_PLAY, 5));  // Escape waits for the fade
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));

  // RUN 1 left with Escape at a tower three high, then the tutorial level from the menu.
  StartAt("RUN", 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(DropAt(0)) << "stone " << i + 1;
  ASSERT_TRUE(RunUntil([&] { return height() == 3; }, 3));
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  StartAt("STANDARD", 0);
  ASSERT_TRUE(Tutorial.Active);
  EXPECT_FLOAT_EQ(Level.MinHeight, first) << "from the menu after a tower was left";
}

// The ascending level (STANDARD 4) entered first after the program started: its first stone is
// handed over the sockle and waits for the player, with the level's start message.
TEST_F(LevelFlow, TheAscendingLevelEnteredFirstHandsItsFirstStoneOverTheSockle) {
  HeldStoneMatrix = TD3DXMatrix{};  // the spawn matrix as the program starts it
  StartAt("STANDARD", 4);
  if (GameState == GS_BIG_HINT) Click();  // past the level's big hint page
  ASSERT_EQ(GameState, GS_PLAY);
  ASSERT_TRUE(AscendingMode);
  Frame();
  EXPECT_EQ(MenuLines[7].Text, "FIVE STONES, EACH OF THEM LYING");
  for (int i = 0; i < 3 * 61; ++i) Frame();
  EXPECT_EQ(PlacedCount, 0) << "a stone was placed without the player";
  ASSERT_NE(HeldStoneBody, nullptr);
  const TD3DXMatrix m = HeldStoneBody->GetMatrix();
  EXPECT_NEAR(m.m[3][0], 0, 0.05f);
  EXPECT_GT(m.m[3][1], 2);  // 2 above the sockle's top at y 0, by half the stone more
  EXPECT_LT(m.m[3][1], 4);
  EXPECT_NEAR(m.m[1][1], 1, 1e-3f);  // upright
}

// An attempt left with Escape in its end delay leaves nothing for the next game from the menu:
// R pressed with Escape in that delay, or during the new game's fade from the menu, replays
// nothing, and the ascending level keeps its record tower as the ghost.
TEST_F(LevelFlow, AGameFromTheMenuTakesNoReplayFromTheAttemptLeftBeforeIt) {
  StartAt("STANDARD", 4);
  if (GameState == GS_BIG_HINT) Click();
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(DropAt(0)) << "stone " << i + 1;
    ASSERT_TRUE(RunUntil([] { return NextStoneAllowed || FailedStone != 0; }, 5));
  }
  ASSERT_TRUE(RunUntil([] { return LevelSolved; }, 10));
  ASSERT_TRUE(RunToState(GS_LEVEL_FADE_OUT, 5));  // the record is kept; the next level comes
  ASSERT_TRUE(RunUntil([] { return GameState == GS_PLAY || GameState == GS_BIG_HINT; }, 10));
  if (GameState == GS_BIG_HINT) Click();
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));

  for (const bool withEscape : {true, false}) {
    SCOPED_TRACE(withEscape ? "R with Escape in the end delay" : "R in the fade from the menu");
    StartAt("STANDARD", 4);
    if (GameState == GS_BIG_HINT) Click();
    ASSERT_EQ(ModelStoneCount, 5) << "the record tower";
    ASSERT_TRUE(DropAt(6));  // beside the sockle: a failure and its end delay
    ASSERT_TRUE(RunUntil([] { return FailedStone != 0 && LevelEndTime != 0; }, 5));
    if (withEscape) PressKey(DIK_R, true);
    Tap(DIK_ESCAPE);
    PressKey(DIK_R, false);
    ASSERT_TRUE(RunToState(GS_MENU, 5));
    LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf("STANDARD"));
    Level.Number = 4;
    Game.StartGame();
    ASSERT_EQ(GameState, GS_ENTER_GAME);
    Tap(DIK_R);
    ASSERT_TRUE(RunToState(GS_LEVEL_FADE_IN, 5));
    EXPECT_TRUE(CameraIntro) << "the camera intro was skipped";
    EXPECT_EQ(ModelStoneCount, 5) << "the record tower is gone";
    ASSERT_TRUE(RunUntil([] { return GameState == GS_PLAY || GameState == GS_BIG_HINT; }, 10));
    if (GameState == GS_BIG_HINT) Click();
    Tap(DIK_ESCAPE);
    ASSERT_TRUE(RunToState(GS_MENU, 5));
  }
}

// An ordinary level started from the main menu after a silhouette level: when its stones run
// out, the failure names the stones (reason 7), not the outline (reason 10).
TEST_F(LevelFlow, AnOrdinaryLevelAfterASilhouetteLevelFailsForItsOwnReason) {
  TDataWriter(Dir.string())
      .WriteLines("LEVELS\\RUN\\1.LVL", TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL").Set(level_label::NextStone, 4, "1").Lines);
  StartAt("TOWERFORMS", 2);
  ASSERT_TRUE(Level.HasSilhouette);
  if (GameState == GS_BIG_HINT) Click();
  Tap(DIK_ESCAPE);
  ASSERT_TRUE(RunToState(GS_MENU, 5));
  StartAt("RUN", 1);
  if (GameState == GS_BIG_HINT) Click();
  ASSERT_TRUE(DropAt(0));  // the one stone of the level, too low for its goal
  ASSERT_TRUE(RunUntil([] { return FailedStone != 0; }, 5));
  Frame();
  EXPECT_EQ(FailReason, 7);
}

}  // namespace
