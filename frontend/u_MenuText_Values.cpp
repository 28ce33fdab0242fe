// The value texts of the settings, the language screen's buttons and the information pages.
#include <algorithm>
#include <string>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "frontend/u_CheckSystem.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_MenuText_internal.h"
#include "frontend/u_Menu_internal.h"
#include "platform/vcl/vcl_files.h"

// An index at or past the end of the list gives an empty string, just as a missing list does.
// IsWindowedMode reads that empty string as full screen, so NormalisePendingMultiSample then works
// with the full-screen table.
std::string CurrentDisplayMode() {
  if (!DisplayModes || DisplayModeIndex >= DisplayModes->Count()) return "";
  return (*DisplayModes)[DisplayModeIndex];
}

// A string of fewer than two characters is no error here: substr returns what there is, and the
// comparison fails.
bool IsWindowedMode(const std::string& Mode) { return UpperCaseAscii(Mode.substr(0, 2)) == "99"; }

// The ten characters are two for the colour depth, four for the width and four for the height.
// "9908000600" becomes "WINDOW 800 X 600" and "3210240768" becomes "FULLSCREEN, 32 BIT 1024 X
// 768".
std::string DisplayModeText(const std::string& Mode) {
  // A mode string shorter than its ten characters shows what it has.
  const std::string s = Mode.size() < 10 ? Mode + std::string(10 - Mode.size(), ' ') : Mode;
  std::string text = IsWindowedMode(s) ? "WINDOW " : "FULLSCREEN, " + s.substr(0, 2) + " BIT ";
  // A leading zero of the four-digit width is dropped: "0800" shows as "800", while "1024" keeps
  // its four digits. The height below is treated in the same way.
  text += s[2] == '0' ? s.substr(3, 3) : s.substr(2, 4);
  text += " X ";
  text += s[6] == '0' ? s.substr(7, 3) : s.substr(6, 4);
  return text;
}

// The result is 0 or a type from 2 to 16 that the table of the current mode supports. It is also
// written back to MultiSample.Pending, which ApplyDisplayMode later compares with the chosen type,
// so a call that only wants the text can still change what gets applied.
std::uint8_t NormalisePendingMultiSample() {
  const bool* t = IsWindowedMode(CurrentDisplayMode()) ? MultiSample.Windowed : MultiSample.Fullscreen;
  // The cap comes before the first table access, so that no index above 16 is read.
  std::uint8_t p = std::min<std::uint8_t>(MultiSample.Pending, 16);
  // Entry 1 decides whether the mode has any multisampling. As it is true in the other branch, the
  // walk down stops there at the latest. With a pending 6 and only entries 1, 2 and 4 set, p goes
  // 6, 5, 4 and stays at 4; if it falls to 1, that counts as off.
  if (!t[1]) {
    p = 0;
  } else {
    while (p > 0 && !t[p]) --p;
    if (p == 1) p = 0;
  }
  MultiSample.Pending = p;
  return p;
}

// The file of the language goes before the common one: for language 1 the manual is looked for as
// INFOS\MANUAL1.TXT, then as INFOS\MANUAL.TXT. Any kind other than INFO_MANUAL means the credits,
// and an empty result means that neither file exists.
std::string InfoFileName(std::uint8_t Kind, std::uint8_t Lang) {
  const std::string base = Kind == INFO_MANUAL ? "INFOS\\MANUAL" : "INFOS\\CREDITS";
  if (FileExists(base + std::to_string(Lang) + ".TXT")) return base + std::to_string(Lang) + ".TXT";
  if (FileExists(base + ".TXT")) return base + ".TXT";
  return "";
}

