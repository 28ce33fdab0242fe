// The menu screens over the loaded sample data: hit rectangles at two sizes, the German texts,
// the value texts and the information pages.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

class Screens : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartMenus();
  }
  void Show(std::uint8_t menu) {
    SetPreviousMenu(CurrentMenu);  // as a click or Escape leaving the screen notes it
    CurrentMenu = menu;
    MenuText->BuildMenu(true);
  }
};

TEST_F(Screens, MainMenuHitRectanglesAt800And1024) {
  struct Size {
    std::uint32_t w, h;
    float scale;
  } sizes[] = {{800, 600, 1.0f}, {1024, 768, 1.28f}};
  for (const Size& s : sizes) {
    SCOPED_TRACE(s.w);
    Engine->Width = s.w;
    Engine->Height = s.h;
    ScaleX = ScaleY = s.scale;
    FontScaleX = FontScaleY = s.scale;
    Show(MENU_MAIN);
    auto r = [&](double v) { return static_cast<std::int32_t>(std::nearbyint(v * s.scale)); };
    const double tops[7] = {0, 17, 99, 149, 199, 299, 249};
    for (int i = 1; i <= 6; ++i) {
      EXPECT_EQ(MenuLines[i].HitRect[0], r(496)) << i;
      EXPECT_EQ(MenuLines[i].HitRect[1], r(782)) << i;
      EXPECT_EQ(MenuLines[i].HitRect[2], r(tops[i])) << i;
      EXPECT_EQ(MenuLines[i].HitRect[3], r(tops[i] + 41)) << i;
    }
    EXPECT_EQ(MenuLines[12].HitRect[0], r(17));
    EXPECT_EQ(MenuLines[13].HitRect[3], r(218));
    EXPECT_EQ(MenuLines[1].Y, r(18));
    EXPECT_EQ(MenuLines[9].Y, r(579));
    // a point of the rectangle of "SETUP" away from its text hovers it
    Mouse.X = r(780);
    Mouse.Y = r(150);
    Menu->UpdateHover();
    EXPECT_EQ(HoveredLine, 3);
  }
}

TEST_F(Screens, MainMenuLines) {
  Show(MENU_MAIN);
  EXPECT_EQ(MenuLines[2].TargetMenu, MENU_LEVEL);
  EXPECT_EQ(MenuLines[3].TargetMenu, MENU_SETUP);
  EXPECT_EQ(MenuLines[4].TargetMenu, MENU_INFO);
  EXPECT_EQ(MenuLines[6].TargetMenu, MENU_INFO);
  EXPECT_EQ(MenuLines[9].LineType, 3);
  // several levelsets: the level line and the levelset line
  ASSERT_GE(LevelsetCount(), 2);
  EXPECT_EQ(MenuLines[8].Text, "LEVELSET: " + CurrentLevelsetName());
  EXPECT_EQ(MenuLines[8].LineType, 3);
  EXPECT_EQ(MenuLines[7].Y, 55);
  EXPECT_EQ(MenuLines[8].Y, 70);
  // the default player settings show the manual first
  EXPECT_TRUE(ShowManualFirst);
  EXPECT_EQ(MenuLines[1].TargetMenu, MENU_INFO);
  EXPECT_EQ(Mouse.Tint, 0xCCFF00FFu);
  EXPECT_NE(TextureSlot1.Texture, nullptr);
  EXPECT_NE(TextureSlot3.Texture, nullptr);
  // the arrows: "<" greyed on the first level, ">" a button while a next level exists
  LevelsetIndex = static_cast<std::uint8_t>(Sets.IndexOf("STANDARD"));
  MainGame->ScanLevels();
  ASSERT_GT(Level.LastNumber, 1);
  Level.Number = Level.FirstNumber;
  Show(MENU_MAIN);
  EXPECT_EQ(MenuLines[7].Text, "TUTORIAL");
  EXPECT_EQ(MenuLines[12].LineType, 2);
  EXPECT_EQ(MenuLines[13].LineType, 1);
  Level.Number = Level.LastNumber;
  Show(MENU_MAIN);
  EXPECT_EQ(MenuLines[13].LineType, 2);
  EXPECT_EQ(MenuLines[7].Text, "LEVEL " + std::to_string(Level.LastNumber));
}

