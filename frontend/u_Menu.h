// The menu object: settings and list files, display modes, and the frames of the loading
// sequence, the menus and the exit sequence.
#pragma once
#include <cstdint>
#include <string>

// Animation values and colours of one text style (colours 0xRRGGBB).
struct TTextStyle {
  std::int32_t RestValue = 0;
  std::int32_t HoverValue = 0;
  std::int32_t PulseMin = 0;
  std::int32_t PulseMax = 0;
  std::int32_t RiseSpeed = 0;
  std::int32_t FallSpeed = 0;
  std::uint32_t RestColor = 0;
  std::uint32_t HoverColor = 0;
  bool Fades = false;
};

struct TTextShadow {
  bool Enabled = false;
  std::int32_t DX = 2;
  std::int32_t DY = 2;
  std::int32_t AlphaDivisor = 1;
};

// One of the three help lines under a menu.
struct THint {
  std::uint8_t Style = 0;
  std::uint32_t Color = 0;
  std::int32_t Spacing = 0;
};

// One line of a menu screen or of the head-up display.
struct TLine {
  std::int32_t XOffset = 0;
  std::int32_t Spacing = 0;
  std::int32_t X = 0, Y = 0;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
  std::int32_t HitRect[4] = {};  // left, right, top, bottom
  std::int32_t BoxY = 0, BoxX = 0;
  std::uint32_t BoxColor = 0;
  std::int32_t TextLength = 0;
  std::int32_t Color = 0;
  float StyleValue = 0;
  float Speed = 0;
  std::uint8_t OptionCount = 0;
  std::uint8_t Option = 0;
  std::uint8_t LineType = 0;
  std::uint8_t HoverSound = 0;
  std::uint8_t LeaveSound = 0;
  std::uint8_t ClickSound = 0;
  std::uint8_t TargetMenu = 0;
  std::uint8_t Style = 0;
  std::uint8_t BoxAlpha = 0;
  std::uint8_t Font = 0;
  bool Hovered = false;
  bool ShowsHelp = false;
  bool SwapButtons = false;
  bool Wraps = false;
  std::string Text;
};

class TMenu {
 public:
  TMenu() = default;

  // Settings and list files.
  void ReadStartupSettings();
  void ReadListFiles();
  void InitDefaults();
  void ReadSettings();
  void WriteSettings();
  void SaveSettings();

  // Display modes.
  void ApplyDisplayMode(const std::string& Mode, bool Initial);

  // Frames of the program states.
  void RunLoadingFrame();
  void RunMenuFrame();
  void RunExitFrame();
  // Ends the current exit picture when the player clicks or holds Escape or Space.
  void SkipScreenOnInput();
  // Press edges of Escape and Space from the keyboard state (the only keyboard update of the
  // menu, exit and leave-game frames).
  void PollKeyEdges();

  // Menu line layout from layout strings.
  void LayoutItemsX(const std::string& Layout);
  void LayoutItemsY(const std::string& Layout);
  void DefineItems(const std::string& Layout);
};

// The display-mode string of a mode: BB (depth, "99" windowed), WWWW, HHHH.
std::string DisplayModeString(bool fullscreen, std::int32_t bitsPerPixel, std::uint32_t width, std::uint32_t height);

extern TMenu* Menu;
extern TLine MenuLines[25];
extern bool KeyHit[256];  // press edges by DirectInput key code (1 Escape, 57 Space)
extern std::uint8_t MeshSet;
extern std::uint8_t TextureSet;
extern std::uint8_t MusicVolume;
extern std::uint8_t FontSet;
extern bool ShowHelpLines;
extern bool ChangeMenuBackground;
extern bool FirstMusicLoad;
extern std::int32_t LanguageCount;
extern std::int32_t MusicCount;
extern std::int32_t MeshSetCount;
extern std::int32_t TextureSetCount;
extern std::int32_t FontSetCount;
extern std::uint8_t ExitScreenCount;
extern std::uint8_t ExitScreenSeconds;
extern std::uint8_t LastExitScreenSeconds;
extern bool HoldLastExitScreen;
extern std::uint8_t LoadProgress;  // the loading sequence has finished at 100
extern float FontScalePercent;
extern float FontScaleX;
extern float FontScaleY;
extern TTextShadow TextShadow;
extern THint HelpLines[4];       // 1..3
extern TTextStyle TextStyles[6];
