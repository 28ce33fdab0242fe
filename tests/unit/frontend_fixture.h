// The front end on the recording device and a hand-pulled sound output, over an own copy of the
// sample data: the program's objects, the levelsets of the data, a display-mode list, and frames
// driven with a fake frame tick.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "frontend/Project1.h"
#include "frontend/u_CheckSystem.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_MenuText_internal.h"
#include "frontend/u_Menu_internal.h"
#include "game/u_MainGame.h"
#include "platform/vcl/vcl_files.h"
#include "tests/unit/engine_fixture.h"
#include "tests/unit/play_state.h"
#include "platform/d3dx8/d3dx8core.h"
#include "tests/unit/recording_sprite.h"
#include "tests/unit/sample_data.h"
#include "tools/mkdata/mkdata.h"

namespace frontend_test {

namespace fs = std::filesystem;

// The sample data, written once per process; each test works on its own copy.
inline const fs::path& SampleDatas() { return SampleDataDir("frontdata"); }

class FrontEnd : public EngineTest {
 protected:
  TRecordingSprite Recorder;
  ID3DXSprite* RealSprite = nullptr;
  // From now on the engine's sprite draws are recorded, not made.
  void RecordSprites() {
    if (!RealSprite) RealSprite = Engine->Sprites->Sprite;
    Engine->Sprites->Sprite = &Recorder;
  }

  void SetUp() override {
    EngineTest::SetUp();
    engine->Width = 800;
    engine->Height = 600;
    ASSERT_EQ(engine->Start(), S_OK);
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-front-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    fs::copy(SampleDatas(), dir_ / "DATAS", fs::copy_options::recursive);
    fs::current_path(dir_ / "DATAS");
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    Effects = new TEffects();
    SkyBox = new TSkyBox();
    delete Menu;  // a fresh menu, not one another test left
    Menu = new TMenu();
    MainGame = new TMainGame();
    MenuText = new TMenuText();
    Cursor = new TCursor();
    ASSERT_TRUE(UseManualSoundOutput());
    MusicEngine = new TVXMusicEngine();
    ASSERT_EQ(MusicEngine->Init(nullptr, 128, 8), S_OK);
    SoundAvailable = true;
    Sets.Clear();
    ASSERT_TRUE(SetCurrentDir("LEVELS"));
    for (const std::string& s : FindFiles("*.*", TFindKind::Directories)) Sets.Add(UpperCaseAscii(s));
    ASSERT_TRUE(SetCurrentDir(".."));
    Levelsets = &Sets;
    Modes.Clear();
    for (const char* m : {"9906400480", "9908000600", "9910240768", "1608000600", "3210240768"}) Modes.Add(m);
    DisplayModes = &Modes;
    DisplayModeIndex = 1;
    ScreenSettings.DesignWidth = 800;
    ScreenSettings.DesignHeight = 600;
    MultiSample = TMultiSampleInfo{};
    LevelParams = TLevelParams{};
    play_state::ResetPlayState();  // a fresh program has no attempt behind it
    BestScores = {};
    for (auto& h : RecordHolders.Items) h.clear();
    GameState = GS_LOAD_START;
    LoadProgress = 0;
    FirstMusicLoad = true;
    CurrentMenu = 0;
    SetPreviousMenu(0);
    EffectType = 0;
    BackgroundName.clear();
    Mouse = TMouseState{};
    QuitRequested = 0;
    Language = 0;
    LanguageCount = 1;  // what the program starts with, whatever another test set
    ShadowsSupported = ShadowsOn = true;
    OnlyDefaultGraphics = false;
    PlayerName.clear();
    PlayerNameBackup.clear();
    ReleaseMenuTextures();  // what another test's loading left
    SoundCount = 0;
    InfoKind = InfoPage = 0;
    ClickedLineFont = 0;
    HoveredLine = 0;
    NameEntryActive = false;
    NameEntryEscaped = false;
    for (TLine& l : MenuLines) l = TLine{};
    FrameTick = 100000;
  }

  // The textures the loading sequence and the menus keep in globals.
  static void ReleaseMenuTextures() {
    for (TVXTexture* t : {&CursorTexture, &FontTexture, &BackgroundTexture, &NextBackgroundTexture}) {
      if (t->Texture) t->Texture->Release();
      *t = TVXTexture{};
    }
  }

