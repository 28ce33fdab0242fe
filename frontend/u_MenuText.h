// The menu screens: their lines, texts in both languages, layout strings and pictures; the value
// texts of the settings and the information pages; the line actions and the menu backgrounds;
// the help texts of the buttons.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TMenuText {
 public:
  TMenuText() = default;
  // Builds the screen CurrentMenu into the line table. Changed: another screen than before is
  // shown, so the help lines are reset and refilled.
  void BuildMenu(bool Changed);
  // The value text of a setting (codes 0, 1, 10, 11, 15, 30); codes 98 and 101 fill the lines of
  // the language screen and of the information page and leave Text empty.
  void GetValueText(std::uint8_t Code, std::string& Text);
  // The action of line Line of the screen CurrentMenu, after its option was stepped.
  void DoItemAction(std::uint8_t Line);
  // Starts the transition to the screen's background picture when ChangeMenuBackground is set.
  void LoadMenuBackground();
  // The help texts of the hovered lines of CurrentMenu, laid out.
  void UpdateHelpText();
};

extern TMenuText* MenuText;

// What the information screen shows: 11 the manual, 12 the credits, 0 none; its page from 0.
constexpr std::uint8_t INFO_MANUAL = 11;
constexpr std::uint8_t INFO_CREDITS = 12;
constexpr std::uint8_t MANUAL_LAST_PAGE = 3;
constexpr int INFO_PAGE_LINES = 13;
extern std::uint8_t InfoKind;
extern std::uint8_t InfoPage;
// The font of the line whose click opened the screen (0: not opened by a click on a line).
extern std::uint8_t ClickedLineFont;

// The value codes of GetValueText.
constexpr std::uint8_t VALUE_SCREEN = 0;
constexpr std::uint8_t VALUE_SHADOW = 1;
constexpr std::uint8_t VALUE_SOUND = 10;
constexpr std::uint8_t VALUE_MUSIC = 11;
constexpr std::uint8_t VALUE_ANTIALIASING = 15;
constexpr std::uint8_t VALUE_LANGUAGE = 30;
constexpr std::uint8_t VALUE_LANGUAGE_SCREEN = 98;
constexpr std::uint8_t VALUE_INFO_PAGE = 101;

// The text of a display-mode string: "WINDOW 800 X 600", "FULLSCREEN, 32 BIT 1024 X 768".
std::string DisplayModeText(const std::string& Mode);
// The name of the information-text file of a kind in a language: the language's own when it
// exists, else the common one; empty when neither exists.
std::string InfoFileName(std::uint8_t Kind, std::uint8_t Language);
// The background pictures a screen tries, in order (names in GRAPHICS, the last is DEFAULT.H4G).
std::vector<std::string> MenuBackgroundCandidates(std::uint8_t Menu, std::uint8_t Language, std::uint8_t Kind,
                                                  std::uint8_t Page);
