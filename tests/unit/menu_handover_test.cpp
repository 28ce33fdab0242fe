// Where the menus hand over to the picture transitions and to the game's fade frames: what the
// first frame of a cross-fade shows when a screen is left, and the help line in the frames of
// states 50 and 70. Everything goes the player's way: the mouse through the program's mouse
// hooks, keys through the keyboard device, and frames through the program's frame dispatch.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "tests/unit/menu_player.h"

namespace frontend_test {
namespace {

class MenuHandOver : public MenuPlayer {
 protected:
  // One frame of the game state's own, its draws; the state must stay what it was.
  std::vector<TSpriteDraw> RecordedFrame() {
    const std::uint8_t state = GameState;
    Recorder.draws.clear();
    RealFrame();
    EXPECT_EQ(GameState, state);
    return Recorder.draws;
  }
  // Where a frame drew the help lines (their glyph cells at their places, one after the other,
  // as the help lines draw as they stand now), and where the menu pictures (their corner in
  // design pixels); -1 for what it did not draw.
  struct TFramePlaces {
    int Help = -1, Pictures = -1;
  };
  TFramePlaces Places(const std::vector<TSpriteDraw>& frame, float pictureX, float pictureY) {
    const std::size_t before = Recorder.draws.size();
    Menu->DrawHelpLines();
    const std::vector<TSpriteDraw> help(Recorder.draws.begin() + static_cast<std::ptrdiff_t>(before),
                                        Recorder.draws.end());
    Recorder.draws.resize(before);
    EXPECT_FALSE(help.empty()) << "the help line is not shown";
    TFramePlaces p;
    const auto samePlace = [](const TSpriteDraw& a, const TSpriteDraw& b) {
      return a.x == b.x && a.y == b.y && a.src.left == b.src.left && a.src.top == b.src.top &&
             a.src.right == b.src.right && a.src.bottom == b.src.bottom;
    };
    const auto at = std::search(frame.begin(), frame.end(), help.begin(), help.end(), samePlace);
    if (!help.empty() && at != frame.end()) p.Help = static_cast<int>(at - frame.begin());
    for (std::size_t i = 0; i < frame.size() && p.Pictures < 0; ++i)
      if (frame[i].x == pictureX * ScaleX && frame[i].y == pictureY * ScaleY) p.Pictures = static_cast<int>(i);
    return p;
  }
};

// The first frame of a cross-fade shows the picture being left and, when the level menu is
// left, its preview and frame over it, then the cursor.
TEST_F(MenuHandOver, TheFirstCrossFadeFrameShowsTheLevelPreviewOnlyWhenTheLevelMenuIsLeft) {
  ToMainMenu();
  RecordSprites();
  // A click starts the cross-fade in its frame, which the next frame begins to draw; Escape is
  // handled before the menu frame draws, so its own frame is the first of the cross-fade.
  const auto click = [&](int line) {
    return [this, line] {
      Click(line);
      Recorder.draws.clear();
      RealFrame();
    };
  };
  const auto escape = [&] {
    PressKey(DIK_ESCAPE, true);
    Recorder.draws.clear();
    RealFrame();
    PressKey(DIK_ESCAPE, false);
  };
  const struct {
    const char* what;
    std::function<void()> leave;  // ends with the first frame of the cross-fade
    std::uint8_t from, to;
    std::size_t draws;
  } cases[] = {
      {"LEVEL & PLAYER from the main menu", click(2), MENU_MAIN, MENU_LEVEL, 2},
      {"MAIN MENU clicked on the level menu", click(1), MENU_LEVEL, MENU_MAIN, 4},
      {"SETUP from the main menu", click(3), MENU_MAIN, MENU_SETUP, 2},
      {"MAIN MENU clicked on the setup", click(1), MENU_SETUP, MENU_MAIN, 2},
      {"LEVEL & PLAYER again", click(2), MENU_MAIN, MENU_LEVEL, 2},
      {"Escape on the level menu", escape, MENU_LEVEL, MENU_MAIN, 4},
      {"SETUP after the Escape", click(3), MENU_MAIN, MENU_SETUP, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(CurrentMenu, c.from);
    c.leave();
    ASSERT_EQ(CurrentMenu, c.to);
    ASSERT_EQ(EffectType, 3);  // the cross-fade to the new screen's picture...
    ASSERT_EQ(EffectStart, FrameTick);  // ...in its first frame
    const std::vector<TSpriteDraw> d = Recorder.draws;
    ASSERT_EQ(d.size(), c.draws);
    EXPECT_EQ(d[0].x, 0);  // the old picture, full screen
    EXPECT_EQ(d[0].color, 0xFFFFFFFFu);
    if (c.draws == 4)
      for (int i : {1, 2}) {  // the preview, then its frame
        EXPECT_EQ(d[i].x, 250 * ScaleX);
        EXPECT_EQ(d[i].y, 104 * ScaleY);
        EXPECT_EQ(d[i].color, 0xFFFFFFFFu);
      }
    Settle();
  }
}

// States 50 and 70 draw the menu behind the black fade with its help line: the line does not
// vanish when a game starts, and it fades in with the menu when the game is left.
TEST_F(MenuHandOver, TheFadeFramesIntoAndOutOfAGameShowTheHelpLine) {
  ToMainMenu();
  // Once the manual was read (HOW TO PLAY, NEXT to its last page, OK), START GAME starts the
  // game at once.
  Click(4);
  Settle();
  ASSERT_EQ(CurrentMenu, MENU_INFO);
  for (int page = 0; page < 4; ++page) {
    Click(4);
    Settle();
  }
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  ASSERT_FALSE(ShowManualFirst);

  // The mouse rests on START GAME until its help line is shown; the click starts the game.
  PointAt(1);
  ASSERT_TRUE(RunUntil([] { return HelpLines.Visibility >= TextStyles[HelpLines.Style].HoverValue; }, 100));
  ASSERT_EQ(HelpLines.Texts[3], "START SKELVANE");
  RecordSprites();
  ClickHere();
  ASSERT_EQ(GameState, GS_ENTER_GAME);
  {
    // In state 50 the menu pictures (main menu: at 19, 19) come before the lines.
    const TFramePlaces p = Places(RecordedFrame(), 19, 19);
    EXPECT_GE(p.Help, 0) << "no help line in the state-50 frame";
    EXPECT_GE(p.Pictures, 0);
    EXPECT_LT(p.Pictures, p.Help);
  }

  // Into play, then Escape: the game fades out and the level menu fades in (state 70).
  ASSERT_TRUE(RunUntil([] { return GameState == GS_PLAY || GameState == GS_BIG_HINT; }));
  if (GameState == GS_BIG_HINT) {  // the page reads the mouse device
    PressButton(0, true);
    RealFrame();
    PressButton(0, false);
  }
  ASSERT_TRUE(RunUntil([] { return GameState == GS_PLAY; }, 10));
  PressKey(DIK_ESCAPE, true);
  RealFrame();
  PressKey(DIK_ESCAPE, false);
  ASSERT_EQ(GameState, GS_LEAVE_FADE_OUT);
  ASSERT_TRUE(RunUntil([] { return GameState == GS_LEAVE_FADE_IN; }, 200));
  ASSERT_EQ(CurrentMenu, MENU_LEVEL);
  // The mouse comes onto START; the fading-in menu shows its help line.
  PointAt(5);
  ASSERT_TRUE(RunUntil([] { return HelpLines.Visibility > 0; }, 10));
  ASSERT_EQ(GameState, GS_LEAVE_FADE_IN);
  {
    // In state 70 the menu pictures (level menu: at 250, 104) come after the help lines.
    const TFramePlaces p = Places(RecordedFrame(), 250, 104);
    EXPECT_GE(p.Help, 0) << "no help line in the state-70 frame";
    EXPECT_GT(p.Pictures, p.Help);
  }
}

}  // namespace
}  // namespace frontend_test
