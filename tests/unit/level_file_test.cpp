/*
 * Builds complete level files line by line in memory, changes single lines, and checks what the
 * parser makes of them. TLevelText lays out the lines for a TLayout and remembers where the tagged
 * ones are, so a test can edit a line by name and expect an error at that position. Parse and
 * ErrorLine hand the text straight to ParseLevelLines. The LevelFileLoad fixture instead saves it
 * through TEncrypt in a scratch directory and reads it back with TMainGame::ReadLevelFile, which
 * fills the game's globals. The current directory, DataKeyBase and the numeric locale are
 * process-wide, so the tests that change them put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "tests/unit/test_cipher.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_files.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/mkdata.h"

namespace {

namespace fs = std::filesystem;

// The shape of a level file: the counts that move the blocks.
struct TLayout {
  int N;             // stone kinds
  int S;             // rows of the symmetry table
  int n;             // listed stones
  int c1, c2, c3;    // start, solved, failure messages
  int k;             // event lines
};

// A valid level file written line by line in reading order, as an author would, with a
// recognisable value in the first line of every block. Tags name lines for the tests.
class TLevelText {
 public:
  explicit TLevelText(const TLayout& t) { Build(t); }

  int At(const std::string& tag) const { return at_.at(tag); }
  // Replaces text in place and never inserts or removes lines. Changing a count such as "N"
  // therefore leaves the blocks where Build put them, and the count no longer matches the lines
  // that follow it.
  void Set(const std::string& tag, const std::string& value) { lines_[At(tag)] = value; }
  // The tags of dropped lines stay in at_. After cutting at At("comix"), that tag still gives the
  // position of the first line that is gone, which is where the parser is expected to stop. Set
  // must not be used on a dropped tag, since its index lies beyond the vector.
  void Truncate(int count) { lines_.resize(count); }
  TStringList List() const {
    TStringList l;
    l.Strings = lines_;
    return l;
  }
  int Count() const { return static_cast<int>(lines_.size()); }

 private:
  // The index is taken before the push, so the first line of the file is 0. Lines without a tag
  // still take up a position but cannot be looked up.
  void Add(const std::string& v, const std::string& tag = "") {
    if (!tag.empty()) at_[tag] = static_cast<int>(lines_.size());
    lines_.push_back(v);
  }
  // A heading is an untagged line holding a word. It counts as a line like the others, and a
  // parser that slips by one where a number is due meets text it cannot convert.
  void Label() { Add("label"); }

  // The order of the Add calls is the file format itself. Adding, dropping or moving one call
  // shifts the position of all lines after it.
  void Build(const TLayout& t) {
    std::string N = std::to_string(t.N);
    Label();
    Add("Title EN", "titleEn");
    Add("Titel DE", "titleDe");
    Label();
    // Writes 1.5 to 12.5, so the first and last entries of the block can be told apart from their
    // neighbours. Only the first line gets a tag.
    for (int i = 0; i < 12; ++i) Add(std::to_string(i + 1) + ".5", i == 0 ? "pair0" : "");
    Label();
    Add(N, "N");
    // The last kind gets the last shape, S, and the others shape 1. Together with the symmetry
    // rows below, where row S alone holds 2, this shows that the parser finds the end of the table
    // and looks a kind's symmetry up by its shape.
    for (int k = 1; k <= t.N; ++k) Add(std::to_string(k == t.N ? t.S : 1), "shape" + std::to_string(k));
    Label();
    for (int k = 1; k <= t.N; ++k) Add(std::to_string(k) + ".25", "mass" + std::to_string(k));
    Label();
    for (int k = 1; k <= t.N; ++k) Add(std::to_string(k), "drop" + std::to_string(k));
    for (int k = 1; k <= t.N; ++k) Add(std::to_string(-k), "tilt" + std::to_string(k));
    Add(std::to_string(t.S), "S");
    for (int j = 1; j <= t.S; ++j) Add(j == t.S ? "2" : "1", "sym" + std::to_string(j));
    Label();
    // B5
    Add("GROUND", "ground");
    Add("ADDONS", "addons");
    Add("THEME", "theme");
    Add("SOUNDS", "sounds");
    Add("MUSIC1", "music");
    for (int i = 0; i < 6; ++i) Add("0.5", i == 0 ? "skyspin" : "");
    Label();
    Add("9.81", "gravity");
    Label();
    Add("0.1", "swing");
    Add("30", "swingx");
    Add("40", "swingy");
    Label();
    Add("11", "matR");
    Add("12");
    Add("13", "matB");
    Label();
    // B6
    for (int k = 1; k <= t.N; ++k) {
      // Three lines per kind, the middle one untagged. Red runs from 101 and blue from 201, so
      // with the 15 kinds of kLarge the highest value is 215, which still fits a byte.
      Add(std::to_string(100 + k), "red" + std::to_string(k));
      Add("50");
      Add(std::to_string(200 + k), "blue" + std::to_string(k));
    }
    Label();
    // B7
    Add("0.125", "speed");
    Label();
    Add("4", "minH");
    Add("-2", "minL");
    Add("2", "minR");
    Add("0", "maxH");
    Add("0", "maxL");
    Add("0", "maxR");
    Label();
    Add("7");
    Label();
    Add("300", "lightX");
    Add("300");
    Add("-200");
    Add("0.5", "lightTurn");
    Add("0", "sphereMap");
    Add("2", "distDepth");
    Add("0.75", "distStrength");
    // Four switches in one string, in the order sky, ground, add-ons, sockle. LineRules shows that
    // "1010" turns on sky and add-ons, and that a string of three characters is refused.
    Add("0000", "distort");
    Label();
    Add("0.2", "calm");
    Add("500", "delay");
    Add("DY", "meshLetters");
    Add("12", "limit");
    Label();
    Add("0", "ascending");
    Add("-40", "distCamZ");
    // The stored flag is the opposite of this line: "True" gives RandomFailureMessage false, and
    // "0" gives true.
    Add("True", "failByReason");
    // B8 (its first line is the one above)
    Label();
    for (int k = 1; k <= t.N; ++k) Add(std::to_string(-k), "angle" + std::to_string(k));
    Label();
    // B9
    Add("77.5", "sockleMass");
    Add("9", "preview");
    Add("120", "shadow");
    Label();
    Add("30", "fogStart");
    Add("120", "fogEnd");
    Add("4214896", "clear");
    Add("0", "skyBox");
    Add("SKY", "skyPicture");
    Label();
    Add("False", "exchange");
    Add("18", "stableView");
    Add("-5", "startPoints");
    Label();
    // Writes 0.5 to 11.5. The last of the twelve is the third ambient component, which is why
    // Ambient[2] is expected to be 11.5.
    for (int i = 0; i < 12; ++i) Add(std::to_string(i) + ".5", i == 0 ? "lightDir" : i == 11 ? "ambientB" : "");
    Label();
    // B10
    Add(std::to_string(t.n), "stoneCount");
    // Kinds repeat in a cycle from 1 to N. With 15 kinds and 30 stones, stone 16 is kind 1 again
    // and stone 30 is kind 15.
    for (int w = 1; w <= t.n; ++w) Add(std::to_string(1 + (w - 1) % t.N), "stone" + std::to_string(w));
    Label();
    // B11
    Add("True", "comix");
    Label();
    // B12
    int counts[3] = {t.c1, t.c2, t.c3};
    const char* names[3] = {"start", "solved", "failed"};
    // Each group is its own count, that many message lines and a heading, so a group of zero still
    // takes two lines. The parser joins the three groups into one list: with 2, 2 and 22 messages
    // the first failure message has index 4.
    for (int g = 0; g < 3; ++g) {
      Add(std::to_string(counts[g]), std::string("count_") + names[g]);
      for (int i = 1; i <= counts[g]; ++i) Add(std::string(names[g]) + std::to_string(i) + ";b;c;0");
      Label();
    }
    // B13
    Add("201", "previewR");
    Add("202");
    Add("203");
    // The values are multiples of 0x100000 written in decimal, so the fourth line reads 4194304
    // and is expected back as 0x400000.
    for (int i = 1; i <= 4; ++i) Add(std::to_string(0x100000 * i), "hud" + std::to_string(i));
    Label();
    Add("0");
    Add("False", "upsideDown");
    Add("-1", "mouseX");
    Add("1", "mouseY");
    Label();
    // B14
    Add(std::to_string(t.k), "events");
    // The fields are strength base, strength range, pause base, pause range and shadow, each
    // closed by a semicolon. Event 2 reads "20;5;2;0;1;", giving strength 20, pause 2 and a
    // shadow.
    for (int i = 1; i <= t.k; ++i) Add(std::to_string(10 * i) + ";5;" + std::to_string(i) + ";0;1;", "event" + std::to_string(i));
    Label();
    // B15
    Add("-3", "modelX");
    Add("2");
    Add("1");
    Add("True", "noRepeat");
    Add("6", "required");
    Label();
    Add("MODELTEX", "modelTexture");
    // Stored without its sign: -100 becomes a red of 100. The file may go down to -255, while -256
    // is refused.
    Add("-100", "modelR");
    Add("0");
    Add("255");
    for (int i = 0; i < 4; ++i) Add("0");
    Add("STONETEX", "stoneTexture");
    Add("0");
    Add("0");
    Label();
    Add("0");
    Add("1", "matchCheck");
    Add("0");
    Add("0");
    Add("1000", "matchFactor");
    Add("150", "modelAlpha");
    Label();
    // B16
    Add("SPH", "sphereTexture");
    Add("40", "swap");
    Add("1.01");
    Add("3", "previewCount");
    Add("SKYBOX", "skyBoxName");
    Add("4", "bigHint");
    // The step is stored negated in the file, so -2 is expected back as ResumeStep 2.
    Add("-2", "resume");
    Add("SOCKLE", "sockle");
    Label();
    // Values 1 to 8 in file order. They do not all land at their own index, because the parser
    // swaps the sixth and seventh; distinct values make that visible.
    for (int i = 1; i <= 8; ++i) Add(std::to_string(i), "wobble" + std::to_string(i));
    Add("False");
    Add("False");
    Add("14.5", "camDistance");
    Add("2.5", "camFocusY");
    Add("321", "overlay");
  }

  std::vector<std::string> lines_;
  // Tag to 0-based line, filled while building and left alone by Set and Truncate.
  std::map<std::string, int> at_;
};

// The smallest shape the parser takes: one kind, one symmetry row, and no stones, messages or
// events. Tags such as "stone1" or "event1" do not exist in it.
const TLayout kSmall{1, 1, 0, 0, 0, 0, 0};
// Sits at the limits the bad-file cases probe: 15 is the highest kind count accepted, and with 20
// symmetry rows shape 21 is the first one beyond the table.
const TLayout kLarge{15, 20, 30, 2, 2, 22, 5};

// Starts from fresh parameters on each call, so nothing carries over between parses. A test that
// needs the previous level, such as the music comparison, has to call ParseLevelLines with its own
// object.
TLevelParams Parse(const TLevelText& t, const TLevelLoadContext& ctx = {}) {
  TLevelParams p;
  ParseLevelLines(t.List(), "T.LVL", ctx, p);
  return p;
}

// The 0-based line of the format error a parse raises, or -1 when it parses.
std::int64_t ErrorLine(const TLevelText& t, const TLevelLoadContext& ctx = {}) {
  // Only the format error is turned into a number. Any other exception passes through and fails
  // the test. Since lines count from 0, -1 cannot be mistaken for an error on the first line.
  try {
    Parse(t, ctx);
  } catch (const ELevelFormatError& e) {
    return e.Line;
  }
  return -1;
}

// The positions are written out as plain numbers, so this also checks the builder and not just its
// agreement with the parser. Counting by hand: titles at 1 and 2, twelve pairs at 4 to 15, N at
// 17, the shape at 18, mass at 20. Each further kind moves "ground" by four lines and each further
// symmetry row by one, so kLarge has it at 27 + 56 + 19 = 102.
TEST(LevelFileLayout, SmallKindCountPutsTheBlocksWhereTheFormatSays) {
  TLevelText t(kSmall);
  EXPECT_EQ(t.At("mass1"), 20);
  EXPECT_EQ(t.At("drop1"), 22);
  EXPECT_EQ(t.At("tilt1"), 23);
  EXPECT_EQ(t.At("S"), 24);
  EXPECT_EQ(t.At("sym1"), 25);
  EXPECT_EQ(t.At("ground"), 27);
  TLevelParams p = Parse(t);
  EXPECT_EQ(p.Level.KindCount, 1);
  EXPECT_FLOAT_EQ(p.KindMass[1], 1.25f);
  EXPECT_EQ(p.Level.DropPoints[1], 1);
  EXPECT_EQ(p.Level.TiltPoints[1], -1);
  EXPECT_EQ(p.KindSymmetry[1], 2);
  EXPECT_EQ(p.Level.GroundName, "GROUND");
  EXPECT_EQ(p.Level.StoneCount, 0);
  EXPECT_EQ(p.LevelMessages.Count(), 0);
  EXPECT_EQ(p.OverlayPulseSpeed, 321);
}

// A sentinel in the first line of each block lands in its parameter, for a small and a large
// set of counts (the large one has five event lines, of which three are used).
TEST(LevelFileLayout, EveryBlockBaseFollowsTheCounts) {
  // Running the same checks on both shapes catches a block base that ignores one of the counts,
  // which a single layout could hide.
  for (const TLayout& layout : {kSmall, kLarge}) {
    SCOPED_TRACE("N=" + std::to_string(layout.N));
    TLevelText t(layout);
    TLevelParams p = Parse(t);
    const TLevel& lv = p.Level;
    const int N = layout.N;
    EXPECT_EQ(lv.Title, "Title EN");
    EXPECT_FLOAT_EQ(p.File.MaterialPairs[0], 1.5f);
    EXPECT_FLOAT_EQ(p.File.MaterialPairs[11], 12.5f);
    EXPECT_EQ(lv.KindShape[N], layout.S);
    EXPECT_FLOAT_EQ(p.KindMass[N], N + 0.25f);
    EXPECT_EQ(lv.TiltPoints[N], -N);
    EXPECT_EQ(p.KindSymmetry[N], 2);  // the last row, for the last kind's shape
    EXPECT_EQ(lv.GroundName, "GROUND");                             // B5
    EXPECT_EQ(lv.MaterialColor[2], 13);                             // B5 end
    EXPECT_EQ(lv.KindRed[1], 101);                                  // B6
    EXPECT_EQ(lv.KindBlue[N], 200 + N);
    EXPECT_FLOAT_EQ(lv.SpeedLimit, 0.125f);                         // B7
    EXPECT_FALSE(p.RandomFailureMessage);
    EXPECT_EQ(p.KindPreviewAngle[N], -N);                           // B8
    EXPECT_FLOAT_EQ(p.File.SockleMass, 77.5f);                      // B9
    EXPECT_FLOAT_EQ(p.LevelLight.Ambient[2], 11.5f);
    EXPECT_EQ(lv.StoneCount, layout.n);                             // B10
    for (int w = 1; w <= layout.n; ++w) EXPECT_EQ(p.StoneSequence[w], 1 + (w - 1) % N);
    // With no stones listed this compares element 0 of the two arrays. With 30 it checks that the
    // copy reaches the last stone.
    EXPECT_EQ(p.StoneSequenceCopy[layout.n], p.StoneSequence[layout.n]);
    EXPECT_TRUE(p.ComixMode);                                       // B11
    EXPECT_EQ(p.MessageCounts[0], layout.c1);                       // B12
    EXPECT_EQ(p.MessageCounts[2], layout.c3);
    // An assertion and not an expectation, because the index used next would lie outside a shorter
    // list.
    ASSERT_EQ(p.LevelMessages.Count(), layout.c1 + layout.c2 + layout.c3);
    if (layout.c3 > 0) {
      EXPECT_EQ(p.LevelMessages[layout.c1 + layout.c2], "failed1;b;c;0");
    }
    EXPECT_EQ(p.PreviewColor[0], 201);                              // B13
    EXPECT_EQ(p.HudColors[4], 0x400000);
    EXPECT_EQ(lv.MouseSignX, -1);
    // Slots without a line in the file must read 255, the mode of an unused event. kSmall has no
    // event lines, so there all three slots take the other branch.
    for (int i = 1; i <= 3; ++i) {                                  // B14
      const TAddOnEvent& e = p.File.AddOnEvents[i];
      if (i <= layout.k) {
        EXPECT_EQ(e.StrengthBase, 10 * i);
        EXPECT_EQ(e.PauseBase, i);
        EXPECT_EQ(e.EventMode, 1);
        EXPECT_TRUE(e.CastsShadow);
      } else {
        EXPECT_EQ(e.EventMode, 255);
      }
    }
    EXPECT_EQ(lv.ModelOffset[0], -3);                               // B15
    EXPECT_EQ(lv.RequiredStones, 6);
    EXPECT_EQ(p.ModelColor[0], 100);
    EXPECT_EQ(p.ModelAlpha, 150);
    EXPECT_EQ(lv.SphereTexture, "SPH");                             // B16
    EXPECT_EQ(lv.SockleName, "SOCKLE");
    // The sixth and seventh wobble lines hold parameters 7 and 6.
    EXPECT_FLOAT_EQ(p.WobbleParams[5], 5.0f);
    EXPECT_FLOAT_EQ(p.WobbleParams[6], 7.0f);
    EXPECT_FLOAT_EQ(p.WobbleParams[7], 6.0f);
    EXPECT_FLOAT_EQ(p.WobbleParams[8], 8.0f);
    EXPECT_FLOAT_EQ(p.CameraSavedDistance, 14.5f);
    EXPECT_FLOAT_EQ(p.CameraFocusTarget.y, 2.5f);
    EXPECT_EQ(p.OverlayPulseSpeed, 321);                            // the last line read
    // Lines after the last one read are ignored; the file may end right there.
    TLevelText cut(layout);
    // At gives an index and Truncate a count, hence the + 1 that keeps the overlay line as the
    // last one.
    cut.Truncate(cut.At("overlay") + 1);
    EXPECT_EQ(ErrorLine(cut), -1);
  }
}

// The tables fix what counts as a number. A sign, a missing leading zero and an exponent are
// accepted; a comma, trailing text, infinity and NaN are not. "1e39" is refused because it exceeds
// the range of a float, about 3.4e38, although a double could hold it.
TEST(LevelFileReaders, TypedReadersTable) {
  struct {
    const char* text;
    bool ok;
    float value;
  } floats[] = {{"0.5", true, 0.5f},  {"-2.25", true, -2.25f}, {"+3", true, 3.0f},  {".5", true, 0.5f},
                {"1e2", true, 100.0f}, {"0,5", false, 0},      {"", false, 0},      {"inf", false, 0},
                {"nan", false, 0},     {"1e39", false, 0},     {"--1", false, 0},   {"1.5x", false, 0}};
  for (const auto& c : floats) {
    float v = 0;
    EXPECT_EQ(ReadLevelFloat(c.text, v), c.ok) << c.text;
    // The value is compared only after a successful read, so the table makes no promise about what
    // a failed read leaves in the variable.
    if (c.ok) {
      EXPECT_FLOAT_EQ(v, c.value) << c.text;
    }
  }
  struct {
    const char* text;
    bool ok;
    bool value;
  } bools[] = {{"True", true, true},  {"FALSE", true, false}, {"tRuE", true, true}, {"0", true, false},
               {"-1", true, true},    {"2", true, true},      {"0.0", true, false}, {"yes", false, false},
               {"", false, false},    {"Truex", false, false}};
  // A bool is the word true or false in any mix of case, or a number, where zero is false and the
  // rest true. That is why "2" and "-1" are true while "yes" is refused.
  for (const auto& c : bools) {
    bool v = false;
    EXPECT_EQ(ReadLevelBool(c.text, v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // A plain word passes; a bare ".." or a name holding either kind of slash does not. The bad-file
  // cases show the same names refused on the theme, sounds and sockle lines.
  EXPECT_TRUE(IsSafeLevelName("PLASTIC"));
  EXPECT_FALSE(IsSafeLevelName(".."));
  EXPECT_FALSE(IsSafeLevelName("A\\B"));
  EXPECT_FALSE(IsSafeLevelName("A/B"));
}

// Line-level conversions: each case changes one line of a valid file and checks the stored
// parameter.
TEST(LevelFileReaders, LineRules) {
  // One line to change and the check on the result. Several rows pin a conversion: height goals
  // are stored 0.48 lower than written (10 gives 9.52, 0 gives -0.48), a stone limit of 0 becomes
  // 250, an empty ground or sound name becomes "XX" while an empty sockle stays empty, and fog is
  // on while its start does not exceed its end of 120.
  struct TCase {
    const char* tag;
    const char* value;
    std::function<void(const TLevelParams&)> check;
  } cases[] = {
      {"minH", "10", [](const TLevelParams& p) { EXPECT_FLOAT_EQ(p.Level.MinHeight, 9.52f); }},
      {"minH", "0", [](const TLevelParams& p) { EXPECT_FLOAT_EQ(p.Level.MinHeight, -0.48f); }},
      {"maxH", "6", [](const TLevelParams& p) { EXPECT_FLOAT_EQ(p.Level.MaxHeight, 5.52f); }},
      {"limit", "0", [](const TLevelParams& p) { EXPECT_EQ(p.Level.StoneLimit, 250); }},
      {"limit", "-7", [](const TLevelParams& p) { EXPECT_EQ(p.Level.StoneLimit, -7); }},
      {"distort", "1010",
       [](const TLevelParams& p) {
         EXPECT_TRUE(p.DistortSky);
         EXPECT_FALSE(p.DistortGround);
         EXPECT_TRUE(p.DistortAddOns);
         EXPECT_FALSE(p.DistortSockle);
         EXPECT_TRUE(p.DistortionOn);
       }},
      {"distort", "0000", [](const TLevelParams& p) { EXPECT_FALSE(p.DistortionOn); }},
      {"distort", "0001x", [](const TLevelParams& p) { EXPECT_TRUE(p.DistortSockle); }},
      {"exchange", "perhaps", [](const TLevelParams& p) { EXPECT_TRUE(p.Level.ExchangeAllowed); }},
      {"exchange", "0", [](const TLevelParams& p) { EXPECT_FALSE(p.Level.ExchangeAllowed); }},
      {"sphereMap", "perhaps", [](const TLevelParams& p) { EXPECT_FALSE(p.SphereMapStones); }},
      {"ascending", "TRUE", [](const TLevelParams& p) { EXPECT_TRUE(p.AscendingMode); }},
      {"failByReason", "0", [](const TLevelParams& p) { EXPECT_TRUE(p.RandomFailureMessage); }},
      {"ground", "", [](const TLevelParams& p) { EXPECT_EQ(p.Level.GroundName, "XX"); }},
      {"sounds", "", [](const TLevelParams& p) { EXPECT_EQ(p.Level.SoundSet, "XX"); }},
      {"sockle", "", [](const TLevelParams& p) { EXPECT_EQ(p.Level.SockleName, ""); }},
      {"skyPicture", "",
       [](const TLevelParams& p) {
         EXPECT_EQ(p.Level.SkyPicture, "");
         EXPECT_FALSE(p.SkyPictureOn);
       }},
      {"skyBox", "no", [](const TLevelParams& p) { EXPECT_TRUE(p.SkyBoxOn); }},
      {"fogStart", "200", [](const TLevelParams& p) { EXPECT_FALSE(p.LevelFog); }},
      {"fogStart", "120", [](const TLevelParams& p) { EXPECT_TRUE(p.LevelFog); }},
      {"resume", "-3", [](const TLevelParams& p) { EXPECT_EQ(p.File.ResumeStep, 3); }},
      {"modelR", "-255", [](const TLevelParams& p) { EXPECT_EQ(p.ModelColor[0], 255); }},
      {"stableView", "-20", [](const TLevelParams& p) { EXPECT_FLOAT_EQ(p.Level.StableViewDistance, -20.0f); }},
      {"event1", "25;50;30;20;-1;",
       [](const TLevelParams& p) {
         const TAddOnEvent& e = p.File.AddOnEvents[1];
         // All five fields are read here: strength 25 with range 50, pause 30 with range 20, and
         // -1 as true for the shadow. The following rows cover surplus fields, which are ignored,
         // a field that is not closed, which leaves its value at 0, and a strength of 0, which
         // gives the unused mode 255.
         EXPECT_EQ(e.StrengthBase, 25);
         EXPECT_EQ(e.StrengthRange, 50);
         EXPECT_EQ(e.PauseRange, 20);
         EXPECT_TRUE(e.CastsShadow);
         EXPECT_EQ(e.EventMode, 1);
       }},
      {"event1", "25;50;0;0;0;extra;7;",
       [](const TLevelParams& p) { EXPECT_EQ(p.File.AddOnEvents[1].EventMode, 0); }},
      {"event1", "25;50", [](const TLevelParams& p) {  // the second field has no ";"
         EXPECT_EQ(p.File.AddOnEvents[1].StrengthBase, 25);
         EXPECT_EQ(p.File.AddOnEvents[1].StrengthRange, 0);
       }},
      {"event1", "0;50;3;0;0;", [](const TLevelParams& p) { EXPECT_EQ(p.File.AddOnEvents[1].EventMode, 255); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.tag) + " = \"" + c.value + "\"");
    // A fresh text per case keeps changes from adding up. It has to be kLarge, because the event
    // rows edit "event1", which a layout without events does not have.
    TLevelText t(kLarge);
    t.Set(c.tag, c.value);
    c.check(Parse(t));
  }
}

// Covers the lines whose meaning depends on what the caller knows: language, best score, level
// number and the music of the level before. The same text is edited step by step, so the order of
// the steps matters.
TEST(LevelFileReaders, ContextRules) {
  TLevelText t(kSmall);
  TLevelLoadContext german;
  german.Language = 1;
  EXPECT_EQ(Parse(t, german).Level.Title, "Titel DE");

  TLevelLoadContext best;
  best.BestScore = 12;
  t.Set("bigHint", "not a number");  // skipped once the level has a best score
  EXPECT_EQ(Parse(t, best).Level.BigHint, 0);
  // The number must be back before the next parse, which has no best score and therefore reads
  // this line.
  t.Set("bigHint", "4");
  EXPECT_EQ(Parse(t).Level.BigHint, 4);

  TLevelLoadContext minus2;
  // A level numbered -2 takes its preview picture from the file and fails at that line when it
  // holds 0. Level 12 uses its own number, so the same 0 does no harm there.
  minus2.Number = -2;
  t.Set("preview", "7");
  EXPECT_EQ(Parse(t, minus2).PreviewPicture, 7);
  t.Set("preview", "0");
  EXPECT_EQ(ErrorLine(t, minus2), t.At("preview"));
  TLevelLoadContext twelve;
  twelve.Number = 12;
  EXPECT_EQ(Parse(t, twelve).PreviewPicture, 12);

  // The music flag compares with the level loaded before, ignoring case and blanks.
  TLevelParams p;
  // Primed by hand to stand for the level loaded before. The same object then goes through both
  // parses, so the second compares "OTHER" with the name the first one left.
  p.Level.MusicName = " music1 ";
  ParseLevelLines(t.List(), "T.LVL", {}, p);
  EXPECT_FALSE(p.MusicChanged);
  t.Set("music", "OTHER");
  ParseLevelLines(t.List(), "T.LVL", {}, p);
  EXPECT_TRUE(p.MusicChanged);
}

// Ascending levels: the marker and the growth behind it by the record tower's stone count.
TEST(LevelFileReaders, AscendingStoneList) {
  // Two kinds and five listed stones. The edits below replace the builder's cycle with 1, 2, -2,
  // 1, 1, where the negative entry marks place 3 as the one that grows.
  TLevelText t({2, 1, 5, 0, 0, 0, 0});
  t.Set("ascending", "1");
  t.Set("stone1", "1");
  t.Set("stone2", "2");
  t.Set("stone3", "-2");
  t.Set("stone4", "1");
  t.Set("stone5", "1");
  struct {
    int record;
    std::vector<int> list;
  } cases[] = {{0, {1, 2, 2, 1, 1}},
               {4, {1, 2, 2, 1, 1}},
               {5, {1, 2, 2, 2, 1, 1}},
               {6, {1, 2, 2, 2, 2, 1, 1}}};
  // The marked stone is repeated until the list is one longer than the record, and the list never
  // gets shorter than the five stones written. A record of 4 or less adds nothing, 5 adds one copy
  // for six stones, and 6 adds two for seven.
  for (const auto& c : cases) {
    SCOPED_TRACE("record " + std::to_string(c.record));
    TLevelLoadContext ctx;
    ctx.BestStoneCount = static_cast<std::uint8_t>(c.record);
    TLevelParams p = Parse(t, ctx);
    EXPECT_EQ(p.StoneListMarker, 3);
    ASSERT_EQ(p.Level.StoneCount, c.list.size());
    // The expected list counts from 0 and the stone arrays from 1, hence w + 1 on the left.
    for (size_t w = 0; w < c.list.size(); ++w) {
      EXPECT_EQ(p.StoneSequence[w + 1], c.list[w]) << w + 1;
      EXPECT_EQ(p.StoneSequenceCopy[w + 1], c.list[w]) << w + 1;
    }
    // The place right behind the last stone must hold 0.
    EXPECT_EQ(p.StoneSequence[c.list.size() + 1], 0);
  }
  // A record of 255 stones cannot make the list longer than 255.
  TLevelLoadContext full;
  full.BestStoneCount = 255;
  TLevelParams p = Parse(t, full);
  EXPECT_EQ(p.Level.StoneCount, 255);
  // Places 3 to 254 hold the marked stone: the listed one and 251 copies. Listed stone 4 then
  // takes place 255.
  EXPECT_EQ(p.StoneSequence[255], 1);  // listed stone 4; stone 5 would land beyond the end
  EXPECT_EQ(p.StoneSequence[254], 2);
  EXPECT_EQ(p.StoneSequence[4], 2);

  // Outside ascending mode a negative entry is just its absolute value.
  t.Set("ascending", "0");
  // The record of 255 is kept on purpose: the list staying at five shows that the growth depends
  // on the mode and not on the record alone.
  p = Parse(t, full);
  EXPECT_EQ(p.StoneListMarker, 0);
  EXPECT_EQ(p.Level.StoneCount, 5);
  EXPECT_EQ(p.StoneSequence[3], 2);
}

// Restores the numeric locale after a test changed it.
class LocaleGuard {
 public:
  // A null argument asks for the current name without changing it. The result points to storage
  // that a later setlocale call may overwrite, so it is copied into a string at once.
  LocaleGuard() : saved_(std::setlocale(LC_NUMERIC, nullptr)) {}
  // Runs on every way out of the test, including the early return of a failed assertion.
  ~LocaleGuard() { std::setlocale(LC_NUMERIC, saved_.c_str()); }

 private:
  std::string saved_;
};

// Switches LC_NUMERIC to a German locale: the system's when installed, else one compiled into
// a scratch folder with localedef.
bool UseGermanNumbers() {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) return true;
  // The process id keeps test programs running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("skelvane-locale-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::string cmd = "localedef -i de_DE -f UTF-8 '" + (dir / "de_DE.UTF-8").string() + "' >/dev/null 2>&1";
  // localedef can end with a nonzero status for mere warnings and still have written the locale,
  // so it counts as failed only when the output is missing too.
  if (std::system(cmd.c_str()) != 0 && !fs::exists(dir / "de_DE.UTF-8")) return false;
  ::setenv("LOCPATH", dir.c_str(), 1);
  // Must run while LOCPATH points to the scratch folder, as that is where the C library looks for
  // the compiled locale. The result is kept so that the variable and the folder can be cleared
  // before returning.
  bool ok = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  ::unsetenv("LOCPATH");
  fs::remove_all(dir);  // the locale is loaded by now
  return ok;
}

TEST(LevelFileReaders, GermanNumericLocaleStillReadsPoint) {
  LocaleGuard guard;
  ASSERT_TRUE(UseGermanNumbers()) << "no German locale and localedef could not make one";
  // The locale is really in force: the C library now wants a comma.
  ASSERT_EQ(std::strtod("0.5", nullptr), 0.0);
  // Confirms that the comma is now the decimal sign for the C library. Without these two
  // assertions the rest could pass under the ordinary locale and prove nothing.
  ASSERT_EQ(std::strtod("0,5", nullptr), 0.5);
  float v = 0;
  EXPECT_TRUE(ReadLevelFloat("0.5", v));
  EXPECT_FLOAT_EQ(v, 0.5f);
  EXPECT_FALSE(ReadLevelFloat("0,5", v));
  // Repeats the check through a whole parse, so that a number read on some other path than
  // ReadLevelFloat would show up as well.
  TLevelText t(kSmall);
  t.Set("speed", "0.5");
  EXPECT_FLOAT_EQ(Parse(t).Level.SpeedLimit, 0.5f);
}

// A scratch directory that is the current directory for the test's lifetime.
class LevelFileLoad : public ::testing::Test {
 protected:
  TTestCipher cipher_;  // a level's record is read through it
  void SetUp() override {
    // Saved before the directory changes, as TearDown needs it to get back.
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() /
           ("skelvane-level-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id and test name may have left.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "LEVELS" / "T");
    // The tests use relative names such as LEVELS\T\1.LVL, which are looked up from here.
    fs::current_path(dir_);
    // The loaded level is global, so a test would otherwise begin with the one an earlier test
    // read.
    LevelParams = TLevelParams{};
    DataKeyBase = DATA_FILE_KEY_BASE;  // as the start-up sets it
  }
  void TearDown() override {
    DataKeyBase = 0;
    // Steps out of the scratch directory before deleting it; the process should not be left in a
    // folder that no longer exists.
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Saves with the DataKeyBase that SetUp has set, so it must not be called before that. Writing
  // to the same name again replaces the earlier level.
  static void Write(const std::string& logical, const TLevelText& t) {
    TEncrypt().SaveStringList(logical, 0, t.List(), DataKeyBase, false, true);
  }
  fs::path old_, dir_;
};

// Follows a level from the saved file into the globals the game plays from. The 30th stone is 1 +
// 29 % 15 = 15, and the file's resume line of -2 arrives as step 2.
TEST_F(LevelFileLoad, GoodFileBecomesTheLevel) {
  TLevelText t(kLarge);
  Write("LEVELS\\T\\1.LVL", t);
  TMainGame game;
  game.ReadLevelFile("LEVELS\\T\\1.LVL", {});
  EXPECT_EQ(Level.Title, "Title EN");
  EXPECT_EQ(Level.KindCount, 15);
  EXPECT_EQ(StoneSequence[30], 15);
  EXPECT_EQ(AddOns[1].StrengthBase, 10);
  EXPECT_EQ(AddOns[3].EventMode, 1);
  EXPECT_EQ(Tutorial.ResumeStep, 2);
}

// Integer lines are read by the run-time's conversion: hexadecimal and blanks before the
// number count, a second sign or a blank after it does not; the message names file and line.
TEST_F(LevelFileLoad, IntegerLinesAsTheRunTimeReadsThem) {
  TLevelText t(kLarge);
  // A dollar sign or 0x marks hexadecimal: $1F is 31, and 0x10 behind a minus sign is -16.
  t.Set("matR", "$1F");
  t.Set("limit", " -0x10");
  Write("LEVELS\\T\\1.LVL", t);
  TMainGame game;
  game.ReadLevelFile("LEVELS\\T\\1.LVL", {});
  EXPECT_EQ(Level.MaterialColor[0], 31);
  EXPECT_EQ(Level.StoneLimit, -16);
  for (const char* bad : {"+-5", "5 "}) {
    t.Set("matR", bad);
    Write("LEVELS\\T\\1.LVL", t);
    try {
      game.ReadLevelFile("LEVELS\\T\\1.LVL", {});
      ADD_FAILURE() << bad << " loaded";
    } catch (const ELevelFormatError& e) {
      // The whole message is compared, so its wording is fixed here. Its line number counts from
      // 1, unlike the position At returns.
      EXPECT_EQ(std::string(e.what()), "LEVELS\\T\\1.LVL, line " + std::to_string(t.At("matR") + 1) + ": \"" +
                                           bad + "\" is not an integer");
    }
  }
}

// Each bad file fails with the offending line and leaves the loaded level as it was.
TEST_F(LevelFileLoad, BadFilesFailWithTheLineAndKeepThePreviousLevel) {
  // This level stays loaded through all the cases, and the bad ones go to a second file. Whatever
  // a failed read changed would show against it.
  TLevelText good(kLarge);
  Write("LEVELS\\T\\1.LVL", good);
  TMainGame game;
  game.ReadLevelFile("LEVELS\\T\\1.LVL", {});
  // A copy, not a reference; comparing the global with itself would prove nothing.
  const TLevelParams before = LevelParams;

  // The expected line is worked out from the edited text, since it depends on the layout. Many
  // values lie just past a limit: kind 16 of 15, shape 21 of 20, byte 256, and -128, whose
  // absolute value no longer fits a signed byte.
  struct TBad {
    const char* what;
    std::function<void(TLevelText&)> edit;
    std::function<int(const TLevelText&)> line;
  } cases[] = {
      {"truncated", [](TLevelText& t) { t.Truncate(t.At("comix")); }, [](const TLevelText& t) { return t.At("comix"); }},
      {"float is not a number", [](TLevelText& t) { t.Set("gravity", "heavy"); },
       [](const TLevelText& t) { return t.At("gravity"); }},
      {"comma decimal", [](TLevelText& t) { t.Set("speed", "0,5"); }, [](const TLevelText& t) { return t.At("speed"); }},
      {"byte out of range", [](TLevelText& t) { t.Set("matR", "256"); }, [](const TLevelText& t) { return t.At("matR"); }},
      {"kind out of range", [](TLevelText& t) { t.Set("stone7", "16"); }, [](const TLevelText& t) { return t.At("stone7"); }},
      {"too many kinds", [](TLevelText& t) { t.Set("N", "16"); }, [](const TLevelText& t) { return t.At("N"); }},
      {"no kinds", [](TLevelText& t) { t.Set("N", "0"); }, [](const TLevelText& t) { return t.At("N"); }},
      {"stone -128", [](TLevelText& t) { t.Set("stone1", "-128"); }, [](const TLevelText& t) { return t.At("stone1"); }},
      {"shape beyond table", [](TLevelText& t) { t.Set("shape15", "21"); },
       [](const TLevelText& t) { return t.At("shape15"); }},
      {"shape 0", [](TLevelText& t) { t.Set("shape1", "0"); }, [](const TLevelText& t) { return t.At("shape1"); }},
      {"short distortion", [](TLevelText& t) { t.Set("distort", "101"); },
       [](const TLevelText& t) { return t.At("distort"); }},
      {"bool is a word", [](TLevelText& t) { t.Set("comix", "perhaps"); }, [](const TLevelText& t) { return t.At("comix"); }},
      {"negative event count", [](TLevelText& t) { t.Set("events", "-1"); },
       [](const TLevelText& t) { return t.At("events"); }},
      {"event field", [](TLevelText& t) { t.Set("event2", "10; 5;"); }, [](const TLevelText& t) { return t.At("event2"); }},
      {"resume step", [](TLevelText& t) { t.Set("resume", "-128"); }, [](const TLevelText& t) { return t.At("resume"); }},
      {"model colour", [](TLevelText& t) { t.Set("modelR", "-256"); }, [](const TLevelText& t) { return t.At("modelR"); }},
      {"negative clear colour", [](TLevelText& t) { t.Set("clear", "-1"); }, [](const TLevelText& t) { return t.At("clear"); }},
      {"theme with ..", [](TLevelText& t) { t.Set("theme", ".."); }, [](const TLevelText& t) { return t.At("theme"); }},
      {"sound set with separator", [](TLevelText& t) { t.Set("sounds", "..\\..\\X"); },
       [](const TLevelText& t) { return t.At("sounds"); }},
      {"sockle with slash", [](TLevelText& t) { t.Set("sockle", "A/B"); }, [](const TLevelText& t) { return t.At("sockle"); }},
      {"gravity 1e38", [](TLevelText& t) { t.Set("gravity", "1e38"); }, [](const TLevelText& t) { return t.At("gravity"); }},
      {"gravity -1e38", [](TLevelText& t) { t.Set("gravity", "-1e38"); }, [](const TLevelText& t) { return t.At("gravity"); }},
      {"negative stone mass", [](TLevelText& t) { t.Set("mass2", "-0.5"); }, [](const TLevelText& t) { return t.At("mass2"); }},
      {"stone mass 1e38", [](TLevelText& t) { t.Set("mass1", "1e38"); }, [](const TLevelText& t) { return t.At("mass1"); }},
      {"negative sockle mass", [](TLevelText& t) { t.Set("sockleMass", "-77.5"); },
       [](const TLevelText& t) { return t.At("sockleMass"); }},
  };
  for (const TBad& c : cases) {
    SCOPED_TRACE(c.what);
    TLevelText bad(kLarge);
    // Gives the bad file a title of its own. The good and bad texts would otherwise share it, and
    // a partly taken over level would pass the title check below.
    bad.Set("titleEn", "Bad level");
    c.edit(bad);
    Write("LEVELS\\T\\2.LVL", bad);
    try {
      game.ReadLevelFile("LEVELS\\T\\2.LVL", {});
      ADD_FAILURE() << "loaded";
    } catch (const ELevelFormatError& e) {
      EXPECT_EQ(e.Line, c.line(bad));
      EXPECT_NE(std::string(e.what()).find("line " + std::to_string(c.line(bad) + 1) + ":"), std::string::npos)
          << e.what();
    }
    EXPECT_EQ(Level.Title, before.Level.Title);
    EXPECT_EQ(Level.KindCount, before.Level.KindCount);
    EXPECT_EQ(Level.GroundName, before.Level.GroundName);
    EXPECT_EQ(Level.SoundSet, before.Level.SoundSet);
    EXPECT_FLOAT_EQ(Level.Gravity, before.Level.Gravity);
    // Stones count from 1, so the 30 of this level are the elements from 1 up to, but not
    // including, 31.
    EXPECT_EQ(std::vector<int>(StoneSequence + 1, StoneSequence + 31),
              std::vector<int>(before.StoneSequence + 1, before.StoneSequence + 31));
    EXPECT_EQ(LevelMessages.Strings, before.LevelMessages.Strings);
    EXPECT_EQ(AddOns[2].StrengthBase, 20);
    EXPECT_EQ(Tutorial.ResumeStep, 2);
  }
  // A missing file changes nothing either.
  EXPECT_THROW(game.ReadLevelFile("LEVELS\\T\\9.LVL", {}), EFOpenError);
  EXPECT_EQ(Level.Title, "Title EN");
}

// Every level that the sample-data maker writes parses, and together they show the features
// the levelset is meant to have.
TEST_F(LevelFileLoad, EverySampleLevelParses) {
  {
    TDataWriter w((dir_ / "DATAS").string());
    WriteSampleData(w);
  }
  // Relative to the scratch directory entered in SetUp. Level names, and the COLS and MESHES paths
  // further down, are looked up from inside DATAS.
  ASSERT_TRUE(SetCurrentDir("DATAS"));
  std::vector<std::string> files;
  for (const char* set : {"STANDARD", "WASTELAND", "TOWERFORMS"})
    for (const std::string& f : FindFiles(std::string("LEVELS\\") + set + "\\*.LVL"))
      files.push_back(std::string(set) + "\\" + f);
  ASSERT_GE(files.size(), 7u);
  TMainGame game;
  // Each flag is raised with |= over all levels, so one level showing a feature is enough,
  // whichever it is.
  bool tutorial = false, ascending = false, exchange = false, speedLimit = false, addOnEvents = false;
  bool minH = false, minL = false, minR = false, maxH = false, maxL = false, maxR = false;
  std::set<int> shapes;
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    TLevelLoadContext ctx;
    // The number is read from the file name behind the set's folder. stoi stops at the point, so
    // "STANDARD\4.LVL" gives 4 and a name starting with "-1" gives -1.
    ctx.Number = static_cast<std::int16_t>(std::stoi(f.substr(f.find('\\') + 1)));
    // Both languages are loaded in turn; the checks after this loop see the level as the second
    // one left it.
    for (std::uint8_t lang : {0, 1}) {
      ctx.Language = lang;
      ASSERT_NO_THROW(game.ReadLevelFile("LEVELS\\" + f, ctx));
      EXPECT_FALSE(Level.Title.empty());
      // Two languages, so each message group splits evenly; eleven failure reasons.
      EXPECT_EQ(MessageCounts[0] % 2, 0);
      EXPECT_EQ(MessageCounts[2], 22);
    }
    tutorial |= ctx.Number < 1;
    ascending |= AscendingMode && StoneListMarker > 0;
    exchange |= Level.ExchangeAllowed;
    addOnEvents |= AddOns[1].EventMode == 1 && Level.AddOnSet != "XX";
    speedLimit |= Level.SpeedLimit < 0.1f;
    // A goal written as 0 is stored near zero, for heights as -0.48, so half a unit separates real
    // goals from absent ones. Goals to the left are negative, hence the reversed comparison.
    minH |= Level.MinHeight > 0.5f;
    minL |= Level.MinLeft < -0.5f;
    minR |= Level.MinRight > 0.5f;
    maxH |= Level.MaxHeight > 0.5f;
    maxL |= Level.MaxLeft < -0.5f;
    maxR |= Level.MaxRight > 0.5f;
    for (int k = 1; k <= Level.KindCount; ++k) {
      // Every kind's shape has its collision file and bounds mesh in the sample data.
      std::string id = std::to_string(Level.KindShape[k]);
      EXPECT_TRUE(FileExists("COLS\\STONES\\" + id + ".COL")) << id;
      EXPECT_TRUE(FileExists("MESHES\\STONES\\DUMMY" + id + ".H4M")) << id;
      shapes.insert(Level.KindShape[k]);
    }
  }
  EXPECT_TRUE(tutorial && ascending && exchange && speedLimit && addOnEvents);
  EXPECT_TRUE(minH && minL && minR && maxH && maxL && maxR);
  // Compares the whole set, so a shape that no level uses fails here just as an additional one
  // would.
  EXPECT_EQ(shapes, (std::set<int>{1, 2, 3, 4, 5}));
}

}  // namespace
