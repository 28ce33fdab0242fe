/*
 * Reads settings, list files and font files into the menu's global state, then lays out and draws
 * the menu lines from it. The list files give the counts that the default music choice and the
 * font loader rely on, and the design size gives the scales used in every layout sum here. Layout
 * strings fill the shared line table through one token parser; texts, offsets, spacing and a font
 * set must be in place before the horizontal layout, because it measures them. Drawing then only
 * reads that table, the font metrics and the font texture. A separate frame routine plays the exit
 * pictures, driven by a tick deadline that input can pull forward.
 */
#include "frontend/u_Menu.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "frontend/u_CheckSystem.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"

TMenu* Menu = nullptr;
// Lines are numbered 1..25 and entry 0 is never addressed by the layout parser, so a HoveredLine
// of 0 can mean that no line is hovered.
TLine MenuLines[26];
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
TFontMetrics Fonts[4];
// For each font, the strip positions at which its second to fifth glyph rows begin. 65535 marks a
// row that does not exist: boundaries go no higher than that, so the strict comparison in
// GlyphSourceRect never picks it.
std::uint16_t FontRowStarts[4][4] = {{65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535},
                                     {65535, 65535, 65535, 65535}, {65535, 65535, 65535, 65535}};
std::uint16_t FontRowHeight = 0;
std::uint8_t BaseLetterSpacing = 0;
std::int8_t FontSpacingAdjust[4] = {0, 0, 0, 0};
TVXTexture FontTexture;
std::uint16_t FontScalePercent = 100;
// Derived from FontScalePercent and ScaleX, and likewise FontScaleY from ScaleY. ApplyDisplayMode
// and TFontSetState::Commit both work them out again, since either input may have changed.
float FontScaleX = 1.0f;
float FontScaleY = 1.0f;
TTextShadow TextShadow;
THint HelpLines[4];
TTextStyle TextStyles[6];

namespace {

const char* const kSettingsFile = "FIRSTINT.CFG";

// A decimal integer line; nothing else (no blanks, no fraction) counts as one.
bool ParseInt(const std::string& s, long& value) {
  if (s.empty()) return false;
  const char* b = s.data();
  const char* e = s.data() + s.size();
  // from_chars accepts a minus sign but no plus, so a leading plus is stepped over by hand.
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, value);
  // Both tests are needed: "12x" parses as 12 without an error but stops before the end, while a
  // number too large for a long reaches the end with an error code.
  return r.ec == std::errc() && r.ptr == e;
}

// The line as an integer in lo..hi, or def when it is missing, not a number or out of range.
long IntLine(const TStringList& list, int line, long def, long lo, long hi) {
  long v = 0;
  // The count is tested first so that a short list is never indexed past its end. A value out of
  // range is replaced by the default and not clamped: 300 for a line with range 0..255 and default
  // 0 gives 0, not 255.
  if (line >= list.Count() || !ParseInt(list[line], v) || v < lo || v > hi) return def;
  return v;
}

// The platform's text-to-boolean reading: "0" false, any other number true, "TRUE"/"FALSE" in
// any case; anything else gives the default.
bool BoolLine(const TStringList& list, int line, bool def) {
  if (line >= list.Count()) return def;
  const std::string& s = list[line];
  long v = 0;
  // Numbers are tried before words, so the "-1" that WriteSettings stores for true reads back as
  // true.
  if (ParseInt(s, v)) return v != 0;
  if (SameTextAscii(s, "TRUE")) return true;
  if (SameTextAscii(s, "FALSE")) return false;
  return def;
}

// Lines of a list file, less one when the last line is empty; -1 when the file is missing or
// cannot be read.
int ListLines(const std::string& name, TStringList* out = nullptr) {
  if (!FileExists(name)) return -1;
  TStringList list;
  try {
    Encrypt->LoadStringList(name, 1, list, AssetKeyBase, false, true);
  } catch (const Exception&) {
    return -1;
  }
  int n = list.Count();
  // Just one empty line is dropped, the one that a final line break leaves behind; further empty
  // lines still count.
  if (n > 0 && list[n - 1].empty()) --n;
  // The caller gets the whole list, so its Count() can be one higher than the number returned
  // here.
  if (out) *out = list;
  return n;
}

// "007" becomes "7" and "000" becomes "0", never an empty string. ForEachToken can then judge the
// size of a line number by its length.
std::string TrimLeadingZeros(const std::string& s) {
  std::size_t b = s.find_first_not_of('0');
  return b == std::string::npos ? "0" : s.substr(b);
}

std::string Last(const std::string& s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

}  // namespace

void StopMusicAndSounds() {
  if (!MusicEngine) return;
  MusicEngine->StopOgg(1);
  // The bound is inclusive and one above SoundCount, in step with RunExitFrame, which passes its
  // sound number plus one to PlaySegment.
  for (int i = 1; i <= MusicEngine->SoundCount + 1; ++i) MusicEngine->StopSegment(i);
}

// Builds the ten-character mode text that ReadStartupSettings and ApplyDisplayMode take apart: two
// characters of colour depth, or 99 for a window, then four of width and four of height. Full
// screen at 32 bits and 1024 x 768 gives "3210240768"; a window of 800 x 600 gives "9908000600".
// The padding keeps each field at its fixed position.
std::string DisplayModeString(bool fullscreen, std::int32_t bitsPerPixel, std::uint32_t width, std::uint32_t height) {
  std::string bits = fullscreen ? Last("0" + std::to_string(bitsPerPixel), 2) : "99";
  return bits + Last("000" + std::to_string(width), 4) + Last("000" + std::to_string(height), 4);
}

