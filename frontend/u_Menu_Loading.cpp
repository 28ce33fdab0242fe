// The loading sequence: one step a frame behind the splash picture and its progress bar, the
// sound-effect slots and the menu music.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_Menu_internal.h"
#include "frontend/Project1.h"
#include "frontend/u_CheckSystem.h"
#include "game/u_MainGame.h"
#include "platform/vcl/vcl_files.h"


namespace {

std::uint16_t Point(double v) { return static_cast<std::uint16_t>(std::clamp(RoundToInt(v), 0, 65535)); }

// A picture of the loading sequence; a picture that cannot be read is reported and left out.
bool LoadPicture(const std::string& name, TVXTexture& texture) {
  return LoadTextureOrReport(name, 1, texture, AssetKeyBase);
}

// Runs one loading step; a step that fails is reported and the loading goes on.
template <typename Fn>
void Step(const char* what, Fn run) {
  try {
    run();
  } catch (const std::exception& e) {
    ReportError(std::string("loading: ") + what + ": " + e.what());
  }
}

}  // namespace

namespace {

// The end of the loading: the menu music, the first screen and its background.
void FinishLoading() {
  if (MusicChoice > 0) Menu->PlayMenuMusic();
  if (FileExists(SETTINGS_FILE) || LanguageCount == 1) {
    CurrentMenu = MENU_MAIN;
    Effects->StartTransition(FileExists("GRAPHICS\\M-1.H4G") ? "M-1.H4G" : "DEFAULT.H4G", 3, 500, 0, false);
  } else {
    CurrentMenu = MENU_LANGUAGE;
    Effects->StartTransition(FileExists("GRAPHICS\\LANGUAGE.H4G") ? "LANGUAGE.H4G" : "DEFAULT.H4G", 2, 1500, 4, false);
  }
  MenuText->BuildMenu(true);
  if (SoundOn && EffectType > 0 && Effects->Sound > 0) PlaySound(Effects->Sound + 1);
  GameState = GS_MENU;
}

}  // namespace

const TLoadingStep LoadingSteps[] = {
    {10, "list files", [] { Menu->ReadListFiles(); }},
    {20, "menu defaults", [] { Menu->InitDefaults(); }},
    {30, "cursor", [] { Menu->LoadCursor(); }},
    {40, "game defaults",
     [] {
       MainGame->Init();
       // Without a level there is no game to start: the program ends with a box that says so.
       if (!MainGame->CurrentSetHasLevels()) StartupFailed("No levelset in the folder LEVELS holds a level.");
     }},
    {50, "settings", [] { Menu->ReadSettings(); }},
    {55, "sounds", [] { Menu->LoadSounds(true); }},
    {60, "player settings", [] { MainGame->LoadSettings(); }},
    {65, "records", [] { MainGame->LoadBests(); }},
    {70, "physics world", [] { MainGame->CreatePhysicsWorld(); }},
    {75, "level preview", [] { MainGame->LoadLevel(true); }},
    {80, "theme meshes", [] { MainGame->LoadTheme(false, true, true); }},
    {90, "silhouette stones", [] { MainGame->LoadSilhouetteStones(); }},
    {95, "theme textures", [] { MainGame->LoadTheme(true, false, true); }},
    {97, "render state", [] { Engine->Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE); }},
    {98, "font set",
     [] {
       // Without a font nothing of the menus can be shown: the program ends at once, with a
       // box that names the file, as nothing on the screen would tell.
       if (!Menu->LoadFontSet(FontSet)) StartupFailed("The font set cannot be loaded: " + FontSetError);
     }},
};
const int LoadingStepCount = static_cast<int>(sizeof(LoadingSteps) / sizeof(LoadingSteps[0]));

void TMenu::RunLoadingFrame() {
  TVXSpriteEngine* sprites = Engine->Sprites;
  sprites->BeginDraw();
  if (LoadProgress == 0) {
    LoadPicture(FileExists("GRAPHICS\\SPLASH.H4G") ? "GRAPHICS\\SPLASH.H4G" : "GRAPHICS\\DEFAULT.H4G",
                BackgroundTexture);
    if (FileExists("GRAPHICS\\SPLASHB.H4G")) LoadPicture("GRAPHICS\\SPLASHB.H4G", NextBackgroundTexture);
    ScaleX = static_cast<float>(Engine->Width) / ScreenSettings.DesignWidth;
    ScaleY = static_cast<float>(Engine->Height) / ScreenSettings.DesignHeight;
    GameState = GS_LOADING;
    LoadProgress = 1;
    sprites->EndDraw();
    return;
  }
  const std::uint8_t p = ++LoadProgress;
  sprites->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height), BackgroundTexture,
                      false, 0xFFFFFFFFu);
  // The cover hides the part of the splash picture's bar that is not filled yet.
  if (p > 0 && p < 95 && NextBackgroundTexture.Texture) {
    const double w = (100 - p) * 3.95;
    sprites->DrawScaled(Point((757 - w) * ScaleX), Point(497 * ScaleY), static_cast<float>(RoundToInt(w * ScaleX)),
                        static_cast<float>(RoundToInt(36 * ScaleY)), NextBackgroundTexture, false, 0xFFFFFFFFu);
  }
  for (const TLoadingStep& s : LoadingSteps)
    if (s.Progress == p) Step(s.Name, s.Run);
  if (p > 100 && QuitRequested == 0) FinishLoading();
  sprites->EndDraw();
}


void TMenu::LoadSounds(bool WithSlot1) {
  if (!SoundAvailable || !MusicEngine) return;
  TStringList found;
  Encrypt->ListFiles("Sounds\\S*.H4V", found);
  SoundCount = static_cast<std::uint8_t>(std::min(found.Count(), 255));
  auto load = [](const std::string& name, std::int32_t slot) {
    if (FAILED(MusicEngine->LoadSegment(name, slot, 1, AssetKeyBase, false, true)))
      ReportError(name + ": the sound could not be loaded into sound slot " + std::to_string(slot));
  };
  for (int n = 0; n < SoundCount; ++n) {
    if (n == 0 && WithSlot1) load(FileExists("SOUNDS\\X.H4V") ? "SOUNDS\\X.H4V" : "SOUNDS\\S0.H4V", SOUND_SLOT_SPARE);
    // The sounds go by number: after a gap in the numbering the later loads fail and are
    // reported, and the loading goes on.
    const std::int32_t slot = n + 2;
    load("SOUNDS\\S" + std::to_string(n) + ".H4V", slot);
    MusicEngine->SetSegmentVolume(100, slot);
  }
}

void TMenu::PlayMenuMusic() {
  if (!FileExists("MUSIC\\MENU.OGG") || !MusicEngine) return;
  HRESULT hr = MusicEngine->LoadOgg("MUSIC\\MENU.OGG", FirstMusicLoad ? 0 : 1, 1, AssetKeyBase, false, true);
  FirstMusicLoad = false;
  if (FAILED(hr)) return;  // the music engine reports the file
  MusicEngine->SetOggLoops(-1, 1);
  MusicEngine->SetOggVolume(MusicVolume * 2 + 2, 1);
  // The choice the playing music was started with: leaving the setup compares the new one to it.
  if (SUCCEEDED(MusicEngine->PlayOgg(1))) ActiveMusicChoice = MusicChoice;
}

void PlaySound(std::int32_t Slot) {
  if (SoundOn && MusicEngine) MusicEngine->PlaySegment(SOUND_PLAY_FLAGS, Slot);
}
