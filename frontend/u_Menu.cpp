#include "frontend/u_Menu.h"

#include <charconv>
#include <cstdlib>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "frontend/u_CheckSystem.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"

TMenu* Menu = nullptr;
TLine MenuLines[25];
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
float FontScalePercent = 100.0f;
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
  if (*b == '+') ++b;
  auto r = std::from_chars(b, e, value);
  return r.ec == std::errc() && r.ptr == e;
}

// The line as an integer in lo..hi, or def when it is missing, not a number or out of range.
long IntLine(const TStringList& list, int line, long def, long lo, long hi) {
  long v = 0;
  if (line >= list.Count() || !ParseInt(list[line], v) || v < lo || v > hi) return def;
  return v;
}

// The platform's text-to-boolean reading: "0" false, any other number true, "TRUE"/"FALSE" in
// any case; anything else gives the default.
bool BoolLine(const TStringList& list, int line, bool def) {
  if (line >= list.Count()) return def;
  const std::string& s = list[line];
  long v = 0;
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
  if (n > 0 && list[n - 1].empty()) --n;
  if (out) *out = list;
  return n;
}

std::string Last(const std::string& s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

void StopAllSounds() {
  if (!MusicEngine) return;
  MusicEngine->StopOgg(1);
  for (int i = 1; i <= MusicEngine->SoundCount + 1; ++i) MusicEngine->StopSegment(i);
}

}  // namespace

std::string DisplayModeString(bool fullscreen, std::int32_t bitsPerPixel, std::uint32_t width, std::uint32_t height) {
  std::string bits = fullscreen ? Last("0" + std::to_string(bitsPerPixel), 2) : "99";
  return bits + Last("000" + std::to_string(width), 4) + Last("000" + std::to_string(height), 4);
}

void TMenu::ReadStartupSettings() {
  FirstMusicLoad = true;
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
    std::string arg = UpperCaseAscii(Application->ParamStr(1));
    if (arg == "-E") Language = 0;
    if (arg == "-G") Language = 1;
  }

  // The display mode: the last entry with the same ten characters, else the first full-screen
  // entry, else the first windowed one.
  int index = -1;
  for (int i = 0; i < DisplayModes->Count(); ++i)
    if ((*DisplayModes)[i].compare(0, 10, mode.substr(0, 10)) == 0 && mode.size() >= 10) index = i;
  if (index < 0) {
    for (int i = 0; i < DisplayModes->Count() && index < 0; ++i)
      if ((*DisplayModes)[i].compare(0, 2, "99") != 0) index = i;
    if (index < 0 && DisplayModes->Count() > 0) index = 0;
    if (index < 0) {
      MessageBoxA(nullptr,
                  "No valid screen-resolution     \r\nwas found. Are you sure\r\nthat you have a graphic-\r\ncard "
                  "installed ?????\r\n\r\nProgram terminates...",
                  "Error", MB_OK | MB_ICONERROR);
      std::exit(0);
    }
  }
  DisplayModeIndex = static_cast<std::uint16_t>(index);
  const std::string& chosen = (*DisplayModes)[index];
  if (chosen.compare(0, 2, "99") == 0) {
    ScreenSettings.Fullscreen = 0;
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(DesktopBitsPerPixel);
  } else {
    ScreenSettings.Fullscreen = 1;
    ScreenSettings.BitsPerPixel = static_cast<std::uint8_t>(std::atoi(chosen.substr(0, 2).c_str()));
  }
  ScreenSettings.Width = static_cast<std::uint16_t>(std::atoi(chosen.substr(2, 4).c_str()));
  ScreenSettings.Height = static_cast<std::uint16_t>(std::atoi(chosen.substr(6, 4).c_str()));

  ScreenSettings.DesignWidth = 800;
  ScreenSettings.DesignHeight = 600;
  TStringList reso;
  if (ListLines("DEFRESO.TXT", &reso) >= 0) {
    ScreenSettings.DesignWidth = static_cast<std::uint16_t>(IntLine(reso, 0, 800, 1, 65535));
    ScreenSettings.DesignHeight = static_cast<std::uint16_t>(IntLine(reso, 1, 600, 1, 65535));
  }
}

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
  FontSetCount = n >= 0 ? n : 1;
  TStringList splash;
  if (ListLines("SPLASH.TXT", &splash) >= 0) {
    ExitScreenCount = static_cast<std::uint8_t>(IntLine(splash, 0, 0, 0, 255));
    ExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, 1, 5, 0, 255));
    LastExitScreenSeconds = static_cast<std::uint8_t>(IntLine(splash, 2, 5, 0, 255));
    HoldLastExitScreen = splash.Count() > 3 && UpperCaseAscii(splash[3]) == "TRUE";
  } else {
    ExitScreenCount = 0;
  }
}

