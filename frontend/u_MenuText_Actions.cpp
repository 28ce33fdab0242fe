// The actions of the menu lines and the menu backgrounds.
#include <optional>
#include <string>
#include <vector>

#include "engine/u_Effects.h"
#include "engine/u_music.h"
#include "frontend/u_CheckSystem.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_MenuText_internal.h"
#include "frontend/u_Menu_internal.h"
#include "game/u_MainGame.h"
#include "platform/vcl/vcl_files.h"

namespace {

// Turns a click on a menu line into a change of settings, level, page or program state.
// DoItemAction picks a handler by CurrentMenu and the handler acts by line number, so these
// numbers must match the lines the screen builders fill. The setup can be undone in part:
// OpenSetup keeps the display mode and music choice, then LeaveSetup puts the new ones into force
// or RestoreSetupValues brings the old ones back. ChangeMenuBackground carries a handler's wish
// for a new picture to LoadMenuBackground, which runs when a screen is built.
void StartGameOrManual() {
  ChangeMenuBackground = true;
  if (ShowManualFirst) {
    InfoKind = INFO_MANUAL;
    ManualBeforeStart = true;
  } else {
    MainGame->StartGame();
  }
}

void StepLevel(bool Forward) {
  Level.Number = MainGame->StepLevelNumber(Forward);
  MainGame->LoadLevel(true);
  // Keeps the picture behind the menu, since LoadMenuBackground returns at once while the flag is
  // false.
  ChangeMenuBackground = false;
}

void NextLevelset() {
  const int c = LevelsetCount();
  const std::string cur = UpperCaseAscii(CurrentLevelsetName());
  for (int i = 1; i <= c; ++i) {
    if (UpperCaseAscii((*Levelsets)[i - 1]) != cur) continue;
    // The sets after it in turn (after the last comes the first), passing over a set without
    // a level; the current set holds one, so the turn ends at the latest where it began.
    for (int k = 0; k < c; ++k) {
      // i counts from 1, so it is already the zero-based index of the next set. With 3 sets and
      // the last one current, i is 3 and the tries are 0, 1 and 2.
      LevelsetIndex = static_cast<std::uint8_t>((i + k) % c);
      MainGame->ScanLevels();
      if (MainGame->CurrentSetHasLevels()) break;
    }
    MainGame->LoadBests();
    Level.Number = MainGame->FirstLevelOfSet();
    MainGame->LoadLevel(true);
    return;
  }
}

// The support table of the current display mode.
const bool* MultiSampleTable() {
  return IsWindowedMode(CurrentDisplayMode()) ? MultiSample.Windowed : MultiSample.Fullscreen;
}

// With types 2, 4 and 8 supported, up from 4 passes 5 to 7 and gives 8, up from 8 finds nothing as
// far as 16 and gives 0, and down from 0 starts at 16 and gives 8.
void StepMultiSample(bool Up) {
  const bool* t = MultiSampleTable();
  int p = MultiSample.Pending;
  if (Up) {
    ++p;
    if (p > 16) p = 0;
    // Entry 1 is no step of its own: BuildSetup reads it to decide whether the anti-aliasing line
    // is enabled at all.
    if (p == 1) p = 2;
    while (!t[p] && p < 16) ++p;
    if (!t[p]) p = 0;
  } else {
    p = p > 1 ? p - 1 : 16;
    if (p == 1) {
      p = 0;
    } else {
      while (!t[p] && p > 2) --p;
      if (!t[p]) p = 0;
    }
  }
  MultiSample.Pending = static_cast<std::uint8_t>(p);
}

// The values in force when the setup was opened; none once it is left.
struct TSetupValues {
  std::uint16_t DisplayMode = 0;
  std::uint8_t Music = 0;
};
std::optional<TSetupValues> SetupOpenedWith;

void LeaveSetup() {
  // Once the values are dropped, a later RestoreSetupValues can no longer take this choice back.
  SetupOpenedWith.reset();
  Menu->ApplyDisplayMode(CurrentDisplayMode(), false);
  const int a = MusicChoice;
  int b = ActiveMusicChoice;
  // A title's choice is one above its active number: choice 3 with active 2 is no change, choice 4
  // with active 2 is one. Choice 1 counts as a change only when no music was active.
  const bool changed = (a >= 2 && a != b + 1) || (a == 1 && b == 0) || (a == 0 && b != 0);
  if (!changed) return;
  if ((a == 0 && b > 0) || (a != b && a != 1)) {
    if (b > 0 && MusicEngine) MusicEngine->StopOgg(1);
    // Zero marks the old title as stopped, which lets the last test of this method start the new
    // music.
    b = 0;
  }
  ActiveMusicChoice = static_cast<std::uint8_t>(a);
  // Music switched on, or a title that stopped the one before: the menu music starts.
  if (a > 0 && b == 0 && MusicEngine && !MusicEngine->IsOggPlaying(1)) Menu->PlayMenuMusic();
}

void Quit() {
  if (ExitScreenCount > 0) {
    ScreenDeadline = FrameTick;
    GameState = GS_EXIT;
  } else {
    QuitRequested = 1;
  }
}

void MainMenuAction(std::uint8_t line) {
  switch (line) {
    case 1: StartGameOrManual(); break;
    case 2: ChangeMenuBackground = true; break;
    case 3:
      ChangeMenuBackground = true;
      OpenSetup();
      break;
    case 4:
      ChangeMenuBackground = true;
      InfoKind = INFO_MANUAL;
      // Opened by its own line, the manual has been offered, so the start line no longer leads
      // through it and its last page does not start the game.
      ShowManualFirst = false;
      ManualBeforeStart = false;
      break;
    case 5:
      ChangeMenuBackground = true;
      SetPreviousMenu(MENU_LANGUAGE);
      if (ExitScreenCount > 0) {
        ScreenDeadline = FrameTick;
        GameState = GS_EXIT;
      } else {
        // The line was defined without a target. Without exit pictures it is sent to the quit
        // question here, where YES calls Quit.
        MenuLines[5].TargetMenu = MENU_QUIT;
      }
      break;
    case 6:
      ChangeMenuBackground = true;
      InfoKind = INFO_CREDITS;
      break;
    case 12: StepLevel(false); break;
    case 13: StepLevel(true); break;
    default: break;
  }
}

}  // namespace

