// The state of the menu-line layer: the line table, the font set, text styles, help lines.
#include "ui/u_Menu_internal.h"
#include "ui/u_MenuHooks.h"

// Defines the globals shared by the menus and the head-up display, with the values they hold until
// other code changes them, and a helper that shortens digit strings.
TMenu* Menu = nullptr;
TMenuHooks MenuHooks;
TLine MenuLines[26];
std::uint8_t MenuLineCount = 0;
std::uint8_t CurrentMenu = 0;
TMenuTransition MenuTransition;
std::uint8_t HoveredLine = 0;
bool KeyHit[256] = {};
std::uint8_t MeshSet = 0;
std::uint8_t TextureSet = 0;
std::uint8_t MusicVolume = 39;
std::uint8_t FontSet = 0;
bool ShowHelpLines = true;
bool ChangeMenuBackground = true;
bool FirstMusicLoad = true;
std::int32_t LanguageCount = 1;
std::int32_t MusicCount = 0;
std::int32_t MeshSetCount = 0;
std::int32_t TextureSetCount = 0;
std::int32_t FontSetCount = 1;
std::uint8_t ExitScreenCount = 0;
std::uint8_t ExitScreenSeconds = 5;
std::uint8_t LastExitScreenSeconds = 5;
bool HoldLastExitScreen = false;
std::uint8_t LoadProgress = 0;
TFontSet FontState;
THint HelpLines;
TTextStyle TextStyles[6];

// Cuts zeros at the front only: "007" becomes "7". Text that is empty or all zeros gives "0", so
// the result is never empty.
std::string TrimLeadingZeros(const std::string& s) {
  std::size_t b = s.find_first_not_of('0');
  return b == std::string::npos ? "0" : s.substr(b);
}
