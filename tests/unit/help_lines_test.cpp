// The help lines: stacking at the bottom, horizontal layout, drawing with the sample font set,
// and the texts of hovered buttons.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/unit/frontend_fixture.h"

namespace frontend_test {
namespace {

// Every test starts on a freshly started menu, because the tests below use Menu, HelpLines and
// MenuText without creating them.
class HelpLinesTest : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    StartMenus();
  }
};

TEST_F(HelpLinesTest, StackedAtTheBottomAndCentred) {
  HelpLines.Texts[3] = "SETUP GRAPHICS AND SOUND";
  Menu->LayoutHelpLines("1-2,2-2,3-2,");
  const std::int32_t h = HelpLines.Height[3];
  ASSERT_GT(h, 0);
  Menu->ResetHelpLines();
  EXPECT_EQ(HelpLines.Y[3], 595 - h);
  EXPECT_EQ(HelpLines.Y[2], HelpLines.Y[3] - HelpLines.Height[2]);
  EXPECT_TRUE(HelpLines.Texts[3].empty());
  EXPECT_EQ(HelpLines.Color[3], TextStyles[HelpLines.Style].HoverColor);
  EXPECT_EQ(HelpLines.Visibility, 0);
  // centred: half the width the tighter drawing saves moves it right
  HelpLines.Texts[3] = "SETUP GRAPHICS AND SOUND";
  // The reset emptied the text, so it is set again and laid out before width and position are
  // compared.
  Menu->LayoutHelpLines("3-2,");
  const std::int32_t L = 24, w = HelpLines.Width[3];
  EXPECT_EQ(HelpLines.X[3], static_cast<std::int32_t>(std::nearbyint((800 - w) / 2 - (L * HelpLines.Spacing) / 2)));
  EXPECT_EQ(HelpLines.TextLength[3], L);
  // left and right aligned
  Menu->LayoutHelpLines("3C2,");
  // Capital letters are left-aligned columns of 1/26 of the screen counted from A: C is column 2,
  // so 800 / 26 * 2 = 61.5 becomes 62. A lower-case a puts the line against the right edge
  // instead.
  EXPECT_EQ(HelpLines.X[3], static_cast<std::int32_t>(std::nearbyint(800.0 / 26 * 2)));
  Menu->LayoutHelpLines("3a2,");
  EXPECT_EQ(HelpLines.X[3], 800 - w);
  // a help text wider than the screen starts at 0; bad tokens change nothing
  HelpLines.Texts[1] = std::string(200, 'W');
  Menu->LayoutHelpLines("1-2,");
  // Plain centring would give a negative X for a line wider than 800, so the start is held at 0.
  EXPECT_EQ(HelpLines.X[1], 0);
  EXPECT_GT(HelpLines.Width[1], 800);
  const THint before = HelpLines;
  Menu->LayoutHelpLines("4-2,1-9,,x,1-,");
  EXPECT_EQ(HelpLines.X[1], before.X[1]);
  EXPECT_EQ(HelpLines.Font[1], before.Font[1]);
}

TEST_F(HelpLinesTest, BottomLineAt1024By768) {
  Engine->Width = 1024;
  Engine->Height = 768;
  // 1024 / 800 and 768 / 600 are both 1.28. The scales are set by hand along with the engine size,
  // and the bottom edge moves to 595 * 1.28 = 761.6, rounded to 762.
  ScaleX = ScaleY = FontScaleX = FontScaleY = 1.28f;
  HelpLines.Texts[3] = "X";
  Menu->LayoutHelpLines("3-2,");
  Menu->ResetHelpLines();
  EXPECT_EQ(HelpLines.Y[3], static_cast<std::int32_t>(std::nearbyint(595 * 1.28)) - HelpLines.Height[3]);
}

