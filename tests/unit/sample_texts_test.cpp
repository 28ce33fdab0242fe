// The texts of the sample data as the game lays them out with the sample font set, in both
// languages at 800 x 600: every character has a glyph, every level message fits the message
// frame, every big hint line its picture, every menu, info and help line the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "game/u_MainGame_internal.h"
#include "tests/unit/frontend_fixture.h"
#include "tools/mkdata/mkdata.h"

namespace frontend_test {
namespace {

constexpr int kWindowWidth = 800;
constexpr int kMargin = 4;  // design pixels a text keeps from the edge of what holds it
// The big hint picture: design x 250, 300 wide, inside a rim of 4.
constexpr int kHintLeft = 250, kHintWidth = 300, kHintRim = 4;
// Where the menu drawing puts the level preview: small on the main menu, large on the level
// screen (design pixels).
constexpr TArtRect kMainPreview{19, 19, 219, 169}, kLevelPreview{250, 104, 550, 329};
// The longest player name: fifteen of the widest letter. The record holder stands right-aligned
// beside the preview, in the room the screen's layout leaves it (240 design pixels): a name of
// fifteen ordinary letters.
const std::string kLongestName(MAX_PLAYER_NAME, 'W');
const std::string kLongHolderName = "KATHARINASCHMID";

class SampleTexts : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartMenus();
    LanguageCount = 2;
  }

  // Every character of a text has a glyph of the font set.
  ::testing::AssertionResult Drawable(const std::string& text) {
    for (char c : text)
      if (Menu->GlyphIndex(c) == 255)
        return ::testing::AssertionFailure() << "\"" << text << "\" has the character " << int(static_cast<unsigned char>(c))
                                             << " ('" << c << "'), which the font set has no glyph for";
    return ::testing::AssertionSuccess();
  }
  // A laid-out line lies within left .. right (design pixels at 800 x 600).
  static ::testing::AssertionResult Within(const TLine& l, int left, int right) {
    if (l.X >= left && l.X + l.Width <= right) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\"" << l.Text << "\" spans " << l.X << " .. " << l.X + l.Width
                                         << ", outside " << left << " .. " << right;
  }
  // Every line of the screen now built stands on the band of its background picture and keeps
  // clear of the pictures: the background's own (menu art of the sample data) and the level
  // preview the menu drawing puts on the screen.
  // The main menu's level arrows stand beside the preview, off the band, by the screen's layout.
  void CheckArt(const std::string& where, int art, const std::vector<TArtRect>& more = {},
                const std::set<int>& offBand = {}) {
    SCOPED_TRACE(where);
    const TMenuArt a = SampleMenuArt(art);
    std::vector<TArtRect> pictures = a.Pictures;
    pictures.insert(pictures.end(), more.begin(), more.end());
    int checked = 0;
    for (int i = 1; i <= MenuLineCount; ++i) {
      const TLine& l = MenuLines[i];
      if (l.Text.empty() || l.LineType == 0 || l.Width <= 0) continue;
      ++checked;
      if (a.Band.Right > a.Band.Left && offBand.count(i) == 0) {
        EXPECT_TRUE(Within(l, static_cast<int>(a.Band.Left), static_cast<int>(a.Band.Right))) << "line " << i << " on its band";
      }
      for (const TArtRect& p : pictures) {
        const bool apart = l.X + l.Width + kMargin <= p.Left || l.X >= p.Right + kMargin || l.Y + l.Height + kMargin <= p.Top ||
                           l.Y >= p.Bottom + kMargin;
        EXPECT_TRUE(apart) << "line " << i << " \"" << l.Text << "\" at " << l.X << ", " << l.Y << " (" << l.Width << " x "
                           << l.Height << ") covers the picture " << p.Left << ".." << p.Right << ", " << p.Top << ".."
                           << p.Bottom;
      }
    }
    EXPECT_GT(checked, 0);
  }
  // The lines of the menu screen now built, and the help lines of each of them hovered.
  void CheckScreen(const std::string& where) {
    SCOPED_TRACE(where);
    const std::uint8_t count = MenuLineCount;
    for (int i = 1; i <= count; ++i) {
      const TLine& l = MenuLines[i];
      if (l.Text.empty()) continue;
      EXPECT_TRUE(Drawable(l.Text)) << "line " << i;
      EXPECT_TRUE(Within(l, 0, kWindowWidth)) << "line " << i;
    }
    for (int i = 1; i <= count; ++i) {
      for (TLine& l : MenuLines) l.Hovered = false;
      MenuLines[i].Hovered = true;
      Menu->ResetHelpLines();
      MenuText->UpdateHelpText();
      for (int h = 1; h <= 3; ++h) {
        if (HelpLines.Texts[h].empty()) continue;
        EXPECT_TRUE(Drawable(HelpLines.Texts[h])) << "help of line " << i;
        // drawn tighter than measured: each advance by the help lines' spacing
        const int right = HelpLines.X[h] + HelpLines.Width[h] + HelpLines.Spacing * (HelpLines.TextLength[h] - 1);
        EXPECT_TRUE(HelpLines.X[h] >= 0 && right <= kWindowWidth)
            << "help of line " << i << " \"" << HelpLines.Texts[h] << "\" spans " << HelpLines.X[h] << " .. " << right;
      }
    }
    for (TLine& l : MenuLines) l.Hovered = false;
  }
  void Build(std::uint8_t menu) {
    CurrentMenu = menu;
    MenuText->BuildMenu(true);
  }
  // HOW TO PLAY and CREDITS opened from the main menu, and each of their pages reached through
  // NEXT (the last page of the credits has none): Check(entry) on each; at least two pages each.
  void ForEachInfoPage(const std::function<void(int)>& Check) {
    for (int entry : {4, 6}) {
      Build(MENU_MAIN);
      SettleMenu();
      ClickLine(entry);
      ASSERT_EQ(CurrentMenu, MENU_INFO);
      std::set<int> pages;
      while (CurrentMenu == MENU_INFO && pages.insert(InfoPage).second) {
        Check(entry);
        if (MenuLines[4].Text.empty()) break;
        ClickLine(4);
      }
      EXPECT_GE(pages.size(), 2u) << "info " << entry;
    }
  }
  // The levels of the current levelset, each chosen on the level-and-player screen.
  void CheckLevelScreens(const std::string& set) {
    MainGame->ScanLevels();
    for (int n = Level.FirstNumber; n <= Level.LastNumber; ++n) {
      Level.Number = static_cast<std::int16_t>(n);
      MainGame->LoadLevel(true);
      ASSERT_EQ(LevelLoadError, "") << set << " " << n;
      EXPECT_TRUE(Drawable(Level.Title)) << set << " " << n;
      EXPECT_TRUE(Drawable(RecordHolders[n])) << set << " " << n;
      Build(MENU_LEVEL);
      CheckScreen(set + " level " + std::to_string(n));
      Build(MENU_MAIN);
      CheckScreen(set + " main menu at level " + std::to_string(n));
    }
  }
};

