// The loading sequence over the sample data: the steps at their counter values, each once; the
// splash, the bar cover and the first menu; missing pictures and sounds do not stop it.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <unistd.h>

#include "frontend/Project1.h"
#include "platform/dsound/dsound.h"
#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

using Loading = FrontEnd;

TEST_F(Loading, StepsRunAtTheirCounterValuesOnce) {
  // the schedule: increasing, so every value runs at most one step
  for (int i = 1; i < LoadingStepCount; ++i) EXPECT_LT(LoadingSteps[i - 1].Progress, LoadingSteps[i].Progress);
  LoadingFrame();  // the first frame only loads the pictures
  EXPECT_EQ(LoadProgress, 1);
  EXPECT_EQ(GameState, GS_LOADING);
  EXPECT_NE(BackgroundTexture.Texture, nullptr);
  EXPECT_NE(NextBackgroundTexture.Texture, nullptr);
  EXPECT_FLOAT_EQ(ScaleX, 1.0f);
  struct Mark {
    int frame;
    bool (*done)();
  } marks[] = {
      {10, [] { return LanguageCount == 2; }},
      {30, [] { return CursorTexture.Texture != nullptr; }},
      {40, [] { return PlayerName == "JOHN DOE"; }},
      {55, [] { return SoundCount == 16 && MusicEngine->SoundCount == 17; }},
      {98, [] { return FontTexture.Texture != nullptr; }},
  };
  for (int frame = 2; frame <= 100; ++frame) {
    LoadingFrame();
    ASSERT_EQ(LoadProgress, frame);
    for (const Mark& m : marks) EXPECT_EQ(m.done(), frame >= m.frame) << "frame " << frame << ", step " << m.frame;
  }
  EXPECT_EQ(GameState, GS_LOADING);
  LoadingFrame();
  EXPECT_EQ(LoadProgress, 101);
  EXPECT_EQ(GameState, GS_MENU);
  // the sounds were loaded once: slot 1 and S0 .. S15, nothing twice
  EXPECT_EQ(MusicEngine->SoundCount, 17);
  // first start with two languages: the language choice, spun in
  EXPECT_EQ(CurrentMenu, MENU_LANGUAGE);
  EXPECT_EQ(EffectType, 2);
  EXPECT_EQ(BackgroundName, "LANGUAGE.H4G");
  EXPECT_EQ(MenuLines[1].Text, "ENGLISH");
  EXPECT_EQ(MenuLines[2].Text, "DEUTSCH");
  // the menu music plays in music slot 1
  EXPECT_TRUE(MusicEngine->IsOggPlaying(1));
  EXPECT_FALSE(FirstMusicLoad);
}

TEST_F(Loading, BarCoverShrinksAcrossTheBar) {
  LoadingFrame();
  RecordSprites();
  const TVXTexture cover = NextBackgroundTexture;
  for (int p = 2; p <= 96; ++p) {
    Recorder.draws.clear();
    LoadingFrame();
    ASSERT_GE(Recorder.draws.size(), 1u) << p;
    // the splash over the whole window, then the cover over the bar's unfilled part
    EXPECT_EQ(Recorder.draws[0].x, 0);
    EXPECT_NEAR(Recorder.draws[0].sx * BackgroundTexture.Width, 800, 0.01);
    ASSERT_EQ(Recorder.draws.size(), p < 95 ? 2u : 1u) << p;
    if (p >= 95) continue;
    const TSpriteDraw& d = Recorder.draws[1];
    const double w = (100 - p) * 3.95;
    EXPECT_EQ(d.x, std::nearbyint(757 - w)) << p;
    EXPECT_EQ(d.y, 497);
    EXPECT_NEAR(d.sx * cover.Width, std::nearbyint(w), 0.01) << p;
    EXPECT_NEAR(d.sy * cover.Height, 36, 0.01);
    if (p == 60) {
      EXPECT_EQ(d.x, 599);
    }
  }
}

TEST_F(Loading, SettingsFileOrOneLanguageGoStraightToTheMainMenu) {
  TStringList one;
  one.Add("ENGLISH");
  Encrypt->SaveStringList("LANGS.TXT", 0, one, AssetKeyBase, false, true);
  LoadAll();
  EXPECT_EQ(CurrentMenu, MENU_MAIN);
  EXPECT_EQ(EffectType, 3);  // the cross-fade
  EXPECT_EQ(BackgroundName, "M-1.H4G");
  EXPECT_EQ(MenuLines[1].Text, "START GAME");
}

