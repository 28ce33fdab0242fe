// Polled keyboard and mouse state: once a frame Update, then ask for held keys, held buttons
// and the mouse movement since the previous update.
#pragma once
#include "platform/dinput8/dinput8.h"

class TVXInputEngine {
 public:
  bool Initialized = false;
  HWND Window = nullptr;
  IDirectInput8* DirectInput = nullptr;
  IDirectInputDevice8* Keyboard = nullptr;
  IDirectInputDevice8* Mouse = nullptr;
  IDirectInputDevice8* Joystick = nullptr;  // reserved, never created
  BYTE Keys[256] = {};
  DIMOUSESTATE2 MouseState = {};
  BYTE JoyState[272] = {};  // reserved, never filled
  float Sensitivity = 1.0f;

  // Creates DirectInput, the keyboard and the mouse, stopping at the first failure.
  explicit TVXInputEngine(HWND window);
  ~TVXInputEngine();

  HRESULT Update();
  bool KeyDown(DWORD key) const;
  bool MouseButton(DWORD button) const;
  float MouseDX() const;
  float MouseDY() const;
  void Release();

 private:
  HRESULT CreateDirectInput();
  HRESULT CreateKeyboard();
  HRESULT CreateMouse();
};
