// The front end played the player's way: the mouse through the program's mouse hooks, keys as
// the window reports them (to the keyboard device and, as key messages, to the program's key
// hook), and frames through the program's frame dispatch.
#pragma once
#include <SDL.h>

#include <functional>

#include "frontend/Project1.h"
#include "platform/dinput8/dinput8.h"
#include "tests/unit/frontend_fixture.h"
#include "tests/unit/held_keys.h"
#include "ui/u_MenuHooks.h"

namespace frontend_test {

class MenuPlayer : public FrontEnd {
 protected:
  void SetUp() override {
    FrontEnd::SetUp();
    engine->OnKeyDown = GameKeyDown;
    InstallMenuHooks();
    StartMenus();
  }
  void TearDown() override {
    PressKey(DIK_ESCAPE, false);
    MenuHooks = TMenuHooks{};
    FrontEnd::TearDown();
  }

  // One frame of the program, ms after the last one.
  void RealFrame(std::uint32_t ms = 20) {
    clock.millis = static_cast<DWORD>(FrameTick + ms);
    engine->ElapsedTime = static_cast<float>(ms) / 1000;
    GameRender();
  }
  bool RunUntil(const std::function<bool()>& condition, int frames = 1000) {
    for (int i = 0; i < frames && !condition(); ++i) RealFrame();
    return condition();
  }
  // Frames until no transition runs, and one more.
  void Settle() {
    ASSERT_TRUE(RunUntil([] { return EffectType == 0; }, 500));
    RealFrame();
  }
  // The mouse moves onto the middle of a line's text; a frame notices it.
  void PointAt(int line) {
    const TLine& l = MenuLines[line];
    GameMouseMove(0, l.X + l.Width / 2, l.Y + l.Height / 2);
    RealFrame();
  }
  // A click where the mouse is, as the window reports it, and the frame that handles it.
  void ClickHere(bool right = false) {
    const std::uint8_t button = right ? 1 : 0;
    GameMouseDown(button, 0, Mouse.X, Mouse.Y);
    GameMouseUp(button, 0, Mouse.X, Mouse.Y);
    RealFrame();
  }
  void Click(int line, bool right = false) {
    PointAt(line);
    ClickHere(right);
  }
  // A key pressed and let go as the window reports it: the keyboard device sees it, and its key
  // messages reach the program's key hook before the next frame, which runs with the key down.
  void TypeKey(SDL_Keycode sym, SDL_Scancode scancode) {
    for (bool down : {true, false}) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.sym = sym;
      e.key.keysym.scancode = scancode;
      SDL_PushEvent(&e);
      Pump();
      if (down) RealFrame();
    }
  }
  // The menus after the start, in English: a first start asks for the language.
  void ToMainMenu() {
    Settle();
    if (CurrentMenu == MENU_LANGUAGE) {
      Click(1);
      Settle();
    }
    ASSERT_EQ(CurrentMenu, MENU_MAIN);
    ASSERT_EQ(Language, 0);
  }
};

}  // namespace frontend_test
