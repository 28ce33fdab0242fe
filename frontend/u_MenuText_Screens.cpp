// The menu screens: each builder writes its lines' texts in the current language, hands the
// layout strings to the line table and sets what the strings cannot say (offsets, spacing, hit
// rectangles, option counts, the cursor tint, the pictures).
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_texture.h"
#include "engine/vx_engine.h"
#include "frontend/u_CheckSystem.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_MenuText_internal.h"
#include "frontend/u_Menu_internal.h"
#include "game/u_MainGame.h"
#include "platform/vcl/vcl_files.h"

// Fills the line table for the screen in CurrentMenu. BuildMenu clears the table, calls one
// builder, starts the background, and then gives the lines their sounds and resting style values.
// A builder writes texts first, then passes layout strings through Layout or straight to Menu, and
// last sets fields those strings leave open, such as option counts. Setting lines hold one-based
// options over zero-based settings, which the line actions turn back. The texts, states and hit
// rectangles are fixed at build time, so a changed level, setting or screen scale shows after the
// next build.
TMenuText* MenuText = nullptr;
std::uint8_t InfoKind = 0;
std::uint8_t InfoPage = 0;
std::uint8_t ClickedLineFont = 0;

// A language other than 0 and 1 gets an empty text, so a setting line then shows its value without
// a label.
std::string InLanguage(const char* English, const char* German) {
  if (Language == 0) return English;
  if (Language == 1) return German;
  return "";
}

std::string CurrentLevelsetName() {
  // Guards both a list that was not created and an index past its end.
  if (!Levelsets || LevelsetIndex >= Levelsets->Count()) return "";
  return (*Levelsets)[LevelsetIndex];
}

// The cap keeps list positions within the byte that LevelsetIndex holds.
int LevelsetCount() { return Levelsets ? std::min(Levelsets->Count(), 255) : 0; }

// Type 2 also selects the greyed click sound in BuildMenu, so this must run before the sounds are
// given out and after DefineItems has set up the line.
void Grey(int line) {
  MenuLines[line].LineType = 2;
  MenuLines[line].Style = 2;
}

