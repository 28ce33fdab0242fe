#include <unistd.h>

#include <filesystem>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "ui/u_Menu.h"
#include "game/u_Variables.h"
#include "tests/unit/engine_fixture.h"
#include "tools/mkdata/mkdata.h"

namespace {

namespace fs = std::filesystem;

// The exit sequence on the recording device, with pictures in a scratch data folder.
class ExitSequence : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(engine->Start(), S_OK);
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-exit-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "GRAPHICS");
    fs::current_path(dir_);
    AssetKeyBase = DATA_FILE_KEY_BASE;
    TDataWriter w(dir_.string());
    for (const char* n : {"SPLASH1.H4G", "SPLASH2.H4G", "SPLASH3.H4G", "SPLASH1-1.H4G"})
      w.WriteAsset(std::string("GRAPHICS\\") + n, EncodePng(2, 2, 4, std::vector<std::uint8_t>(16, 200)));
    Effects = new TEffects();
    delete Menu;  // a fresh menu, not one another test left
    Menu = new TMenu();
    EffectType = 0;
    BackgroundName = "";
    ExitScreenCount = 3;
    ExitScreenSeconds = 5;
    LastExitScreenSeconds = 3;
    HoldLastExitScreen = false;
    ClosedByWindow = false;
    QuitRequested = 0;
    SoundOn = false;
    Language = 0;
    Mouse = TMouseState{};
    FrameTick = 10000;
    ScreenDeadline = FrameTick;
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
    delete Effects;
    Effects = nullptr;
    delete Menu;
    Menu = nullptr;
    EngineTest::TearDown();
  }
  // Frames every 20 ms until the quit flag or ms have passed; the transitions seen, in order.
  std::vector<int> Run(std::uint32_t ms) {
    std::vector<int> types;
    for (std::uint32_t t = 0; t < ms && !QuitRequested; t += 20, FrameTick += 20) {
      Menu->RunExitFrame();
      if (EffectType != 0 && (types.empty() || types.back() != EffectType)) types.push_back(EffectType);
    }
    return types;
  }
  fs::path old_, dir_;
};

TEST_F(ExitSequence, ThreePicturesThenTheEnd) {
  const std::uint32_t start = FrameTick;
  EXPECT_EQ(Run(20000), (std::vector<int>{2, 1, 3}));  // spin, wipe, cross-fade
  EXPECT_EQ(QuitRequested, 1);
  EXPECT_EQ(ExitScreenCount, 0);
  // 5 s for pictures 3 and 2, then 3 s for the last one
  EXPECT_NEAR(static_cast<double>(FrameTick - start), 13000, 60);
  EXPECT_EQ(BackgroundName, "SPLASH1.H4G");
}

TEST_F(ExitSequence, ClosedByWindowShowsTheFirstPictureAtOnce) {
  ClosedByWindow = true;
  Menu->RunExitFrame();
  EXPECT_EQ(EffectType, 0);  // type 0: no transition
  EXPECT_EQ(BackgroundName, "SPLASH3.H4G");
  EXPECT_EQ(ExitScreenCount, 2);
}

TEST_F(ExitSequence, ClicksSkipShownPicturesButNotTransitions) {
  ExitScreenCount = 2;
  Menu->RunExitFrame();  // picture 2 wipes in
  ASSERT_EQ(EffectType, 1);
  Mouse.LeftClicked = true;
  FrameTick += 20;
  Menu->RunExitFrame();
  EXPECT_FALSE(Mouse.LeftClicked);  // dropped while the transition runs
  Run(1600);                         // the wipe ends, the picture is shown
  ASSERT_EQ(EffectType, 0);
  ASSERT_EQ(ExitScreenCount, 1);
  Mouse.LeftClicked = true;
  Menu->RunExitFrame();  // the click starts the next picture in this frame
  EXPECT_EQ(EffectType, 3);
  EXPECT_EQ(ExitScreenCount, 0);
}

TEST_F(ExitSequence, GermanPictureAndTheHeldLastPicture) {
  Language = 1;
  ExitScreenCount = 1;
  HoldLastExitScreen = true;
  Run(4000);
  EXPECT_EQ(BackgroundName, "SPLASH1-1.H4G");
  EXPECT_EQ(QuitRequested, 0);  // held after its time
  ScreenDeadline = FrameTick;    // a close request between frames
  FrameTick += 20;
  Menu->RunExitFrame();
  EXPECT_EQ(QuitRequested, 1);
}

}  // namespace
