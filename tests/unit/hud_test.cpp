// The head-up display: which message is shown and how it splits, the stone count and the
// countdown lines, the panel layout file and the panel's fade.
#include <gtest/gtest.h>

#include "tests/unit/play_fixture.h"
#include "tools/mkdata/level_patch.h"

namespace {

class Hud : public TPlayFixture {
 protected:
  TMenu HudMenu;
  void SetUp() override {
    TPlayFixture::SetUp();
    delete Menu;  // the heap menu another test may have left
    Menu = &HudMenu;
    LanguageCount = 2;
    Language = 0;
    // The messages of a sample level: start, solved, one failure message per reason.
    TLevelPatch lv = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
    TStringList lines;
    for (const std::string& l : lv.Lines) lines.Add(l);
    // The parser fills a copy, so the sample level's other parameters do not reach the global
    // LevelParams; just the messages and their counts are taken over below.
    TLevelParams p = LevelParams;
    TLevelLoadContext ctx;
    ctx.Number = 1;
    ParseLevelLines(lines, "1.LVL", ctx, p);
    LevelMessages.Clear();
    for (int i = 0; i < p.LevelMessages.Count(); ++i) LevelMessages.Add(p.LevelMessages[i]);
    std::copy(std::begin(p.MessageCounts), std::end(p.MessageCounts), MessageCounts);
    RandomFailureMessage = false;
    // An active tutorial chooses the message by its own index, so one left over from another test
    // would change what ShowGameMessage(1) shows.
    Tutorial = TTutorialState{};
    FailedStone = 0;
    LevelSolved = false;
    PlacedCount = 0;
    // 255 stands for no reason yet: ShowGameMessage(3) then works out the reason itself, while a
    // reason already set is kept.
    FailReason = 255;
  }
  void TearDown() override {
    // HudMenu is a member, not a heap object. The pointer must be null before the fixture goes, or
    // the delete in the next SetUp would be given its address.
    Menu = nullptr;
    TPlayFixture::TearDown();
  }
  std::string Shown() const {
    std::string s = MenuLines[7].Text;
    for (int i = 8; i < 7 + MessageLineCount; ++i) s += "|" + MenuLines[i].Text;
    return s;
  }
};

TEST_F(Hud, TheMessageForTheStartSuccessAndEachFailure) {
  Game.ShowGameMessage(1);
  EXPECT_EQ(Shown(), "BUILD A TOWER FOUR UNITS HIGH|WITH AT LEAST FOUR STONES.");
  Game.ShowGameMessage(2);
  EXPECT_EQ(Shown(), "HIGH ENOUGH!");
  struct Case {
    std::uint8_t reason;
    const char* text;
  } reasons[] = {{0, "A STONE TOUCHED THE GROUND!"}, {9, "A STONE FELL OFF THE WORLD!"},
                 {10, "EACH STONE MUST LIE HIGHER|THAN THE ONE BEFORE!"}};
  for (const Case& c : reasons) {
    FailReason = c.reason;
    Game.ShowGameMessage(3);
    EXPECT_EQ(Shown(), c.text);
  }
  // Found when the message is shown: the later test wins.
  Level.MinHeight = 20;
  TowerHeight = 15;
  StoneSequence[1] = 1;
  FailReason = 255;
  Game.ShowGameMessage(3);
  EXPECT_EQ(FailReason, 6);
  EXPECT_EQ(Shown(), "THE TOWER IS NOT HIGH ENOUGH.");
  // The tower is still too low (15 of 20), so reasons 6 and 7 both apply, and 7 is the one that
  // stays.
  StoneSequence[1] = 0;  // and no stones left
  FailReason = 255;
  Game.ShowGameMessage(3);
  EXPECT_EQ(FailReason, 7);
  Level.HasSilhouette = true;
  FailReason = 255;
  Game.ShowGameMessage(3);
  EXPECT_EQ(FailReason, 10);
  Level.HasSilhouette = false;
  Level.MinHeight = 0;
  // With a stone left, no height demanded and no silhouette, none of the reasons above applies,
  // and 8 remains.
  StoneSequence[1] = 1;
  FailReason = 255;
  Game.ShowGameMessage(3);
  EXPECT_EQ(FailReason, 8);
  // German: the second block of each group.
  Language = 1;
  Game.ShowGameMessage(2);
  EXPECT_EQ(Shown(), "HOCH GENUG!");
  // The same state gave 8 just above, but a reason set beforehand is shown as it is.
  FailReason = 0;
  Game.ShowGameMessage(3);
  // The umlaut is a single byte. The hex escape ends there because H is no hex digit; a letter
  // from A to F would be read as part of it.
  EXPECT_EQ(Shown(), "EIN STEIN HAT DEN BODEN BER\xDCHRT!");
}

TEST_F(Hud, MessageLinesSplitAtTheirSeparators) {
  struct Case {
    const char* line;
    int count;
    std::string shown;
    int layout;
  } cases[] = {
      {"WELCOME;TO LEVEL 1;;0", 2, "WELCOME|TO LEVEL 1", 0},
      {"-;;;0", 0, "-", 0},  // a single character is no message
      {"ONE;TWO;THREE;1", 3, "ONE|TWO|THREE", 1},
      {"ONE;;THREE;0", 3, "ONE||THREE", 0},
      {"NO SEPARATORS", 1, "NO SEPARATORS", 0},
      {"TWO;SEPARATORS;", 2, "TWO|SEPARATORS", 0},
      {"LAYOUT;;;7", 1, "LAYOUT", 0},  // a layout digit above 1 counts as 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LevelMessages.Clear();
    LevelMessages.Add(c.line);
    MessageCounts[0] = 1;
    LanguageCount = 1;
    // Set ahead of the clock for each case, so that the last check can tell whether the call
    // itself ended the panel time, as it does for a message without lines.
    PanelDeadline = FrameTick + 5000;
    Game.ShowGameMessage(1);
    EXPECT_EQ(MessageLineCount, c.count);
    std::string shown = MenuLines[7].Text;
    for (int i = 8; i < 7 + c.count; ++i) shown += "|" + MenuLines[i].Text;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(MessageLayout, c.layout);
    EXPECT_EQ(PanelDeadline < FrameTick, c.count == 0);
  }
  // A message index past the group shows nothing.
  MessageCounts[0] = 1;
  Tutorial.Active = true;
  // The group holds one message, so index 3 lies past its end.
  Tutorial.MessageIndex = 3;
  Game.ShowGameMessage(1);
  EXPECT_EQ(MessageLineCount, 0);
}

TEST_F(Hud, MessageRowsFromThePanelLayout) {
  PanelLayout.MessageY[1] = 450;
  PanelLayout.MessageY[2] = 471;
  PanelLayout.MessageY[3] = 490;
  PanelLayout.MessageX[1][1] = 7;
  ScaleY = 1;
  MessageLayout = 1;
  for (int n : {1, 2, 3}) {
    MessageLineCount = static_cast<std::uint8_t>(n);
    Game.LayoutMessageLines();
    if (n == 1) {
      EXPECT_EQ(MenuLines[7].Y, 471);
    }
    if (n == 2) {
      // Two lines sit between the three slots: (450 + 471) / 2 = 460.5 gives 460, and (471 + 490)
      // / 2 = 480.5 gives 480. A single line takes the middle slot, 471.
      EXPECT_EQ(MenuLines[7].Y, 460);  // half-way between the slots, rounded toward zero
      EXPECT_EQ(MenuLines[8].Y, 480);
    }
    if (n == 3) {
      EXPECT_EQ(MenuLines[9].Y, 490);
    }
    // The first line keeps its x offset for each count, although its y changes.
    EXPECT_EQ(MenuLines[7].XOffset, 7);
  }
}

TEST_F(Hud, StoneCountAndCountdownLines) {
  // A negative limit counts by its size: -10 gives ten stones, less those placed.
  Level.StoneLimit = -10;
  Level.RequiredStones = 0;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[1].Text, "REMAINING STONES: 10");
  PlacedCount = 10;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[1].Text, "PREVIEW:");
  Level.RequiredStones = 6;
  PlacedCount = 1;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[1].Text, "STONES TO USE: 9");
  // Four of the ten stones are left, but the six required ones are placed, so the count gives way
  // to the preview title.
  PlacedCount = 6;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[1].Text, "PREVIEW:");
  // The countdown from 0.5 s of the stability timer on.
  MenuLines[5].Text.clear();
  StableTime = 0.5f;
  LevelEndTime = 0;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[5].Text, "");
  // The limit itself shows nothing; just past it the line appears. The number falls as StableTime
  // grows: 5 at 0.51, 4 at 2 and 0 at 5.4.
  StableTime = 0.51f;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[5].Text, "TOWER MUST BE STABLE FOR 5 SEC.");
  StableTime = 5.4f;  // 0.5 rounds to the even 0
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[5].Text, "TOWER MUST BE STABLE FOR 0 SEC.");
  Language = 1;
  StableTime = 2;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[5].Text, "TURM MUSS STABIL SEIN F\xDCR 4 SEK.");
  // Points and height; a huge preview count keeps the row tokens three digits.
  Language = 0;
  TowerHeight = 3.5f;
  Points = 10;
  TiltBonus = 2;
  Game.UpdateHudTexts(0);
  EXPECT_EQ(MenuLines[3].Text, "POINTS: 16");
  EXPECT_EQ(MenuLines[4].Text, "HEIGHT: 4");
  PreviewCount = 200;
  ScaleY = 1;
  Game.UpdateHudTexts(1);
  // The row stops at 999, the largest number of three digits.
  EXPECT_EQ(MenuLines[4].Y, 999);
}

