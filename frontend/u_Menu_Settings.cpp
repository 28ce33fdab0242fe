/*
 * Loads and saves the settings file, counts the entries of the list files and switches the display
 * mode. ReadStartupSettings takes just the display mode, language and anti-aliasing from the file
 * and works out the screen and design sizes. The loading steps later run ReadListFiles,
 * InitDefaults and ReadSettings in that order, since the settings override the defaults and the
 * music default depends on the counted titles. WriteSettings stores values by line position, so
 * its order and the line numbers in both readers must change together. ApplyDisplayMode carries a
 * new mode or anti-aliasing choice to the engine and recomputes the scales that drawing uses.
 */
#include "frontend/u_Menu_internal.h"
#include "frontend/Project1.h"
#include "engine/u_error.h"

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


namespace {

const char* const kSettingsFile = SETTINGS_FILE;


// The line as an integer in lo..hi, or def when it is missing, not a number or out of range:
// a settings or list file takes the default for each such line, without a message.
std::int64_t IntLine(const TStringList& list, const char* file, int line, std::int64_t def, std::int64_t lo,
                     std::int64_t hi) {
  return TIntegerLines(list, file).Get(line, lo, hi, def);
}

// The platform's text-to-boolean reading: "0" false, any other number true, "TRUE"/"FALSE" in
// any case; anything else gives the default.
bool BoolLine(const TStringList& list, int line, bool def) {
  if (line >= list.Count()) return def;
  const std::string& s = list[line];
  std::int64_t v = 0;
  // The number test comes first, so the "-1" that WriteSettings stores for true is read as true.
  if (TryStrToInt64(s, v)) return v != 0;
  if (SameTextAscii(s, "TRUE")) return true;
  if (SameTextAscii(s, "FALSE")) return false;
  return def;
}

// Lines of a list file, less one when the last line is empty; -1 when the file is missing or
// cannot be read (which is reported: a folder in its place, a file that cannot be opened).
int ListLines(const std::string& name, TStringList* out = nullptr) {
  // A folder of that name passes this test on purpose: the load below then fails and is reported,
  // whereas a name that does not exist returns -1 silently.
  if (!FileExists(name) && !DirectoryExists(name)) return -1;
  TStringList list;
  try {
    Encrypt->LoadStringList(name, 1, list, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    ReportError(std::string(e.what()) + "; the list is taken as empty");
    return -1;
  }
  int n = list.Count();
  // Just one empty line at the end is discounted, and only in the returned count: the copy in out
  // keeps every line. When -1 is returned, out is left untouched.
  if (n > 0 && list[n - 1].empty()) --n;
  if (out) *out = list;
  return n;
}



}  // namespace

// ApplyDisplayMode calls this before it changes the device. Without a music engine there is
// nothing to stop.
void StopMusicAndSounds() {
  if (!MusicEngine) return;
  MusicEngine->StopOgg(1);
  for (int i = 1; i <= MusicEngine->SoundCount + 1; ++i) MusicEngine->StopSegment(i);
}

// DisplayModes must already be set, as it is used here without a null test. The remaining lines of
// the settings file are left to ReadSettings, which runs during loading.
void TMenu::ReadStartupSettings() {
  FirstMusicLoad = true;
  // The fallback without a settings file: a window ("99") 0800 wide and 0600 high.
  std::string mode = "9908000600";
  Language = 0;
  if (TStringList cfg; ReadDataLines(kSettingsFile, cfg)) {
    if (cfg.Count() > 0) mode = cfg[0];
    Language = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 1, 0, 0, 255));
    MultiSample.Chosen = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 12, 0, 0, 255));
  }
  // The first program argument overrides the stored language, in upper or lower case.
  // WriteSettings saves Language, so the override also lasts beyond this run once the settings are
  // written.
  if (Application->ParamCount() >= 1) {
    std::string arg = UpperCaseAscii(Application->ParamStr(1));
    if (arg == "-E") Language = 0;
    if (arg == "-G") Language = 1;
  }

  // The display mode: the last entry with the same ten characters, else the first full-screen
  // entry, else the first windowed one.
  int index = -1;
  // The loop has no break, so a later duplicate wins. Only the first ten characters count on both
  // sides, and a stored mode shorter than that matches nothing.
  for (int i = 0; i < DisplayModes->Count(); ++i)
    if ((*DisplayModes)[i].compare(0, 10, mode.substr(0, 10)) == 0 && mode.size() >= 10) index = i;
  if (index < 0) {
    for (int i = 0; i < DisplayModes->Count() && index < 0; ++i)
      if ((*DisplayModes)[i].compare(0, 2, "99") != 0) index = i;
    // Reaching this with a filled list means that every entry starts with "99", so entry 0 is the
    // first windowed mode.
    if (index < 0 && DisplayModes->Count() > 0) index = 0;
    if (index < 0) {
      MessageBoxA(nullptr,
                  "No valid screen-resolution     \r\nwas found. Are you sure\r\nthat you have a graphic-\r\ncard "
                  "installed ?????\r\n\r\nProgram terminates...",
                  "Error", MB_OK | MB_ICONERROR);
      // With an empty list there is no entry to index below, so the program ends here.
      std::exit(StartupFailedStatus);
    }
  }
  DisplayModeIndex = static_cast<std::uint16_t>(index);
  const std::string& chosen = (*DisplayModes)[index];
  const TDisplayModeText m = ParseDisplayMode(chosen);
  if (m.Windowed) {
    ScreenSettings.Fullscreen = 0;
    // A window shares the desktop's colour depth; the "99" in its mode string is a marker and not
    // a depth.
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(DesktopBitsPerPixel);
  } else {
    ScreenSettings.Fullscreen = 1;
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(m.BitsPerPixel);
  }
  ScreenSettings.Width = static_cast<std::uint16_t>(m.Width);
  ScreenSettings.Height = static_cast<std::uint16_t>(m.Height);

  ScreenSettings.DesignWidth = 800;
  ScreenSettings.DesignHeight = 600;
  TStringList reso;
  if (ListLines("DEFRESO.TXT", &reso) >= 0) {
    // The design size divides the real size to give ScaleX and ScaleY, so the range starts at 1 to
    // keep zero out. A width of 1024 over a design width of 800 gives a scale of 1.28.
    ScreenSettings.DesignWidth = static_cast<std::uint16_t>(IntLine(reso, "DEFRESO.TXT", 0, 800, 1, 65535));
    ScreenSettings.DesignHeight = static_cast<std::uint16_t>(IntLine(reso, "DEFRESO.TXT", 1, 600, 1, 65535));
  }
}