TEST_F(Loading, MissingSplashAndSoundsDoNotStopIt) {
  fs::remove("GRAPHICS/SPLASH.H4G");
  fs::remove("GRAPHICS/SPLASHB.H4G");
  fs::remove("SOUNDS/S3.H4V");  // a gap: its slot stays empty, S4 .. S15 keep theirs
  fs::remove("MUSIC/MENU.OGG");
  LoadingFrame();
  EXPECT_NE(BackgroundTexture.Texture, nullptr);  // DEFAULT.H4G
  EXPECT_EQ(NextBackgroundTexture.Texture, nullptr);
  LoadAll();
  EXPECT_EQ(LoadProgress, 101);
  EXPECT_EQ(GameState, GS_MENU);
  EXPECT_EQ(SoundCount, 15);
  EXPECT_EQ(MusicEngine->SoundCount, 16);  // slot 1, S0 .. S2, the empty slot 5, S4 .. S14
  EXPECT_EQ(MusicEngine->Sounds[4], nullptr);
  EXPECT_NE(MusicEngine->Sounds[5], nullptr);
  EXPECT_EQ(MusicEngine->OggCount, 0);
  EXPECT_NE(FontTexture.Texture, nullptr);
}

// A damaged S0 (a size field far past the file's end) leaves its slot 2 empty; every other
// sound keeps its slot and plays (slot 1 holds X.H4V).
TEST_F(Loading, DamagedFirstSoundLeavesTheOthersInTheirSlots) {
  TMemoryStream wav;
  Encrypt->LoadFile("SOUNDS\\S0.H4V", AssetKeyBase, wav);
  ASSERT_GT(wav.Size(), 44u);
  ASSERT_EQ(std::string(reinterpret_cast<const char*>(wav.Data()) + 36, 4), "data");
  for (int i = 0; i < 4; ++i) wav.Memory[40 + i] = 0x7F;
  Encrypt->SaveFile("SOUNDS\\S0.H4V", AssetKeyBase, wav);
  LoadAll();
  ASSERT_EQ(GameState, GS_MENU);
  EXPECT_EQ(SoundCount, 16);
  ASSERT_EQ(MusicEngine->SoundCount, 17);
  for (int slot = 1; slot <= 17; ++slot) {
    SCOPED_TRACE(slot);
    MusicEngine->StopSegment(0);
    if (slot == 2) {
      EXPECT_EQ(MusicEngine->Sounds[1], nullptr);
      EXPECT_EQ(MusicEngine->PlaySegment(SOUND_PLAY_FLAGS, slot), E_FAIL);
      continue;
    }
    ASSERT_EQ(MusicEngine->PlaySegment(SOUND_PLAY_FLAGS, slot), S_OK);
    std::vector<std::int16_t> out(2 * MIX_RATE / 20);
    MixSoundOutput(out.data(), MIX_RATE / 20);
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 1000);
  }
}

// Without its font set the program cannot show its menus: the loading stops at step 98, names the
// file in a message box (on standard error where no box can be shown) and ends the program with a
// failure status, without a settings file.
class FatalLoading : public FrontEnd {
 protected:
  void ExpectEndWithMessage() {
    ExpectFailedStartUp(98, "The font set cannot be loaded: FONTS\\PLAIN3.H4P");
  }
};

TEST_F(FatalLoading, EmptiedFontPictureEndsTheProgramWithAMessageUnsaved) {
  std::ofstream("FONTS/PLAIN3.H4P", std::ios::trunc).flush();
  ExpectEndWithMessage();
}

TEST_F(FatalLoading, MissingFontPictureEndsTheProgramWithAMessageUnsaved) {
  fs::remove("FONTS/PLAIN3.H4P");
  ExpectEndWithMessage();
}

}  // namespace
}  // namespace frontend_test