TEST_F(Hud, PanelLayoutInDecimalAndHexAndItsErrors) {
  std::vector<std::string> lines = PanelLayoutLines();
  TDataWriter(".").WriteLines("ZEPO.CFG", lines);
  // Cleared first, so that the values checked below can come only from the file.
  PanelLayout = TPanelLayout{};
  Game.LoadPanelLayout("ZEPO.CFG");
  EXPECT_EQ(PanelLayoutError, "");
  EXPECT_EQ(PanelLayout.PanelX, 144);           // "$90"
  EXPECT_EQ(PanelLayout.PanelBottom[2], 0xF0);  // "$F0"
  EXPECT_EQ(PanelLayout.BoxTop[0], 240);         // "$F0"
  EXPECT_EQ(PanelLayout.BoxRight[0], 512);       // "$200"
  EXPECT_EQ(PanelLayout.MessageX[1][2], -8);
  EXPECT_EQ(PanelLayout.MessageY[3], 482);
  EXPECT_EQ(PanelLayout.BoxY[1], 430);
  struct Case {
    std::size_t line;
    const char* value;
  } bad[] = {{1, "70000"}, {21, "-40000"}, {5, "$"}, {5, "$XY"}, {28, "1.5"}, {2, "+-5"}, {2, "7 "}};
  for (const Case& c : bad) {
    SCOPED_TRACE(c.value);
    std::vector<std::string> b = lines;
    b[c.line] = c.value;
    TDataWriter(".").WriteLines("ZEPO.CFG", b);
    Game.LoadPanelLayout("ZEPO.CFG");
    EXPECT_NE(PanelLayoutError.find("line " + std::to_string(c.line + 1)), std::string::npos) << PanelLayoutError;
    EXPECT_EQ(PanelLayout.PanelX, 144);  // kept
  }
  // The other hexadecimal forms of the run-time's conversion, and blanks in front, count too.
  std::vector<std::string> other = lines;
  other[1] = "0x91";
  // Blanks in front are skipped, whereas the blank behind "7 " above is an error.
  other[2] = "  12";
  TDataWriter(".").WriteLines("ZEPO.CFG", other);
  Game.LoadPanelLayout("ZEPO.CFG");
  EXPECT_EQ(PanelLayoutError, "");
  EXPECT_EQ(PanelLayout.PanelX, 0x91);
  EXPECT_EQ(PanelLayout.PanelY, 12);
  other[1] = "70000";
  TDataWriter(".").WriteLines("ZEPO.CFG", other);
  Game.LoadPanelLayout("ZEPO.CFG");
  EXPECT_EQ(PanelLayoutError, "ZEPO.CFG, line 2: 70000 is outside the range 0 to 65535");
  lines.resize(44);
  TDataWriter(".").WriteLines("ZEPO.CFG", lines);
  Game.LoadPanelLayout("ZEPO.CFG");
  EXPECT_EQ(PanelLayoutError, "ZEPO.CFG, line 45: the file ends before this line");
  Game.LoadPanelLayout("NOSUCH.CFG");
  EXPECT_NE(PanelLayoutError.find("NOSUCH.CFG"), std::string::npos);
}

