// The tutorial runner: relative goals, every wait code, Backspace and Enter, bad script lines.
#include <gtest/gtest.h>

#include "tests/unit/play_fixture.h"

namespace {

class TutorialRunner : public TPlayFixture {
 protected:
  void SetUp() override {
    TPlayFixture::SetUp();
    LanguageCount = 1;
    Language = 0;
    LevelMessages.Clear();
    for (const char* m : {"ZERO;;;0", "ONE;;;0", "TWO;;;0", "THREE;;;0", " ;;;0"}) LevelMessages.Add(m);
    MessageCounts[0] = 5;
    MessageCounts[1] = MessageCounts[2] = 0;
    TutorialError.clear();
  }
  void Script(const std::vector<std::string>& lines) {
    Tutorial.Script.Clear();
    for (const std::string& l : lines) Tutorial.Script.Add(l);
    Tutorial.HasScript = Tutorial.Active = true;
    Tutorial.Step = 0;
    Game.LoadTutorialStep(0);
  }
};

TEST_F(TutorialRunner, GoalsRelativeToTheTowerAndTheModes) {
  TowerHeight = 4;
  TowerLeft = -1.5f;
  TowerRight = 2;
  Script({"0;5;-2;3;3;-4;1;0;1;a note after the ninth field"});
  EXPECT_FLOAT_EQ(Level.MinHeight, 7);  // 3 above a tower 4 high
  EXPECT_FLOAT_EQ(Level.MinLeft, -0.5f);
  EXPECT_FLOAT_EQ(Level.MinRight, 5);
  EXPECT_FLOAT_EQ(Level.MaxLeft, -2.5f);
  EXPECT_FLOAT_EQ(Level.MaxRight, 3);
  EXPECT_FLOAT_EQ(Level.MaxHeight, 0);  // 0: the goal is off
  EXPECT_TRUE(MoveEnabled);
  EXPECT_FALSE(TurnEnabled);
  Script({"0;5;0;0;0;0;0;0;2;"});
  EXPECT_FALSE(MoveEnabled);
  EXPECT_TRUE(TurnEnabled);
  EXPECT_FLOAT_EQ(Level.MinHeight, 0);
}

// The touch step (-256) is played through the frames of a real level, where the drop that the
// touch causes runs before the tutorial in the same frame (level_flow_test).
TEST_F(TutorialRunner, EachWaitCodeEndsItsStep) {
  struct Case {
    const char* code;
    std::function<void()> meet;
    std::function<void()> undo;
  } cases[] = {
      {"500", [&] { FrameTick += 501; }, [] {}},
      {"0", [] { TurnedTilted = true; }, [] { TurnedTilted = false; }},
      {"-9", [&] { Hold(DIK_TAB); }, [&] { Hold(DIK_TAB, false); }},
      {"-32", [&] { Hold(DIK_SPACE); }, [&] { Hold(DIK_SPACE, false); }},
      {"-257", [] { PlacedCount = 1; }, [] { PlacedCount = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    Script({std::string("1;") + c.code + ";0;0;0;0;0;0;0;", "2;-1;0;0;0;0;0;0;0;"});
    Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, 0);  // not yet
    c.meet();
    Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, 1);
    EXPECT_EQ(MenuLines[7].Text, "TWO");
    c.undo();
    // -1 waits for Enter only: holding it keeps the step, the frame after release ends it.
    for (int i = 0; i < 5; ++i) Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, 1);
    Hold(DIK_RETURN);
    Game.UpdateTutorial();
    FrameTick += 16;
    Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, 1);
    Hold(DIK_RETURN, false);
    FrameTick += 16;
    Game.UpdateTutorial();
    EXPECT_FALSE(Tutorial.Active);  // past the last line
    EXPECT_EQ(MessageDue, 1);
  }
}

TEST_F(TutorialRunner, ReadingTimeComesFromTheShownMessage) {
  Script({"0;999;0;0;0;0;0;0;0;"});
  Game.ShowGameMessage(1);
  EXPECT_EQ(Tutorial.WaitCode, 80 * 8 + 200 * 1);  // "ZERO;;;0": 8 characters, one line
}

TEST_F(TutorialRunner, BackspaceGoesBackOnceAndSkipsLinesBeginningWithZero) {
  for (const char* line2 : {"2;-1;0;0;0;0;0;0;0;", "0;-1;0;0;0;0;0;0;0;"}) {
    SCOPED_TRACE(line2);
    Script({"1;-1;0;0;0;0;0;0;0;", "2;-1;0;0;0;0;0;0;0;", line2, "3;-1;0;0;0;0;0;0;0;"});
    Tutorial.Step = 1;
    Hold(DIK_BACK);
    Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, 1);  // on steps 0 and 1 nothing happens
    Hold(DIK_BACK, false);
    Game.UpdateTutorial();
    Tutorial.Step = 3;
    Hold(DIK_BACK);
    Game.UpdateTutorial();
    const int back = line2[0] == '0' ? 1 : 2;  // a line beginning with "0" is skipped
    EXPECT_EQ(Tutorial.Step, back);
    Game.UpdateTutorial();
    Game.UpdateTutorial();
    EXPECT_EQ(Tutorial.Step, back);  // held: only once
    Hold(DIK_BACK, false);
    Game.UpdateTutorial();
  }
}

TEST_F(TutorialRunner, AFailedOrSolvedAttemptFreezesTheTutorial) {
  Script({"1;-257;0;0;0;0;0;0;0;", "2;-1;0;0;0;0;0;0;0;"});
  PlacedCount = 1;
  FailedStone = 255;
  Game.UpdateTutorial();
  EXPECT_EQ(Tutorial.Step, 0);
  FailedStone = 0;
  LevelSolved = true;
  Game.UpdateTutorial();
  EXPECT_EQ(Tutorial.Step, 0);
}

TEST_F(TutorialRunner, BadScriptLinesAreClearErrors) {
  struct Case {
    std::string line;
    const char* problem;
  } cases[] = {
      {"0;5;0;0;0;0;0;0;0;;;;;;;;", "more than 15 \";\""},
      {"", "fewer than 9 fields"},
      {"0;5;0;0;0;0;0;0;", "fewer than 9 fields"},
      {"0;5;0;0;x;0;0;0;0;", "field 5 is not an integer"},
      {"0;5;0;0;0;+-1;0;0;0;", "field 6 is not an integer"},
      {"0;5 ;0;0;0;0;0;0;0;", "field 2 is not an integer"},
      {"0; 5;0;0;0;0;0;0;0;", "field 2 is not an integer"},
      {"300;5;0;0;0;0;0;0;0;", "field 1 is out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    TutorialError.clear();
    Script({c.line});
    EXPECT_FALSE(Tutorial.Active);
    EXPECT_NE(TutorialError.find(".TUT, line 1: "), std::string::npos) << TutorialError;
    EXPECT_NE(TutorialError.find(c.problem), std::string::npos) << TutorialError;
  }
  // A message index past the level's messages shows no message rather than another line.
  Script({"40;-1;0;0;0;0;0;0;0;"});
  Game.ShowGameMessage(1);
  EXPECT_EQ(MessageLineCount, 0);
  EXPECT_EQ(MenuLines[7].Text, "");
}

}  // namespace