namespace {

void SetText(int line, const std::string& text, std::int32_t xOffset, std::int32_t spacing) {
  MenuLines[line].Text = text;
  MenuLines[line].XOffset = xOffset;
  MenuLines[line].Spacing = spacing;
}

// A hit rectangle in design pixels, stored in screen pixels.
void SetHitRect(int line, double left, double right, double top, double bottom) {
  std::int32_t* r = MenuLines[line].HitRect;
  // Scaled once and stored: at a ScaleX of 1.5 a left edge of 496 becomes 744. After a change of
  // scale the screen has to be built again.
  r[0] = RoundToInt(left * ScaleX);
  r[1] = RoundToInt(right * ScaleX);
  r[2] = RoundToInt(top * ScaleY);
  r[3] = RoundToInt(bottom * ScaleY);
}

// An empty string skips its step, which lets a builder add lines that depend on the state in
// further calls.
void Layout(const std::string& x, const std::string& y, const std::string& define) {
  if (!x.empty()) Menu->LayoutItemsX(x);
  if (!y.empty()) Menu->LayoutItemsY(y);
  if (!define.empty()) Menu->DefineItems(define);
}

// A picture of the menus; a missing or unreadable one is named and leaves the slot as the loader
// leaves it.
void LoadMenuPicture(const std::string& name, TVXTexture& slot) { LoadTextureOrReport(name, 1, slot, AssetKeyBase); }

// The level's preview and the corner over it, on both screens that show the level.
void LoadLevelPictures() {
  LoadMenuPicture(LevelPreviewName(), TextureSlot1);
  LoadMenuPicture("GRAPHICS\\CORNER.H4P", TextureSlot3);
}

// The start line (a button line of font 1): greyed while the level is locked, and leading
// through the manual first when that is asked for.
void DefineStartLine(int line) {
  const std::string ln = "0" + std::to_string(line);
  // Tested first, so a locked level stays greyed even when the manual is due.
  if (Level.Number > HighestUnlockedLevel) {
    Menu->DefineItems(ln + "2-A0100,");
  } else if (ShowManualFirst) {
    // The last two digits name the screen a click leads to: 11 is the information screen, 00 stays
    // without a target because StartGame takes over.
    Menu->DefineItems(ln + "1-A0111,");
    ManualBeforeStart = true;
  } else {
    Menu->DefineItems(ln + "1-A0100,");
  }
}

std::string MainMenuText(int line) {
  switch (line) {
    case 1: return InLanguage("START GAME", "SPIEL STARTEN");
    case 2: return InLanguage("LEVEL & PLAYER", "LEVEL & SPIELER");
    case 3: return InLanguage("SETUP", "EINSTELLUNGEN");
    case 4: return InLanguage("HOW TO PLAY", "ANLEITUNG");
    case 5: return InLanguage("EXIT", "EXIT");
    default: return InLanguage("CREDITS", "DANKSAGUNG");
  }
}

void BuildMainMenu() {
  for (int i = 1; i <= 6; ++i) SetText(i, MainMenuText(i), 240, -3);
  SetText(7, Level.Number < 1 ? "TUTORIAL" : "LEVEL " + std::to_string(Level.Number), 240, -4);
  SetText(8, "LEVELSET: " + CurrentLevelsetName(), 240, -4);
  SetText(9, "VERSION 1.08", -6, -4);
  SetText(12, "<", 0, 0);
  SetText(13, ">", 0, 0);
  Layout("1-11,2-11,3-11,4-11,5-11,6-11,9a20,12B01,13D01,", "1018,2102,3152,4202,5302,6252,9579,12175,13175,",
         "021-A0104,031-A0102,041-A0111,051-A0100,061-A0111,093-A0000,");
  Menu->SetWrapItems("1,2,");
  if (LevelsetCount() <= 1)
    Layout("7-20,", "7061,", "073-A0000,");
  else
    Layout("7-20,8-20,", "7055,8070,", "073-A0000,083-A0000,");
  DefineStartLine(1);
  Menu->DefineItems(Level.Number == Level.FirstNumber ? "122-A0101," : "121-A0101,");
  Menu->DefineItems(Level.Number < Level.LastNumber ? "131-A0101," : "132-A0101,");
  const double tops[6] = {17, 99, 149, 199, 299, 249};
  for (int i = 1; i <= 6; ++i) SetHitRect(i, 496, 782, tops[i - 1], tops[i - 1] + 41);
  SetHitRect(12, 17, 60, 175, 218);
  SetHitRect(13, 76, 119, 175, 218);
  // The quit question sets another tint, so the main menu puts its own back.
  Mouse.Tint = 0xCCFF00FFu;
  LoadLevelPictures();
}

void BuildSetup() {
  std::string v;
  auto value = [&v](std::uint8_t code) {
    MenuText->GetValueText(code, v);
    // Returns a copy, so refilling v for the next setting leaves earlier texts alone.
    return v;
  };
  MenuLines[1].Text = InLanguage("MAIN MENU", "HAUPTMEN\xDC");
  MenuLines[2].Text = InLanguage("SCREEN: ", "BILDSCHIRM: ") + value(VALUE_SCREEN);
  MenuLines[3].Text = InLanguage("ANTI-ALIASING: ", "ANTI-ALIASING: ") + value(VALUE_ANTIALIASING);
  MenuLines[4].Text = InLanguage("SHADOW: ", "SCHATTEN: ") + value(VALUE_SHADOW);
  MenuLines[6].Text = InLanguage("SOUND: ", "SOUND: ") + value(VALUE_SOUND);
  if (MusicCount > 0) {
    MenuLines[7].Text = InLanguage("MUSIC: ", "MUSIK: ") + value(VALUE_MUSIC);
    MenuLines[8].Text = InLanguage("VOLUME MUSIC: ", "LAUTST\xC4RKE MUSIK: ") + std::to_string(MusicVolume * 2 + 2);
  }
  MenuLines[9].Text = InLanguage("LANGUAGE: ", "SPRACHE: ") + value(VALUE_LANGUAGE);
  MenuLines[10].Text = OnlyDefaultGraphics ? InLanguage("ONLY DEFAULT GRAPHICS: ON", "NUR STANDARD-GRAFIK: AN")
                                           : InLanguage("ONLY DEFAULT GRAPHICS: OFF", "NUR STANDARD-GRAFIK: AUS");
  for (int i = 1; i <= 10; ++i) MenuLines[i].Spacing = -3;
  Layout("1-01,2-11,3-11,", "1055,2135,3175,", "011-A0101,021-A0002,");
  Layout("4-11,5-11,6-11,7-11,8-11,9-11,10-11,", "4215,5295,6315,10255,", "051-A0102,061-A0202,101-A0102,");
  Menu->DefineItems(ShadowsSupported ? "041-A0102," : "042-A0000,");
  const std::string mode = CurrentDisplayMode();
  const bool windowed = IsWindowedMode(mode);
  const bool anyType = windowed ? MultiSample.Windowed[1] : MultiSample.Fullscreen[1];
  Menu->DefineItems(anyType ? "031-A0102," : "032-A0000,");
  MenuLines[2].OptionCount = static_cast<std::uint8_t>(DisplayModes ? std::min(DisplayModes->Count(), 255) : 0);
  MenuLines[2].Option = static_cast<std::uint8_t>(DisplayModeIndex + 1);
  if (LanguageCount > 1) {
    Menu->LayoutItemsY("9455,");
    // The count has one digit after the fixed 0, hence the cap of 9: three languages give
    // 091-A0302.
    Menu->DefineItems("091-A0" + std::to_string(std::min(LanguageCount, 9)) + "02,");
    MenuLines[9].Option = static_cast<std::uint8_t>(Language + 1);
  }
  if (MusicCount > 0) {
    Layout("", "7355,8395,", "071-A0002,081-A5002,");
    // Two choices come on top of the titles: 3 titles make 5 options, for MusicChoice 0 to 4.
    MenuLines[7].OptionCount = static_cast<std::uint8_t>(std::min(MusicCount + 2, 255));
    MenuLines[7].Option = static_cast<std::uint8_t>(MusicChoice + 1);
  }
  MenuLines[6].Option = SoundOn ? 1 : 2;
  MenuLines[8].Option = static_cast<std::uint8_t>(MusicVolume + 1);
  if (!SoundAvailable)
    for (int i : {6, 7, 8}) Grey(i);
  Menu->SetWrapItems("2,6,7,8,9,");
}

void BuildLevelAndPlayer() {
  const std::int16_t n = Level.Number;
  const std::string set = CurrentLevelsetName();
  // Typing goes on while this screen is rebuilt, but does not carry over when the player comes
  // from another one.
  if (PreviousMenu != MENU_LEVEL) NameEntryActive = false;
  Level.HasSilhouette = FileExists("LEVELS\\" + set + "\\TGR\\" + std::to_string(n) + ".RTG");
  // Has is asked before the score is read, and a score of 0 counts as no record. The holder's name
  // below relies on this test too.
  const bool scored = BestScores.Has(n) && BestScores[n] != 0;
  SetText(1, InLanguage("MAIN MENU", "HAUPTMEN\xDC"), 0, -3);
  SetText(2, ">", 183, 0);
  SetText(3, "<", 180, 0);
  SetText(4, Level.HasSilhouette ? InLanguage("SOLVED BY:", "GEL\xD6ST VON:") : InLanguage("HISCORE:", "REKORD:"), -10, -3);
  SetText(5, InLanguage("START ", "STARTE ") + ProgramTitle, 0, -3);
  SetText(6, scored ? RecordHolders[n] : "--", -10, -3);
  SetText(7,
          Level.HasSilhouette
              ? InLanguage("SILHOUETTE LEVEL", "SILHOUETTEN-LEVEL")
              : InLanguage("POINTS: ", "PUNKTE: ") + (scored ? std::to_string(BestScores[n]) : std::string("--")),
          -10, -3);
  SetText(8, "", 0, -3);
  SetText(9, "LEVEL: " + std::to_string(n), -10, -3);
  SetText(10, "LEVELSET: " + set, 0, -3);
  SetText(11, PlayerLineText(NameEntryActive), 0, -3);
  // Numbers below 1 are tutorials, which show no record, points or level number.
  if (n < 1)
    for (int i : {4, 6, 7, 9}) MenuLines[i].Text.clear();
  Menu->LayoutItemsX("1-01,2-01,3-01,4a30,5-01,6a30,7a30,8-30,9a30,11a20,12a20,");
  Menu->DefineItems(n == Level.FirstNumber ? "032-A0104," : "031-A0104,");
  Menu->DefineItems(n < Level.LastNumber ? "021-A0104," : "022-A0104,");
  Layout("", "1040,2228,3287,4200,5400,6225,7145,8340,9120,12200,",
         "011-A0101,043-A0000,063-A0000,073-A0000,083-A0000,093-A0000,123-A0000,");
  SetHitRect(2, 559, 602, 228, 271);
  SetHitRect(3, 559, 602, 287, 330);
  LoadLevelPictures();
  DefineStartLine(5);
  if (LevelsetCount() <= 1) {
    Layout("11-11,", "11480,", "111-A0104,");
  } else {
    Layout("10-11,", "10470,", "101-A0104,");
    Layout("11-11,", "11520,", "111-A0104,");
  }
  LoadMenuPicture("GRAPHICS\\CORNER2.H4P", TextureSlot2);
}

void BuildInfoPage() {
  const bool manual = InfoKind == INFO_MANUAL;
  const std::string id = std::to_string(CurrentMenu);
  if (!manual) {
    MenuLines[1].Text = InLanguage("MAIN MENU", "HAUPTMEN\xDC");
    MenuLines[3].Text = InLanguage("< PAGE", "< SEITE");
    MenuLines[4].Text = InLanguage("PAGE >", "SEITE >");
  } else {
    MenuLines[4].Text = InfoPage == MANUAL_LAST_PAGE ? "OK" : InLanguage("NEXT", "WEITER");
  }
  MenuLines[1].Spacing = -3;
  if (!manual) {
    for (int i = 2; i <= 17; ++i) MenuLines[i].Spacing = -2;
    // The page buttons lead to this same screen, so it is built again after InfoAction has changed
    // InfoPage.
    Layout("1-01,2-11,3D11,4d11,", "1080,3520,4520,", "011-A0101,031-A01" + id + ",041-A01" + id + ",");
  } else {
    MenuLines[4].Spacing = -2;
    MenuLines[4].XOffset = InfoPage == MANUAL_LAST_PAGE ? 0 : 9;
    Layout("4b10,", "4552,", "");
    // The last page's OK needs no target when the game starts from it; otherwise it leads to the
    // main menu.
    if (InfoPage == MANUAL_LAST_PAGE)
      Menu->DefineItems(ManualBeforeStart ? "041-A0100," : "041-A0101,");
    else
      Menu->DefineItems("041-A01" + id + ",");
    SetHitRect(4, 633, 781, 552, 589);
  }
  std::string unused;
  // Called for its effect on the lines; it must come before the test below, which reads the state
  // of the page buttons. If both are greyed there is no page to turn to, and they are emptied.
  MenuText->GetValueText(VALUE_INFO_PAGE, unused);
  if (MenuLines[3].LineType == 2 && MenuLines[4].LineType == 2) {
    MenuLines[3].Text.clear();
    MenuLines[4].Text.clear();
    Layout("3-10,4-10,", "3000,4000,", "032-A0000,042-A0000,");
  }
}

void BuildSetSolved() {
  SetText(1, InLanguage("MAIN MENU", "HAUPTMEN\xDC"), 80, -3);
  SetText(2, InLanguage("CONGRATULATIONS!", "GRATULATION!"), 80, -3);
  SetText(3, InLanguage("YOU HAVE SOLVED THIS LEVELSET!", "SIE HABEN DAS LEVELSET GEL\xD6ST"), 80, -3);
  const bool several = LevelsetCount() > 1;
  if (several) {
    SetText(4, InLanguage("CHANGE LEVELSET", "LEVELSET WECHSELN"), 80, -3);
    SetText(5, "LEVELSET: " + CurrentLevelsetName(), 80, -3);
  }
  Layout("1-01,2-11,3-11,", "1076,2170,3210,", "011-A0101,023-A0000,033-A0000,");
  // Target 90 is this screen again, so the name of the newly chosen set appears after the click.
  if (several) Layout("4-11,5-11,", "4390,5430,", "043-A0000,051-A0190,");
}

void BuildLanguageChoice() {
  MenuLines[10].Text = "CHOOSE LANGUAGE / W\xC4HLE SPRACHE:";
  Layout("10-11,", "10030,", "103-A0141,");
  std::string unused;
  MenuText->GetValueText(VALUE_LANGUAGE_SCREEN, unused);
}

void BuildQuitQuestion() {
  SetText(1, InLanguage("REALLY QUIT?", "WIRKLICH BEENDEN?"), 50, 0);
  SetText(2, InLanguage("YES", "JA"), 50, 0);
  SetText(3, InLanguage("NO", "NEIN"), 50, 0);
  // YES has no target because Quit ends the program; NO leads back to screen 1, the main menu.
  Layout("1-01,2K11,3k11,", "1320,2380,3380,", "013-A0000,021-A0100,031-A0101,");
  Mouse.Tint = 0xCCFFFF00u;
}

}  // namespace