TEST_F(SampleTexts, MenuInfoAndHelpLinesFitTheWindowInBothLanguages) {
  for (std::uint8_t language : {0, 1}) {
    Language = language;
    SCOPED_TRACE("language " + std::to_string(language));
    for (std::uint8_t menu : {MENU_MAIN, MENU_SETUP, MENU_SET_SOLVED, MENU_LANGUAGE, MENU_QUIT}) {
      Build(menu);
      CheckScreen("menu " + std::to_string(menu));
    }
    // Every music name on the setup screen, stepped through as the player clicks.
    Build(MENU_SETUP);
    SettleMenu();
    for (int i = 0; i < MusicCount + 2; ++i) {  // off, random and each name, round once
      ClickLine(7);
      CheckScreen("setup with music " + std::to_string(MusicChoice));
    }
    for (int s = 0; s < Levelsets->Count(); ++s) {
      LevelsetIndex = static_cast<std::uint8_t>(s);
      MainGame->LoadBests();
      CheckLevelScreens((*Levelsets)[s]);
    }
    // The manual and the credits, page by page through NEXT.
    ForEachInfoPage([&](int entry) { CheckScreen("info " + std::to_string(entry) + " page " + std::to_string(InfoPage)); });
  }
}

// The screens on their sample backgrounds, with the longest name as player (its name being typed)
// and a long one as record holder, the longest display mode, each level of each set (each with a
// preview picture of its own or of its number) and each page of the manual and the credits.
TEST_F(SampleTexts, MenuLinesStandOnTheirBandAndClearOfThePicturesAtTheLongestName) {
  Modes.Add("3219201200");
  PlayerName = kLongestName;
  for (std::uint8_t language : {0, 1}) {
    Language = language;
    SCOPED_TRACE("language " + std::to_string(language));
    Build(MENU_MAIN);
    SettleMenu();
    ClickLine(3);  // SETUP
    ASSERT_EQ(CurrentMenu, MENU_SETUP);
    for (int m = 0; m < Modes.Count(); ++m) {
      ClickLine(2);  // the next display mode
      CheckArt("setup " + MenuLines[2].Text, MENU_SETUP);
    }
    for (std::uint8_t menu : {MENU_SET_SOLVED, MENU_LANGUAGE, MENU_QUIT}) {
      Build(menu);
      CheckArt("menu " + std::to_string(menu), menu);
    }
    for (int s = 0; s < Levelsets->Count(); ++s) {
      LevelsetIndex = static_cast<std::uint8_t>(s);
      MainGame->ScanLevels();
      for (int n = Level.FirstNumber; n <= Level.LastNumber; ++n) {
        const std::string where = (*Levelsets)[s] + " level " + std::to_string(n);
        Level.Number = static_cast<std::int16_t>(n);
        MainGame->LoadLevel(true);
        EXPECT_NE(LevelPreviewName(), "LEVELS\\NA.H4G") << where << ": the missing-picture box as its preview";
        BestScores[n] = 65535;
        RecordHolders[n] = kLongHolderName;
        Build(MENU_LEVEL);
        SettleMenu();
        ClickLine(11);  // the name entry: the name with its cursor mark
        ASSERT_TRUE(NameEntryActive) << where;
        EXPECT_EQ(MenuLines[11].Text, PlayerLineText(true)) << where;
        CheckArt(where, MENU_LEVEL, {kLevelPreview});
        ClickLine(11);  // the entry ends
        Build(MENU_MAIN);
        CheckArt(where + " main menu", MENU_MAIN, {kMainPreview}, {12, 13});
        BestScores[n] = 0;
        RecordHolders[n].clear();
      }
    }
    // HOW TO PLAY, CREDITS: the first page on its picture, the others on the plain one.
    ForEachInfoPage([&](int entry) {
      CheckArt("info " + std::to_string(entry) + " page " + std::to_string(InfoPage), InfoPage == 0 ? MENU_INFO : 0);
    });
  }
}

