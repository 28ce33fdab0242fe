/*
 * Checks how the game stores and reads back its record towers, template towers, level range and
 * player settings, using real files in a temporary folder. A fixture points the game's globals at
 * a level set named STANDARD. The tests then change those globals, call the game object's load or
 * save methods, and compare the globals or the decoded lines. Files pass through the same
 * encrypted string-list calls in both directions, so the tests can plant damaged input and inspect
 * saved output as plain text. Since state lives in globals, a test overwrites a value before
 * loading whenever it must prove that the value came from the file.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "engine/u_Encrypt.h"
#include "tests/unit/test_cipher.h"
#include "kill_during_save.h"
#include "game/u_MainGame.h"
#include "platform/vcl/vcl_files.h"

namespace {

namespace fs = std::filesystem;

// Gives each test an empty STANDARD folder tree and makes it the working directory, because the
// file names used by the tests and the game are relative. The globals set here outlive a test, so
// values left by an earlier one would otherwise leak into the next.
class Records : public ::testing::Test {
 protected:
  TTestCipher cipher_;
  void SetUp() override {
    old_ = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's folders.
    dir_ = fs::temp_directory_path() / ("skelvane-records-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "LEVELS" / "STANDARD" / "HISCORE");
    fs::create_directories(dir_ / "LEVELS" / "STANDARD" / "TGR");
    fs::current_path(dir_);
    // Save and Load below both pass this key base, so it has to be set before either is used.
    DataKeyBase = DATA_FILE_KEY_BASE;
    sets_.Strings = {"OTHER", "STANDARD"};
    Levelsets = &sets_;
    // Counts from zero: index 1 is STANDARD, the only set that has folders here.
    LevelsetIndex = 1;
    Level = TLevel{};
    // With no stones placed, SaveRecord writes just the header and the sockle matrix, 21 lines.
    PlacedCount = 0;
    ModelStoneCount = 0;
    RecordGhost = false;
  }
  void TearDown() override {
    // The pointer refers to a member of this fixture, so it is cleared before the fixture is
    // destroyed.
    Levelsets = nullptr;
    // Leaves the temporary folder before deleting it, so the process does not stay in a directory
    // that is gone.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void Save(const std::string& name, const std::vector<std::string>& lines) {
    TStringList l;
    l.Strings = lines;
    Encrypt->SaveStringList(name, 0, l, DataKeyBase, false, true);
  }
  static std::vector<std::string> Load(const std::string& name) {
    TStringList l;
    Encrypt->LoadStringList(name, 1, l, DataKeyBase, false, true);
    return l.Strings;
  }
  // Lines 0..20+17N of a record or template with the given kinds (or shape ids): stone i sits
  // at x = i, the sockle at the origin.
  static std::vector<std::string> Tower(const std::vector<int>& kinds, int stones) {
    // Five header lines: height, stone count, score, holder and the number of kinds that follow.
    // The stone count is passed separately from the list, so the caller must keep the two in step.
    std::vector<std::string> l = {"3.5", std::to_string(stones), "120", "ANNA", std::to_string(kinds.size())};
    for (int k : kinds) l.push_back(std::to_string(k));
    auto matrix = [&](float x) {
      // Row by row, with the translation in elements 12 to 14; the tests find a stone's x by
      // adding 12 to the start of its matrix.
      const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, 0.5f, 0, 1};
      for (float v : m) l.push_back(RecordFloatText(v));
    };
    for (size_t i = 1; i <= kinds.size(); ++i) matrix(static_cast<float>(i));
    // The sockle's matrix comes last, after those of all stones. For two stones it starts at 5 + 2
    // + 2 * 16 = 39.
    matrix(0);
    return l;
  }
  fs::path old_, dir_;
  // Levelsets points here for the length of a test.
  TStringList sets_;
  TMainGame game_;
};

TEST(RecordText, FloatsAsTheFilesHoldThem) {
  // 12.3 has no exact float; the nearest one is about 12.30000019073486, and the text keeps 15
  // significant digits of it.
  EXPECT_EQ(RecordFloatText(12.3f), "12.3000001907349");
  EXPECT_EQ(RecordFloatText(0.0f), "0");
  EXPECT_EQ(RecordFloatText(-1.5f), "-1.5");
}

TEST_F(Records, SaveWithoutStonesAndReadTheBestsBack) {
  Level.Number = 4;
  BestScores[4] = 321;
  TowerHeight = 12.3f;
  PlayerName = "BOB";
  NewRecord = true;
  game_.SaveRecord();
  EXPECT_FALSE(NewRecord);
  auto lines = Load("LEVELS\\STANDARD\\HISCORE\\4.REC");
  ASSERT_EQ(lines.size(), 5u + 16u);
  EXPECT_EQ(lines[0], "12.3000001907349");
  EXPECT_EQ(lines[2], "321");
  EXPECT_EQ(lines[3], "BOB");
  EXPECT_EQ(lines[5 + 12], "0");  // the sockle's x and z are stored relative to itself
  EXPECT_EQ(lines[5 + 14], "0");

  // Cleared so that the 321 and 12.3 expected further down can only come from the file.
  BestScores[4] = 0;
  BestHeights[4] = 0;
  Save("LEVELS\\STANDARD\\HISCORE\\5.REC", {"1.0", "oops", "3", "X"});  // damaged: ignored
  // Integers as the run-time reads them: hexadecimal and leading blanks count, a second sign not.
  Save("LEVELS\\STANDARD\\HISCORE\\6.REC", {"1.0", " 2", "$10", "Y"});
  Save("LEVELS\\STANDARD\\HISCORE\\7.REC", {"1.0", "2", "+-5", "Z"});
  ::testing::internal::CaptureStderr();
  game_.LoadBests();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("LEVELS\\STANDARD\\HISCORE\\5.REC, line 2: \"oops\" is not an integer; the file is ignored"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("LEVELS\\STANDARD\\HISCORE\\7.REC, line 3: \"+-5\" is not an integer; the file is ignored"),
            std::string::npos)
      << log;
  // The dollar sign marks hexadecimal, so "$10" is 16.
  EXPECT_EQ(BestScores[6], 16);
  EXPECT_EQ(BestStoneCounts[6], 2);
  EXPECT_EQ(BestScores[7], 0);
  // One bad line discards the whole file: the valid holder "Z" is not taken over either, and the
  // default name stays.
  EXPECT_EQ(RecordHolders[7], "JOHN DOE");
  EXPECT_EQ(BestScores[4], 321);
  EXPECT_FLOAT_EQ(BestHeights[4], 12.3f);
  EXPECT_EQ(RecordHolders[4], "BOB");
  EXPECT_EQ(BestScores[5], 0);
  EXPECT_EQ(RecordHolders[5], "JOHN DOE");
  EXPECT_EQ(BestScores[300], 0);  // outside the table
}

TEST_F(Records, AFailedSaveKeepsTheOldRecordFile) {
  Save("LEVELS\\STANDARD\\HISCORE\\4.REC", Tower({1}, 1));
  // The new file cannot be written: its temporary name is taken by a folder.
  fs::create_directories(dir_ / "LEVELS" / "STANDARD" / "HISCORE" / ("4.REC.tmp" + std::to_string(::getpid())));
  Level.Number = 4;
  BestScores[4] = 500;
  PlayerName = "BOB";
  NewRecord = true;
  game_.SaveRecord();
  EXPECT_EQ(RecordHolders[4], "BOB");  // the run keeps the new record in its tables
  auto lines = Load("LEVELS\\STANDARD\\HISCORE\\4.REC");
  // The old tower's size: 5 header lines, 1 kind, and one matrix each for the stone and the
  // sockle, 38 in all. A partly replaced file would show up here or in the two lines below.
  ASSERT_EQ(lines.size(), 5u + 1u + 2u * 16u);
  EXPECT_EQ(lines[2], "120");
  EXPECT_EQ(lines[3], "ANNA");
}

TEST_F(Records, NegativeLevelsAreWrittenAndReadOnlyAsTowers) {
  Level.Number = -3;
  BestScores[-3] = 50;
  game_.SaveRecord();
  EXPECT_TRUE(FileExists("LEVELS\\STANDARD\\HISCORE\\-3.REC"));
  // Differs from the 50 just saved and from zero, so the check after LoadBests shows that the
  // entry is neither read nor reset.
  BestScores[-3] = 7;
  game_.LoadBests();
  EXPECT_EQ(BestScores[-3], 7);  // -5..0 are never read from files
  game_.LoadRecordTower();
  // A record without stones still counts as a model tower to show; only its stone count is zero.
  EXPECT_TRUE(Level.ShowModelTower);
  EXPECT_FALSE(Level.IsTemplateLevel);
  EXPECT_EQ(ModelStoneCount, 0);
}

TEST_F(Records, RecordTowerWithOffset) {
  Level.Number = 2;
  Level.ModelOffset[0] = 2;
  Level.ModelOffset[1] = 1;
  Level.UpsideDown = true;
  Save("LEVELS\\STANDARD\\HISCORE\\2.REC", Tower({1, 2, 1}, 3));
  game_.LoadRecordTower();
  EXPECT_TRUE(Level.ShowModelTower);
  ASSERT_EQ(ModelStoneCount, 3);
  EXPECT_EQ(ModelStoneKinds[2], 2);
  // Model stones are numbered from one, so this is the third stone at x = 3. The offset of 2 is
  // subtracted instead of added, giving 1, while the y offset is still added below.
  EXPECT_FLOAT_EQ(ModelStoneMatrices[3]._41, 3 - 2);  // x offset turned by the upside-down level
  EXPECT_FLOAT_EQ(ModelStoneMatrices[3]._42, 0.5f + 1);
  EXPECT_FLOAT_EQ(ModelSockleMatrix._41, -2);
}

TEST_F(Records, TemplateRanksAndGrid) {
  Level.Number = 1;
  Level.KindCount = 3;
  // Shape ids are deliberately out of order, so a kind's number and its shape's rank differ.
  Level.KindShape[1] = 9;
  Level.KindShape[2] = 3;
  Level.KindShape[3] = 7;
  Level.MinHeight = 5;
  auto t = Tower({7, 3, 7}, 3);
  t.push_back("");                                   // 21+17N, not read
  // Column bounds are stored 16 higher than the grid uses them: "16" and "20" become 0 and 4. The
  // row bounds follow with the upper one first, so the height is 4 - 0 + 1 = 5.
  for (const char* s : {"16", "20", "4", "0", ""}) t.push_back(s);  // columns 0..4, rows 0..4
  // One entry per cell, 5 columns of 5 rows. Entry 6 is column 6 / 5 = 1, row 6 % 5 = 1.
  for (int i = 0; i < 25; ++i) t.push_back(i == 0 || i == 6 ? "1" : "0");
  Save("LEVELS\\STANDARD\\TGR\\1.RTG", t);
  game_.LoadRecordTower();
  EXPECT_TRUE(Level.IsTemplateLevel);
  EXPECT_TRUE(Level.HasSilhouette);
  EXPECT_FALSE(Level.ShowModelTower);  // RecordGhost off
  // Ranks list the level's shapes in ascending order: 9, 3, 7 become 3, 7, 9.
  EXPECT_EQ(Level.ShapeRanks[1], 3);
  EXPECT_EQ(Level.ShapeRanks[2], 7);
  EXPECT_EQ(Level.ShapeRanks[3], 9);
  // A template stores shape ids, which are turned into ranks on loading: shape 7 is rank 2 and
  // shape 3 is rank 1.
  EXPECT_EQ(ModelStoneKinds[1], 2);
  EXPECT_EQ(ModelStoneKinds[2], 1);
  EXPECT_EQ(ModelStoneKinds[3], 2);
  EXPECT_EQ(GridMinX, 0);
  EXPECT_EQ(GridMaxX, 4);
  EXPECT_EQ(GridWidth, 5);
  EXPECT_EQ(GridHeight, 5);
  EXPECT_EQ(GridCellCount, 2);
  EXPECT_TRUE(GridCell(0, 0));  // column 0 first, each column from row 0 up
  EXPECT_TRUE(GridCell(1, 1));
  EXPECT_FALSE(GridCell(0, 1));
  // The template's three stones set the requirement, the limit is the same count negated, and the
  // level's own minimum height of 5 is dropped.
  EXPECT_EQ(Level.RequiredStones, 3);
  EXPECT_EQ(Level.StoneLimit, -3);
  EXPECT_EQ(Level.MinHeight, 0);

  // with a record too: the record tower is the model, the grid stays the template's
  Save("LEVELS\\STANDARD\\HISCORE\\1.REC", Tower({1, 1, 1, 1}, 4));
  Level.MinHeight = 5;
  game_.LoadRecordTower();
  EXPECT_TRUE(Level.IsTemplateLevel);
  EXPECT_TRUE(Level.ShowModelTower);
  EXPECT_EQ(ModelStoneCount, 4);
  // The requirement now follows the record's four stones instead of the template's three.
  EXPECT_EQ(Level.RequiredStones, 4);
  EXPECT_EQ(GridCellCount, 2);
}

TEST_F(Records, BadTemplatesLeaveTheTowerAlone) {
  Level.Number = 1;
  Level.KindCount = 1;
  Level.KindShape[1] = 3;
  auto t = Tower({3, 5}, 2);  // shape 5: no kind has it
  for (const char* s : {"", "16", "16", "0", "0", "", "1"}) t.push_back(s);
  Save("LEVELS\\STANDARD\\TGR\\1.RTG", t);
  ModelStoneCount = 0;
  ::testing::internal::CaptureStderr();
  game_.LoadRecordTower();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("TGR\\1.RTG, line 7: shape id 5 is the shape of none of the level's kinds"), std::string::npos)
      << log;
  EXPECT_FALSE(Level.IsTemplateLevel);
  EXPECT_EQ(ModelStoneCount, 0);

  // rows given the other way round read no cell at all
  auto u = Tower({3}, 1);
  // Upper row 0 and lower row 2 give a height of 0 - 2 + 1 = -1, so no cell is read. The template
  // is still accepted.
  for (const char* s : {"", "16", "16", "0", "2", ""}) u.push_back(s);
  Save("LEVELS\\STANDARD\\TGR\\1.RTG", u);
  game_.LoadRecordTower();
  EXPECT_TRUE(Level.IsTemplateLevel);
  EXPECT_EQ(GridCellCount, 0);
  EXPECT_LT(GridHeight, 0);

  // truncated
  auto v = Tower({3}, 1);
  // Keeps the header, the kind and four matrix entries out of the 38 lines a one-stone tower
  // needs.
  v.resize(10);
  Save("LEVELS\\STANDARD\\TGR\\1.RTG", v);
  // The load before this one set IsTemplateLevel; a fresh level drops that result.
  Level = TLevel{};
  Level.Number = 1;
  game_.LoadRecordTower();
  EXPECT_FALSE(Level.IsTemplateLevel);
}

TEST_F(Records, LevelRangeAndSteps) {
  game_.ScanLevels();
  EXPECT_EQ(Level.FirstNumber, 100);  // no level files
  // The gaps are intended: only the lowest and highest numbers decide the range.
  for (int n : {-2, 0, 1, 5, 12}) std::ofstream("LEVELS/STANDARD/" + std::to_string(n) + ".LVL") << "x";
  game_.ScanLevels();
  EXPECT_EQ(Level.FirstNumber, -2);
  EXPECT_EQ(Level.LastNumber, 12);
  Level.Number = 12;
  EXPECT_EQ(game_.StepLevelNumber(true), 12);
  // Steps go by one and stop at the ends of the range, without looking for a file: there is no
  // 11.LVL here, nor a -1.LVL for the last check.
  EXPECT_EQ(game_.StepLevelNumber(false), 11);
  Level.Number = -2;
  EXPECT_EQ(game_.StepLevelNumber(false), -2);
  EXPECT_EQ(game_.StepLevelNumber(true), -1);
}

TEST_F(Records, PlayerSettingsRoundTripAndPreselection) {
  for (int n : {1, 2, 3}) std::ofstream("LEVELS/STANDARD/" + std::to_string(n) + ".LVL") << "x";
  Level.Number = 2;
  PlayerName = "ANNA";
  ShowManualFirst = true;
  OnlyDefaultGraphics = false;
  game_.SaveSettings();
  // Order of the lines: level set, level, player name, then the two flags, with true stored as -1
  // and false as 0.
  EXPECT_EQ(Load("SKELVANE.CFG"), (std::vector<std::string>{"STANDARD", "2", "ANNA", "-1", "0"}));

  // Every value is changed first, so what is expected after loading must come from the file.
  PlayerName = "";
  Level.Number = 0;
  LevelsetIndex = 0;
  ShowManualFirst = false;
  game_.LoadSettings();
  EXPECT_EQ(LevelsetIndex, 1);
  EXPECT_EQ(Level.Number, 2);
  EXPECT_EQ(PlayerName, "ANNA");
  EXPECT_EQ(PlayerNameBackup, "ANNA");
  EXPECT_TRUE(ShowManualFirst);

  // a level above the set's last goes back to its first positive level
  Save("SKELVANE.CFG", {"standard", "9", "ANNA", "0", "-1"});
  game_.LoadSettings();
  EXPECT_EQ(Level.Number, 1);
  EXPECT_TRUE(OnlyDefaultGraphics);

  // a preselection wins over the settings file and is deleted once read
  Save("NLS.CFG", {"Standard"});
  Save("SKELVANE.CFG", {"OTHER", "3", "ANNA", "0", "0"});
  game_.LoadSettings();
  EXPECT_EQ(LevelsetIndex, 1);
  // The 3 in the settings file belongs to the set that lost; the preselected set opens at its
  // first positive level.
  EXPECT_EQ(Level.Number, 1);
  EXPECT_FALSE(FileExists("NLS.CFG"));
}

TEST_F(Records, ImpossibleNumbersAndLongNames) {
  const std::string dir = "LEVELS\\STANDARD\\HISCORE\\";
  // A complete 21-line record with an empty kind list, so only the height or the holder under test
  // can make a difference.
  auto record = [](const std::string& height, const std::string& holder) {
    return std::vector<std::string>{height, "3", "120", holder, "0", "1", "0", "0", "0", "0", "1", "0", "0",
                                    "0", "0", "1", "0", "0", "0.5", "0", "1"};
  };
  Save(dir + "6.REC", record("1e30", "ANNA"));
  Save(dir + "7.REC", record("-1", "ANNA"));
  Save(dir + "8.REC", record("3.5", "A NAME OF TWENTY-SIX CHARS"));
  game_.LoadBests();
  EXPECT_EQ(BestHeights[6], 0);  // refused: the reset values stay
  EXPECT_EQ(RecordHolders[6], "JOHN DOE");
  EXPECT_EQ(BestStoneCounts[7], 0);
  EXPECT_FLOAT_EQ(BestHeights[8], 3.5f);
  EXPECT_EQ(RecordHolders[8], "A NAME OF TWENT");  // as long as the name entry allows

  // a record tower with a stone at x 1e38, or with a sockle entry beyond the world
  Level.Number = 9;
  // Index 19 is 5 header lines + 2 kinds + element 12, the x of the first stone.
  for (int entry : {5 + 2 + 12, 5 + 2 + 16 + 5}) {
    auto t = Tower({1, 2}, 2);
    // One entry is spoiled per pass and the rest of the tower stays valid, so the refusal is due
    // to that entry alone.
    t[static_cast<std::size_t>(entry)] = entry < 5 + 2 + 16 ? "1e38" : "-2000";
    Save(dir + "9.REC", t);
    ModelStoneCount = 0;
    game_.LoadRecordTower();
    EXPECT_FALSE(Level.ShowModelTower) << entry;
    EXPECT_EQ(ModelStoneCount, 0) << entry;
  }
}

TEST_F(Records, SettingsWithANameTooLongOrALevelTheSetDoesNotHave) {
  for (int n : {-2, 1, 2, 3}) std::ofstream("LEVELS/STANDARD/" + std::to_string(n) + ".LVL") << "x";
  struct Case {
    const char* level;
    // The set's lowest and highest levels are accepted as they are; numbers outside them and an
    // empty line fall back to 1, the first positive level, not to -2.
    int expected;
  } cases[] = {{"-40", 1}, {"-3", 1}, {"", 1}, {"9", 1}, {"-2", -2}, {"3", 3}};  // the set holds -2 to 3
  for (const Case& c : cases) {
    Save("SKELVANE.CFG", {"STANDARD", c.level, "ABCDEFGHIJKLMNOPQRST", "0", "0"});
    // A value that no case expects, so a level left untouched by the load would fail.
    Level.Number = 77;
    game_.LoadSettings();
    EXPECT_EQ(Level.Number, c.expected) << c.level;
    // The twenty letters are cut to the first fifteen, in the name and in its backup alike.
    EXPECT_EQ(PlayerName, "ABCDEFGHIJKLMNO");
    EXPECT_EQ(PlayerNameBackup, "ABCDEFGHIJKLMNO");
  }
}

// Records and player settings are saved with a kill at any moment: the file is always the old
// or the new one, whole.
TEST_F(Records, KilledRecordAndSettingsSavesKeepAWholeFile) {
  Level.Number = 3;
  KillDuringSaves(dir_ / "LEVELS" / "STANDARD" / "HISCORE" / "3.REC", 25,
                  [&](int n) {
                    // The same number goes into the score and the name, so a file mixing two saves
                    // would not match itself.
                    BestScores[3] = static_cast<std::uint16_t>(n);
                    TowerHeight = 1.0f + static_cast<float>(n % 100);
                    PlayerName = "P" + std::to_string(n);
                    game_.SaveRecord();
                  },
                  [&](const std::string&) {
                    const auto lines = Load("LEVELS\\STANDARD\\HISCORE\\3.REC");
                    // The size is tested first, so a shorter file fails before its lines are
                    // indexed.
                    return lines.size() == 21 && lines[3] == "P" + lines[2];
                  });
  KillDuringSaves(dir_ / "SKELVANE.CFG", 25,
                  [&](int n) {
                    PlayerName = "P" + std::to_string(n);
                    // The flag follows from the number in the name: P7 must come with -1 and P8
                    // with 0.
                    ShowManualFirst = n % 2 == 1;
                    game_.SaveSettings();
                  },
                  [&](const std::string&) {
                    const auto lines = Load("SKELVANE.CFG");
                    // The name must have something after the "P", because stoi throws on an empty
                    // text.
                    return lines.size() == 5 && lines[2].size() > 1 &&
                           lines[3] == (std::stoi(lines[2].substr(1)) % 2 == 1 ? "-1" : "0");
                  });
}

}  // namespace
