// The current levelset always holds a level: stale player settings, a preselection or a first
// start with an empty set folder that sorts first all lead START GAME into play, the setting that
// was replaced is named on standard error, and data without any level ends the start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <vector>

#include "frontend/Project1.h"
#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

class StaleSettings : public FrontEnd {
 protected:
  // An empty levelset folder (with its record folder) joins the list, in the order the start-up
  // lists the folders.
  void AddEmptySet(const std::string& name) {
    fs::create_directories("LEVELS/" + name + "/HISCORE");
    Sets.Clear();
    for (const std::string& s : FindFiles("LEVELS\\*.*", TFindKind::Directories)) Sets.Add(UpperCaseAscii(s));
  }
  // Loads with these player settings (no manual first) or with none (a first start: the manual
  // comes first), clicks START GAME (and through the manual) and runs the frames until the level
  // plays. Standard error of the loading and the start is kept in Err.
  void StartWith(const std::optional<std::vector<std::string>>& settings) {
    TStringList one, cfg;
    one.Add("ENGLISH");
    Encrypt->SaveStringList("LANGS.TXT", 0, one, AssetKeyBase, false, true);
    fs::remove("SKELVANE.CFG");  // the sample data's own names the first lesson
    if (settings) {
      for (const std::string& l : *settings) cfg.Add(l);
      for (const char* l : {"ANNA", "0", "0"}) cfg.Add(l);
      Encrypt->SaveStringList("SKELVANE.CFG", 0, cfg, DataKeyBase, false, true);
    }
    ::testing::internal::CaptureStderr();
    StartMenus();
    PlayFromMainMenu();
    Err = ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(GameState, GS_PLAY) << Err;
    EXPECT_EQ(LevelLoadError, "");
    EXPECT_GT(Level.StoneCount, 0);
  }
  // The player settings file as the shutdown writes it: levelset and level.
  std::vector<std::string> SavedSetAndLevel() {
    MainGame->SaveSettings();
    TStringList cfg;
    Encrypt->LoadStringList("SKELVANE.CFG", 1, cfg, DataKeyBase, false, true);
    return {cfg.Count() > 0 ? cfg[0] : "", cfg.Count() > 1 ? cfg[1] : ""};
  }
  std::string Err;
};

TEST_F(StaleSettings, MissingLevelsetStartsTheFirstSetsFirstLevel) {
  StartWith(std::vector<std::string>{"GONE", "2"});
  EXPECT_EQ(LevelsetIndex, 0);
  EXPECT_EQ(Sets[0], "STANDARD");
  EXPECT_EQ(Level.Number, 1);
  EXPECT_EQ(PlayerName, "ANNA");  // the rest of the file still counts
  EXPECT_NE(Err.find("SKELVANE.CFG: the levelset \"GONE\" is missing or holds no level; level 1 of STANDARD"),
            std::string::npos) << Err;
}

TEST_F(StaleSettings, LevelOutsideTheSetStartsItsFirstLevel) {
  StartWith(std::vector<std::string>{"standard", "77"});
  EXPECT_EQ(Sets[LevelsetIndex], "STANDARD");
  EXPECT_EQ(Level.Number, 1);
  EXPECT_NE(Err.find("SKELVANE.CFG: the levelset STANDARD has no level \"77\"; level 1 is taken"), std::string::npos)
      << Err;
}

TEST_F(StaleSettings, LevelsetWithoutLevelsStartsTheFirstSet) {
  AddEmptySet("HOLLOW");
  ASSERT_EQ(Sets[0], "HOLLOW");
  StartWith(std::vector<std::string>{"HOLLOW", "1"});
  EXPECT_EQ(Sets[LevelsetIndex], "STANDARD");
  EXPECT_EQ(Level.Number, 1);
  EXPECT_NE(Err.find("\"HOLLOW\" is missing or holds no level"), std::string::npos) << Err;
}