void OpenSetup() {
  MultiSample.Pending = MultiSample.Chosen;  // the setup starts from the type in use
  SetupOpenedWith = TSetupValues{DisplayModeIndex, MusicChoice};
}

// Resetting the index is enough for the display mode, because SetupAction does not switch modes
// itself. Shadows, sound, volume, language and default graphics are not kept by OpenSetup and stay
// as changed.
void RestoreSetupValues() {
  MultiSample.Pending = MultiSample.Chosen;
  if (!SetupOpenedWith) return;
  DisplayModeIndex = SetupOpenedWith->DisplayMode;
  // One title or none: the music line switches the music at once, so its value is in force.
  if (MusicCount >= 2) MusicChoice = SetupOpenedWith->Music;
  SetupOpenedWith.reset();
}

namespace {

void SetupAction(std::uint8_t line) {
  const TLine& l = MenuLines[line];
  switch (line) {
    case 1: LeaveSetup(); break;
    case 2:
      // Options count from 1 and modes from 0, so option 3 is index 2. Option 0 is ignored, as it
      // would wrap to 65535.
      if (l.Option >= 1) DisplayModeIndex = static_cast<std::uint16_t>(l.Option - 1);
      break;
    case 3: StepMultiSample(Mouse.LeftClicked); break;
    case 4: ShadowsOn = !ShadowsOn; break;
    case 6: SoundOn = l.Option == 1; break;
    case 7:
      if (MusicCount >= 2) {
        // With several titles the choice just waits here; LeaveSetup compares it with the active
        // one and switches the music.
        MusicChoice = static_cast<std::uint8_t>(l.Option - 1);
      } else if (MusicChoice == 0) {
        MusicChoice = 2;
        Menu->PlayMenuMusic();
      } else {
        MusicChoice = 0;
        if (MusicEngine) MusicEngine->StopOgg(1);
      }
      break;
    case 8:
      MusicVolume = static_cast<std::uint8_t>(l.Option >= 1 ? l.Option - 1 : 0);
      // Options 1 to 50 give MusicVolume 0 to 49 and so a volume of 2 to 100, the number
      // BuildSetup shows.
      if (MusicEngine) MusicEngine->SetOggVolume(MusicVolume * 2 + 2, 1);
      break;
    case 9:
      if (l.Option >= 1) Language = static_cast<std::uint8_t>(l.Option - 1);
      break;
    case 10: OnlyDefaultGraphics = !OnlyDefaultGraphics; break;
    default: break;
  }
}

void LevelAndPlayerAction(std::uint8_t line) {
  // A click on another line of this screen ends the typing of the name.
  if (line != 11) NameEntryActive = false;
  switch (line) {
    case 1: ChangeMenuBackground = true; break;
    case 2: StepLevel(true); break;
    case 3: StepLevel(false); break;
    case 5: StartGameOrManual(); break;
    case 10: NextLevelset(); break;
    case 11:
      NameEntryActive = !NameEntryActive;
      if (NameEntryActive) PlayerNameBackup = PlayerName;
      break;
    default: break;
  }
}

void InfoAction(std::uint8_t line) {
  switch (line) {
    case 1:
      InfoKind = 0;
      InfoPage = 0;
      break;
    case 3:
      if (InfoPage > 0) --InfoPage;
      break;
    case 4:
      if (InfoKind == INFO_MANUAL && InfoPage == MANUAL_LAST_PAGE) {
        InfoKind = 0;
        InfoPage = 0;
        // Set when the manual was reached through a start line; otherwise OK just closes it.
        if (ManualBeforeStart) MainGame->StartGame();
      } else if (InfoPage < 255) {
        ++InfoPage;
      }
      break;
    default: break;
  }
}

}  // namespace

