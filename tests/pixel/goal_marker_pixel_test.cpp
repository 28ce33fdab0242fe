// The goal markers and the head-up texts of the sample levels as a new player first sees them:
// each level started from the menu's start through the level change, and its first playing frame
// at 800 x 600 drawn by the game's own frame handler. The same start is played twice, the second
// time without the marker meshes (or without the font's glyphs); the pixels that the markers turn
// into their goal's colour are counted, and the texts' colour is set against what the frame
// without them shows under their glyphs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_files.h"
#include "tests/pixel/level_scene.h"
#include "tests/pixel/pixel_fixture.h"
#include "tests/unit/held_keys.h"
#include "tests/unit/sample_data.h"
#include "tests/unit/test_cipher.h"
#include "platform/vcl/vcl_random.h"
#include "ui/u_Menu.h"

namespace {

namespace fs = std::filesystem;

struct TGoalLevel {
  const char* Set;
  int Number;
};
void PrintTo(const TGoalLevel& l, std::ostream* os) { *os << l.Set << " " << l.Number; }

// A pixel the markers made: changed from the frame without them, and of the goal's hue (green
// for a minimum, red for a maximum; the markers' dark outline is not counted).
constexpr int kHueLead = 80, kChange = 30;
constexpr int kFewHundred = 300;

class GoalMarkerPixels : public PixelFixture, public ::testing::WithParamInterface<TGoalLevel> {
 protected:
  GoalMarkerPixels() : PixelFixture(PixelWindow{"Goal marker test", 800, 600}) {}
  TMainGame Game;
  TVXMusicEngine* Sound = nullptr;
  TStringList Sets;
  std::string OldDir;
  TTestCipher Cipher;  // the data files are read through it

  void SetUp() override {
    PixelFixture::SetUp();
    TLevelScene::InstallTargetHooks(e);
    ASSERT_EQ(e->Start(), S_OK);
    OldDir = GetCurrentDir();
    ASSERT_TRUE(SetCurrentDir(SampleDataDir("goal_pixels").string()));
    AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
    ASSERT_NO_FATAL_FAILURE(StartSampleSounds(Sound));
    SoundOn = false;
    SkyBox = new TSkyBox();
    delete Menu;
    Menu = new TMenu();
    Menu->InitDefaults();
    FontState = TFontSet{};
    ScaleX = ScaleY = 1.0f;
    FontSetCount = 1;
    ASSERT_TRUE(Menu->LoadFontSet(0));  // the sample font set, as the loading sequence loads it
    LanguageCount = 2;
    Language = 0;
    ASSERT_TRUE(SetCurrentDir("LEVELS"));
    for (const std::string& s : FindFiles("*.*", TFindKind::Directories)) Sets.Add(UpperCaseAscii(s));
    ASSERT_TRUE(SetCurrentDir(".."));
    Levelsets = &Sets;
    LevelParams = TLevelParams{};
    Tutorial = TTutorialState{};
    BestScores = {};
    OnlyDefaultGraphics = false;
    ShadowsOn = true;
    FrameTick = 100000;
    e->ElapsedTime = 1.0f / 61;
    Game.CreatePhysicsWorld();
    Game.Init();
    Game.LoadSilhouetteStones();
    Level.Number = 1;
    Game.LoadLevel(false);
    ASSERT_EQ(LevelLoadError, "");
    Game.LoadTheme(true, true, true);
  }
  void TearDown() override {
    FreeSampleLevel(Game, Sound);
    if (FontTexture.Texture) FontTexture.Texture->Release();
    FontState = TFontSet{};
    delete Menu;
    Menu = nullptr;
    SetCurrentDir(OldDir);
    PixelFixture::TearDown();
    TLevelScene::LoseTarget();
  }

