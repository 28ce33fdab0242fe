// A damaged picture is named on standard error with the reason, wherever the program loads it
// (loading sequence, cursor, menu backgrounds and pictures, sky box), and the program goes on
// without it: the menus come, and START GAME reaches play.
#include <gtest/gtest.h>

#include <string>

#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

using DamagedPictures = FrontEnd;

// The picture's first bytes only, enciphered as before: its header still says what it is, its
// pixels are gone.
void Truncate(const std::string& name) {
  TMemoryStream picture;
  Encrypt->LoadFile(name, AssetKeyBase, picture);
  ASSERT_GT(picture.Size(), 64u) << name;
  picture.Memory.resize(64);
  Encrypt->SaveFile(name, AssetKeyBase, picture);
}

TEST_F(DamagedPictures, EachIsNamedWithTheReasonAndTheGameGoesOn) {
  const struct {
    const char* what;
    const char* name;  // as the program asks for it
  } cases[] = {
      {"splash picture", "GRAPHICS\\SPLASH.H4G"},
      {"progress-bar cover", "GRAPHICS\\SPLASHB.H4G"},
      {"cursor picture", "GRAPHICS\\CURSOR.H4P"},
      {"main menu background", "GRAPHICS\\M-1.H4G"},
      {"level preview", "LEVELS\\STANDARD\\1.H4G"},
      {"level preview corner", "GRAPHICS\\CORNER.H4P"},
      {"sky-box face", "TEXTURES\\SKYBOX\\DEFAULTE.H4G"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    TStringList one;
    one.Add("ENGLISH");
    Encrypt->SaveStringList("LANGS.TXT", 0, one, AssetKeyBase, false, true);
    Truncate(c.name);
    fs::remove("SKELVANE.CFG");  // a first start: level 1 and its preview, the manual first
    ::testing::internal::CaptureStderr();
    StartMenus();
    const std::string menus = ::testing::internal::GetCapturedStderr();
    const std::string said =
        std::string("skelvane: ") + c.name +
        ": the picture cannot be loaded: the picture is damaged or of a kind that cannot be read\n";
    EXPECT_NE(menus.find(said), std::string::npos) << menus;
    ASSERT_EQ(GameState, GS_MENU);
    ASSERT_EQ(CurrentMenu, MENU_MAIN);
    EXPECT_NE(FontTexture.Texture, nullptr);
    PlayFromMainMenu();
    EXPECT_EQ(GameState, GS_PLAY);
    EXPECT_EQ(LevelLoadError, "");
  }
}

// The theme's own textures and the font set say why as well.
TEST_F(DamagedPictures, ThemeTextureGivesTheReason) {
  Truncate("TEXTURES\\PARTICLE.H4P");
  ::testing::internal::CaptureStderr();
  LoadAll();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("TEXTURES\\PARTICLE.H4P: the picture cannot be made into a texture: the picture is "
                     "damaged or of a kind that cannot be read"),
            std::string::npos)
      << err;
  EXPECT_EQ(GameState, GS_MENU);
}

}  // namespace
}  // namespace frontend_test
