// The menu actions over the loaded sample data: their effect on the settings, the music rule on
// leaving the setup, Escape per screen, the background fall-backs and the cursor file.
#include <gtest/gtest.h>

#include "platform/dinput8/dinput8.h"
#include "platform/vcl/vcl_files.h"
#include "tests/unit/frontend_fixture.h"
#include "tests/unit/held_keys.h"

namespace frontend_test {
namespace {

class Actions : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartMenus();
    Show(MENU_MAIN);
    SettleMenu();
  }
  void Show(std::uint8_t menu) {
    SetPreviousMenu(CurrentMenu);  // as a click or Escape leaving the screen notes it
    CurrentMenu = menu;
    MenuText->BuildMenu(true);
  }
  // Clicks a line of the shown screen as the player does.
  void Click(int line, bool right = false) { ClickLine(line, right); }
};

TEST_F(Actions, SetupActionsTable) {
  Show(MENU_SETUP);
  SettleMenu();
  const bool shadows = ShadowsOn, defaults = OnlyDefaultGraphics;
  Click(4);
  EXPECT_EQ(ShadowsOn, !shadows);
  EXPECT_EQ(CurrentMenu, MENU_SETUP);  // the screen reopens with the new value
  Click(10);
  EXPECT_EQ(OnlyDefaultGraphics, !defaults);
  EXPECT_EQ(MenuLines[10].Text, defaults ? "ONLY DEFAULT GRAPHICS: OFF" : "ONLY DEFAULT GRAPHICS: ON");
  SoundOn = true;
  Show(MENU_SETUP);
  Click(6, true);  // next: option 2, off
  EXPECT_FALSE(SoundOn);
  EXPECT_EQ(MenuLines[6].Text, "SOUND: OFF");
  Click(6, true);  // wraps to 1: on
  EXPECT_TRUE(SoundOn);
  MusicVolume = 49;
  Show(MENU_SETUP);
  Click(8, true);  // option 50 wraps to 1: volume 2
  EXPECT_EQ(MusicVolume, 0);
  EXPECT_EQ(MenuLines[8].Text, "VOLUME MUSIC: 2");
  Click(8);  // back to option 50: volume 100
  EXPECT_EQ(MusicVolume, 49);
  EXPECT_EQ(MenuLines[8].Text, "VOLUME MUSIC: 100");
  const std::uint16_t mode = DisplayModeIndex;
  Click(2, true);
  EXPECT_EQ(DisplayModeIndex, mode + 1);
  EXPECT_EQ(Engine->Width, 800u);  // applied only when the setup is left
  Click(2);
  EXPECT_EQ(DisplayModeIndex, mode);
  Click(9, true);
  EXPECT_EQ(Language, 1);
  EXPECT_EQ(MenuLines[1].Text, "HAUPTMEN\xDC");
  Click(9, true);
  EXPECT_EQ(Language, 0);
}

TEST_F(Actions, MultiSampleStepsThroughTheSupportedTypes) {
  MultiSample.Windowed[1] = MultiSample.Windowed[2] = MultiSample.Windowed[4] = true;
  MultiSample.Pending = 0;
  Show(MENU_SETUP);
  ASSERT_EQ(MenuLines[3].LineType, 1);
  std::vector<int> up, down;
  for (int i = 0; i < 3; ++i) {
    Click(3);
    up.push_back(MultiSample.Pending);
  }
  for (int i = 0; i < 3; ++i) {
    Click(3, true);
    down.push_back(MultiSample.Pending);
  }
  EXPECT_EQ(up, (std::vector<int>{2, 4, 0}));
  EXPECT_EQ(down, (std::vector<int>{4, 2, 0}));
}