  // Starts the level as START GAME does and runs the program's frames (clear, scene, the
  // state's handler) to the first playing frame, which it returns. Before it, goals says
  // whether that frame had an active goal.
  Image FirstPlayingFrame(const TGoalLevel& l, bool& goals) {
    LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf(l.Set));
    Game.ScanLevels();
    Level.Number = static_cast<std::int16_t>(l.Number);
    RandSeed = 4711;
    PlacedCount = 0;
    FailedStone = 0;
    LevelSolved = false;
    TowerHeight = TowerLeft = TowerRight = 0;
    Game.StartGame();
    Image shot;
    Lines.clear();
    for (int i = 0; i < 600 && shot.empty(); ++i) {
      FrameTick += 16;
      const bool playing = GameState == GS_PLAY;
      IDirect3DDevice8* d = e->Device;
      d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, e->ClearColor, 1.0f, 0);
      d->BeginScene();
      GameStateFrame(Game);
      d->EndScene();
      if (playing) {
        glFinish();
        shot = ReadImage();
        for (int k = 1; k <= MenuLineCount; ++k) Lines.push_back(MenuLines[k]);
        goals = !AscendingMode && (Level.MinHeight > 0.5f || Level.MaxHeight > 0.5f || Level.MinRight > 0.5f ||
                                   Level.MaxRight > 0.5f || Level.MinLeft < -0.5f || Level.MaxLeft < -0.5f);
      }
      d->Present(nullptr, nullptr, nullptr, nullptr);
      if (GameState == GS_BIG_HINT) PressButton(0, true);
      if (GameState == GS_PLAY) PressButton(0, false);
    }
    // Back to the menus, for the next start.
    PressKey(DIK_ESCAPE, true);
    for (int i = 0; i < 300 && GameState != GS_MENU; ++i) {
      FrameTick += 16;
      GameStateFrame(Game);
      PressKey(DIK_ESCAPE, false);
    }
    return shot;
  }
  std::vector<TLine> Lines;  // the lines of the frame FirstPlayingFrame returned
};

// WCAG relative luminance and contrast ratio.
double Luminance(double r, double g, double b) {
  auto lin = [](double c) {
    c /= 255;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
}
double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }
constexpr double kReadable = 4.5;
constexpr int kGlyphChange = 60;  // a pixel the glyphs clearly drew over

// The head-up texts of the first playing frame (the level's HUD lines, the tutorial's key hints
// and the start message) read at 4.5 : 1 against what lies under their glyphs: the contrast of
// the line's colour with the mean luminance of the frame without the texts there, and with the
// lightest (or darkest) tenth of it.
class HeadUpTextPixels : public GoalMarkerPixels {};

TEST_P(HeadUpTextPixels, HeadUpTextsReadAgainstWhatLiesBehindThem) {
  const TGoalLevel l = GetParam();
  bool goals = false;
  const Image with = FirstPlayingFrame(l, goals);
  ASSERT_FALSE(with.empty()) << "the level did not start";
  const std::vector<TLine> lines = Lines;
  const auto width = FontTexture.Width;
  FontTexture.Width = 0;  // no glyph has a cell now: the frame without its texts
  const Image without = FirstPlayingFrame(l, goals);
  FontTexture.Width = width;
  ASSERT_EQ(with.size(), without.size());
  const int w = static_cast<int>(Engine->PresentParams.BackBufferWidth);
  int read = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const TLine& line = lines[i];
    if (line.Text.empty() || line.LineType == 0 || line.Width <= 0 || line.Color < 0) continue;
    const double text = Luminance((line.Color >> 16) & 255, (line.Color >> 8) & 255, line.Color & 255);
    std::vector<double> behind;
    for (int y = std::max(0, line.Y); y < std::min<int>(line.Y + line.Height, 600); ++y)
      for (int x = std::max(0, line.X); x < std::min(line.X + line.Width, w); ++x) {
        const Rgb& a = with[static_cast<std::size_t>(y) * w + x];
        const Rgb& b = without[static_cast<std::size_t>(y) * w + x];
        if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < kGlyphChange) continue;
        behind.push_back(Luminance(b[0], b[1], b[2]));
      }
    if (behind.size() < 20) continue;  // a line the panel has not faded in yet
    ++read;
    double mean = 0;
    for (double v : behind) mean += v;
    mean /= static_cast<double>(behind.size());
    std::sort(behind.begin(), behind.end());
    // the tenth of the background nearest to the text's own luminance
    const double worst = text > mean ? behind[behind.size() * 9 / 10] : behind[behind.size() / 10];
    EXPECT_GE(Contrast(text, mean), kReadable) << "line " << i + 1 << " \"" << line.Text << "\" on the mean of what lies behind it";
    EXPECT_GE(Contrast(text, worst), kReadable) << "line " << i + 1 << " \"" << line.Text << "\" on its lightest or darkest tenth";
  }
  EXPECT_GE(read, 2) << "the frame shows its head-up lines (a template level shows no points nor height)";
}