// An empty set folder that sorts before every other is passed over: whatever the settings say,
// and at a first start, the game starts at level 1 of the first set that holds a level, and that
// is what the settings file keeps.
TEST_F(StaleSettings, AnEmptyFirstSetIsNeverTheCurrentOne) {
  const struct {
    const char* what;
    std::optional<std::vector<std::string>> settings;
    const char* reported;  // on standard error; nullptr: no word about the settings
  } cases[] = {
      {"settings naming the empty set", std::vector<std::string>{"AAEMPTY", "100"},
       "SKELVANE.CFG: the levelset \"AAEMPTY\" is missing or holds no level; level 1 of STANDARD is taken"},
      {"settings naming a missing set", std::vector<std::string>{"GONE", "3"},
       "SKELVANE.CFG: the levelset \"GONE\" is missing or holds no level; level 1 of STANDARD is taken"},
      {"settings naming a level the set does not have", std::vector<std::string>{"STANDARD", "150"},
       "SKELVANE.CFG: the levelset STANDARD has no level \"150\"; level 1 is taken"},
      {"a first start without settings", std::nullopt, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddEmptySet("AAEMPTY");
    ASSERT_EQ(Sets[0], "AAEMPTY");
    StartWith(c.settings);
    EXPECT_EQ(Sets[LevelsetIndex], "STANDARD");
    EXPECT_EQ(Level.Number, 1);
    if (c.reported) {
      EXPECT_NE(Err.find(c.reported), std::string::npos) << Err;
    } else {
      EXPECT_EQ(Err.find("SKELVANE.CFG"), std::string::npos) << Err;
    }
    EXPECT_EQ(SavedSetAndLevel(), (std::vector<std::string>{"STANDARD", "1"}));
  }
}

// A preselection naming an empty set is named on standard error and changes nothing.
TEST_F(StaleSettings, PreselectionOfAnEmptySetIsIgnored) {
  AddEmptySet("AAEMPTY");
  TStringList nls;
  nls.Add("aaempty");
  Encrypt->SaveStringList("NLS.CFG", 0, nls, DataKeyBase, false, true);
  StartWith(std::vector<std::string>{"TOWERFORMS", "2"});
  EXPECT_EQ(Sets[LevelsetIndex], "TOWERFORMS");
  EXPECT_EQ(Level.Number, 2);
  EXPECT_NE(Err.find("NLS.CFG: the levelset \"aaempty\" is missing or holds no level"), std::string::npos) << Err;
  EXPECT_FALSE(FileExists("NLS.CFG"));
}

// The levelset line of LEVEL & PLAYER steps over empty sets, between two sets with levels and
// after the last one, always to the first level of a set that has some.
TEST_F(StaleSettings, TheLevelsetLinePassesOverEmptySets) {
  AddEmptySet("AAEMPTY");
  AddEmptySet("TAEMPTY");
  ASSERT_EQ(Sets.Count(), 5);  // AAEMPTY, STANDARD, TAEMPTY, TOWERFORMS, WASTELAND
  ASSERT_EQ(Sets[2], "TAEMPTY");
  StartMenus();
  if (CurrentMenu == MENU_LANGUAGE) ClickLine(1);  // a first start asks for the language
  ASSERT_EQ(CurrentMenu, MENU_MAIN);
  ClickLine(2);  // LEVEL & PLAYER
  ASSERT_EQ(CurrentMenu, MENU_LEVEL);
  ASSERT_EQ(Sets[LevelsetIndex], "STANDARD");
  for (const char* set : {"TOWERFORMS", "WASTELAND", "STANDARD", "TOWERFORMS"}) {
    ClickLine(10);
    ASSERT_EQ(Sets[LevelsetIndex], set);
    EXPECT_EQ(Level.Number, 1);
    EXPECT_EQ(LevelLoadError, "");
  }
}

// Data in which no levelset holds a level cannot start a game: the loading ends with a box that
// says so, with a failure status and without settings files.
TEST_F(StaleSettings, NoLevelAnywhereEndsTheStartUp) {
  for (const auto& e : fs::recursive_directory_iterator("LEVELS"))
    if (e.path().extension() == ".LVL") fs::remove(e.path());
  ExpectFailedStartUp(40, "No levelset in the folder LEVELS holds a level.");
}

}  // namespace
}  // namespace frontend_test
