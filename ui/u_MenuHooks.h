// The front-end routines the playing states call: the program installs them at start-up (as it
// installs the engine's hooks), so that the game reaches the menus without linking up to them.
// A hook that is not installed does nothing.
#pragma once
#include <cstdint>

struct TMenuHooks {
  void (*BuildMenu)(std::uint8_t Menu) = nullptr;  // builds menu screen Menu into the line table
  void (*PlayMenuMusic)() = nullptr;                // starts the menu music
  void (*HandleEscape)() = nullptr;                 // Escape on the current menu screen
  void (*UpdateHover)() = nullptr;                  // hover and click of the current menu screen
};

extern TMenuHooks MenuHooks;