TEST_P(GoalMarkerPixels, EveryGoalShowsInTheFirstPlayingFrame) {
  const TGoalLevel l = GetParam();
  bool goals = false;
  const Image with = FirstPlayingFrame(l, goals);
  ASSERT_FALSE(with.empty()) << "the level did not start";
  ASSERT_TRUE(goals) << "the level has no goal in its first playing frame";
  const bool minimum = Level.MinHeight > 0.5f || Level.MinRight > 0.5f || Level.MinLeft < -0.5f;
  const bool maximum = Level.MaxHeight > 0.5f || Level.MaxRight > 0.5f || Level.MaxLeft < -0.5f;
  TVXModel* models[3] = {GoalTopModel, GoalLeftModel, GoalRightModel};
  GoalTopModel = GoalLeftModel = GoalRightModel = nullptr;
  bool again = false;
  const Image without = FirstPlayingFrame(l, again);
  GoalTopModel = models[0];
  GoalLeftModel = models[1];
  GoalRightModel = models[2];
  ASSERT_EQ(with.size(), without.size());
  int green = 0, red = 0;
  for (std::size_t i = 0; i < with.size(); ++i) {
    const Rgb& a = with[i];
    const Rgb& b = without[i];
    if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) < kChange) continue;
    green += a[1] - std::max(a[0], a[2]) >= kHueLead;
    red += a[0] - std::max(a[1], a[2]) >= kHueLead;
  }
  if (minimum) {
    EXPECT_GE(green, kFewHundred) << "minimum goal markers";
  }
  if (maximum) {
    EXPECT_GE(red, kFewHundred) << "maximum goal markers";
  }
}

// The levels whose first playing frame has a goal: the tutorial level 0 (its first step asks
// for a height), the plain levels of the first set, and the levels on the partial theme.
INSTANTIATE_TEST_SUITE_P(SampleLevels, GoalMarkerPixels,
                         ::testing::Values(TGoalLevel{"STANDARD", 0}, TGoalLevel{"STANDARD", 1}, TGoalLevel{"STANDARD", 2},
                                           TGoalLevel{"STANDARD", 3}, TGoalLevel{"STANDARD", 5}, TGoalLevel{"STANDARD", 6},
                                           TGoalLevel{"WASTELAND", 1}, TGoalLevel{"WASTELAND", 2}),
                         [](const ::testing::TestParamInfo<TGoalLevel>& p) {
                           return std::string(p.param.Set) + "_" + std::to_string(p.param.Number);
                         });

// Every sample level of the three sets.
INSTANTIATE_TEST_SUITE_P(SampleLevels, HeadUpTextPixels,
                         ::testing::Values(TGoalLevel{"STANDARD", -1}, TGoalLevel{"STANDARD", 0}, TGoalLevel{"STANDARD", 1},
                                           TGoalLevel{"STANDARD", 2}, TGoalLevel{"STANDARD", 3}, TGoalLevel{"STANDARD", 4},
                                           TGoalLevel{"STANDARD", 5}, TGoalLevel{"STANDARD", 6}, TGoalLevel{"TOWERFORMS", 1},
                                           TGoalLevel{"TOWERFORMS", 2}, TGoalLevel{"WASTELAND", 1}, TGoalLevel{"WASTELAND", 2}),
                         [](const ::testing::TestParamInfo<TGoalLevel>& p) {
                           return std::string(p.param.Set) + "_" + (p.param.Number < 0 ? "minus" : "") +
                                  std::to_string(std::abs(p.param.Number));
                         });

}  // namespace