void TMenu::ReadStartupSettings() {
  FirstMusicLoad = true;
  // A window of 800 x 600, wanted when the settings file is missing, unreadable or empty.
  std::string mode = "9908000600";
  Language = 0;
  if (FileExists(kSettingsFile)) {
    TStringList cfg;
    try {
      Encrypt->LoadStringList(kSettingsFile, 1, cfg, DataKeyBase, false, true);
    } catch (const Exception&) {
      cfg.Clear();  // unreadable: as if missing
    }
    if (cfg.Count() > 0) mode = cfg[0];
    Language = static_cast<std::uint8_t>(IntLine(cfg, 1, 0, 0, 255));
    MultiSample.Chosen = static_cast<std::uint8_t>(IntLine(cfg, 12, 0, 0, 255));
  }
  if (Application->ParamCount() >= 1) {
    // The argument is looked at after the file, so it overrides the saved language for this run;
    // upper-casing makes "-g" work like "-G".
    std::string arg = UpperCaseAscii(Application->ParamStr(1));
    if (arg == "-E") Language = 0;
    if (arg == "-G") Language = 1;
  }

  // The display mode: the last entry with the same ten characters, else the first full-screen
  // entry, else the first windowed one.
  int index = -1;
  // Only the first ten characters count, so an entry may carry more text behind its mode. The loop
  // has no break, which is what makes the last match win. A saved mode shorter than ten characters
  // matches nothing and goes to the fallbacks.
  for (int i = 0; i < DisplayModes->Count(); ++i)
    if ((*DisplayModes)[i].compare(0, 10, mode.substr(0, 10)) == 0 && mode.size() >= 10) index = i;
  if (index < 0) {
    for (int i = 0; i < DisplayModes->Count() && index < 0; ++i)
      if ((*DisplayModes)[i].compare(0, 2, "99") != 0) index = i;
    // Getting here with a filled list means that every entry starts with 99, so entry 0 is the
    // first windowed one.
    if (index < 0 && DisplayModes->Count() > 0) index = 0;
    if (index < 0) {
      MessageBoxA(nullptr,
                  "No valid screen-resolution     \r\nwas found. Are you sure\r\nthat you have a graphic-\r\ncard "
                  "installed ?????\r\n\r\nProgram terminates...",
                  "Error", MB_OK | MB_ICONERROR);
      // The program ends here, so from this point on index is a valid position in DisplayModes.
      std::exit(0);
    }
  }
  DisplayModeIndex = static_cast<std::uint16_t>(index);
  const std::string& chosen = (*DisplayModes)[index];
  if (chosen.compare(0, 2, "99") == 0) {
    ScreenSettings.Fullscreen = 0;
    // 99 only marks a window and is no colour depth; a window takes the depth of the desktop.
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(DesktopBitsPerPixel);
  } else {
    ScreenSettings.Fullscreen = 1;
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(std::atoi(chosen.substr(0, 2).c_str()));
  }
  // In "3210240768" the width is characters 2 to 5 and the height characters 6 to 9. atoi reads
  // the zero-padded "0768" as decimal 768.
  ScreenSettings.Width = static_cast<std::uint16_t>(std::atoi(chosen.substr(2, 4).c_str()));
  ScreenSettings.Height = static_cast<std::uint16_t>(std::atoi(chosen.substr(6, 4).c_str()));

  ScreenSettings.DesignWidth = 800;
  ScreenSettings.DesignHeight = 600;
  TStringList reso;
  if (ListLines("DEFRESO.TXT", &reso) >= 0) {
    // The lower limit of 1 matters because ApplyDisplayMode divides the back buffer size by these
    // two values to get ScaleX and ScaleY.
    ScreenSettings.DesignWidth = static_cast<std::uint16_t>(IntLine(reso, 0, 800, 1, 65535));
    ScreenSettings.DesignHeight = static_cast<std::uint16_t>(IntLine(reso, 1, 600, 1, 65535));
  }
}

void TMenu::ReadListFiles() {
  int n = ListLines("LANGS.TXT");
  // Has to come first and has to be at least 1, since the music, mesh and texture counts below are
  // divided by it.
  LanguageCount = n > 0 ? n : 1;
  n = ListLines("MUSIC.TXT");
  // These lists hold entries for each language, so the number of sets is lines divided by
  // languages: 12 lines and 2 languages make 6. The division rounds down, so an incomplete group
  // at the end is not counted.
  MusicCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("MESHES.TXT");
  MeshSetCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("TEXTURES.TXT");
  TextureSetCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("FONTS.TXT");
  // The font list is not split by language. A missing file counts as one set, but an empty file
  // gives 0, which LoadFontSet refuses.
  FontSetCount = n >= 0 ? n : 1;
  TStringList splash;
  if (ListLines("SPLASH.TXT", &splash) >= 0) {
    ExitScreenCount = static_cast<std::uint8_t>(IntLine(splash, 0, 0, 0, 255));
    ExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, 1, 5, 0, 255));
    LastExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, 2, 5, 0, 255));
    // Only the word TRUE, in any case, switches the hold on; unlike in BoolLine, a number such as
    // 1 does not.
    HoldLastExitScreen = splash.Count() > 3 && UpperCaseAscii(splash[3]) == "TRUE";
  } else {
    ExitScreenCount = 0;
  }
}

// Sets the values that apply without a settings file. ReadSettings overwrites SoundOn,
// ShowHelpLines and ShadowsOn, so calling this after it would lose the saved choices.
void TMenu::InitDefaults() {
  Randomize();
  ShadowsOn = true;
  ChangeMenuBackground = true;
  SoundOn = SoundAvailable;
  ShowHelpLines = true;
  TextShadow = TTextShadow{false, 2, 2, 1};
  const std::uint32_t hintColors[4] = {0, 0xFF0000, 0xFFFF00, 0xFF00FF};
  for (int i = 1; i <= 3; ++i) HelpLines[i] = THint{0, hintColors[i], -4};
  // Starting values for the six styles. ApplyFontMetrics later replaces as many as the metrics
  // file describes and keeps the rest; Fades is not among the values it reads, so that flag stays
  // as set here.
  const TTextStyle styles[6] = {
      {0, 255, 140, 250, 850, 1250, 0x00FF00, 0x00FFFF, true},
      {170, 255, 140, 250, 650, 650, 0xCC9900, 0xFFFF00, false},
      {170, 170, 140, 250, 750, 450, 0xAA0000, 0xAA0000, true},
      {240, 240, 50, 255, 750, 450, 0x00FF00, 0x00FF00, true},
      {240, 240, 50, 255, 750, 450, 0x007777, 0x00FFFF, true},
      {240, 240, 50, 255, 750, 450, 0x007777, 0x007777, true},
  };
  for (int i = 0; i < 6; ++i) TextStyles[i] = styles[i];
}

// Restores what WriteSettings stored, by fixed line number. A missing or bad line costs only that
// one value, while a missing or unreadable file leaves most settings as InitDefaults set them.
void TMenu::ReadSettings() {
  TStringList cfg;
  bool have = FileExists(kSettingsFile);
  if (have) {
    try {
      Encrypt->LoadStringList(kSettingsFile, 1, cfg, DataKeyBase, false, true);
    } catch (const Exception&) {
      have = false;
    }
  }
  if (!have) {
    MusicVolume = 39;
    // Depends on MusicCount, so ReadListFiles has to run before this.
    MusicChoice = MusicCount < 2 ? 2 : 1;
    ActiveMusicChoice = 0;
  } else {
    MeshSet = static_cast<std::uint8_t>(IntLine(cfg, 2, 0, 0, 255));
    TextureSet = static_cast<std::uint8_t>(IntLine(cfg, 3, 0, 0, 255));
    MusicChoice = static_cast<std::uint8_t>(IntLine(cfg, 4, 0, 0, 255));
    ActiveMusicChoice = 0;
    MusicVolume = static_cast<std::uint8_t>(IntLine(cfg, 6, 0, 0, 255));
    // The capability checks follow the reads, so a saved choice cannot turn on sound or shadows
    // that are not available. The corrected value is also what WriteSettings would store next.
    if (!SoundAvailable) MusicChoice = 0;
    SoundOn = BoolLine(cfg, 7, true);
    if (!SoundAvailable) SoundOn = false;
    FontSet = static_cast<std::uint8_t>(IntLine(cfg, 9, 0, 0, 255));
    // The one setting here with a negative range: the step runs below and above a neutral 0.
    BrightnessStep = static_cast<std::int8_t>(IntLine(cfg, 10, 0, -128, 127));
    ShowHelpLines = BoolLine(cfg, 11, true);
    ShadowsOn = BoolLine(cfg, 13, true);
    if (!ShadowsSupported) ShadowsOn = false;
  }
  // Each brightness step is worth 18 units, so step 3 gives 54 and step -2 gives -36. This runs on
  // both paths, which means the engine gets its brightness even without a settings file.
  Engine->Brightness = BrightnessStep * 18;
  Engine->SetBrightness(BrightnessStep * 18);
}

