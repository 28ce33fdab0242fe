// The sample data holds every file under the exact name the program asks for it, so that a data
// folder that can be entered but not listed (or a resolver that does not fold case) serves it:
// a play-through records every name asked for, and each one that the data has is found there
// exactly, case-sensitively, component by component.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/unit/frontend_fixture.h"
#include "ui/u_MenuHooks.h"
#include "tests/unit/held_keys.h"

namespace frontend_test {
namespace {

class ExactNames : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    InstallMenuHooks();  // as the program does at start-up: the game reaches the menus through them
    SetFileObserver([this](TFileQuery, const std::string& p) { Asked.insert(p); });
  }
  void TearDown() override {
    SetFileObserver(nullptr);
    MenuHooks = TMenuHooks{};
    FrontEnd::TearDown();
  }
  // Clicks the line until the screen is another one (the pages of an info text), at most n times.
  void PageThrough(int line, int n = 12) {
    const std::uint8_t screen = CurrentMenu;
    for (int i = 0; i < n && CurrentMenu == screen && GameState == GS_MENU; ++i) PressLine(line);
  }
  // Frames until the state is one of a level in play (at most n).
  bool RunIntoPlay(int n = 1000) {
    for (int i = 0; i < n && GameState != GS_PLAY && GameState != GS_BIG_HINT; ++i) Frame();
    return GameState == GS_PLAY || GameState == GS_BIG_HINT;
  }
  std::set<std::string> Asked;
};

// The path of the logical name in the folder when every component is there under exactly that
// spelling; false when a component is there only in another case. Names the data does not have at
// all (the fall-back probes) count as found.
bool ThereExactly(const std::string& logical, std::string& problem) {
  fs::path at = ".";
  std::string part;
  std::vector<std::string> parts;
  for (char c : logical + "\\") {
    if (c == '\\' || c == '/') {
      if (!part.empty()) parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  for (const std::string& p : parts) {
    if (fs::exists(at / p)) {
      at /= p;
      continue;
    }
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(at, ec))
      if (SameTextAscii(e.path().filename().string(), p)) {
        problem = logical + ": the data has " + (at / e.path().filename()).string();
        return false;
      }
    return true;  // not in the data at all
  }
  return true;
}

TEST_F(ExactNames, EveryFileAPlayThroughAsksForIsThereUnderThatName) {
  // The loading sequence and the menu screens with their pages.
  ::testing::internal::CaptureStderr();
  StartMenus();
  if (CurrentMenu == MENU_LANGUAGE) PressLine(1);
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  PressLine(4);  // HOW TO PLAY
  PageThrough(4);
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  PressLine(6);  // CREDITS: its pages, then Escape
  PageThrough(4);
  PressKey(DIK_ESCAPE, true);
  Frame();
  PressKey(DIK_ESCAPE, false);
  SettleMenu();
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  PressLine(3);  // SETUP
  PressLine(1);
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  // Every level of every set, each started as START GAME starts it: level file, tutorial,
  // record or template, theme, sounds, big hint page.
  PressLine(2);  // LEVEL & PLAYER
  ASSERT_EQ(CurrentMenu, MENU_LEVEL);
  std::set<std::string> visited;
  for (int set = 0; set < Sets.Count(); ++set) {
    SCOPED_TRACE(Sets[LevelsetIndex]);
    visited.insert(Sets[LevelsetIndex]);
    std::set<int> levels;
    for (int step = 0; step < 300 && levels.insert(Level.Number).second; ++step) PressLine(2);  // ">"
    for (int n : levels) {
      SCOPED_TRACE(n);
      Level.Number = static_cast<std::int16_t>(n);
      MainGame->StartGame();
      ASSERT_EQ(LevelLoadError, "");
      ASSERT_TRUE(RunIntoPlay());
      if (GameState == GS_BIG_HINT) {  // the page reads the mouse device
        PressButton(0, true);
        Frame();
        PressButton(0, false);
      }
      for (int i = 0; i < 20; ++i) Frame();
      // Escape: the game fades out and the level screen comes back.
      PressKey(DIK_ESCAPE, true);
      Frame();
      PressKey(DIK_ESCAPE, false);
      for (int i = 0; i < 500 && GameState != GS_MENU; ++i) Frame();
      ASSERT_EQ(GameState, GS_MENU);
      SettleMenu();
      ASSERT_EQ(CurrentMenu, MENU_LEVEL);
    }
    PressLine(10);  // the next levelset
  }
  EXPECT_EQ(visited.size(), static_cast<std::size_t>(Sets.Count()));
  // The exit pictures.
  PressLine(1);  // MAIN MENU
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  PressLine(5);  // EXIT
  ASSERT_EQ(GameState, GS_EXIT);
  for (int i = 0; i < 2000 && QuitRequested == 0; ++i) {
    FrameTick += 20;
    Menu->RunExitFrame();
  }
  EXPECT_EQ(QuitRequested, 1);
  QuitRequested = 0;

  SetFileObserver(nullptr);
  // Every file read as it was written: deciphered with the key of the name asked for, nothing
  // missing, nothing refused.
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("skelvane:"), std::string::npos) << err;
  ASSERT_GT(Asked.size(), 100u);
  int found = 0;
  for (const std::string& name : Asked) {
    std::string problem;
    EXPECT_TRUE(ThereExactly(name, problem)) << problem;
    found += FileExists(name);
  }
  EXPECT_GT(found, 100);
}

}  // namespace
}  // namespace frontend_test