TEST_F(Screens, GermanTextsOnEveryScreen) {
  Language = 1;
  struct Expect {
    std::uint8_t menu;
    int line;
    const char* text;
  } cases[] = {
      {MENU_MAIN, 1, "SPIEL STARTEN"},
      {MENU_MAIN, 3, "EINSTELLUNGEN"},
      {MENU_MAIN, 6, "DANKSAGUNG"},
      {MENU_SETUP, 1, "HAUPTMEN\xDC"},
      {MENU_SETUP, 9, "SPRACHE: DEUTSCH"},
      {MENU_SETUP, 8, "LAUTST\xC4RKE MUSIK: 80"},
      {MENU_SETUP, 6, "SOUND: AN"},
      {MENU_LEVEL, 1, "HAUPTMEN\xDC"},
      {MENU_LEVEL, 5, "STARTE SKELVANE"},
      {MENU_LEVEL, 11, "SPIELER: JOHN DOE"},
      {MENU_SET_SOLVED, 3, "SIE HABEN DAS LEVELSET GEL\xD6ST"},
      {MENU_SET_SOLVED, 4, "LEVELSET WECHSELN"},
      {MENU_LANGUAGE, 10, "CHOOSE LANGUAGE / W\xC4HLE SPRACHE:"},
      {MENU_QUIT, 1, "WIRKLICH BEENDEN?"},
      {MENU_QUIT, 3, "NEIN"},
  };
  for (const Expect& c : cases) {
    Show(c.menu);
    EXPECT_EQ(MenuLines[c.line].Text, c.text) << int(c.menu) << " line " << c.line;
  }
  InfoKind = INFO_CREDITS;
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[3].Text, "< SEITE");
  EXPECT_EQ(MenuLines[5].Text, "DANKSAGUNG");
  InfoKind = INFO_MANUAL;
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[4].Text, "WEITER");
  EXPECT_EQ(MenuLines[5].Text, "ANLEITUNG");
  // the help of a hovered German line, with its umlauts
  Show(MENU_MAIN);
  Mouse.X = MenuLines[2].X + 5;
  Mouse.Y = MenuLines[2].Y + 5;
  Menu->UpdateHover();
  EXPECT_EQ(HelpLines.Texts[2], "LEVEL AUSW\xC4HLEN, REKORDE ANZEIGEN");
  EXPECT_EQ(HelpLines.Texts[3], "LEVELSETS WECHSELN & SPIELERNAME \xC4NDERN");
}

TEST_F(Screens, UnknownIdBuildsAnEmptyScreen) {
  Show(MENU_MAIN);
  Show(37);
  for (int i = 1; i <= 25; ++i) {
    EXPECT_TRUE(MenuLines[i].Text.empty()) << i;
    EXPECT_EQ(MenuLines[i].LineType, 0) << i;
  }
  SettleMenu();  // draws the background only; nothing breaks
}

TEST_F(Screens, DisplayModeTexts) {
  const std::pair<const char*, const char*> cases[] = {
      {"9908000600", "WINDOW 800 X 600"},
      {"3210240768", "FULLSCREEN, 32 BIT 1024 X 768"},
      {"1606400480", "FULLSCREEN, 16 BIT 640 X 480"},
      {"3216001200", "FULLSCREEN, 32 BIT 1600 X 1200"},
      {"99", "WINDOW      X     "},  // a cut string shows what it has
  };
  for (const auto& [mode, text] : cases) EXPECT_EQ(DisplayModeText(mode), text) << mode;
  Modes.Add("3210240768");
  DisplayModeIndex = static_cast<std::uint16_t>(Modes.Count() - 1);
  Show(MENU_SETUP);
  EXPECT_EQ(MenuLines[2].Text, "SCREEN: FULLSCREEN, 32 BIT 1024 X 768");
  EXPECT_EQ(MenuLines[2].OptionCount, Modes.Count());
  EXPECT_EQ(MenuLines[2].Option, Modes.Count());
}

TEST_F(Screens, ValueTexts) {
  std::string t;
  ShadowsOn = true;
  ShadowsSupported = false;
  MenuText->GetValueText(VALUE_SHADOW, t);
  EXPECT_EQ(t, "OFF");
  SoundOn = true;
  SoundAvailable = false;
  Language = 1;
  MenuText->GetValueText(VALUE_SOUND, t);
  EXPECT_EQ(t, "AUS");
  MusicChoice = 0;
  MenuText->GetValueText(VALUE_MUSIC, t);
  EXPECT_EQ(t, "AUS");
  MusicChoice = 3;
  MenuText->GetValueText(VALUE_MUSIC, t);
  EXPECT_EQ(t, "RUHIGE STEINE");
  MusicChoice = 40;  // beyond the list
  MenuText->GetValueText(VALUE_MUSIC, t);
  EXPECT_EQ(t, "");
  Language = 0;
  // anti-aliasing: the pending type falls to the highest supported one below it
  MultiSample.Windowed[1] = MultiSample.Windowed[2] = MultiSample.Windowed[4] = true;
  MultiSample.Pending = 8;
  MenuText->GetValueText(VALUE_ANTIALIASING, t);
  EXPECT_EQ(t, "4-FOLD");
  EXPECT_EQ(MultiSample.Pending, 4);
  MultiSample.Windowed[1] = false;
  MenuText->GetValueText(VALUE_ANTIALIASING, t);
  EXPECT_EQ(t, "OFF");
  Language = 7;  // no name in the list
  MenuText->GetValueText(VALUE_LANGUAGE, t);
  EXPECT_EQ(t, "");
}