  void TearDown() override {
    ReleaseMenuTextures();
    if (RealSprite) Engine->Sprites->Sprite = RealSprite;
    delete MusicEngine;
    MusicEngine = nullptr;
    FreeThemeMeshes();  // the loading sequence loads a theme
    FreeThemeTextures();
    MainGame->FreePhysicsWorld();
    for (auto** p : {&Cursor}) delete *p, *p = nullptr;
    delete MenuText;
    MenuText = nullptr;
    delete MainGame;
    MainGame = nullptr;
    delete Menu;
    Menu = nullptr;
    delete SkyBox;
    SkyBox = nullptr;
    delete Effects;
    Effects = nullptr;
    Levelsets = nullptr;
    DisplayModes = nullptr;
    fs::current_path(old_);
    fs::remove_all(dir_);
    EngineTest::TearDown();
  }

  // One loading frame, 16 ms after the last.
  void LoadingFrame() {
    FrameTick += 16;
    Menu->RunLoadingFrame();
  }
  // The whole loading sequence (101 frames).
  void LoadAll() {
    for (int i = 0; i < 101 && GameState != GS_MENU && QuitRequested == 0; ++i) LoadingFrame();
  }
  // Menu frames 20 ms apart until no transition runs (at most ms).
  void SettleMenu(std::uint32_t ms = 5000) {
    for (std::uint32_t t = 0; t < ms; t += 20) {
      FrameTick += 20;
      Menu->RunMenuFrame();
      if (EffectType == 0) break;
    }
    FrameTick += 20;
    Menu->RunMenuFrame();
  }
  // A click with the left (or right) button on the middle of a line's text, as the window
  // reports the mouse to the program.
  void ClickLine(int line, bool right = false) {
    const TLine& l = MenuLines[line];
    GameMouseMove(0, l.X + l.Width / 2, l.Y + l.Height / 2);
    FrameTick += 20;
    Menu->RunMenuFrame();  // hovered
    const std::uint8_t button = right ? 1 : 0;
    GameMouseDown(button, 0, Mouse.X, Mouse.Y);
    GameMouseUp(button, 0, Mouse.X, Mouse.Y);
    FrameTick += 20;
    Menu->RunMenuFrame();  // clicked
    SettleMenu();
  }
  // One frame as the program's dispatcher runs it for the menus and the playing states, 20 ms
  // after the last.
  void Frame() {
    FrameTick += 20;
    Engine->ElapsedTime = 0.02f;
    if (GameState == GS_MENU) Menu->RunMenuFrame();
    else GameStateFrame(*MainGame);
  }
  // The mouse onto a line's text and a left click, as the window reports them; the frames until
  // the next screen has settled (or a game is on its way).
  void PressLine(int line) {
    GameMouseMove(0, MenuLines[line].X + MenuLines[line].Width / 2, MenuLines[line].Y + MenuLines[line].Height / 2);
    Frame();
    GameMouseDown(0, 0, Mouse.X, Mouse.Y);
    GameMouseUp(0, 0, Mouse.X, Mouse.Y);
    Frame();
    for (int i = 0; i < 200 && GameState == GS_MENU && EffectType != 0; ++i) Frame();
    Frame();
  }
  // From the main menu: START GAME (and through the manual when it comes first), then the
  // frames until the level plays (at most 1000).
  void PlayFromMainMenu() {
    ASSERT_EQ(CurrentMenu, MENU_MAIN);
    ASSERT_EQ(MenuLines[1].Text, "START GAME");
    PressLine(1);
    for (int page = 0; page < 4 && GameState == GS_MENU && CurrentMenu == MENU_INFO; ++page) PressLine(4);
    for (int i = 0; i < 1000 && GameState != GS_PLAY; ++i) Frame();
  }
  // The whole loading sequence of a start-up that cannot go on: it ends at loading step Step
  // with a failure status, standard error names the cause (Message) and ends the program, and
  // no settings file is written.
  void ExpectFailedStartUp(int Step, const std::string& Message) {
    ProgramExitStatus = 0;
    ::testing::internal::CaptureStderr();
    LoadAll();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(QuitRequested, 1);
    EXPECT_EQ(ProgramExitStatus, StartupFailedStatus);
    EXPECT_NE(ProgramExitStatus, 0);
    EXPECT_EQ(LoadProgress, Step);
    EXPECT_NE(GameState, GS_MENU);
    EXPECT_NE(err.find("Error: " + Message), std::string::npos) << err;
    EXPECT_NE(err.find("Program terminates..."), std::string::npos) << err;
    Menu->SaveSettings();
    EXPECT_FALSE(FileExists(SETTINGS_FILE));
    ProgramExitStatus = 0;
  }
  // Loads, chooses the first menu and lets its transitions end.
  void StartMenus() {
    LoadAll();
    SettleMenu();
  }

  TStringList Sets;
  TStringList Modes;
  fs::path old_, dir_;
};

}  // namespace frontend_test