// The music line's choice is what plays once MAIN MENU leaves the setup: off stops the music
// that plays, on again starts the menu music, another title starts it anew, the random choice
// keeps the title that plays; Escape applies nothing. The choices are clicked on the line.
TEST_F(Actions, MusicRuleOnLeavingTheSetup) {
  ASSERT_GE(MusicCount, 2);  // choices 0 off, 1 random, 2 and 3 the titles
  const auto choose = [&](int choice) {
    Click(3);  // SETUP
    ASSERT_EQ(CurrentMenu, MENU_SETUP);
    SettleMenu();
    while (MusicChoice != choice) Click(7, true);  // a right click steps to the next choice
  };
  ASSERT_EQ(MusicChoice, 1);  // a first start: random, the menu music started by the loading
  ASSERT_TRUE(MusicEngine->IsOggPlaying(1));
  struct Case {
    int choice;
    bool plays, restarts;
  } cases[] = {
      {0, false, false}, {0, false, false}, {1, true, true}, {2, true, false},
      {3, true, true},   {1, true, false},  {0, false, false}, {3, true, true},
  };
  int menuMusicReads = 0;  // each start of the menu music reads its file
  SetFileObserver([&](TFileQuery q, const std::string& p) {
    if (q == TFileQuery::Read && p == "MUSIC\\MENU.OGG") ++menuMusicReads;
  });
  for (const Case& c : cases) {
    SCOPED_TRACE("music choice " + std::to_string(c.choice) + " after " + std::to_string(MusicChoice));
    ASSERT_NO_FATAL_FAILURE(choose(c.choice));
    menuMusicReads = 0;
    Click(1);  // MAIN MENU
    EXPECT_EQ(CurrentMenu, MENU_MAIN);
    EXPECT_EQ(MusicEngine->IsOggPlaying(1), c.plays);
    EXPECT_EQ(menuMusicReads, c.restarts ? 1 : 0);
  }
  SetFileObserver(nullptr);
  // Escape leaves without the rule: the music plays on with the choice in force.
  ASSERT_NO_FATAL_FAILURE(choose(0));
  PressKey(DIK_ESCAPE, true);  // the keyboard device sees it in the next menu frame
  Frame();
  PressKey(DIK_ESCAPE, false);
  SettleMenu();
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  EXPECT_TRUE(MusicEngine->IsOggPlaying(1));
  EXPECT_EQ(MusicChoice, 3);
}

TEST_F(Actions, MainMenuActionsAndTargets) {
  ExitScreenCount = 0;
  Show(MENU_MAIN);
  Click(3);
  EXPECT_EQ(CurrentMenu, MENU_SETUP);
  Click(1);
  Click(6);
  EXPECT_EQ(CurrentMenu, MENU_INFO);
  EXPECT_EQ(InfoKind, INFO_CREDITS);
  Click(1);
  EXPECT_EQ(InfoKind, 0);
  // Escape leaves the credits also while the main menu offers the manual before a game
  ASSERT_TRUE(ManualBeforeStart);
  Click(6);
  KeyHit[1] = true;
  Menu->HandleEscape();
  KeyHit[1] = false;
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  EXPECT_EQ(InfoKind, 0);
  Click(4);
  EXPECT_EQ(InfoKind, INFO_MANUAL);
  EXPECT_FALSE(ShowManualFirst);
  KeyHit[1] = true;
  Menu->HandleEscape();
  KeyHit[1] = false;
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  EXPECT_EQ(InfoKind, 0);
  Click(5);  // no exit pictures: the quit question
  EXPECT_EQ(CurrentMenu, MENU_QUIT);
  EXPECT_EQ(Mouse.Tint, 0xCCFFFF00u);
  Click(3);
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  Click(5);
  Click(2);
  EXPECT_EQ(QuitRequested, 1);
  QuitRequested = 0;
  ExitScreenCount = 3;
  Show(MENU_MAIN);
  Click(5);  // with exit pictures the exit sequence starts at once
  EXPECT_EQ(GameState, GS_EXIT);
  EXPECT_LE(ScreenDeadline, FrameTick);
}

TEST_F(Actions, LevelScreenArrowsLevelsetsAndNameEntry) {
  Show(MENU_LEVEL);
  SettleMenu();
  const std::string first = CurrentLevelsetName();
  Click(10);  // the next levelset, its first level above 0
  EXPECT_NE(CurrentLevelsetName(), first);
  EXPECT_EQ(MenuLines[10].Text, "LEVELSET: " + CurrentLevelsetName());
  for (int i = 1; i < LevelsetCount(); ++i) Click(10);  // after the last set comes the first
  EXPECT_EQ(CurrentLevelsetName(), first);
  LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf("STANDARD"));
  MainGame->ScanLevels();
  Level.Number = 2;
  Show(MENU_LEVEL);
  Click(2);  // ">"
  EXPECT_EQ(Level.Number, 3);
  EXPECT_FALSE(ChangeMenuBackground);
  Click(3);  // "<"
  Click(3);
  EXPECT_EQ(Level.Number, 1);
  EXPECT_EQ(MenuLines[9].Text, "LEVEL: 1");
  Click(11);  // the player line starts the name entry
  EXPECT_TRUE(NameEntryActive);
  EXPECT_EQ(PlayerNameBackup, PlayerName);
  EXPECT_EQ(MenuLines[11].Text, "PLAYER: " + PlayerName + "_");
  // the first Escape ends the entry and stays
  KeyHit[1] = true;
  Menu->HandleEscape();
  EXPECT_FALSE(NameEntryActive);
  EXPECT_EQ(CurrentMenu, MENU_LEVEL);
  Menu->HandleEscape();
  KeyHit[1] = false;
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  EXPECT_TRUE(ChangeMenuBackground);
}