// LanguageCount has to come first and is at least 1, because the music, mesh and texture counts
// are divided by it. Those lists repeat their names for each language: 10 lines in MUSIC.TXT and 2
// languages make 5 titles, and a remainder is dropped.
void TMenu::ReadListFiles() {
  int n = ListLines("LANGS.TXT");
  LanguageCount = n > 0 ? n : 1;
  n = ListLines("MUSIC.TXT");
  MusicCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("MESHES.TXT");
  MeshSetCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("TEXTURES.TXT");
  TextureSetCount = n > 0 ? n / LanguageCount : 0;
  n = ListLines("FONTS.TXT");
  // The font list is not split by language. A missing or unreadable file counts as one font set,
  // but an existing empty one counts as none.
  FontSetCount = n >= 0 ? n : 1;
  TStringList splash;
  if (ListLines("SPLASH.TXT", &splash) >= 0) {
    ExitScreenCount = static_cast<std::uint8_t>(IntLine(splash, "SPLASH.TXT", 0, 0, 0, 255));
    ExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, "SPLASH.TXT", 1, 5, 0, 255));
    LastExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, "SPLASH.TXT", 2, 5, 0, 255));
    // Only the word TRUE, in any case, switches the hold on; a number does not, unlike in
    // BoolLine.
    HoldLastExitScreen = splash.Count() > 3 && UpperCaseAscii(splash[3]) == "TRUE";
  } else {
    ExitScreenCount = 0;
  }
}

