// The menu object and the menu-line layer below the game: the line table and its layout
// strings, the bitmap font set, line drawing and key edges, which both the menus and the head-up
// display use. The object's front-end methods (settings and list files, display modes, and the
// frames of the loading sequence, the menus and the exit sequence) are defined by the front end;
// the game reaches those only through the menu hooks (ui/u_MenuHooks.h).
#pragma once
#include <cstdint>
#include <string>

#include "engine/u_texture.h"
#include "platform/vcl/vcl_classes.h"

class TVXSpriteEngine;

// Animation values and colours of one text style (colours 0xRRGGBB; a font set may give 0xAARRGGBB).
struct TTextStyle {
  std::uint8_t RestValue = 0;   // style value at rest, colour RestColor
  std::uint8_t HoverValue = 0;  // style value of a hovered line, colour HoverColor
  std::int32_t PulseMin = 0;
  std::int32_t PulseMax = 0;
  std::uint32_t RiseSpeed = 0;  // style-value units per second towards HoverValue
  std::uint32_t FallSpeed = 0;  // and back towards RestValue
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

// The help lines under a menu: up to three texts (lines 1..3, line 3 the bottom one) with their
// layout, colour and fade.
struct THint {
  std::string Texts[4];
  std::int32_t X[4] = {};          // screen x of each line's left edge
  std::int32_t Y[4] = {};          // screen y of each line's top
  std::int32_t Width[4] = {};      // laid-out text width, screen pixels
  std::uint16_t Height[4] = {};    // text height, screen pixels
  std::uint16_t TextLength[4] = {};  // characters laid out; 0: nothing to draw
  std::uint8_t Font[4] = {};
  std::uint32_t Color[4] = {};     // 0x00RRGGBB; the alpha is added when drawing
  std::int32_t Spacing = 0;        // extra design pixels between two letters, all three lines
  float Visibility = 0;            // drawn while above 0; the alpha while the help style fades
  std::uint8_t Style = 0;          // text style of the help lines
  std::uint8_t SourceLine = 0;     // the menu line whose help is shown, 0 = none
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

// One font of the bitmap font set: a strip of glyphs wrapped into rows of the font texture.
struct TFontMetrics {
  std::uint16_t Boundaries[61] = {};  // glyph g spans Boundaries[g] .. Boundaries[g+1] of the strip
  std::int16_t Height = 0;            // glyph cell height in texture pixels
  std::int16_t Reserved = 0;
  std::int16_t LetterSpacing = 0;     // added to every glyph width when measured or drawn
  std::int16_t OriginX = 0;           // texture x at which the strip begins
  std::int16_t OriginY = 0;           // texture y of the top of the first glyph row
};

// Source rectangle of a glyph in the font texture (right and bottom exclusive).
struct TGlyphRect {
  std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// The two background transitions of a new menu screen.
struct TMenuTransition {
  std::uint8_t FirstType = 0;
  std::uint8_t SecondType = 0;
  std::uint16_t FirstDuration = 0;   // milliseconds
  std::uint16_t SecondDuration = 0;  // milliseconds
};

// The menu screens (CurrentMenu).
constexpr std::uint8_t MENU_NONE = 0;
constexpr std::uint8_t MENU_MAIN = 1;
constexpr std::uint8_t MENU_SETUP = 2;
constexpr std::uint8_t MENU_LEVEL = 4;        // level and player
constexpr std::uint8_t MENU_INFO = 11;        // information pages (manual, credits)
constexpr std::uint8_t MENU_SET_SOLVED = 90;  // the level set is solved
constexpr std::uint8_t MENU_LANGUAGE = 98;    // language choice
constexpr std::uint8_t MENU_QUIT = 99;        // quit question

// The sound slots as the loading sequence fills them: slot n + 2 holds SOUNDS\S<n>.H4V, slot 1
// SOUNDS\X.H4V (else S0); a level set may replace slots 5 and up with its own. Every sound is
// played with the flags SOUND_PLAY_FLAGS (sounds overlap). The menus use slots 1 to 5 (5: the
// language choice after the loading, exit picture 3); the play's slots 5 to 17 are named with
// the game (game/u_MainGame.h).
constexpr unsigned long SOUND_PLAY_FLAGS = 0x4080;
constexpr std::int32_t SOUND_SLOT_SPARE = 1;   // nothing plays it; stopped with the others
constexpr std::int32_t SOUND_MENU_HOVER = 2;   // the mouse comes onto a menu button
constexpr std::int32_t SOUND_MENU_CLICK = 3;   // a menu button is clicked; exit pictures 1 and 2
constexpr std::int32_t SOUND_MENU_GREYED = 4;  // a greyed menu line is clicked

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