void TMenu::WriteSettings() {
  // Until loading has reached 100 the globals may still hold defaults, so leaving early keeps the
  // saved file as it was.
  if (LoadProgress < 100) return;
  if (FileExists(kSettingsFile)) DeleteFile(kSettingsFile);
  // True is stored as "-1"; BoolLine takes any number except 0 as true.
  auto boolText = [](bool b) { return std::string(b ? "-1" : "0"); };
  TStringList cfg;
  // The order of these Add calls is the file format, because the readers go by line number; a new
  // value belongs at the end. The mode comes from the engine, so the one in effect is saved, not
  // the one asked for at startup.
  cfg.Add(DisplayModeString(Engine->Fullscreen, Engine->BitsPerPixel, Engine->Width, Engine->Height));
  cfg.Add(std::to_string(Language));
  cfg.Add(std::to_string(MeshSet));
  cfg.Add(std::to_string(TextureSet));
  cfg.Add(std::to_string(MusicChoice));
  cfg.Add(std::to_string(ActiveMusicChoice));
  cfg.Add(std::to_string(MusicVolume));
  cfg.Add(boolText(SoundOn));
  cfg.Add("-1");
  cfg.Add(std::to_string(FontSet));
  cfg.Add(std::to_string(BrightnessStep));
  cfg.Add(boolText(ShowHelpLines));
  cfg.Add(std::to_string(MultiSample.Chosen));
  cfg.Add(boolText(ShadowsOn));
  try {
    Encrypt->SaveStringList(kSettingsFile, 0, cfg, DataKeyBase, false, true);
  } catch (const Exception& e) {
    // A failed save is only reported, so it does not stop the caller.
    std::fprintf(stderr, "Skelvane: %s\n", e.what());
  }
}

void TMenu::SaveSettings() { WriteSettings(); }

// With Initial set, Mode is ignored: the device gets its multisampling from the settings and is
// opened again at the engine's present size. Otherwise Mode is a ten-character text as built by
// DisplayModeString, and a pending multisampling choice is taken over on the way.
void TMenu::ApplyDisplayMode(const std::string& Mode, bool Initial) {
  bool forced = false;
  if (Initial || MultiSample.Pending != MultiSample.Chosen) {
    // At startup Chosen already holds the value from the settings file and must not be replaced by
    // Pending.
    if (!Initial) MultiSample.Chosen = MultiSample.Pending;
    TD3DAdapterInfo& adapter = Engine->GraphicSystem.Adapters[Engine->GraphicSystem.CurrentAdapter];
    TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    if (MultiSample.Chosen > 1) {
      device.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(MultiSample.Chosen);
      // Direct3D permits multisampling only together with the discard swap effect, which has the
      // value 1; the branch without multisampling can use another one.
      device.SwapEffect = static_cast<D3DSWAPEFFECT>(1);
    } else {
      device.MultiSampleType = D3DMULTISAMPLE_NONE;
      device.SwapEffect = static_cast<D3DSWAPEFFECT>(3);
    }
    if (Initial) {
      Engine->ChangeResolution(Engine->Width, Engine->Height,
                               Engine->Fullscreen ? Engine->BitsPerPixel : DesktopBitsPerPixel, Engine->Fullscreen);
      UseDesktopAspect = CheckSystem->UpdateCameraAspect();
      return;
    }
    // The size may be the same as before, yet the new multisampling takes effect only through
    // another ChangeResolution, so the test for an unchanged mode has to be bypassed.
    forced = true;
  }
  if (Mode.size() < 10) return;
  std::string depth = Mode.substr(0, 2);
  std::uint32_t width = static_cast<std::uint32_t>(std::atoi(Mode.substr(2, 4).c_str()));
  std::uint32_t height = static_cast<std::uint32_t>(std::atoi(Mode.substr(6, 4).c_str()));
  bool windowed = depth == "99";
  // Nothing to do when the size matches and both modes are windowed, or both are full screen with
  // equal depth. The depth of a window is not compared, as it follows the desktop.
  if (!forced && width == Engine->Width && height == Engine->Height &&
      ((!Engine->Fullscreen && windowed) ||
       (Engine->Fullscreen && !windowed && std::atoi(depth.c_str()) == Engine->BitsPerPixel)))
    return;
  // Placed after the early return, so choosing the mode already in use does not cut off the music.
  StopMusicAndSounds();
  // Centres the window: 800 on a desktop 1280 wide gives 240. The values are unsigned, so without
  // the test a mode wider than the desktop would wrap round to a huge position.
  Engine->Left = width > DesktopWidth ? 0 : (DesktopWidth - width) / 2;
  Engine->Top = height > DesktopHeight ? 0 : (DesktopHeight - height) / 2;
  if (windowed)
    Engine->ChangeResolution(width, height, DesktopBitsPerPixel, false);
  else
    Engine->ChangeResolution(width, height, std::atoi(depth.c_str()), true);
  // Uses the back buffer that ChangeResolution has just produced: 1024 pixels over a design width
  // of 800 give 1.28. The font scales build on these values and follow them. Positions already in
  // MenuLines were worked out with the old scales, so the lines need laying out again.
  ScaleX = static_cast<float>(Engine->PresentParams.BackBufferWidth) / ScreenSettings.DesignWidth;
  ScaleY = static_cast<float>(Engine->PresentParams.BackBufferHeight) / ScreenSettings.DesignHeight;
  FontScaleX = FontScalePercent * ScaleX / 100.0f;
  FontScaleY = FontScalePercent * ScaleY / 100.0f;
  UseDesktopAspect = CheckSystem->UpdateCameraAspect();
}

// ---- Frames and layout of the menu system; their bodies come with the menu screens ----

void TMenu::RunLoadingFrame() {}
void TMenu::RunMenuFrame() {}

// ---- Key edges and the exit sequence ----

void TMenu::PollKeyEdges() {
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  if (!input) return;
  // The states must be taken before Update replaces them. A hit is a key that was up before and is
  // down now, so it lasts for a single call.
  const bool escapeBefore = input->KeyDown(1), spaceBefore = input->KeyDown(57);
  input->Update();
  // Escape does not register as a hit while a transition runs; space does.
  KeyHit[1] = !escapeBefore && input->KeyDown(1) && EffectType == 0;
  KeyHit[57] = !spaceBefore && input->KeyDown(57);
}

void TMenu::SkipScreenOnInput() {
  // Input cannot shorten a picture that is still coming in.
  if (EffectType != 0) return;
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  // A key counts here when it is down without being a fresh hit, that is from the second frame of
  // a hold on.
  bool keys = input && ((input->KeyDown(1) && !KeyHit[1]) || (input->KeyDown(57) && !KeyHit[57]));
  // Moving the deadline to the present tick lets the test in RunExitFrame succeed within the same
  // frame.
  if (Mouse.LeftClicked || Mouse.RightClicked || Mouse.MiddleClicked || keys) ScreenDeadline = FrameTick;
}