// Credits files of a given number of text lines, paged.
TEST_F(Screens, InfoPagingAtThePageBoundary) {
  auto credits = [](int lines) {
    TStringList l;
    l.Add("$FF0000");
    l.Add("65280");
    l.Add("$0000FF");
    for (int i = 0; i < lines; ++i) l.Add("-1 LINE " + std::to_string(i));
    Encrypt->SaveStringList("INFOS\\CREDITS0.TXT", 0, l, AssetKeyBase, false, true);
  };
  InfoKind = INFO_CREDITS;
  InfoPage = 0;
  credits(13);  // one full page: no page buttons
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[3].LineType, 2);
  EXPECT_EQ(MenuLines[4].LineType, 2);
  EXPECT_TRUE(MenuLines[3].Text.empty());
  EXPECT_EQ(MenuLines[17].Text, "LINE 12");
  EXPECT_EQ(MenuLines[5].Color, 0xFF0000);
  credits(14);  // one line on the second page
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[3].LineType, 2);
  EXPECT_EQ(MenuLines[4].LineType, 1);
  EXPECT_EQ(MenuLines[5].Y, 140);
  EXPECT_EQ(MenuLines[17].Y, 440);
  ClickLine(4);  // "PAGE >"
  EXPECT_EQ(InfoPage, 1);
  EXPECT_EQ(MenuLines[5].Text, "LINE 13");
  EXPECT_TRUE(MenuLines[6].Text.empty());
  EXPECT_EQ(MenuLines[3].LineType, 1);
  EXPECT_EQ(MenuLines[4].LineType, 2);
  // a page index past the end shows an empty page, and a damaged file a defined one
  InfoPage = 200;
  Show(MENU_INFO);
  for (int i = 5; i <= 17; ++i) EXPECT_TRUE(MenuLines[i].Text.empty());
  TStringList shortFile;
  shortFile.Add("not a colour");
  shortFile.Add("");
  shortFile.Add("$");
  shortFile.Add("-");
  shortFile.Add("-2");
  shortFile.Add("A3 X");
  Encrypt->SaveStringList("INFOS\\CREDITS0.TXT", 0, shortFile, AssetKeyBase, false, true);
  InfoPage = 0;
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[5].Text, "");
  EXPECT_EQ(MenuLines[6].Text, "");
  EXPECT_EQ(MenuLines[6].Color, 0xFFFFFF);  // colour 2 is no number: white
  EXPECT_EQ(MenuLines[7].Text, "X");
  fs::remove("INFOS/CREDITS0.TXT");
  fs::remove("INFOS/CREDITS1.TXT");
  Show(MENU_INFO);
  EXPECT_EQ(MenuLines[8].Text, "FILE NOT FOUND...");
}

TEST_F(Screens, ManualPagesToItsOkThatStartsTheGame) {
  // "START GAME" with the default settings opens the manual
  Show(MENU_MAIN);
  ClickLine(1);
  ASSERT_EQ(CurrentMenu, MENU_INFO);
  EXPECT_EQ(InfoKind, INFO_MANUAL);
  EXPECT_TRUE(ManualBeforeStart);
  EXPECT_EQ(MenuLines[5].Text, "HOW TO PLAY");
  for (int page = 1; page <= 3; ++page) {
    EXPECT_EQ(MenuLines[4].Text, "NEXT");
    ClickLine(4);
    EXPECT_EQ(InfoPage, page);
  }
  EXPECT_EQ(MenuLines[4].Text, "OK");
  EXPECT_EQ(MenuLines[4].TargetMenu, 0);
  // Escape does nothing while the game waits behind the manual
  KeyHit[1] = true;
  Menu->HandleEscape();
  KeyHit[1] = false;
  EXPECT_EQ(CurrentMenu, MENU_INFO);
  ClickLine(4);
  EXPECT_FALSE(ManualBeforeStart);
  EXPECT_FALSE(ShowManualFirst);
  EXPECT_EQ(InfoKind, 0);
}

}  // namespace
}  // namespace frontend_test