  // The bitmap font set.
  bool LoadFontSet(std::uint8_t Index);
  std::uint8_t GlyphIndex(char Ch) const;  // 255: the character has no glyph
  std::int32_t TextWidth(const std::string& Text, std::uint8_t Font) const;
  std::uint32_t ItemStyleColor(std::uint8_t Line) const;
  // The texture rectangle of glyph Glyph (0..57) of font Font (0..3).
  TGlyphRect GlyphSourceRect(std::uint8_t Font, std::uint8_t Glyph) const;
  // Draws the first Length characters of Text in font Font (0..3) from (X, Y), Spacing added to
  // each advance; with the text shadow on, each glyph's shadow first in ShadowColor, moved by
  // (ShadowDX, ShadowDY). A glyph placed outside 0..65535 is left out. Inside the caller's batch.
  void DrawGlyphRun(TVXSpriteEngine* Sprites, std::uint8_t Font, const std::string& Text, std::size_t Length,
                    std::int64_t X, std::int64_t Y, std::int32_t Spacing, D3DCOLOR Color, D3DCOLOR ShadowColor,
                    std::int32_t ShadowDX, std::int32_t ShadowDY) const;

  // The line table and its layout strings.
  void ClearItems();
  void LayoutItemsX(const std::string& Layout);
  void LayoutItemsY(const std::string& Layout);
  void DefineItems(const std::string& Layout);
  void SetWrapItems(const std::string& Layout);

  // The help lines: emptied and stacked at the bottom; placed by a layout string ("1-2,": line,
  // alignment, font); drawn inside the caller's sprite batch.
  void ResetHelpLines();
  void LayoutHelpLines(const std::string& Layout);
  void DrawHelpLines();

  // Front end: the sound slots and the menu music (loading sequence), the cursor, Escape and
  // the frame-rate keys, hover and click.
  void LoadSounds(bool WithSlot1);
  void PlayMenuMusic();
  void LoadCursor();
  void HandleEscape();
  void UpdateHover();
  void HandleClick();

  // Drawing the menu state, inside the caller's sprite batch (DrawFps: after it, engine font).
  void DrawItems();
  void DrawHighlightBox();
  void DrawMenuPictures();
  void DrawFps();
};

// Stores the values of a font set's metrics file (its lines) into the font variables, with the
// row breaks for a texture TextureWidth pixels wide. All or nothing: on a truncated file, a line
// that is not an integer, a value out of its range or a strip that needs a sixth row nothing
// changes, Error names the file (FileName) and the 1-based line and the result is false.
bool ApplyFontMetrics(const TStringList& Lines, std::int32_t TextureWidth, std::string& Error,
                      const std::string& FileName);
// Why the last TMenu.LoadFontSet failed, naming the file (empty after a load that worked).
extern std::string FontSetError;

// Stops music slot 1 and sound slots 1 to SoundCount + 1.
void StopMusicAndSounds();


extern TMenu* Menu;
extern TLine MenuLines[26];  // lines 1..25; 0 is unused
extern std::uint8_t MenuLineCount;  // menu and head-up lines in use
extern std::uint8_t CurrentMenu;    // the menu screen shown (MENU_ ids)
extern TMenuTransition MenuTransition;
extern std::uint8_t HoveredLine;  // the hovered line 1..25, 0 = none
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
// The loaded bitmap font set as one record (FontState = TFontSet{} empties it; the texture is
// the caller's to release first); the names below refer into it.
struct TFontSet {
  TFontMetrics Fonts[4];
  // Strip x of glyph rows 1..4 per font; 65535 = none.
  std::uint16_t FontRowStarts[4][4] = {
      {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}};
  std::uint16_t FontRowHeight = 0;
  std::uint8_t BaseLetterSpacing = 0;
  std::int8_t FontSpacingAdjust[4] = {0, 0, 0, 0};
  TVXTexture FontTexture;
  std::uint16_t FontScalePercent = 100;
  float FontScaleX = 1.0f;
  float FontScaleY = 1.0f;
  TTextShadow TextShadow;
};
extern TFontSet FontState;
inline auto& Fonts = FontState.Fonts;
inline auto& FontRowStarts = FontState.FontRowStarts;
inline auto& FontRowHeight = FontState.FontRowHeight;
inline auto& BaseLetterSpacing = FontState.BaseLetterSpacing;
inline auto& FontSpacingAdjust = FontState.FontSpacingAdjust;
inline auto& FontTexture = FontState.FontTexture;
inline auto& FontScalePercent = FontState.FontScalePercent;
inline auto& FontScaleX = FontState.FontScaleX;
inline auto& FontScaleY = FontState.FontScaleY;
inline auto& TextShadow = FontState.TextShadow;
extern THint HelpLines;
extern TTextStyle TextStyles[6];