// Has to run before ReadSettings, which replaces the shadow, sound and help-line switches when a
// settings file exists. Without one, the values set here stay in force.
void TMenu::InitDefaults() {
  Randomize();
  ShadowsOn = true;
  ChangeMenuBackground = true;
  SoundOn = SoundAvailable;
  ShowHelpLines = true;
  TextShadow = TTextShadow{false, 2, 2, 1};
  HelpLines = THint{};
  HelpLines.Style = 0;
  HelpLines.Spacing = -4;
  HelpLines.Color[1] = 0xFF0000;
  HelpLines.Color[2] = 0xFFFF00;
  HelpLines.Color[3] = 0xFF00FF;
  // The initialisers are positional, so their order depends on the field order of TTextStyle.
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

void TMenu::ReadSettings() {
  TStringList cfg;
  if (!ReadDataLines(kSettingsFile, cfg)) {
    MusicVolume = 39;
    // Choice 1 means a random title, which needs at least two to pick from; otherwise choice 2,
    // the first title, is taken.
    MusicChoice = MusicCount < 2 ? 2 : 1;
    ActiveMusicChoice = 0;
  } else {
    MeshSet = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 2, 0, 0, 255));
    TextureSet = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 3, 0, 0, 255));
    MusicChoice = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 4, 0, 0, 255));
    // No music is playing yet, so the active choice starts at 0; PlayMenuMusic sets it once
    // playback has begun.
    ActiveMusicChoice = 0;
    MusicVolume = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 6, 0, 0, 255));
    // Without sound hardware the stored choice gives way to off. The check on SoundAvailable below
    // and the one on ShadowsSupported work in the same way.
    if (!SoundAvailable) MusicChoice = 0;
    SoundOn = BoolLine(cfg, 7, true);
    if (!SoundAvailable) SoundOn = false;
    FontSet = static_cast<std::uint8_t>(IntLine(cfg, kSettingsFile, 9, 0, 0, 255));
    BrightnessStep = static_cast<std::int8_t>(IntLine(cfg, kSettingsFile, 10, 0, -128, 127));
    ShowHelpLines = BoolLine(cfg, 11, true);
    ShadowsOn = BoolLine(cfg, 13, true);
    if (!ShadowsSupported) ShadowsOn = false;
  }
  // This runs with or without a settings file. Each step is worth 18 units, so step 5 gives 90 and
  // step -5 gives -90.
  Engine->Brightness = BrightnessStep * 18;
  Engine->SetBrightness(BrightnessStep * 18);
}

void TMenu::WriteSettings() {
  if (LoadProgress < 100) return;
  auto boolText = [](bool b) { return std::string(b ? "-1" : "0"); };
  TStringList cfg;
  // The engine's present mode is stored, not the entry selected in the menu, so a selection that
  // was never applied does not reach the file.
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
    SaveDataLines(kSettingsFile, cfg);
  } catch (const Exception& e) {
    ReportError(std::string("the display and sound settings were not saved: ") + e.what());
  }
}

void TMenu::SaveSettings() { WriteSettings(); }

namespace {

// A mode change with the chosen anti-aliasing; when the device refuses it with a multisample
// type, the change is made again without one. The player's choice stays as it is (and is saved),
// so it comes back on a display mode that takes it.
void ChangeResolutionOrWithoutAntiAliasing(std::uint32_t width, std::uint32_t height, std::int32_t bitsPerPixel,
                                           bool fullscreen) {
  if (SUCCEEDED(Engine->ChangeResolution(width, height, bitsPerPixel, fullscreen))) return;
  TD3DAdapterInfo& adapter = Engine->GraphicSystem.Adapters[Engine->GraphicSystem.CurrentAdapter];
  TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
  // Without multisampling the refusal has another cause, and the same request would not be tried
  // again.
  if (device.MultiSampleType == D3DMULTISAMPLE_NONE) return;
  device.MultiSampleType = D3DMULTISAMPLE_NONE;
  device.SwapEffect = D3DSWAPEFFECT_COPY;
  Engine->ChangeResolution(width, height, bitsPerPixel, fullscreen);
}

}  // namespace