TEST_F(HelpLinesTest, DrawnGlyphByGlyphWithTheirAlpha) {
  RecordSprites();
  HelpLines.Texts[3] = "AbC";  // the lower-case b has no glyph: skipped, the pen stays
  Menu->LayoutHelpLines("3-2,");
  HelpLines.Visibility = 0;
  Menu->DrawHelpLines();
  EXPECT_TRUE(Recorder.draws.empty());  // invisible
  HelpLines.Visibility = 100.4f;
  HelpLines.Style = 0;  // fades: the alpha is the visibility
  Menu->DrawHelpLines();
  ASSERT_EQ(Recorder.draws.size(), 2u);
  // The alpha is the top byte of the colour, and 100.4 arrives there as 100.
  EXPECT_EQ(Recorder.draws[0].color >> 24, 100u);
  EXPECT_EQ(Recorder.draws[0].x, HelpLines.X[3]);
  const TFontMetrics& fm = Fonts[2];
  const std::uint8_t a = Menu->GlyphIndex('A');
  // The skipped b adds no advance, so the second sprite, the C, stands exactly one A further
  // right. That step is the glyph's width in the font plus the spacing terms.
  const double advance = fm.Boundaries[a + 1] - fm.Boundaries[a] + fm.LetterSpacing - BaseLetterSpacing +
                         FontSpacingAdjust[2] + HelpLines.Spacing;
  EXPECT_EQ(Recorder.draws[1].x, HelpLines.X[3] + std::nearbyint(advance));
  // The recorder keeps adding draws, so it is emptied for the count of 2 to cover the second pass
  // alone.
  Recorder.draws.clear();
  HelpLines.Style = 1;  // does not fade: opaque
  Menu->DrawHelpLines();
  ASSERT_EQ(Recorder.draws.size(), 2u);
  EXPECT_EQ(Recorder.draws[0].color >> 24, 255u);
}

TEST_F(HelpLinesTest, TextsOfHoveredButtons) {
  // Language 0 is English and 1 German. Umlauts are single bytes written as hex escapes; this
  // works because the letter after each is no hex digit, which the escape would otherwise swallow.
  // The last two rows are buttons without a help text.
  const struct {
    std::uint8_t menu;
    int line;
    std::uint8_t language;
    const char* l1;
    const char* l2;
    const char* l3;
  } cases[] = {
      {MENU_MAIN, 1, 0, "", "", "START SKELVANE"},
      {MENU_MAIN, 1, 1, "", "", "SKELVANE STARTEN"},
      {MENU_MAIN, 6, 0, "", "", "CREDITS FOR PEOPLE WHO WORKED ON THE GAME"},
      {MENU_MAIN, 6, 1, "", "AUFLISTUNG DERJENIGEN,", "DIE AN DEM SPIEL MITGEWIRKT HABEN"},
      {MENU_SETUP, 3, 1, "ANTI-ALIASING QUALIT\xC4T EINSTELLEN.", "JE H\xD6HER DER WERT, DESTO BESSER WERDEN DIE KANTEN GEGL\xC4TTET,",
       "ABER DESTO LANGSAMER WIRD DER PC. AUF \xC4LTEREN SYSTEMEN DEAKTIVIEREN!"},
      {MENU_LEVEL, 5, 0, "", "", "START SKELVANE"},
      {MENU_LEVEL, 11, 1, "", "", "KLICKEN UND SPIELERNAME EINGEBEN"},
      {MENU_LANGUAGE, 1, 0, "", "", ""},
      {MENU_QUIT, 2, 0, "", "", ""},
  };
  for (const auto& c : cases) {
    Language = c.language;
    CurrentMenu = c.menu;
    MenuText->BuildMenu(true);
    for (TLine& l : MenuLines) l.Hovered = false;
    MenuLines[c.line].Hovered = true;
    // Clears what the previous row left, so that the rows expecting empty texts start from empty
    // ones.
    Menu->ResetHelpLines();
    MenuText->UpdateHelpText();
    SCOPED_TRACE(std::to_string(c.menu) + " line " + std::to_string(c.line));
    EXPECT_EQ(HelpLines.Texts[1], c.l1);
    EXPECT_EQ(HelpLines.Texts[2], c.l2);
    EXPECT_EQ(HelpLines.Texts[3], c.l3);
  }
}

}  // namespace
}  // namespace frontend_test