namespace {

// The last exit picture is held: the deadline it had when the hold began.
bool g_holding = false;
std::uint32_t g_holdMark = 0;

// The exit picture numbered n in the current language, when that version exists.
std::string ExitPictureName(int n) {
  // Picture 2 with Language 1 is "SPLASH2-1.H4G" if GRAPHICS holds it, otherwise "SPLASH2.H4G".
  // The directory serves only the existence test and is not part of the result.
  std::string localized = "SPLASH" + std::to_string(n) + "-" + std::to_string(Language) + ".H4G";
  if (FileExists("GRAPHICS\\" + localized)) return localized;
  return "SPLASH" + std::to_string(n) + ".H4G";
}

void DrawBackgroundFullScreen() {
  Engine->Sprites->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height),
                              BackgroundTexture, false, 0xFFFFFFFFu);
}

}  // namespace

// Plays the exit pictures from the highest number down to 1, one step per call. Each time the
// deadline passes, picture ExitScreenCount is started and the count lowered; with a count of 3 the
// order is 3, 2, 1. Once the count is 0, the next deadline ends the program or begins the hold of
// the last picture.
void TMenu::RunExitFrame() {
  PollKeyEdges();
  SkipScreenOnInput();
  TVXSpriteEngine* sprites = Engine->Sprites;
  sprites->BeginDraw();
  if (EffectType > 0) {
    // The count was lowered when the transition started, so 2 here means that picture 3 is coming
    // in.
    if (ExitScreenCount == 2)
      Effects->Render(1, true, true);
    else
      Effects->Render(0, false, true);
    // Render can bring the transition to its end, and the finished picture is then drawn in this
    // frame rather than in the next.
    if (EffectType == 0) DrawBackgroundFullScreen();
    // Clicks made during a transition are dropped; otherwise they would skip the picture as soon
    // as it had come in.
    Mouse.LeftClicked = Mouse.RightClicked = Mouse.MiddleClicked = false;
  } else {
    DrawBackgroundFullScreen();
    // The signed difference keeps working when the 32-bit tick counter wraps: tick 5 against
    // deadline 0xFFFFFFF0 gives 21, which is past it.
    if (static_cast<std::int32_t>(FrameTick - ScreenDeadline) >= 0) {
      if (ExitScreenCount == 0) {
        if (!HoldLastExitScreen) {
          QuitRequested = 1;
        } else if (g_holding && ScreenDeadline != g_holdMark) {
          // Input or a close request moved the deadline: the held last picture ends.
          QuitRequested = 1;
        } else {
          if (!g_holding) {
            g_holding = true;
            ScreenDeadline = FrameTick - 1;  // any later end request sets a later tick
            // The mark equals the deadline for as long as nobody moves it. As both lie in the
            // past, this branch is reached in every held frame and can compare them.
            g_holdMark = ScreenDeadline;
          }
          // A still picture needs no full frame rate. The price is that input is noticed up to
          // half a second late.
          Sleep(500);
        }
      } else {
        const int n = ExitScreenCount;
        // Pictures above 3 come in with the cross-fade of picture 1 and no sound.
        std::uint8_t type = 3, sound = 0;
        std::uint32_t duration = 500;
        if (n == 3) {
          type = ClosedByWindow ? 0 : 2;
          duration = 1500;
          sound = 4;
        } else if (n == 2) {
          type = 1;
          duration = 1500;
          sound = 2;
        } else if (n == 1) {
          sound = 2;
        }
        Effects->StartTransition(ExitPictureName(n), type, duration, sound, false);
        // EffectType is tested again because it is above 0 only if StartTransition really began
        // one; without a transition there is no sound.
        if (SoundOn && EffectType > 0 && sound > 1 && MusicEngine) MusicEngine->PlaySegment(0x4080, sound + 1);
        --ExitScreenCount;
        // Picture 1 has just been started, so its own display time must be put in place before the
        // deadline below is worked out.
        if (ExitScreenCount == 0) ExitScreenSeconds = LastExitScreenSeconds;
        // The time counts from the start of the transition: 5 seconds with a transition of 1500 ms
        // leave 3.5 seconds of still picture.
        ScreenDeadline = FrameTick + ExitScreenSeconds * 1000u;
      }
    }
  }
  // Drawn last so that the cursor lies on top of the picture.
  if (Cursor) Cursor->Draw(Mouse.HotSpotX, Mouse.HotSpotY, ScaleX, Mouse.Tint);
  sprites->EndDraw();
}

// ---- The bitmap font set ----