TEST_F(Hud, PanelFadesInForTheStartMessageAndOutAtTheFirstDrop) {
  PanelFade = 0;
  MessageLineCount = 2;
  PanelDeadline = FrameTick + 5000;
  for (int i = 0; i < 30; ++i) Game.DrawPanel();
  EXPECT_FLOAT_EQ(PanelFade, 255);
  // The deadline is still ahead, so it is the first placed stone that fades the panel out. Once
  // faded, the old text is cleared too.
  PlacedCount = 1;
  MenuLines[7].Text = "LEFT OVER";
  for (int i = 0; i < 30; ++i) Game.DrawPanel();
  EXPECT_FLOAT_EQ(PanelFade, 0);
  EXPECT_EQ(MenuLines[7].Text, "");
  // Solved and failed messages stay.
  LevelSolved = true;
  for (int i = 0; i < 30; ++i) Game.DrawPanel();
  EXPECT_FLOAT_EQ(PanelFade, 255);
  // The firework ends by itself after about 1.47 s.
  FireworkOn = true;
  FireworkRadius = 0;
  int frames = 0;
  // The limit of 200 frames turns a firework that never ends into a failed check instead of a
  // hang.
  while (FireworkOn && frames < 200) {
    Game.DrawRecordFirework();
    ++frames;
  }
  // 280 / 190 is about 1.47 s, counted from radius 0, with two frames of tolerance.
  EXPECT_NEAR(frames * Dt, 280.0f / 190, 2 * Dt);
}

}  // namespace