TEST_F(SampleTexts, LevelMessagesFitTheirFrameAndBigHintLinesTheirPicture) {
  std::vector<std::string> sets;
  for (int s = 0; s < Levelsets->Count(); ++s) sets.push_back((*Levelsets)[s]);
  int messages = 0, hints = 0;
  for (std::size_t s = 0; s < sets.size(); ++s) {
    LevelsetIndex = static_cast<std::uint8_t>(s);
    MainGame->ScanLevels();
    const std::int16_t first = Level.FirstNumber, last = Level.LastNumber;
    for (int n = first; n <= last; ++n)
      for (std::uint8_t language : {0, 1}) {
        const std::string where = sets[s] + " " + std::to_string(n) + " language " + std::to_string(language);
        SCOPED_TRACE(where);
        Language = language;
        Level.Number = static_cast<std::int16_t>(n);
        MainGame->LoadLevel(true);
        ASSERT_EQ(LevelLoadError, "");
        EXPECT_TRUE(Drawable(Level.Title));
        MainGame->LoadTheme(true, false, false);  // the panel layout of the level's theme
        ASSERT_EQ(PanelLayoutError, "");
        const std::uint8_t b[3] = {static_cast<std::uint8_t>(MessageCounts[0] / LanguageCount),
                                   static_cast<std::uint8_t>(MessageCounts[1] / LanguageCount),
                                   static_cast<std::uint8_t>(MessageCounts[2] / LanguageCount)};
        for (std::uint8_t kind = 1; kind <= 3; ++kind)
          for (int i = 0; i < b[kind - 1]; ++i) {
            // Start messages as a tutorial step shows them, failures by their reason; a level's
            // solved group holds one message per language.
            Tutorial.Active = kind == 1;
            Tutorial.MessageIndex = static_cast<std::uint8_t>(i);
            FailReason = static_cast<std::uint8_t>(i);
            RandomFailureMessage = false;
            if (kind == 2) {
              ASSERT_EQ(b[1], 1);
            }
            MainGame->ShowGameMessage(kind);
            MainGame->LayoutMessageLines();
            Menu->LayoutItemsX("7-20,8-20,9-20,");
            const int m = MessageLayout;
            const int left = PanelLayout.BoxX[m] + kMargin;
            const int right = PanelLayout.BoxX[m] + PanelLayout.BoxRight[m] - PanelLayout.BoxLeft[m] - kMargin;
            for (int k = 1; k <= MessageLineCount; ++k) {
              ++messages;
              EXPECT_TRUE(Drawable(MenuLines[6 + k].Text)) << "kind " << int(kind) << " message " << i;
              EXPECT_TRUE(Within(MenuLines[6 + k], left, right)) << "kind " << int(kind) << " message " << i;
              const int top = PanelLayout.BoxY[m], bottom = top + PanelLayout.BoxBottom[m] - PanelLayout.BoxTop[m];
              EXPECT_TRUE(MenuLines[6 + k].Y >= top + kMargin && MenuLines[6 + k].Y + MenuLines[6 + k].Height <= bottom - kMargin)
                  << "\"" << MenuLines[6 + k].Text << "\" rows " << MenuLines[6 + k].Y << " .. "
                  << MenuLines[6 + k].Y + MenuLines[6 + k].Height << ", outside " << top << " .. " << bottom;
            }
          }
        Tutorial.Active = false;
        // The level's big hint page, as the hint frame lays it out.
        if (Level.BigHint > 0) {
          main_game_internal::BeginBigHintPage();  // read anew, as in the page's first frame
          MainGame->LoadBigHint();
          for (int k = 1; k <= 4; ++k) {
            ++hints;
            EXPECT_TRUE(Drawable(MenuLines[k].Text)) << "big hint line " << k;
            EXPECT_TRUE(Within(MenuLines[k], kHintLeft + kHintRim + kMargin, kHintLeft + kHintWidth - kHintRim - kMargin))
                << "big hint line " << k;
          }
        }
      }
  }
  EXPECT_GT(messages, 300);
  EXPECT_GT(hints, 8);
}

}  // namespace
}  // namespace frontend_test