namespace {

// Round to nearest, halves to even, into the 32-bit range (a huge value stops at its end).
std::int32_t RoundToInt(double v) {
  double r = std::nearbyint(v);
  // Written as a negated comparison so that a NaN, which fails every comparison, also ends here
  // and never reaches the cast.
  if (!(r >= std::numeric_limits<std::int32_t>::min())) return std::numeric_limits<std::int32_t>::min();
  if (r > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

std::int32_t ClampToInt(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::string TrimBlanks(const std::string& s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// Everything a font set's metrics file sets, staged so that a bad file changes nothing.
struct TFontSetState {
  TFontMetrics fonts[4];
  std::uint16_t rowStarts[4][4];
  std::uint16_t rowHeight;
  std::uint8_t baseLetterSpacing;
  std::int8_t spacingAdjust[4];
  std::uint16_t scalePercent;
  TTextStyle styles[6];

  // Starting from the live values means that fonts and styles the file does not describe keep what
  // they had: a file for two fonts leaves fonts 2 and 3 as they were.
  void Take() {
    std::copy(std::begin(Fonts), std::end(Fonts), fonts);
    std::copy(&FontRowStarts[0][0], &FontRowStarts[0][0] + 16, &rowStarts[0][0]);
    rowHeight = FontRowHeight;
    baseLetterSpacing = BaseLetterSpacing;
    std::copy(std::begin(FontSpacingAdjust), std::end(FontSpacingAdjust), spacingAdjust);
    scalePercent = FontScalePercent;
    std::copy(std::begin(TextStyles), std::end(TextStyles), styles);
  }
  void Commit() const {
    std::copy(std::begin(fonts), std::end(fonts), Fonts);
    std::copy(&rowStarts[0][0], &rowStarts[0][0] + 16, &FontRowStarts[0][0]);
    FontRowHeight = rowHeight;
    BaseLetterSpacing = baseLetterSpacing;
    std::copy(std::begin(spacingAdjust), std::end(spacingAdjust), FontSpacingAdjust);
    FontScalePercent = scalePercent;
    std::copy(std::begin(styles), std::end(styles), TextStyles);
    // The new percentage takes effect only through these two products, so they are part of every
    // commit.
    FontScaleX = FontScalePercent * ScaleX / 100.0f;
    FontScaleY = FontScalePercent * ScaleY / 100.0f;
  }
};

// The lines of a metrics file, one integer each; the first failure is kept with its line.
class TMetricsLines {
 public:
  TMetricsLines(const TStringList& lines, std::string& error) : lines_(lines), error_(error) {}

  bool Has(int line) {
    // After a first error every later read fails at once, so its message is never overwritten and
    // callers can chain reads with ||.
    if (!error_.empty()) return false;
    if (line < lines_.Count()) return true;
    error_ = "line " + std::to_string(line) + " is missing (the file ends after " + std::to_string(lines_.Count()) +
             " lines)";
    return false;
  }
  // Does not check that the line exists, so Has must have succeeded first. Blanks around the
  // number are allowed here, unlike in the settings and list files.
  bool IsInt(int line, long& v) const { return ParseInt(TrimBlanks(lines_[line]), v); }
  bool Int(int line, long lo, long hi, long& v) {
    if (!Has(line)) return false;
    if (!IsInt(line, v)) {
      error_ = "line " + std::to_string(line) + " is not an integer";
      return false;
    }
    return InRange(line, lo, hi, v);
  }
  bool InRange(int line, long lo, long hi, long v) {
    if (v >= lo && v <= hi) return true;
    error_ = "line " + std::to_string(line) + ": " + std::to_string(v) + " lies outside " + std::to_string(lo) +
             ".." + std::to_string(hi);
    return false;
  }
  // The limits must fit into T, as the cast would otherwise cut the value silently. On failure out
  // keeps its old value.
  template <typename T>
  bool Read(int line, long lo, long hi, T& out) {
    long v = 0;
    if (!Int(line, lo, hi, v)) return false;
    out = static_cast<T>(v);
    return true;
  }

 private:
  const TStringList& lines_;
  std::string& error_;
};

void FontSetFailure(const std::string& what) { std::fprintf(stderr, "Skelvane: font set: %s\n", what.c_str()); }

}  // namespace

// Reads a metrics file whose sections shift with its own counts, then finds the row breaks for a
// texture of the given width. All of it goes into a staged copy, so on false the live font data is
// unchanged and Error tells why.
bool ApplyFontMetrics(const TStringList& Lines, std::int32_t TextureWidth, std::string& Error) {
  Error.clear();
  TMetricsLines in(Lines, Error);
  TFontSetState st;
  st.Take();
  long n = 0, m = 0, g = 0, unused = 0;
  // These are highest indexes, not counts, which is why the loops below run up to and including
  // them. They come first because they decide where the later sections begin; their limits keep
  // every index inside the staged arrays.
  if (!in.Int(7, 0, 3, n) || !in.Int(8, 0, 5, m) || !in.Int(9, 0, 60, g)) return false;
  for (long f = 0; f <= n; ++f)
    if (!in.Read(static_cast<int>(f), -32768, 32767, st.fonts[f].OriginX)) return false;
  if (!in.Has(5)) return false;
  long percent = 0;
  // Text that is not a number means 100 percent, but a missing line or a number out of range is
  // still an error.
  if (!in.IsInt(5, percent)) percent = 100;
  if (!in.InRange(5, 0, 65535, percent)) return false;
  st.scalePercent = static_cast<std::uint16_t>(percent);
  if (!in.Read(6, 0, 65535, st.rowHeight) || !in.Int(10, -32768, 32767, unused)) return false;
  for (long f = 0; f <= n; ++f) {
    int line = static_cast<int>(11 + 4 * f);
    TFontMetrics& fm = st.fonts[f];
    if (!in.Read(line, -32768, 32767, fm.LetterSpacing) || !in.Read(line + 1, -32768, 32767, fm.Reserved) ||
        !in.Read(line + 2, -32768, 32767, fm.Height) || !in.Read(line + 3, -32768, 32767, fm.OriginY))
      return false;
  }
  // S, B and L are the first lines of the styles, the glyph boundaries and the spacing values.
  // With n = 1, m = 2 and g = 58, S is 11 + 8 = 19, B is 19 + 18 = 37 and L is 37 + 2 * 59 = 155.
  const int S = static_cast<int>(11 + 4 * (n + 1));
  for (long s = 0; s <= m; ++s) {
    int line = static_cast<int>(S + 6 * s);
    TTextStyle& ts = st.styles[s];
    const long top = 2147483647;
    if (!in.Read(line, 0, 255, ts.HoverValue) || !in.Read(line + 1, 0, 255, ts.RestValue) ||
        !in.Read(line + 2, 0, top, ts.RiseSpeed) || !in.Read(line + 3, 0, top, ts.FallSpeed) ||
        !in.Read(line + 4, 0, top, ts.RestColor) || !in.Read(line + 5, 0, top, ts.HoverColor))
      return false;
  }
  const int B = static_cast<int>(S + 6 * (m + 1));
  for (long f = 0; f <= n; ++f)
    for (long k = 0; k <= g; ++k)
      if (!in.Read(static_cast<int>(B + f * (g + 1) + k), 0, 65535, st.fonts[f].Boundaries[k])) return false;
  const int L = static_cast<int>(B + (n + 1) * (g + 1));
  if (!in.Read(L, 0, 255, st.baseLetterSpacing)) return false;
  for (long f = 0; f <= n; ++f)
    if (!in.Read(static_cast<int>(L + 1 + f), -128, 127, st.spacingAdjust[f])) return false;

  // Row breaks: a row ends before the first glyph whose right boundary, measured from the row's
  // start, lies beyond the texture width.
  for (long f = 0; f <= n; ++f) {
    std::uint16_t* rows = st.rowStarts[f];
    std::fill(rows, rows + 4, std::uint16_t{65535});
    std::int64_t rowStart = 0;
    int row = 0;
    for (long k = 0; k < g; ++k) {
      // With a texture 256 wide, a glyph spanning 240 to 270 crosses the edge, so 240 becomes the
      // start of the next row, which then reaches to 240 + 256 = 496.
      if (st.fonts[f].Boundaries[k + 1] > TextureWidth + rowStart) {
        // The first row needs no entry, so four breaks give five rows; a fifth break would run
        // past the array.
        if (row == 4) {
          Error = "font " + std::to_string(f) + " does not fit into five glyph rows of a texture " +
                  std::to_string(TextureWidth) + " pixels wide";
          return false;
        }
        rowStart = st.fonts[f].Boundaries[k];
        rows[row++] = static_cast<std::uint16_t>(rowStart);
      }
    }
  }
  // Every failure has returned before this point, so the live values change all together or not at
  // all.
  st.Commit();
  return true;
}

// Loads the texture and metrics of one font set and swaps them in only when both are good; on
// failure the set in use keeps drawing. FontSet takes the new index even if the loading then
// fails.
bool TMenu::LoadFontSet(std::uint8_t Index) {
  TStringList names;
  try {
    Encrypt->LoadStringList("FONTS.TXT", 1, names, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    FontSetFailure(std::string("FONTS.TXT cannot be read: ") + e.what());
    return false;
  }
  if (FontSetCount <= 0) {
    FontSetFailure("FONTS.TXT names no font set");
    return false;
  }
  // An index past the end, perhaps from an older settings file, falls back to the last set: 7 with
  // three sets becomes 2.
  if (Index >= FontSetCount) Index = static_cast<std::uint8_t>(FontSetCount - 1);
  FontSet = Index;
  // FontSetCount was worked out separately from this list, so the index is checked against the
  // list as well.
  const std::string name = Index < names.Count() ? names[Index] : std::string();
  // The name becomes part of two file paths, so an entry that is empty or refused by
  // IsSafeLevelName is not used.
  if (name.empty() || !IsSafeLevelName(name)) {
    FontSetFailure("entry " + std::to_string(Index) + " of FONTS.TXT is not a font set name");
    return false;
  }
  const std::string texturePath = "FONTS\\" + name + "3.H4P";
  const std::string metricsPath = "FONTS\\" + name + "3.OFS";
  if (!FileExists(texturePath)) {
    FontSetFailure(texturePath + " is missing");
    return false;
  }
  TVXTexture texture;
  TStringList metrics;
  std::string error;
  try {
    HRESULT hr = LoadTexture(texturePath, 0, 1, texture, 1, AssetKeyBase, false, true);
    if (FAILED(hr)) error = texturePath + " is not a picture that can be made into a texture";
    // The metrics are read only once the texture has loaded, because the row breaks depend on its
    // width.
    if (error.empty()) Encrypt->LoadStringList(metricsPath, 1, metrics, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    error = e.what();
  }
  // Success here makes the new metrics live at once, so it must stay the last step that can fail;
  // otherwise new metrics would meet the old texture.
  if (error.empty() && !ApplyFontMetrics(metrics, texture.Width, error)) error = metricsPath + ": " + error;
  if (!error.empty()) {
    // The new texture may have loaded before the metrics failed, and nothing else holds this
    // reference.
    if (texture.Texture) texture.Texture->Release();
    FontSetFailure(error);
    return false;
  }
  // The old reference has to be released before the handle is overwritten. The new one passes to
  // FontTexture with the copy, so the local variable does not release it.
  if (FontTexture.Texture) FontTexture.Texture->Release();
  FontTexture = texture;
  return true;
}

// Gives the glyph's place in the Boundaries of a font: digits are 0..9, capitals 10..35 ('C' is
// 12), then signs and umlauts. Other characters, lower-case letters included, give 255, which
// TextWidth and DrawItems skip. The order must match the strip in the font texture.
std::uint8_t TMenu::GlyphIndex(char Ch) const {
  // char may be signed, and then the umlaut codes would be negative and miss their cases.
  const unsigned char c = static_cast<unsigned char>(Ch);
  if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
  if (c >= 'A' && c <= 'Z') return static_cast<std::uint8_t>(10 + c - 'A');
  switch (c) {
    case ' ': return 36;
    case '!': return 37;
    case '"': return 38;
    case '$': return 39;
    case '%': return 40;
    case '&': return 41;
    case '(': return 42;
    case ')': return 43;
    case '+': return 44;
    case ',': return 45;
    case '-': return 46;
    case '.': return 47;
    case '/': return 48;
    case ':': return 49;
    case '<': return 50;
    case '>': return 51;
    case '?': return 52;
    case '@': return 53;
    case '_': return 54;
    case 0xC4: return 55;  // capital A with diaeresis (Windows-1252)
    case 0xD6: return 56;  // capital O with diaeresis
    case 0xDC: return 57;  // capital U with diaeresis
    default: return 255;
  }
}

// Adds the glyph widths plus LetterSpacing, each scaled and rounded on its own. Glyphs of 10 and
// 12 with spacing 2 at scale 1.5 give 18 + 21 = 39, less 3 for the gap after the last glyph, so
// 36. BaseLetterSpacing and FontSpacingAdjust are left to LayoutItemsX.
std::int32_t TMenu::TextWidth(const std::string& Text, std::uint8_t Font) const {
  if (Text.empty() || Font > 3) return 0;
  const TFontMetrics& fm = Fonts[Font];
  std::int64_t width = 0;
  for (char ch : Text) {
    std::uint8_t g = GlyphIndex(ch);
    if (g == 255) continue;
    width += RoundToInt((fm.Boundaries[g + 1] - fm.Boundaries[g] + fm.LetterSpacing) * static_cast<double>(FontScaleX));
  }
  if (fm.LetterSpacing < width) width -= RoundToInt(fm.LetterSpacing * static_cast<double>(FontScaleX));
  return ClampToInt(width);
}

// Mixes RestColor and HoverColor, channel by channel, according to where StyleValue lies between
// RestValue and HoverValue. With 100 at rest, 200 hovered and a value of 150, a channel going from
// 0 to 255 becomes 128. A bad line number or style gives 0.
std::uint32_t TMenu::ItemStyleColor(std::uint8_t Line) const {
  if (Line < 1 || Line > 25 || MenuLines[Line].Style > 5) return 0;
  const TLine& line = MenuLines[Line];
  const TTextStyle& s = TextStyles[line.Style];
  const int span = s.HoverValue - s.RestValue;
  // Equal end values leave no range to mix over, and the division by span would fail.
  if (span == 0) return s.HoverColor;
  // The sign of StyleValue does not matter to the colour, only its size.
  const double t = std::fabs(std::nearbyint(static_cast<double>(line.StyleValue))) - s.RestValue;
  std::uint32_t color = s.RestColor & 0xFF000000u;
  for (int shift : {16, 8, 0}) {
    const int rest = static_cast<int>((s.RestColor >> shift) & 0xFF);
    const int hover = static_cast<int>((s.HoverColor >> shift) & 0xFF);
    double c = rest + std::nearbyint((hover - rest) * t / span);
    if (!(c >= 0)) c = 0;  // an extrapolated channel stays within 0..255
    if (c > 255) c = 255;
    color |= static_cast<std::uint32_t>(c) << shift;
  }
  return color;
}

// Turns a position in the one long glyph strip into a rectangle of the texture, where the strip is
// broken into rows. With a row start at 240 and OriginX 0, the glyph from 240 to 270 lies in the
// second row with Left 0. Bad arguments give an empty rectangle, which DrawItems does not draw.
TGlyphRect TMenu::GlyphSourceRect(std::uint8_t Font, std::uint8_t Glyph) const {
  if (Font > 3 || Glyph > 59) return {};
  const TFontMetrics& fm = Fonts[Font];
  const std::uint16_t* rows = FontRowStarts[Font];
  const std::int32_t e = fm.Boundaries[Glyph + 1];
  int r = 0;
  // Searched from the last row back, so the latest start before the glyph's right edge wins. The
  // comparison is strict: a glyph ending exactly at 240 still belongs to the row before.
  for (int i = 3; i >= 0; --i)
    if (rows[i] < e) {
      r = i + 1;
      break;
    }
  const std::int32_t shiftX = r == 0 ? fm.OriginX : fm.OriginX - rows[r - 1];
  const std::int32_t shiftY = r * FontRowHeight;
  TGlyphRect rect;
  rect.Left = fm.Boundaries[Glyph] + shiftX;
  rect.Right = e + shiftX - BaseLetterSpacing;
  rect.Top = fm.OriginY + shiftY;
  rect.Bottom = rect.Top + fm.Height;
  return rect;
}

// ---- The line table and its layout strings ----

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Runs Handle(line, tail) for every token of a layout string. Each token ends with ","; the line
// number is the decimal text in front of a tail of TailLength characters. A token that names no
// line 1..25, or whose tail Handle refuses (it returns why), is reported and changes nothing.
template <typename Fn>
void ForEachToken(const char* parser, const std::string& Layout, std::size_t TailLength, Fn Handle) {
  auto report = [parser](const std::string& token, const std::string& why) {
    std::fprintf(stderr, "Skelvane: %s: layout token \"%s\" ignored: %s\n", parser, token.c_str(), why.c_str());
  };
  // The whole string is refused, so no line of an overlong layout is changed.
  if (Layout.size() > 255) {
    report(Layout.substr(0, 40) + "...", "the layout string is longer than 255 characters");
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < Layout.size(); ++i) {
    // Work is done only at a comma, so text after the last comma has no effect.
    if (Layout[i] != ',') continue;
    const std::string token = Layout.substr(start, i - start);
    start = i + 1;
    // Equal length is too short as well, since at least one digit of line number must stand before
    // the tail.
    if (token.size() <= TailLength) {
      report(token, "too short");
      continue;
    }
    const std::string number = token.substr(0, token.size() - TailLength);
    if (!AllDigits(number)) {
      report(token, "the line number is not a decimal number");
      continue;
    }
    const std::string digits = TrimLeadingZeros(number);
    // The length is tested before atoi runs, so a long row of digits cannot overflow it.
    if (digits.size() > 2 || std::atoi(digits.c_str()) < 1 || std::atoi(digits.c_str()) > 25) {
      report(token, "no line " + number + " (lines are 1..25)");
      continue;
    }
    const std::string why = Handle(MenuLines[std::atoi(digits.c_str())], token.substr(token.size() - TailLength));
    if (!why.empty()) report(token, why);
  }
}

}  // namespace

// Empties all lines before a menu is filled in. Style, colour, font and height stay, as
// DefineItems and LayoutItemsX set them again; a LineType of 0 already keeps DrawItems away.
void TMenu::ClearItems() {
  for (int i = 1; i <= 25; ++i) {
    TLine& l = MenuLines[i];
    l.Text.clear();
    l.XOffset = l.Spacing = l.X = l.Y = l.Width = l.TextLength = 0;
    std::fill(std::begin(l.HitRect), std::end(l.HitRect), 0);
    l.BoxY = l.BoxX = 0;
    // Must come before the next statement, which clears the two fields tested here. Lines with
    // several options, or leading to another menu, keep their chosen Option.
    if (l.OptionCount == 0 && l.TargetMenu == CurrentMenu) l.Option = 0;
    l.OptionCount = l.HoverSound = l.ClickSound = l.LeaveSound = l.TargetMenu = l.LineType = 0;
    l.ShowsHelp = l.SwapButtons = l.Wraps = false;
  }
  MenuTransition = TMenuTransition{3, 4, 250, 350};
  MenuLineCount = 25;
}

void TMenu::SetWrapItems(const std::string& Layout) {
  ForEachToken("SetWrapItems", Layout, 0, [](TLine& line, const std::string&) {
    line.Wraps = true;
    return std::string();
  });
}

void TMenu::LayoutItemsX(const std::string& Layout) {
  const double W = Engine ? Engine->Width : ScreenSettings.Width;
  ForEachToken("LayoutItemsX", Layout, 3, [this, W](TLine& line, const std::string& tail) {
    const unsigned char a = static_cast<unsigned char>(tail[0]);
    const int f = Digit(tail[1]);
    if (f < 0 || f > 3) return std::string("the font is not 0..3");
    line.Font = static_cast<std::uint8_t>(f);
    line.ShowsHelp = tail[2] == '1';
    const std::int64_t L = static_cast<std::int64_t>(line.Text.size());
    line.TextLength = ClampToInt(L);
    const double sx = ScaleX;
    // TextWidth knows only LetterSpacing, while DrawItems also applies BaseLetterSpacing and
    // FontSpacingAdjust to every step. This takes off the difference for the L - 1 gaps: with 2
    // and 0, five letters become 8 units narrower before scaling.
    const std::int64_t cut = (BaseLetterSpacing - FontSpacingAdjust[f]) * (L - 1);
    const std::int32_t width = ClampToInt(static_cast<std::int64_t>(TextWidth(line.Text, line.Font)) -
                                          RoundToInt(static_cast<double>(cut) * FontScaleX));
    line.Width = width;
    line.Height = RoundToInt(Fonts[f].Height * static_cast<double>(FontScaleY));
    // Spacing widens each gap, so a right-aligned line moves left by the whole spread and a
    // centred one by half of it.
    const double spread = static_cast<double>(line.Spacing) * static_cast<double>(L - 1);
    std::int32_t x;
    if (a >= 'A' && a <= 'Z') {
      x = RoundToInt(W / 26 * (a - 'A') + line.XOffset * sx);
    } else if (a >= 'a' && a <= 'z') {
      x = ClampToInt(static_cast<std::int64_t>(W) - RoundToInt(W / 26 * (a - 'a') - (line.XOffset - spread) * sx) -
                     width);
    } else {
      x = RoundToInt((W - width) / 2 + (line.XOffset - spread / 2) * sx);
    }
    // A negative position would make ScreenPoint refuse the first glyphs.
    line.X = std::max(x, 0);
    // An empty text has L - 1 = -1 and would get a negative spread, so it is left out.
    if (L > 0) line.Width = RoundToInt(width + spread * sx);
    return std::string();
  });
}

void TMenu::LayoutItemsY(const std::string& Layout) {
  ForEachToken("LayoutItemsY", Layout, 3, [](TLine& line, const std::string& tail) {
    if (!AllDigits(tail)) return std::string("the height is not three digits");
    line.Y = RoundToInt(std::atoi(tail.c_str()) * static_cast<double>(ScaleY));
    return std::string();
  });
}

void TMenu::DefineItems(const std::string& Layout) {
  ForEachToken("DefineItems", Layout, 7, [](TLine& line, const std::string& tail) {
    const int type = Digit(tail[0]);
    if (type < 0) return std::string("the line type is not a digit");
    const int style = tail[1] == '-' ? type : Digit(tail[1]);
    if (style < 0 || style > 5) return std::string("the style is not 0..5 (or \"-\" with a type of 0..5)");
    if (!AllDigits(tail.substr(3, 4))) return std::string("the option count and target menu are not two digits each");
    line.LineType = static_cast<std::uint8_t>(type);
    line.Style = static_cast<std::uint8_t>(style);
    // -1 tells DrawItems to ask ItemStyleColor instead of using a fixed colour.
    line.Color = -1;
    line.Speed = static_cast<float>((static_cast<unsigned char>(tail[2]) - 65) * 30);
    line.OptionCount = static_cast<std::uint8_t>(Digit(tail[3]) * 10 + Digit(tail[4]));
    line.TargetMenu = static_cast<std::uint8_t>(Digit(tail[5]) * 10 + Digit(tail[6]));
    // The line begins at rest. The value comes from the font set's styles, so the set should be
    // loaded before this.
    line.StyleValue = TextStyles[style].RestValue;
    return std::string();
  });
}

// ---- Drawing the line texts, the highlight box, the menu pictures and the frame rate ----

namespace {

// A screen point of a sprite draw; false when it lies outside the 0..65535 a sprite takes.
bool ScreenPoint(std::int64_t v, std::uint16_t& out) {
  if (v < 0 || v > 65535) return false;
  out = static_cast<std::uint16_t>(v);
  return true;
}

// Used where a draw should move to the edge; glyphs go through ScreenPoint instead and are left
// out when they do not fit.
std::uint16_t ClampedPoint(std::int64_t v) { return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, 0, 65535)); }

// |Round(v)| as an alpha byte (a value beyond the byte stops at 255; not a number is 0).
std::uint32_t AlphaOf(double v) {
  const double r = std::fabs(std::nearbyint(v));
  if (!(r >= 0)) return 0;
  return r > 255 ? 255u : static_cast<std::uint32_t>(r);
}

// One glyph: unscaled while the vertical font scale is exactly 1, else scaled about its corner.
void DrawGlyph(TVXSpriteEngine* sprites, std::uint16_t x, std::uint16_t y, const RECT& r, D3DCOLOR color) {
  if (FontScaleY == 1.0f)
    sprites->DrawRect(x, y, r, FontTexture, color);
  else
    sprites->DrawRectRotated(x, y, FontScaleX, FontScaleY, r, FontTexture, 0, 0, 0, true, color);
}

}  // namespace

void TMenu::DrawItems() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites) return;
  const int count = std::min<int>(MenuLineCount, 25);
  for (int i = 1; i <= count; ++i) {
    const TLine& line = MenuLines[i];
    if (line.LineType == 0) continue;
    const std::uint8_t f = line.Font;
    if (f > 3) continue;  // no such font: the line has nothing to draw with
    const TFontMetrics& fm = Fonts[f];
    // Line and style colours are 0xRRGGBB; the alpha of the draw is the style's own.
    const std::uint32_t c =
        (line.Color == -1 ? ItemStyleColor(static_cast<std::uint8_t>(i)) : static_cast<std::uint32_t>(line.Color)) &
        0x00FFFFFFu;
    const bool fades = line.Style <= 5 && TextStyles[line.Style].Fades;
    const D3DCOLOR color = ((fades ? AlphaOf(line.StyleValue) : 255u) << 24) | c;
    std::uint32_t shadowColor = 0;
    std::int32_t shadowDX = 0, shadowDY = 0;
    if (TextShadow.Enabled) {
      // A divisor of 0 counts as 1, which keeps the division defined.
      const std::int64_t divisor = TextShadow.AlphaDivisor == 0 ? 1 : TextShadow.AlphaDivisor;
      const std::int64_t a = std::llabs(RoundToInt(line.StyleValue) / divisor);
      // The shadow is black and only its alpha changes: a StyleValue of 200 with divisor 4 gives
      // 50. It follows StyleValue even in styles that do not fade.
      shadowColor = static_cast<std::uint32_t>(std::min<std::int64_t>(a, 255)) << 24;
      shadowDX = RoundToInt(TextShadow.DX * static_cast<double>(FontScaleX));
      shadowDY = RoundToInt(TextShadow.DY * static_cast<double>(FontScaleY));
    }
    // TextLength dates from the last layout, so a text shortened since then is limited by its
    // present size.
    const std::size_t length =
        std::min<std::size_t>({static_cast<std::size_t>(std::max(line.TextLength, 0)), line.Text.size(), 255});
    std::int64_t p = 0;  // pen offset from the line's X
    for (std::size_t k = 0; k < length; ++k) {
      const std::uint8_t g = GlyphIndex(line.Text[k]);
      if (g == 255) continue;
      const TGlyphRect gr = GlyphSourceRect(f, g);
      const RECT r{gr.Left, gr.Top, gr.Right, gr.Bottom};
      // A glyph the font set gives no cell (a strip shorter than the glyph table) draws nothing.
      const bool hasCell = r.right > r.left && r.bottom > r.top && r.left >= 0 && r.top >= 0 &&
                           r.right <= FontTexture.Width && r.bottom <= FontTexture.Height;
      std::uint16_t x = 0, y = 0;
      if (hasCell) {
        // The shadow goes first so that the glyph covers it. Each has its own range test, so a
        // shadow off the screen does not suppress its glyph.
        if (TextShadow.Enabled && ScreenPoint(line.X + p + shadowDX, x) && ScreenPoint(line.Y + std::int64_t{shadowDY}, y))
          DrawGlyph(sprites, x, y, r, shadowColor);
        if (ScreenPoint(line.X + p, x) && ScreenPoint(line.Y, y)) DrawGlyph(sprites, x, y, r, color);
      }
      // The pen moves on even when a glyph has no cell, which keeps the following ones in place.
      // The step uses the same spacings as LayoutItemsX, but is rounded per glyph, so the drawn
      // length can differ slightly from Width.
      p += RoundToInt((fm.Boundaries[g + 1] - fm.Boundaries[g] + fm.LetterSpacing - BaseLetterSpacing +
                       FontSpacingAdjust[f] + line.Spacing) *
                      static_cast<double>(FontScaleX));
    }
  }
}

void TMenu::DrawHighlightBox() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites || HoveredLine == 0 || HoveredLine > 25) return;
  const TLine& line = MenuLines[HoveredLine];
  // ClearItems leaves BoxY at 0, so a line has no box until someone gives it a position.
  if (line.BoxY <= 0) return;
  if (FontTexture.Width < 15 || FontTexture.Height < 15) return;  // no box cell in the texture
  // The box picture is a 14 x 14 cell near the lower right corner of the font texture, stretched
  // over the Width and Height that LayoutItemsX found. A font texture must keep that corner free
  // of glyphs.
  const RECT cell{FontTexture.Width - 15, FontTexture.Height - 15, FontTexture.Width - 1, FontTexture.Height - 1};
  sprites->DrawRectScaled(ClampedPoint(line.BoxX), ClampedPoint(line.BoxY), static_cast<float>(line.Width),
                          static_cast<float>(line.Height), cell, FontTexture, false,
                          (static_cast<std::uint32_t>(line.BoxAlpha) << 24) | (line.BoxColor & 0x00FFFFFFu));
}