namespace {

// Entry n of a list file as read now; empty when the file or the entry is missing.
std::string ListEntry(const std::string& file, std::int64_t n) {
  TStringList list;
  try {
    Encrypt->LoadStringList(file, 1, list, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    ReportError(file + ": " + e.what());
    return "";
  }
  // The range is tested on the 64-bit value, so the cast to int below cannot cut off a large
  // index.
  if (n < 0 || n >= list.Count()) return "";
  return list[static_cast<int>(n)];
}

// An info-text colour line: decimal, or hexadecimal after "$"; 0x00RRGGBB. A line that is not
// such a number gives white.
std::int32_t InfoColor(const std::string& s, const std::string& file, int line) {
  std::int64_t v = 0;
  // The upper bound keeps the value within three colour bytes, so nothing can land in the top byte
  // of the result.
  if (!TryStrToInt64(s, v) || v < 0 || v > 0xFFFFFF) {
    ReportError(file + ": line " + std::to_string(line) + " is not a colour; white is used");
    return 0xFFFFFF;
  }
  return static_cast<std::int32_t>(v);
}

void FillLanguageScreen() {
  TStringList langs;
  try {
    Encrypt->LoadStringList("LANGS.TXT", 1, langs, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    ReportError(std::string("LANGS.TXT: ") + e.what());
    return;
  }
  // Lines 1 to 8 have an action; line 10 holds the screen's title.
  const int count = std::min(langs.Count(), 8);
  if (langs.Count() > 8) ReportError("LANGS.TXT: only the first 8 languages can be chosen");
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i + 1);
    MenuLines[i + 1].Text = langs[i];
    Menu->LayoutItemsX(n + "-11,");
    Menu->LayoutItemsY(n + std::to_string(200 + 40 * i) + ",");
    Menu->DefineItems("0" + n + "1-A0101,");
  }
}

void FillInfoPage() {
  // An empty name skips the reading and goes straight to the message below without an error
  // report; only a file that exists but fails to load is reported.
  const std::string file = InfoFileName(InfoKind, Language);
  TStringList lines;
  bool read = !file.empty();
  if (read) {
    try {
      Encrypt->LoadStringList(file, 1, lines, AssetKeyBase, false, true);
    } catch (const Exception& e) {
      ReportError(file + ": " + e.what());
      read = false;
    }
  }
  if (!read) {
    MenuLines[8].Text = InLanguage("FILE NOT FOUND...", "FILE NICHT GEFUNDEN...");
    Menu->LayoutItemsX("8-10,");
    Menu->LayoutItemsY("8320,");
    Menu->DefineItems("084-A0000,");
    Grey(3);
    Grey(4);
    return;
  }
  const std::int64_t total = lines.Count();
  for (int i = 0; i < INFO_PAGE_LINES; ++i) {
    // Entries 0 to 2 of the file are its colours, so the text starts at entry 3 and page InfoPage
    // starts INFO_PAGE_LINES * InfoPage entries after that.
    const std::int64_t k = std::int64_t{INFO_PAGE_LINES} * InfoPage + i + 3;
    if (k >= total) break;
    const std::string& t = lines[static_cast<int>(k)];
    // A line shorter than its three leading characters is centred text of the style's colour.
    const char align = t.empty() ? '-' : t[0];
    const char kind = t.size() < 2 ? '4' : t[1];
    const int n = 5 + i;
    const std::string ln = std::to_string(n);
    MenuLines[n].Text = t.size() > 3 ? t.substr(3) : "";
    Menu->LayoutItemsX(ln + std::string(1, align) + "30,");
    Menu->LayoutItemsY(ln + std::to_string(140 + 25 * i) + ",");
    Menu->DefineItems("0" + ln + (kind == '5' ? "5" : "4") + "-A0000,");
    if (kind >= '1' && kind <= '3') {
      const int c = kind - '1';
      MenuLines[n].Color = c < total ? InfoColor(lines[c], file, c) : 0xFFFFFF;
    }
  }
  if (InfoPage == 0) Grey(3);
  if (InfoKind != INFO_MANUAL && total <= std::int64_t{INFO_PAGE_LINES} * (InfoPage + 1) + 3) Grey(4);
  if (MenuLines[3].LineType == 2 && MenuLines[4].LineType == 2) {
    MenuLines[3].TextLength = 0;
    MenuLines[4].TextLength = 0;
  }
}

}  // namespace

// Text is cleared first, so an unknown code or a choice out of range gives an empty value. The
// codes for the language screen and the information page leave it empty too: they fill the menu
// lines directly.
void TMenuText::GetValueText(std::uint8_t Code, std::string& Text) {
  Text.clear();
  switch (Code) {
    case VALUE_SCREEN:
      Text = DisplayModeText(CurrentDisplayMode());
      break;
    case VALUE_SHADOW:
      // The setting alone is not enough: without support the value reads OFF even while ShadowsOn
      // is true. Sound is handled alike.
      Text = ShadowsOn && ShadowsSupported ? InLanguage("ON", "AN") : InLanguage("OFF", "AUS");
      break;
    case VALUE_SOUND:
      Text = SoundOn && SoundAvailable ? InLanguage("ON", "AN") : InLanguage("OFF", "AUS");
      break;
    case VALUE_MUSIC:
      // Choices from 2 on are titles. MUSIC.TXT holds one block of MusicCount titles for each
      // language, so with 5 titles, language 1 and choice 3 the entry is 1 * 5 + 3 - 2 = 6, the
      // second title of the second block.
      if (MusicChoice == 0)
        Text = InLanguage("OFF", "AUS");
      else if (MusicChoice == 1)
        Text = InLanguage("RANDOM", "ZUFALL");
      else if (MusicChoice <= 99 && MusicChoice - 2 < MusicCount)
        Text = ListEntry("MUSIC.TXT", std::int64_t{Language} * MusicCount + MusicChoice - 2);
      break;
    case VALUE_ANTIALIASING: {
      // The pending type is adjusted to the current display mode before it is shown, so the text
      // never offers a type the table rules out.
      const std::uint8_t p = NormalisePendingMultiSample();
      Text = p > 0 ? std::to_string(p) + InLanguage("-FOLD", "-FACH") : InLanguage("OFF", "AUS");
      break;
    }
    case VALUE_LANGUAGE:
      Text = ListEntry("LANGS.TXT", Language);
      break;
    case VALUE_LANGUAGE_SCREEN:
      FillLanguageScreen();
      break;
    case VALUE_INFO_PAGE:
      FillInfoPage();
      break;
    default:
      break;
  }
}