TEST_F(Actions, EscapePerScreen) {
  const struct {
    std::uint8_t menu;
    std::uint8_t after;
  } cases[] = {{MENU_LANGUAGE, MENU_LANGUAGE}, {MENU_SETUP, MENU_MAIN}, {MENU_SET_SOLVED, MENU_MAIN},
               {MENU_QUIT, MENU_MAIN},         {MENU_MAIN, MENU_MAIN}};
  for (const auto& c : cases) {
    Show(c.menu);
    KeyHit[1] = true;
    Menu->HandleEscape();
    KeyHit[1] = false;
    EXPECT_EQ(CurrentMenu, c.after) << int(c.menu);
  }
  // the levelset-solved screen restarts the menu music
  MusicEngine->StopOgg(1);
  MusicChoice = 2;
  Show(MENU_SET_SOLVED);
  KeyHit[1] = true;
  Menu->HandleEscape();
  KeyHit[1] = false;
  EXPECT_TRUE(MusicEngine->IsOggPlaying(1));
}

TEST_F(Actions, ShiftIShowsTheFrameRateWhileShiftIsHeld) {
  BYTE* keys = Engine->Input->Keys;
  auto step = [&](bool shift, bool i) {
    keys[DIK_LSHIFT] = shift ? 0x80 : 0;
    keys[DIK_I] = i ? 0x80 : 0;
    Menu->HandleEscape();
    return ShowFps;
  };
  EXPECT_FALSE(step(false, true));  // I alone
  EXPECT_TRUE(step(true, true));
  EXPECT_TRUE(step(true, false));   // I released, Shift held
  EXPECT_FALSE(step(false, false));
  keys[DIK_RSHIFT] = 0x80;
  EXPECT_TRUE(step(false, true));   // the right Shift as well
  keys[DIK_RSHIFT] = 0;
  step(false, false);
}

TEST_F(Actions, BackgroundFallbackOrder) {
  EXPECT_EQ(MenuBackgroundCandidates(MENU_SETUP, 1, 0, 0),
            (std::vector<std::string>{"M-2.H4G", "M-1-2.H4G", "DEFAULT.H4G"}));
  EXPECT_EQ(MenuBackgroundCandidates(MENU_INFO, 1, 12, 2),
            (std::vector<std::string>{"M-11.H4G", "M-1-11.H4G", "Mp11-12-2.H4G", "Mp11-1-12-2.H4G", "MpX122.H4G",
                                      "Mp212.H4G", "DEFAULT.H4G"}));
  // the sample data has only language variants of the setup's picture
  ChangeMenuBackground = true;
  Language = 1;
  Show(MENU_SETUP);
  EXPECT_EQ(BackgroundName, "M-1-2.H4G");
  SettleMenu();
  Language = 0;
  Show(MENU_SETUP);
  EXPECT_EQ(BackgroundName, "M-0-2.H4G");
  SettleMenu();
  fs::remove("GRAPHICS/M-0-2.H4G");
  Show(MENU_MAIN);
  SettleMenu();
  Show(MENU_SETUP);
  EXPECT_EQ(BackgroundName, "DEFAULT.H4G");
  SettleMenu();
  // a generic picture comes first
  fs::copy_file("GRAPHICS/M-1.H4G", "GRAPHICS/M-2.H4G");
  Language = 1;
  Show(MENU_MAIN);
  SettleMenu();
  Show(MENU_SETUP);
  EXPECT_EQ(BackgroundName, "M-2.H4G");
  // the level arrows keep the background
  SettleMenu();
  Show(MENU_MAIN);
  SettleMenu();
  Click(13);
  EXPECT_EQ(BackgroundName, "M-1.H4G");
  EXPECT_EQ(EffectType, 0);
}