// Prefers the set's own picture, then the one shared by all sets, then NA.H4G, which is returned
// untested.
std::string LevelPreviewName() {
  const std::string p = std::to_string(PreviewPicture);
  const std::string own = "LEVELS\\" + CurrentLevelsetName() + "\\" + p + ".H4G";
  if (FileExists(own)) return own;
  if (FileExists("LEVELS\\" + p + ".H4G")) return "LEVELS\\" + p + ".H4G";
  return "LEVELS\\NA.H4G";
}

void TMenuText::BuildMenu(bool Changed) {
  if (Changed) Menu->ResetHelpLines();
  // Builders write just the lines they use, so leftovers of the screen before must go first.
  Menu->ClearItems();
  switch (CurrentMenu) {
    case MENU_MAIN: BuildMainMenu(); break;
    case MENU_SETUP: BuildSetup(); break;
    case MENU_LEVEL: BuildLevelAndPlayer(); break;
    case MENU_INFO: BuildInfoPage(); break;
    case MENU_SET_SOLVED: BuildSetSolved(); break;
    case MENU_LANGUAGE: BuildLanguageChoice(); break;
    case MENU_QUIT: BuildQuitQuestion(); break;
    default: break;  // any other id: an empty screen
  }
  LoadMenuBackground();
  for (int i = 1; i <= MenuLineCount && i <= 25; ++i) {
    TLine& line = MenuLines[i];
    switch (line.LineType) {
      case 1:  // a button: slots SOUND_MENU_HOVER and SOUND_MENU_CLICK
        line.HoverSound = SOUND_MENU_HOVER - 1, line.ClickSound = SOUND_MENU_CLICK - 1, line.LeaveSound = 0;
        break;
      case 2:  // greyed: slot SOUND_MENU_GREYED on a click
        line.HoverSound = 0, line.ClickSound = SOUND_MENU_GREYED - 1, line.LeaveSound = 0;
        break;
      case 3:
        line.HoverSound = 0, line.ClickSound = 0, line.LeaveSound = 0;
        break;
      default:
        break;
    }
    // Lines start at rest. A style beyond the six entries of the table falls back to style 0.
    line.StyleValue = TextStyles[line.Style <= 5 ? line.Style : 0].RestValue;
  }
  // Comes last because the help is looked up from the finished lines and laid out after the reset
  // at the top.
  if (Changed) UpdateHelpText();
}