// With Initial set, Mode is ignored and the engine's current size is set again with the stored
// anti-aliasing. Otherwise a pending anti-aliasing type becomes the chosen one, and the device
// changes only if that type or the mode differs.
void TMenu::ApplyDisplayMode(const std::string& Mode, bool Initial) {
  bool forced = false;
  if (Initial || MultiSample.Pending != MultiSample.Chosen) {
    if (!Initial) MultiSample.Chosen = MultiSample.Pending;
    TD3DAdapterInfo& adapter = Engine->GraphicSystem.Adapters[Engine->GraphicSystem.CurrentAdapter];
    TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    // Direct3D numbers its types by sample count from 2 up, so the choice can be cast directly; 0
    // and 1 both mean none here. Multisampling requires the DISCARD swap effect, which is why the
    // two fields are always set as a pair.
    if (MultiSample.Chosen > 1) {
      device.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(MultiSample.Chosen);
      device.SwapEffect = D3DSWAPEFFECT_DISCARD;
    } else {
      device.MultiSampleType = D3DMULTISAMPLE_NONE;
      device.SwapEffect = D3DSWAPEFFECT_COPY;
    }
    if (Initial) {
      ChangeResolutionOrWithoutAntiAliasing(Engine->Width, Engine->Height,
                                            Engine->Fullscreen ? Engine->BitsPerPixel : DesktopBitsPerPixel,
                                            Engine->Fullscreen);
      UseDesktopAspect = CheckSystem->UpdateCameraAspect();
      return;
    }
    // A new anti-aliasing type takes effect only through a mode change, so the test for an
    // unchanged mode below must not return early.
    forced = true;
  }
  if (Mode.size() < 10) return;
  const TDisplayModeText m = ParseDisplayMode(Mode);
  const std::uint32_t width = m.Width, height = m.Height;
  const bool windowed = m.Windowed;
  // Colour depth is compared for full screen only, since a window takes the desktop's depth
  // whatever its mode string says.
  if (!forced && width == Engine->Width && height == Engine->Height &&
      ((!Engine->Fullscreen && windowed) || (Engine->Fullscreen && !windowed && m.BitsPerPixel == Engine->BitsPerPixel)))
    return;
  StopMusicAndSounds();
  // The subtraction is unsigned and would wrap for a picture larger than the desktop, so that case
  // is placed at 0. A width of 800 on a 1920 desktop gives (1920 - 800) / 2 = 560.
  Engine->Left = width > DesktopWidth ? 0 : (DesktopWidth - width) / 2;
  Engine->Top = height > DesktopHeight ? 0 : (DesktopHeight - height) / 2;
  if (windowed)
    ChangeResolutionOrWithoutAntiAliasing(width, height, DesktopBitsPerPixel, false);
  else
    ChangeResolutionOrWithoutAntiAliasing(width, height, m.BitsPerPixel, true);
  // The scales come from the actual back buffer, not from the requested size, and the font scales
  // below build on them, so this order matters. With FontScalePercent at 50 and ScaleX at 1.28,
  // FontScaleX is 0.64.
  ScaleX = static_cast<float>(Engine->PresentParams.BackBufferWidth) / ScreenSettings.DesignWidth;
  ScaleY = static_cast<float>(Engine->PresentParams.BackBufferHeight) / ScreenSettings.DesignHeight;
  FontScaleX = FontScalePercent * ScaleX / 100.0f;
  FontScaleY = FontScalePercent * ScaleY / 100.0f;
  UseDesktopAspect = CheckSystem->UpdateCameraAspect();
}
