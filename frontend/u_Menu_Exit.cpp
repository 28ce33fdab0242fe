#include "frontend/u_Menu_internal.h"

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


void TMenu::SkipScreenOnInput() {
  if (EffectType != 0) return;
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  bool keys = input && ((input->KeyDown(DIK_ESCAPE) && !KeyHit[DIK_ESCAPE]) || (input->KeyDown(DIK_SPACE) && !KeyHit[DIK_SPACE]));
  if (Mouse.LeftClicked || Mouse.RightClicked || Mouse.MiddleClicked || keys) ScreenDeadline = FrameTick;
}

namespace {

// The last exit picture is held: the deadline it had when the hold began. Each picture that
// starts ends a hold, so that a sequence begins unheld whatever an earlier one left.
bool g_holding = false;
std::uint32_t g_holdMark = 0;

// The exit picture numbered n in the current language, when that version exists.
std::string ExitPictureName(int n) {
  // Picture 2 in language 1 is SPLASH2-1.H4G if that exists, else SPLASH2.H4G, whose existence is
  // not checked here. The folder is used for the test only; the name is returned without it.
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
        g_holding = false;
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
