// The menu frame: keys, the drawing order by background transition, hover and click; Escape and
// the frame-rate keys; the cursor picture and CURSOR.TXT.
#include <string>

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/vx_engine.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_Menu_internal.h"
#include "game/u_MainGame.h"
#include "platform/dinput8/dinput8.h"
#include "platform/vcl/vcl_files.h"

namespace {

void DrawBackground() {
  Engine->Sprites->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height),
                              BackgroundTexture, false, 0xFFFFFFFFu);
}

void DrawCursor() { Cursor->Draw(Mouse.HotSpotX, Mouse.HotSpotY, ScaleX, Mouse.Tint); }

bool HasMenuPictures() { return CurrentMenu == MENU_MAIN || CurrentMenu == MENU_LEVEL; }

}  // namespace

bool NameEntryEscaped = false;

// Call this before CurrentMenu changes, as both callers do, because they pass the menu being left.
void SetPreviousMenu(std::uint8_t Id) {
  PreviousMenu = Id;
  TransitionShowsPreview = Id == MENU_LEVEL;
}

void TMenu::HandleEscape() {
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  if (input) {
    const bool shift = input->KeyDown(DIK_LSHIFT) || input->KeyDown(DIK_RSHIFT);
    if (!shift)
      ShowFps = false;
    else if (input->KeyDown(DIK_I))
      ShowFps = true;
  }
  const bool entryEscaped = NameEntryEscaped;
  NameEntryEscaped = false;
  if (!KeyHit[DIK_ESCAPE]) return;
  switch (CurrentMenu) {
    case MENU_LANGUAGE:
      return;
    case MENU_SET_SOLVED:
      if (MusicChoice > 0) PlayMenuMusic();
      break;
    case MENU_INFO:
      // Only the manual waits for its "OK" on the way into a game; the main menu marks that way
      // before the player chooses, so the credits do not wait for it.
      if (ManualBeforeStart && InfoKind == INFO_MANUAL) return;
      InfoKind = 0;
      InfoPage = 0;
      break;
    case MENU_LEVEL:
      ChangeMenuBackground = true;
      // The first Escape only ends a name entry, also when the entry's own key handling has
      // just ended it on the same press.
      if (NameEntryActive || entryEscaped) {
        NameEntryActive = false;
        return;
      }
      break;
    case MENU_SETUP:
      RestoreSetupValues();  // leaving without applying what was chosen
      break;
    default:
      break;
  }
  SetPreviousMenu(CurrentMenu);
  ClickedLineFont = 0;
  if (CurrentMenu != MENU_MAIN) {
    CurrentMenu = MENU_MAIN;
    MenuText->BuildMenu(true);
  }
}

// Escape comes before the drawing, so a menu it builds is already used in this frame. EffectType
// then selects one of three paths: the full menu, the menu with effect 4 drawn over it, or the
// effect alone. Clicks are handled only on the first path, so a menu cannot be left by mouse while
// a transition runs.
void TMenu::RunMenuFrame() {
  PollKeyEdges();
  HandleEscape();
  TVXSpriteEngine* sprites = Engine->Sprites;
  sprites->BeginDraw();
  if (EffectType == 0) {
    DrawBackground();
    DrawHighlightBox();
    DrawItems();
    if (HasMenuPictures()) DrawMenuPictures();
    if (ShowHelpLines) DrawHelpLines();
    DrawCursor();
    sprites->EndDraw();
    // This must run before HandleClick, which acts on the Hovered flags set here and not on the
    // mouse position. The lines were drawn already, so a change of hover shows one frame later.
    UpdateHover();
    HandleClick();
    if (ShowFps) DrawFps();
  } else if (EffectType == 4) {
    DrawBackground();
    DrawHighlightBox();
    DrawItems();
    if (ShowHelpLines) DrawHelpLines();
    if (HasMenuPictures()) DrawMenuPictures();
    Effects->Render(255, true, true);
    DrawCursor();
    sprites->EndDraw();
    UpdateHover();
  } else {
    Effects->Render(0, true, true);
    // Render has just ended the effect. A second transition may be started now, but it is first
    // rendered in the next frame, so the background fills this one.
    if (EffectType == 0) {
      if (MenuTransition.SecondType != 0)
        Effects->StartTransition("X", MenuTransition.SecondType, MenuTransition.SecondDuration, 0, false);
      DrawBackground();
    }
    DrawCursor();
    sprites->EndDraw();
  }
}

// ---- The cursor ----

bool ReadCursorSettings(const TStringList& Lines, TMouseState& Out, std::string& Error) {
  TIntegerLines in(Lines, "CURSOR.TXT");
  std::int64_t x = 0, y = 0, tint = 0;
  // The tint is read as a 64-bit number, so that opaque white is written 4294967295.
  if (!in.Read(0, -128, 127, x) || !in.Read(1, -128, 127, y) || !in.Read(2, 0, 0xFFFFFFFFLL, tint)) {
    Error = in.Error();
    return false;
  }
  Out.HotSpotX = static_cast<std::int8_t>(x);
  Out.HotSpotY = static_cast<std::int8_t>(y);
  Out.Tint = static_cast<std::uint32_t>(tint);
  return true;
}

void TMenu::LoadCursor() {
  if (FileExists("GRAPHICS\\CURSOR.H4P")) LoadTextureOrReport("GRAPHICS\\CURSOR.H4P", 1, CursorTexture, AssetKeyBase);
  Mouse.HotSpotX = 0;
  Mouse.HotSpotY = 0;
  Mouse.Tint = 0xFFFFFFFFu;
  if (!FileExists("CURSOR.TXT") && !DirectoryExists("CURSOR.TXT")) return;
  TStringList lines;
  std::string error;
  try {
    Encrypt->LoadStringList("CURSOR.TXT", 1, lines, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    error = e.what();
  }
  // A damaged file leaves the cursor at the mouse position, untinted, as a missing one does.
  TMouseState read = Mouse;
  if (error.empty() && ReadCursorSettings(lines, read, error)) {
    Mouse.HotSpotX = read.HotSpotX;
    Mouse.HotSpotY = read.HotSpotY;
    Mouse.Tint = read.Tint;
  } else {
    ReportError(error + "; the cursor is drawn at the mouse position, untinted");
  }
}