void TMenuText::DoItemAction(std::uint8_t Line) {
  switch (CurrentMenu) {
    case MENU_MAIN: MainMenuAction(Line); break;
    case MENU_SETUP: SetupAction(Line); break;
    case MENU_LEVEL: LevelAndPlayerAction(Line); break;
    case MENU_INFO: InfoAction(Line); break;
    case MENU_SET_SOLVED:
      if (Line == 1 && MusicChoice > 0) Menu->PlayMenuMusic();
      if (Line == 5) NextLevelset();
      break;
    case MENU_LANGUAGE:
      if (Line >= 1 && Line <= 8) Language = static_cast<std::uint8_t>(Line - 1);
      break;
    case MENU_QUIT:
      if (Line == 2) Quit();
      break;
    default: break;
  }
}

// The first existing name wins, so order is priority. Screen 11, language 1, kind 12, page 0 gives
// M-11, M-1-11, Mp11-12-0, Mp11-1-12-0, MpX120, Mp012 and DEFAULT.
std::vector<std::string> MenuBackgroundCandidates(std::uint8_t Menu, std::uint8_t Lang, std::uint8_t Kind,
                                                  std::uint8_t Page) {
  const std::string id = std::to_string(Menu), lang = std::to_string(Lang);
  const std::string kind = std::to_string(Kind), page = std::to_string(Page);
  std::vector<std::string> names{"M-" + id + ".H4G", "M-" + lang + "-" + id + ".H4G"};
  if (Menu == MENU_INFO) {
    names.push_back("Mp" + id + "-" + kind + "-" + page + ".H4G");
    names.push_back("Mp" + id + "-" + lang + "-" + kind + "-" + page + ".H4G");
    names.push_back("MpX" + kind + page + ".H4G");
    // The page-and-kind picture is tested and loaded under one name.
    names.push_back("Mp" + page + kind + ".H4G");
  }
  names.push_back("DEFAULT.H4G");
  return names;
}

void TMenuText::LoadMenuBackground() {
  if (!ChangeMenuBackground) return;
  if (EffectType == 0) {
    const std::vector<std::string> names = MenuBackgroundCandidates(CurrentMenu, Language, InfoKind, InfoPage);
    // DEFAULT.H4G is the fallback even if its own file is not found.
    std::string name = names.back();
    for (const std::string& n : names)
      if (FileExists("GRAPHICS\\" + n)) {
        name = n;
        break;
      }
    Effects->StartTransition(name, MenuTransition.FirstType, MenuTransition.FirstDuration, 0, false);
  }
  // EffectType is read again because the transition started above may now be running.
  if (EffectType == 0 && MenuTransition.SecondType != 0 && ClickedLineFont == 0)
    Effects->StartTransition("X", MenuTransition.SecondType, MenuTransition.SecondDuration, 0, false);
}
