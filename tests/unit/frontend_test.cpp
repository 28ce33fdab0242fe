/*
 * Drives the program's input hooks, its display mode list, its installation check and its settings
 * file, and reads the results back from globals, returned strings, standard error or the file
 * itself. The key and mouse tests call the hook functions directly, so no window is needed, and
 * the state they share lives in globals that have to be set before each run. The file tests work
 * in a temporary folder made the current directory, because the names they use are relative. They
 * go back to the old directory before deleting that folder, so that later tests don't start in one
 * that is gone.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/u_Encrypt.h"
#include "tests/unit/test_cipher.h"
#include "engine/vx_engine.h"
#include "kill_during_save.h"
#include "frontend/Project1.h"
#include "frontend/u_CheckSystem.h"
#include "frontend/u_Menu_internal.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"

namespace {

namespace fs = std::filesystem;

// Puts the globals into the state in which typed keys edit the player name: menu 4, entry active,
// an empty name and "OLD" as the name to fall back on. MenuLines[11] is the line that shows the
// name.
class NameEntry : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Menu) Menu = new TMenu();
    CurrentMenu = 4;
    NameEntryActive = true;
    Language = 0;
    PlayerName = "";
    PlayerNameBackup = "OLD";
    MenuLines[11] = TLine{};
  }
  void TearDown() override { NameEntryEscaped = false; }  // no Escape of these keys reaches a menu
  void Keys(std::initializer_list<int> keys) {
    for (int k : keys) GameKeyDown(static_cast<std::uint16_t>(k), 0);
  }
};

// The line column is the text of the menu line after the keys. SetUp blanks that line, so an empty
// string there means the keys did not rewrite it, as with Enter on an empty name. The keys are key
// codes, not characters: 'a' is 97, which is not the code of the letter key A (65), so it adds
// nothing.
TEST_F(NameEntry, KeysTable) {
  struct Case {
    const char* what;
    std::string start;
    std::vector<int> keys;
    std::string name;
    bool active;
    std::string line;
  } cases[] = {
      {"letters, digits, blank", "", {'A', 'B', '7', ' ', 'Z'}, "AB7 Z", true, "PLAYER: AB7 Z_"},
      {"backspace", "ABC", {8}, "AB", true, "PLAYER: AB_"},
      {"backspace on empty", "", {8}, "", true, "PLAYER: _"},
      {"umlauts as Windows-1252", "", {186, 192, 222}, "\xDC\xD6\xC4", true, "PLAYER: \xDC\xD6\xC4_"},
      {"the 16th character is refused", "ABCDEFGHIJKLMNO", {'P', 186}, "ABCDEFGHIJKLMNO", true,
       "PLAYER: ABCDEFGHIJKLMNO_"},
      {"enter on empty does nothing", "", {13}, "", true, ""},
      {"enter keeps inner and trailing blanks", " AB C ", {13}, " AB C ", false, "PLAYER: AB C"},
      {"enter on blanks restores the old name", "   ", {13}, "OLD", false, "PLAYER: OLD"},
      {"escape restores the old name", "NEW", {27}, "OLD", false, "PLAYER: OLD"},
      {"unknown keys leave the name", "AB", {'a', 112, 46}, "AB", true, ""},
  };
  for (const Case& c : cases) {
    // The framework runs SetUp once per test, not per row. Without this call a name, a cleared
    // active flag or a line text would carry over into the next case.
    SetUp();
    PlayerName = c.start;
    Keys({});
    for (int k : c.keys) GameKeyDown(static_cast<std::uint16_t>(k), 0);
    EXPECT_EQ(PlayerName, c.name) << c.what;
    EXPECT_EQ(NameEntryActive, c.active) << c.what;
    EXPECT_EQ(MenuLines[11].Text, c.line) << c.what;
  }
  SetUp();
  PlayerName = "ANNA";
  Keys({13});
  EXPECT_EQ(PlayerNameBackup, "ANNA");  // the entered name becomes the one Escape returns to
  Language = 1;
  // Enter has just ended the entry, so it must be switched on again. PlayerName is still "ANNA",
  // hence "ANNAX" after the X.
  NameEntryActive = true;
  Keys({'X'});
  EXPECT_EQ(MenuLines[11].Text, "SPIELER: ANNAX_");
}

// Each half breaks one of the two conditions and keeps the other, so a check that tested just one
// of them would fail here.
TEST_F(NameEntry, OnlyInTheLevelMenuWhileActive) {
  CurrentMenu = 1;
  Keys({'A'});
  EXPECT_EQ(PlayerName, "");
  CurrentMenu = 4;
  NameEntryActive = false;
  Keys({'A'});
  EXPECT_EQ(PlayerName, "");
}

// Button 0 is left and 1 is right. Releasing a button clears its held flag but not its click flag,
// so a press and release between two frames is not lost.
TEST(MouseHooks, EdgesAndHeldFlags) {
  Mouse = TMouseState{};
  GameMouseDown(0, 0, 5, 6);
  GameMouseDown(1, 0, 5, 6);
  GameMouseDown(7, 0, 5, 6);  // other buttons do nothing
  GameMouseMove(0, 30, 40);
  GameMouseUp(0, 0, 30, 40);
  EXPECT_TRUE(Mouse.LeftClicked);  // the edge stays until someone acts on it
  EXPECT_FALSE(Mouse.LeftDown);
  EXPECT_TRUE(Mouse.RightClicked && Mouse.RightDown);
  EXPECT_FALSE(Mouse.MiddleClicked || Mouse.MiddleDown);
  EXPECT_EQ(Mouse.X, 30);
  EXPECT_EQ(Mouse.Y, 40);
}

TEST(DisplayModeList, StringsOfAModeTable) {
  const TListedMode table[] = {
      {640, 480, D3DFMT_R5G6B5},     {640, 480, D3DFMT_X8R8G8B8},  {800, 600, D3DFMT_R5G6B5},
      {800, 600, D3DFMT_R5G6B5},     // another refresh rate: one entry
      {800, 600, D3DFMT_X8R8G8B8},   {1024, 768, D3DFMT_R5G6B5},   {1024, 768, D3DFMT_X8R8G8B8},
      {1280, 1024, D3DFMT_X8R8G8B8}, // 5:4
      {1920, 1440, D3DFMT_X8R8G8B8}, // above the maximum
      {320, 240, D3DFMT_X8R8G8B8},   // below the minimum
  };
  TStringList out;
  // An entry is two digits of colour depth (99 for a window), four of width, four of height and,
  // for full screen, the row's index in the table. "32080006004" is 32, 0800, 0600 and row 4. The
  // repeated 800x600 row 3 adds no entry but still counts, so the later indices don't shift.
  BuildModeStrings(table, 10, 640, 480, 1600, 1200, 16, 32, true, 32, 1280, 1024, out);
  EXPECT_EQ(out.Strings, (std::vector<std::string>{"9906400480", "9908000600", "9910240768", "16064004800",
                                                   "32064004801", "16080006002", "32080006004",
                                                   "16102407685", "32102407686"}));
  // a window must be smaller than the screen
  BuildModeStrings(table, 10, 640, 480, 1600, 1200, 16, 32, true, 16, 1024, 768, out);
  // On a 1024x768 screen the 1024x768 window drops out, so the first full-screen entry moves up to
  // position 2. It also shows that the list is emptied before it is refilled.
  EXPECT_EQ(out[0], "9906400480");
  EXPECT_EQ(out[1], "9908000600");
  EXPECT_EQ(out[2], "16064004800");  // the mode number follows the ten characters
}

// The string has just the ten characters, without a mode number. A window gives 99 whatever its
// depth, and a depth of 8 is padded to "08" so that width and height keep their positions.
TEST(DisplayModeList, ModeStringOfTheRunningMode) {
  EXPECT_EQ(DisplayModeString(true, 32, 1024, 768), "3210240768");
  EXPECT_EQ(DisplayModeString(false, 32, 800, 600), "9908000600");
  EXPECT_EQ(DisplayModeString(true, 8, 640, 480), "0806400480");
  EXPECT_EQ(DisplayModeString(true, 16, 1600, 1200), "1616001200");
}

class FileList : public ::testing::Test {
 protected:
  TTestCipher cipher_;
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-filelist-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "SOUNDS");
    fs::current_path(dir_);
    std::ofstream("SOUNDS/S0.H4V") << "x";
    std::ofstream("ONE.TXT") << "x";
    AssetKeyBase = DATA_FILE_KEY_BASE;
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  void Write(std::vector<std::string> lines) {
    TStringList l;
    l.Strings = std::move(lines);
    Encrypt->SaveStringList("FILELIST.TXT", 0, l, AssetKeyBase, false, true);
  }
  fs::path old_, dir_;
};

// The first line must be a number equal to the count of names after it, and each name must exist.
// The first row shows that case does not matter and that a backslash separates folders:
// "Sounds\s0.h4v" finds SOUNDS/S0.H4V. An empty list fails for want of a count, while "0" alone is
// complete.
TEST_F(FileList, CompleteInstallationTable) {
  TCheckSystem check;
  EXPECT_FALSE(check.CheckFileList("FILELIST.TXT"));  // missing
  struct Case {
    std::vector<std::string> lines;
    bool ok;
  } cases[] = {
      {{"2", "Sounds\\s0.h4v", "ONE.TXT"}, true},
      {{"3", "SOUNDS\\S0.H4V", "ONE.TXT"}, false},
      {{"two", "SOUNDS\\S0.H4V", "ONE.TXT"}, false},
      {{"2", "SOUNDS\\S0.H4V", "MISSING.TXT"}, false},
      {{}, false},
      {{"0"}, true},
  };
  for (const Case& c : cases) {
    Write(c.lines);
    EXPECT_EQ(check.CheckFileList("FILELIST.TXT"), c.ok) << (c.lines.empty() ? "empty" : c.lines[0]);
  }
}

// Standard error names every missing or unreadable file, so that the installation can be mended.
TEST_F(FileList, EveryProblemIsNamed) {
  TCheckSystem check;
  {
    std::ofstream locked("LOCKED.TXT");
    locked << "x";
  }
  fs::permissions("LOCKED.TXT", fs::perms::none);
  // A user such as root can read the file in spite of its permissions. The attempt finds that out,
  // and the unreadable message is then not expected.
  const bool rootReads = static_cast<bool>(std::ifstream("LOCKED.TXT"));
  Write({"4", "SOUNDS\\S0.H4V", "MISSING.TXT", "GONE\\ALSO.H4G", "LOCKED.TXT"});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(check.CheckFileList("FILELIST.TXT"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("missing file MISSING.TXT"), std::string::npos) << err;
  EXPECT_NE(err.find("missing file GONE\\ALSO.H4G"), std::string::npos) << err;
  // A file that is present must not be reported. The two missing names around it show that the
  // check goes on after its first problem.
  EXPECT_EQ(err.find("S0.H4V"), std::string::npos) << err;
  if (!rootReads) {
    EXPECT_NE(err.find("unreadable file LOCKED.TXT"), std::string::npos) << err;
  }
  fs::permissions("LOCKED.TXT", fs::perms::owner_all);

  Write({"5", "ONE.TXT"});
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(check.CheckFileList("FILELIST.TXT"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("announces 5 files but lists 1"), std::string::npos);
}

// The display settings file is saved with a kill at any moment: it is always the old or the new
// one, whole, and what a killed save left goes with the next save.
TEST(SettingsFile, KilledSavesKeepAWholeFile) {
  const fs::path old = fs::current_path();
  const fs::path dir = fs::temp_directory_path() / ("skelvane-settings-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::current_path(dir);
  TTestCipher cipher;
  DataKeyBase = DATA_FILE_KEY_BASE;
  TVXEngine engine;
  engine.Width = 800;
  engine.Height = 600;
  engine.BitsPerPixel = 32;
  // Engine points at a local object here, so it is set back to null before the test returns.
  Engine = &engine;
  TMenu menu;
  const std::uint8_t progress = LoadProgress;
  LoadProgress = 100;
  KillDuringSaves(dir / "FIRSTINT.CFG", 25,
                  [&](int n) {
                    // Both settings come from the same n, so the file can be checked against
                    // itself: 7 gives volume 7 and step 3, 8 gives volume 8 and step -3. The wrap
                    // at 256 keeps odd and even apart, as 257 becomes 1.
                    MusicVolume = static_cast<std::uint8_t>(n % 256);
                    BrightnessStep = static_cast<std::int8_t>(n % 2 ? 3 : -3);
                    menu.WriteSettings();
                  },
                  [&](const std::string&) {
                    TStringList l;
                    Encrypt->LoadStringList("FIRSTINT.CFG", 1, l, DataKeyBase, false, true);
                    return l.Count() == 14 && (l[10] == "3") == (std::stoi(l[6]) % 2 == 1);
                  });
  LoadProgress = progress;
  Engine = nullptr;
  fs::current_path(old);
  fs::remove_all(dir);
}

}  // namespace