void TMenu::InitDefaults() {
  Randomize();
  ShadowsOn = true;
  ChangeMenuBackground = true;
  SoundOn = SoundAvailable;
  ShowHelpLines = true;
  TextShadow = TTextShadow{false, 2, 2, 1};
  const std::uint32_t hintColors[4] = {0, 0xFF0000, 0xFFFF00, 0xFF00FF};
  for (int i = 1; i <= 3; ++i) HelpLines[i] = THint{0, hintColors[i], -4};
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
    MusicChoice = MusicCount < 2 ? 2 : 1;
    ActiveMusicChoice = 0;
  } else {
    MeshSet = static_cast<std::uint8_t>(IntLine(cfg, 2, 0, 0, 255));
    TextureSet = static_cast<std::uint8_t>(IntLine(cfg, 3, 0, 0, 255));
    MusicChoice = static_cast<std::uint8_t>(IntLine(cfg, 4, 0, 0, 255));
    ActiveMusicChoice = 0;
    MusicVolume = static_cast<std::uint8_t>(IntLine(cfg, 6, 0, 0, 255));
    if (!SoundAvailable) MusicChoice = 0;
    SoundOn = BoolLine(cfg, 7, true);
    if (!SoundAvailable) SoundOn = false;
    FontSet = static_cast<std::uint8_t>(IntLine(cfg, 9, 0, 0, 255));
    BrightnessStep = static_cast<std::int8_t>(IntLine(cfg, 10, 0, -128, 127));
    ShowHelpLines = BoolLine(cfg, 11, true);
    ShadowsOn = BoolLine(cfg, 13, true);
    if (!ShadowsSupported) ShadowsOn = false;
  }
  Engine->Brightness = BrightnessStep * 18;
  Engine->SetBrightness(BrightnessStep * 18);
}

void TMenu::WriteSettings() {
  if (LoadProgress < 100) return;
  if (FileExists(kSettingsFile)) DeleteFile(kSettingsFile);
  auto boolText = [](bool b) { return std::string(b ? "-1" : "0"); };
  TStringList cfg;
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
    std::fprintf(stderr, "Skelvane: %s\n", e.what());
  }
}

void TMenu::SaveSettings() { WriteSettings(); }

