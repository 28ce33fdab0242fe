// Keys and mouse buttons held down as the window reports them (SDL events), so that the game's
// own poll of the input devices sees them.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "platform/dinput8/dinput8.h"

inline void PressKey(std::uint32_t dik, bool down) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc)
    if (DikFromSdlScancode(sc) == dik) {
      SDL_Event e{};
      e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
      e.key.keysym.scancode = static_cast<SDL_Scancode>(sc);
      SDL_PushEvent(&e);
      break;
    }
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // the input layer has seen them
}

// Button 0 left, 1 right, 2 middle.
inline void PressButton(int button, bool down) {
  const Uint8 sdl[3] = {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE};
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = sdl[button];
  SDL_PushEvent(&e);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

inline void PushMouseMotion(int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}