// The level-set scan lists folders with "*.*", which takes names without a dot as on Windows.
TEST(FileMask, WindowsWildcards) {
  const struct {
    const char* name;
    const char* mask;
    bool match;
  } cases[] = {
      {"STANDARD", "*.*", true}, {"A.B", "*.*", true},    {"S1.H4V", "S*.H4V", true}, {"S1", "S*.*", true},
      {"X1", "S*.*", false},     {"s3.h4v", "S*.H4V", true}, {"S1.OGG", "S*.H4V", false}, {"AB", "A?", true},
      {"ABC", "A?", false},      {"", "*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

namespace frontend_test {
namespace {

// A settings save that fails keeps the old file whole.
TEST_F(FrontEnd, FailedSettingsSaveKeepsTheOldFile) {
  LoadProgress = 101;
  Language = 1;
  Menu->SaveSettings();
  ASSERT_TRUE(FileExists(SETTINGS_FILE));
  const auto before = fs::file_size(SETTINGS_FILE);
  // the temporary file cannot be made: a folder stands in its place
  fs::create_directory(std::string(SETTINGS_FILE) + ".tmp" + std::to_string(::getpid()));
  Language = 0;
  Menu->SaveSettings();
  ASSERT_TRUE(FileExists(SETTINGS_FILE));
  EXPECT_EQ(fs::file_size(SETTINGS_FILE), before);
  TStringList cfg;
  Encrypt->LoadStringList(SETTINGS_FILE, 1, cfg, DataKeyBase, false, true);
  ASSERT_GT(cfg.Count(), 1);
  EXPECT_EQ(cfg[1], "1");
}


// Files made unreadable as another user's files are: no access for anyone, and when the tests
// run as root, this thread's file access checked as user "nobody" (their folders open to all,
// so that a save could still replace them). Everything is given back at the end of the scope.
class TUnreadableFiles {
 public:
  explicit TUnreadableFiles(std::vector<fs::path> files) : files_(std::move(files)) {
    for (const fs::path& f : files_) {
      fs::permissions(f, fs::perms::none);
      fs::permissions(f.parent_path(), fs::perms::all);
    }
    if (::geteuid() == 0) ::setfsuid(kNobody);
  }
  ~TUnreadableFiles() {
    if (::geteuid() == 0) ::setfsuid(0);
    for (const fs::path& f : files_) fs::permissions(f, fs::perms::owner_read | fs::perms::owner_write);
  }
  // False where this machine cannot take the access away.
  bool Unreadable() const {
    for (const fs::path& f : files_)
      if (std::ifstream(f).good()) return false;
    return true;
  }

 private:
  static constexpr uid_t kNobody = 65534;
  std::vector<fs::path> files_;
};

std::string FileBytes(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Settings that are there but cannot be read are named on standard error, the start goes on
// with the defaults, and the saves at the end of the run leave both files as they are.
TEST_F(FrontEnd, SettingsThatCannotBeReadAreNamedAndNeverSavedOver) {
  TStringList player;
  for (const char* l : {"STANDARD", "3", "ALICE PLAYER", "0", "0"}) player.Add(l);
  Encrypt->SaveStringList("SKELVANE.CFG", 0, player, DataKeyBase, false, true);
  LoadProgress = 101;
  Language = 1;
  MusicVolume = 10;
  Menu->SaveSettings();  // FIRSTINT.CFG: German, a quiet music
  Language = 0;
  LoadProgress = 0;
  const std::vector<fs::path> files{fs::current_path() / "SKELVANE.CFG", fs::current_path() / "FIRSTINT.CFG"};
  const std::string before[] = {FileBytes(files[0]), FileBytes(files[1])};
  std::string err;
  {
    TUnreadableFiles unreadable(files);
    if (!unreadable.Unreadable()) GTEST_SKIP() << "file access cannot be taken away on this machine";
    ::testing::internal::CaptureStderr();
    LoadAll();
    ASSERT_EQ(GameState, GS_MENU);
    EXPECT_EQ(Language, 0);  // the defaults
    EXPECT_NE(PlayerName, "ALICE PLAYER");
    Menu->SaveSettings();  // what the end of the program saves
    MainGame->Finish();
    err = ::testing::internal::GetCapturedStderr();
  }
  for (int i = 0; i < 2; ++i) {
    const std::string name = files[i].filename().string();
    SCOPED_TRACE(name);
    EXPECT_EQ(FileBytes(files[i]), before[i]) << "saved over";
    EXPECT_NE(err.find(name + ": the file is there but cannot be read"), std::string::npos) << err;
    EXPECT_NE(err.find("Cannot create file \"" + name + "\". The file there could not be read"), std::string::npos) << err;
  }
}

// A record that cannot be read is named and kept when a new record of its level is saved.
TEST_F(FrontEnd, ARecordThatCannotBeReadIsNamedAndKept) {
  TStringList player;
  for (const char* l : {"STANDARD", "6", "ALICE PLAYER", "0", "0"}) player.Add(l);
  Encrypt->SaveStringList("SKELVANE.CFG", 0, player, DataKeyBase, false, true);
  const fs::path record = fs::current_path() / "LEVELS" / "STANDARD" / "HISCORE" / "6.REC";
  ASSERT_TRUE(fs::exists(record));
  const std::string before = FileBytes(record);
  std::string err;
  {
    TUnreadableFiles unreadable({record});
    if (!unreadable.Unreadable()) GTEST_SKIP() << "file access cannot be taken away on this machine";
    ::testing::internal::CaptureStderr();
    LoadAll();
    ASSERT_EQ(GameState, GS_MENU);
    ASSERT_EQ(Level.Number, 6);
    MainGame->SaveRecord();  // as a new record at the end of the level
    err = ::testing::internal::GetCapturedStderr();
  }
  EXPECT_EQ(FileBytes(record), before) << "saved over";
  EXPECT_NE(err.find("6.REC: the file is there but cannot be read"), std::string::npos) << err;
  EXPECT_NE(err.find("the record was not saved"), std::string::npos) << err;
}

}  // namespace
}  // namespace frontend_test