void TMenu::DrawMenuPictures() {
  TVXSpriteEngine* sprites = Engine ? Engine->Sprites : nullptr;
  if (!sprites) return;
  const bool mainMenu = CurrentMenu == 1;
  // Places and sizes are in design pixels, scaled below: menu 1 has a small picture at the upper
  // left, other menus a larger one. Both sizes have the ratio 4:3.
  const double left = mainMenu ? 19 : 250, top = mainMenu ? 19 : 104;
  const double width = mainMenu ? 200 : 300, height = mainMenu ? 150 : 225;
  const std::uint16_t x = ClampedPoint(RoundToInt(left * ScaleX)), y = ClampedPoint(RoundToInt(top * ScaleY));
  const float w = static_cast<float>(RoundToInt(width * ScaleX)), h = static_cast<float>(RoundToInt(height * ScaleY));
  // Both pictures take the preview picture's source rectangle.
  const RECT src{0, 0, TextureSlot1.Width - 1, TextureSlot1.Height - 1};
  // An empty texture of width 0 gives -1 here, so this one test covers a missing picture.
  if (src.right <= 0 || src.bottom <= 0) return;  // no preview picture loaded
  sprites->DrawRectScaled(x, y, w, h, src, TextureSlot1, false, 0xFFFFFFFFu);
  // Covers the same area as the preview picture and so must be drawn after it; menu 1 takes slot
  // 3, the others slot 2.
  sprites->DrawRectScaled(x, y, w, h, src, mainMenu ? TextureSlot3 : TextureSlot2, false, 0xFFFFFFFFu);
}

void TMenu::DrawFps() {
  if (!Engine || !Engine->Font) return;
  const D3DCOLOR colors[2] = {0xFF400000u, 0xFFFF0000u};  // the shadow, then the text
  for (int q = 0; q <= 1; ++q) {
    const std::int32_t n = Engine->GetFPS();
    // The dark copy lands at x = 2 and the red text at x = 1, so the shadow shows one pixel to the
    // right. The order of the passes keeps the text on top.
    Engine->Font->DrawText(2 - q, 10, "FPS: " + std::to_string(n), colors[q]);
  }
}
