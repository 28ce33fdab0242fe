// The help texts of the menu buttons, by screen and line, in both languages.
#include <string>

#include "frontend/u_MenuText.h"
#include "frontend/u_MenuText_internal.h"
#include "frontend/u_Menu_internal.h"

namespace {

struct THelpText {
  std::uint8_t Menu;
  std::uint8_t Line;
  std::uint8_t HelpLine;  // 1..3
  const char* English;    // empty: this language has no text on that help line
  const char* German;
};

// The help texts that do not depend on the title or the number of levelsets.
const THelpText kHelpTexts[] = {
      {1, 2, 2, "CHOOSE LEVEL, VIEW HIGH SCORES", "LEVEL AUSW\xC4" "HLEN, REKORDE ANZEIGEN"},
      {1, 3, 3, "SETUP GRAPHICS AND SOUND", "GRAFIK UND SOUND EINSTELLEN"},
      {1, 4, 3, "SHOWS THE MANUAL", "ANLEITUNG ANZEIGEN"},
      {1, 6, 2, "", "AUFLISTUNG DERJENIGEN,"},
      {1, 6, 3, "CREDITS FOR PEOPLE WHO WORKED ON THE GAME", "DIE AN DEM SPIEL MITGEWIRKT HABEN"},
      {1, 12, 3, "LOAD PREVIOUS LEVEL", "VORHERIGEN LEVEL LADEN"},
      {1, 13, 3, "LOAD NEXT LEVEL", "N\xC4" "CHSTEN LEVEL LADEN"},
      {2, 1, 3, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"},
      {2, 2, 3, "CHANGE SCREEN RESOLUTION", "BILDSCHIRMAUFL\xD6" "SUNG \xC4" "NDERN"},
      {2, 3, 1, "CHANGE THE ANTI ALIASING QUALITY", "ANTI-ALIASING QUALIT\xC4" "T EINSTELLEN."},
      {2, 3, 2, "THE HIGHER THE VALUE, THE BETTER THE EDGE SMOOTHING WILL BECOME,", "JE H\xD6" "HER DER WERT, DESTO BESSER WERDEN DIE KANTEN GEGL\xC4" "TTET,"},
      {2, 3, 3, "BUT THE PC BECOMES SLOWER. DEACTIVATE ON OLDER SYSTEMS!", "ABER DESTO LANGSAMER WIRD DER PC. AUF \xC4" "LTEREN SYSTEMEN DEAKTIVIEREN!"},
      {2, 4, 3, "ENABLE / DISABLE OBJECT SHADOW", "OBJEKT-SCHATTEN EIN- / AUSSCHALTEN"},
      {2, 6, 3, "TURN SOUNDEFFECTS ON / OFF", "SOUNDEFFEKTE EIN- / AUSSCHALTEN"},
      {2, 7, 3, "CHOOSE BACKGROUND MUSIC", "HINTERGRUNDMUSIK AUSW\xC4" "HLEN"},
      {2, 8, 3, "SET VOLUME OF BACKGROUND MUSIC", "LAUTST\xC4" "RKE DER HINTERGRUNDMUSIK EINSTELLEN"},
      {2, 9, 3, "CHANGE LANGUAGE", "SPRACHE \xC4" "NDERN"},
      {2, 10, 1, "IF ENABLED YOU WILL ONLY SEE A BLUE BACKGROUND AND THE", "FALLS AKTIVIET, BESCHR\xC4" "NKT SICH DIE GRAFIK AUF EINEN BL\xC4" "ULICHEN"},
      {2, 10, 2, "DEFAULT STONES LIKE IN THE TUTORIALS WITHOUT ANIMATIONS", "HINTERGRUND UND DEN VOREINGESTELLTEN STEINEN WIE IM TUTORIAL."},
      {2, 10, 3, "OR DIFFERENT THEMES. USE THIS SETTINGS ONLY ON SLOW PCS.", "VERWENDEN SIE DISEN MODUS NUR AUF LANGSAMEN PCS."},
      {4, 1, 3, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"},
      {4, 2, 3, "LOAD NEXT LEVEL", "N\xC4" "CHSTEN LEVEL LADEN"},
      {4, 3, 3, "LOAD PREVIOUS LEVEL", "VORHERIGEN LEVEL LADEN"},
      {4, 10, 3, "CHANGE LEVELSET (CLICK TO LOAD A NEW SET OF LEVELS)", "NEUES LEVELSET LADEN"},
      {4, 11, 3, "CLICK AND ENTER NAME OF PLAYER", "KLICKEN UND SPIELERNAME EINGEBEN"},
      {11, 1, 3, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"},
      {11, 3, 3, "PREVIOUS PAGE", "VORHERIGE SEITE"},
      {11, 4, 3, "NEXT PAGE", "N\xC4" "CHSTE SEITE"},
      {90, 1, 3, "BACK TO MAIN MENU", "ZUR\xDC" "CK ZUM HAUPTMEN\xDC"},
      {90, 5, 3, "CLICK TO CHANGE LEVELSET", "KLICKEN, UM LEVELSET ZU WECHSELN"},
};

// A help text of a hovered line: a one-line help goes into line 3, a two-line help into lines 2
// and 3, a three-line help into lines 1 to 3.
void SetHelp(int helpLine, const std::string& text) {
  if (helpLine >= 1 && helpLine <= 3 && !text.empty()) HelpLines.Texts[helpLine] = text;
}

void HelpOfLine(std::uint8_t menu, std::uint8_t line) {
  const std::string& title = ProgramTitle;
  const std::string start = Language == 0 ? "START " + title : Language == 1 ? title + " STARTEN" : "";
  // The level screen's start line names the game as the main menu's does.
  if ((menu == MENU_MAIN && line == 1) || (menu == MENU_LEVEL && line == 5)) SetHelp(3, start);
  if (menu == MENU_MAIN && line == 5)
    SetHelp(3, Language == 0   ? "QUIT " + title + " AND EXIT TO WINDOWS"
               : Language == 1 ? title + " VERLASSEN UND ZUR\xDC" "CK ZU WINDOWS"
                               : "");
  if (menu == MENU_MAIN && line == 2) {
    const bool several = LevelsetCount() > 1;
    SetHelp(3, several ? InLanguage("CHANGE LEVELSETS & PLAYERS NAME", "LEVELSETS WECHSELN & SPIELERNAME \xC4" "NDERN")
                       : InLanguage("AND CHANGE PLAYERS NAME", "UND SPIELERNAME \xC4" "NDERN"));
  }
  for (const THelpText& h : kHelpTexts)
    if (h.Menu == menu && h.Line == line) SetHelp(h.HelpLine, InLanguage(h.English, h.German));
}

}  // namespace

void TMenuText::UpdateHelpText() {
  for (int i = 1; i <= MenuLineCount && i <= 25; ++i) {
    if (!MenuLines[i].Hovered) continue;
    // On the information screen only the credits' buttons have help.
    if (CurrentMenu == MENU_INFO && InfoKind == INFO_MANUAL) continue;
    HelpOfLine(CurrentMenu, static_cast<std::uint8_t>(i));
  }
  Menu->LayoutHelpLines("1-2,2-2,3-2,");
}