TEST(CursorFile, LinesTable) {
  struct Case {
    std::vector<std::string> lines;
    bool ok;
    int x, y;
    std::uint32_t tint;
  } cases[] = {
      {{"-4", "-4", "4294967295"}, true, -4, -4, 0xFFFFFFFFu},
      {{"3", "+2", "3439263999", "ignored"}, true, 3, 2, 0xCCFF00FFu},
      {{"-4", "-4"}, false, 0, 0, 0},
      {{"128", "0", "0"}, false, 0, 0, 0},
      {{"0", "x", "0"}, false, 0, 0, 0},
      {{"0", "0", "-1"}, false, 0, 0, 0},
      {{"0", "0", "4294967296"}, false, 0, 0, 0},
      {{"0 ", "0", "0"}, false, 0, 0, 0},
      {{"+-4", "0", "0"}, false, 0, 0, 0},
      {{" -4", "$7F", "0xFFFFFFFF"}, true, -4, 127, 0xFFFFFFFFu},
  };
  for (const Case& c : cases) {
    TStringList l;
    for (const auto& s : c.lines) l.Add(s);
    TMouseState m;
    std::string error;
    ASSERT_EQ(ReadCursorSettings(l, m, error), c.ok) << c.lines[0] << " " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(m.HotSpotX, c.x);
    EXPECT_EQ(m.HotSpotY, c.y);
    EXPECT_EQ(m.Tint, c.tint);
  }
}

// The cursor and settings files through their loaders, integers as the run-time reads them.
class ListFileReaders : public FrontEnd {};

TEST_F(ListFileReaders, CursorAndSettingsFiles) {
  TDataWriter w(".");
  w.WriteLines("CURSOR.TXT", {" -4", "$4", "4294967295"});
  Menu->LoadCursor();
  EXPECT_EQ(Mouse.HotSpotX, -4);
  EXPECT_EQ(Mouse.HotSpotY, 4);
  EXPECT_EQ(Mouse.Tint, 0xFFFFFFFFu);
  // A damaged file: as if it were missing, and the first bad line named.
  w.WriteLines("CURSOR.TXT", {"3", "+-4", "0"});
  ::testing::internal::CaptureStderr();
  Menu->LoadCursor();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("CURSOR.TXT, line 2: \"+-4\" is not an integer; the cursor is drawn at the mouse position"),
            std::string::npos)
      << log;
  EXPECT_EQ(Mouse.HotSpotX, 0);
  EXPECT_EQ(Mouse.HotSpotY, 0);
  EXPECT_EQ(Mouse.Tint, 0xFFFFFFFFu);
  // A folder in the place of a list file is named, and the list is as if it were missing.
  fs::remove("CURSOR.TXT");
  fs::create_directory("CURSOR.TXT");
  fs::remove("MUSIC.TXT");
  fs::create_directory("MUSIC.TXT");
  ::testing::internal::CaptureStderr();
  Menu->LoadCursor();
  Menu->ReadListFiles();
  const std::string folders = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(folders.find("Cannot open file \"CURSOR.TXT\". It is a folder; the cursor is drawn"), std::string::npos)
      << folders;
  EXPECT_NE(folders.find("Cannot open file \"MUSIC.TXT\". It is a folder; the list is taken as empty"), std::string::npos)
      << folders;
  EXPECT_EQ(MusicCount, 0);

  // FIRSTINT.CFG: each line that is not a number in its range takes its default.
  std::vector<std::string> cfg = {"9908000600", "0", "1", "0", "1", "0", "20", "-1", "-1", "0", " -5", "-1", "0", "-1"};
  w.WriteLines("FIRSTINT.CFG", cfg);
  Menu->ReadSettings();
  EXPECT_EQ(BrightnessStep, -5);
  EXPECT_EQ(MusicVolume, 20);
  EXPECT_EQ(MeshSet, 1);
  cfg[10] = "+-5";  // no number: brightness 0
  cfg[6] = "$1E";
  cfg[2] = "256";  // out of range: mesh set 0
  w.WriteLines("FIRSTINT.CFG", cfg);
  Menu->ReadSettings();
  EXPECT_EQ(BrightnessStep, 0);
  EXPECT_EQ(MusicVolume, 30);
  EXPECT_EQ(MeshSet, 0);
}

}  // namespace
}  // namespace frontend_test
