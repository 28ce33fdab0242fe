// The game a new player meets, played through the menus with real clicks and keys: the first
// START GAME of a fresh install, the tutorial's key-help lines from its first frame, the setup's
// values after Escape, and Escape during the name entry.
#include <gtest/gtest.h>

#include <string>

#include "frontend/u_CheckSystem.h"
#include "tests/unit/menu_player.h"

namespace frontend_test {
namespace {

class NewPlayer : public MenuPlayer {
 protected:
  // Frames of the game until it is played; a big hint page is clicked away (it reads the mouse
  // device). False when play does not begin.
  bool IntoPlay() {
    if (!RunUntil([] { return GameState == GS_PLAY || GameState == GS_BIG_HINT; })) return false;
    if (GameState == GS_BIG_HINT) {
      PressButton(0, true);
      RealFrame();
      PressButton(0, false);
    }
    return RunUntil([] { return GameState == GS_PLAY; }, 10);
  }
  // The first frame of play shows the tutorial's message and its three key-help lines.
  void ExpectTutorialKeyHelp(const std::string& where) {
    SCOPED_TRACE(where);
    RealFrame();
    EXPECT_TRUE(Tutorial.Active);
    EXPECT_EQ(MenuLineCount, 12) << "the key-help lines are not drawn";
    EXPECT_EQ(MenuLines[10].Text, "<RETURN> - NEXT SENTENCE");
    EXPECT_EQ(MenuLines[11].Text, "HOLD <RETURN> - WAIT");
    EXPECT_EQ(MenuLines[12].Text, "<BACKSPACE> - PREVIOUS SENTENCE.");
  }
};

// A fresh install: the main menu offers the tutorial, START GAME opens the manual, and its last
// page's OK starts the first lesson, whose message points at the key-help lines that are there.
// Entered again from the level screen, the next lesson shows them from its first frame too.
TEST_F(NewPlayer, TheFirstStartGameLeadsThroughTheManualIntoTheFirstLessonWithItsKeyHelp) {
  ToMainMenu();
  EXPECT_EQ(Level.Number, -1);
  EXPECT_EQ(MenuLines[7].Text, "TUTORIAL");
  Click(1);  // START GAME
  Settle();
  ASSERT_EQ(CurrentMenu, MENU_INFO);
  ASSERT_EQ(InfoKind, INFO_MANUAL);
  for (int page = 0; page < 4; ++page) {  // NEXT, NEXT, NEXT, OK
    Click(4);
    Settle();
  }
  ASSERT_TRUE(IntoPlay());
  EXPECT_EQ(Level.Number, -1);
  EXPECT_EQ(Tutorial.Step, 0);
  ExpectTutorialKeyHelp("the first lesson");
  EXPECT_EQ(MenuLines[8].Text, "READ THE LINES AT THE TOP,");

  // Escape takes the player to the level screen; ">" chooses the next lesson, START plays it.
  PressKey(DIK_ESCAPE, true);
  RealFrame();
  PressKey(DIK_ESCAPE, false);
  ASSERT_TRUE(RunUntil([] { return GameState == GS_MENU; }, 300));
  ASSERT_EQ(CurrentMenu, MENU_LEVEL);
  Settle();
  Click(2);  // ">"
  Settle();
  ASSERT_EQ(Level.Number, 0);
  Click(5);  // START
  ASSERT_TRUE(IntoPlay());
  EXPECT_EQ(Level.Number, 0);
  ExpectTutorialKeyHelp("the second lesson from the level screen");
}

// Escape leaves the setup without applying the screen mode or the music title chosen there: the
// display keeps its mode, and the setup, opened again, shows the values in force.
TEST_F(NewPlayer, TheSetupLeftWithEscapeShowsTheValuesInForce) {
  ToMainMenu();
  Click(3);  // SETUP
  Settle();
  ASSERT_EQ(CurrentMenu, MENU_SETUP);
  const std::string screen = MenuLines[2].Text, music = MenuLines[7].Text;
  EXPECT_EQ(screen, "SCREEN: WINDOW 800 X 600");
  // A right click steps forward: three steps to the full-screen mode of 1024 x 768.
  for (int i = 0; i < 3; ++i) {
    Click(2, true);
    Settle();
  }
  ASSERT_EQ(MenuLines[2].Text, "SCREEN: FULLSCREEN, 32 BIT 1024 X 768");
  Click(7, true);  // the next music choice
  Settle();
  ASSERT_NE(MenuLines[7].Text, music);

  PressKey(DIK_ESCAPE, true);
  RealFrame();
  PressKey(DIK_ESCAPE, false);
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  Settle();
  EXPECT_EQ(engine->Width, 800u);  // nothing was applied
  EXPECT_FALSE(engine->Fullscreen);
  Click(3);
  Settle();
  ASSERT_EQ(CurrentMenu, MENU_SETUP);
  EXPECT_EQ(MenuLines[2].Text, screen);
  EXPECT_EQ(MenuLines[7].Text, music);
  EXPECT_EQ(CurrentDisplayMode(), "9908000600");  // what the settings file will hold
}

// On the level screen the first Escape of a name entry ends the entry, gives the old name back
// and stays; the next Escape goes to the main menu.
TEST_F(NewPlayer, EscapeDuringTheNameEntryEndsOnlyTheEntry) {
  ToMainMenu();
  Click(2);  // LEVEL & PLAYER
  Settle();
  ASSERT_EQ(CurrentMenu, MENU_LEVEL);
  const std::string name = PlayerName;
  Click(11);  // the player line starts the entry
  ASSERT_TRUE(NameEntryActive);
  TypeKey(SDLK_x, SDL_SCANCODE_X);
  ASSERT_EQ(PlayerName, name + "X");
  TypeKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_FALSE(NameEntryActive);
  EXPECT_EQ(PlayerName, name);
  EXPECT_EQ(CurrentMenu, MENU_LEVEL);
  Settle();
  EXPECT_EQ(CurrentMenu, MENU_LEVEL);
  EXPECT_EQ(MenuLines[11].Text, "PLAYER: " + name);
  TypeKey(SDLK_ESCAPE, SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
}

}  // namespace
}  // namespace frontend_test