void TMenu::ApplyDisplayMode(const std::string& Mode, bool Initial) {
  bool forced = false;
  if (Initial || MultiSample.Pending != MultiSample.Chosen) {
    if (!Initial) MultiSample.Chosen = MultiSample.Pending;
    TD3DAdapterInfo& adapter = Engine->GraphicSystem.Adapters[Engine->GraphicSystem.CurrentAdapter];
    TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
    if (MultiSample.Chosen > 1) {
      device.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(MultiSample.Chosen);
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
    forced = true;
  }
  if (Mode.size() < 10) return;
  std::string depth = Mode.substr(0, 2);
  std::uint32_t width = static_cast<std::uint32_t>(std::atoi(Mode.substr(2, 4).c_str()));
  std::uint32_t height = static_cast<std::uint32_t>(std::atoi(Mode.substr(6, 4).c_str()));
  bool windowed = depth == "99";
  if (!forced && width == Engine->Width && height == Engine->Height &&
      ((!Engine->Fullscreen && windowed) ||
       (Engine->Fullscreen && !windowed && std::atoi(depth.c_str()) == Engine->BitsPerPixel)))
    return;
  StopAllSounds();
  Engine->Left = width > DesktopWidth ? 0 : (DesktopWidth - width) / 2;
  Engine->Top = height > DesktopHeight ? 0 : (DesktopHeight - height) / 2;
  if (windowed)
    Engine->ChangeResolution(width, height, DesktopBitsPerPixel, false);
  else
    Engine->ChangeResolution(width, height, std::atoi(depth.c_str()), true);
  ScaleX = static_cast<float>(Engine->PresentParams.BackBufferWidth) / ScreenSettings.DesignWidth;
  ScaleY = static_cast<float>(Engine->PresentParams.BackBufferHeight) / ScreenSettings.DesignHeight;
  FontScaleX = FontScalePercent * ScaleX / 100.0f;
  FontScaleY = FontScalePercent * ScaleY / 100.0f;
  UseDesktopAspect = CheckSystem->UpdateCameraAspect();
}

// ---- Frames and layout of the menu system; their bodies come with the menu screens ----

void TMenu::RunLoadingFrame() {}
void TMenu::RunMenuFrame() {}
void TMenu::LayoutItemsX(const std::string&) {}
void TMenu::LayoutItemsY(const std::string&) {}
void TMenu::DefineItems(const std::string&) {}

// ---- Key edges and the exit sequence ----

void TMenu::PollKeyEdges() {
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  if (!input) return;
  const bool escapeBefore = input->KeyDown(1), spaceBefore = input->KeyDown(57);
  input->Update();
  KeyHit[1] = !escapeBefore && input->KeyDown(1) && EffectType == 0;
  KeyHit[57] = !spaceBefore && input->KeyDown(57);
}

void TMenu::SkipScreenOnInput() {
  if (EffectType != 0) return;
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  bool keys = input && ((input->KeyDown(1) && !KeyHit[1]) || (input->KeyDown(57) && !KeyHit[57]));
  if (Mouse.LeftClicked || Mouse.RightClicked || Mouse.MiddleClicked || keys) ScreenDeadline = FrameTick;
}

namespace {

// The last exit picture is held: the deadline it had when the hold began.
bool g_holding = false;
std::uint32_t g_holdMark = 0;

// The exit picture numbered n in the current language, when that version exists.
std::string ExitPictureName(int n) {
  std::string localized = "SPLASH" + std::to_string(n) + "-" + std::to_string(Language) + ".H4G";
  if (FileExists("GRAPHICS\\" + localized)) return localized;
  return "SPLASH" + std::to_string(n) + ".H4G";
}

void DrawBackgroundFullScreen() {
  Engine->Sprites->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height),
                              BackgroundTexture, false, 0xFFFFFFFFu);
}

}  // namespace

void TMenu::RunExitFrame() {
  PollKeyEdges();
  SkipScreenOnInput();
  TVXSpriteEngine* sprites = Engine->Sprites;
  sprites->BeginDraw();
  if (EffectType > 0) {
    if (ExitScreenCount == 2)
      Effects->Render(1, true, true);
    else
      Effects->Render(0, false, true);
    if (EffectType == 0) DrawBackgroundFullScreen();
    Mouse.LeftClicked = Mouse.RightClicked = Mouse.MiddleClicked = false;
  } else {
    DrawBackgroundFullScreen();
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
            g_holdMark = ScreenDeadline;
          }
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
        if (SoundOn && EffectType > 0 && sound > 1 && MusicEngine) MusicEngine->PlaySegment(0x4080, sound + 1);
        --ExitScreenCount;
        if (ExitScreenCount == 0) ExitScreenSeconds = LastExitScreenSeconds;
        ScreenDeadline = FrameTick + ExitScreenSeconds * 1000u;
      }
    }
  }
  if (Cursor) Cursor->Draw(Mouse.HotSpotX, Mouse.HotSpotY, ScaleX, Mouse.Tint);
  sprites->EndDraw();
}
