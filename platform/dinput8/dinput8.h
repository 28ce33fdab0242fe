// Keyboard and mouse as polled devices, over SDL2 input events. Key codes are the PC set-1
// scan codes (DIK_ESCAPE 1, DIK_TAB 15, DIK_SPACE 57, DIK_UP 200, ...). A key or button that
// goes down and up between two polls is still reported down by the next poll.
#pragma once
#include "platform/win32/wintypes.h"

extern const GUID GUID_SysKeyboard;
extern const GUID GUID_SysMouse;
extern const GUID IID_IDirectInput8A;

constexpr DWORD DIRECTINPUT_VERSION = 0x0800;

constexpr HRESULT DI_OK = 0;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);

constexpr DWORD DISCL_EXCLUSIVE = 0x01, DISCL_NONEXCLUSIVE = 0x02, DISCL_FOREGROUND = 0x04,
                DISCL_BACKGROUND = 0x08;
constexpr DWORD DIDC_ATTACHED = 0x01;

struct DIMOUSESTATE2 {
  LONG lX, lY, lZ;
  BYTE rgbButtons[8];
};

struct DIDEVCAPS {
  DWORD dwSize, dwFlags, dwDevType, dwAxes, dwButtons, dwPOVs;
};

// The two data formats the engine sets: 256 key bytes, or three axes and eight buttons.
struct DIDATAFORMAT {
  DWORD dwDataSize;
};
extern const DIDATAFORMAT c_dfDIKeyboard;
extern const DIDATAFORMAT c_dfDIMouse2;

class IDirectInputDevice8 {
 public:
  virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
  virtual HRESULT SetCooperativeLevel(HWND wnd, DWORD flags) = 0;
  virtual HRESULT Acquire() = 0;
  virtual HRESULT Unacquire() = 0;
  // Keyboard: 256 bytes, bit 7 = down. Mouse: a DIMOUSESTATE2 with the motion since the last read.
  virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
  virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
  virtual DWORD Release() = 0;

 protected:
  virtual ~IDirectInputDevice8() = default;
};

class IDirectInput8 {
 public:
  virtual HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** device, void* outer) = 0;
  virtual DWORD Release() = 0;

 protected:
  virtual ~IDirectInput8() = default;
};

HRESULT DirectInput8Create(HINSTANCE instance, DWORD version, const GUID& riid, void** out, void* outer);

// DirectInput key codes the program polls, and a few neighbours.
enum : BYTE {
  DIK_ESCAPE = 0x01, DIK_1 = 0x02, DIK_0 = 0x0B, DIK_BACK = 0x0E, DIK_TAB = 0x0F, DIK_Q = 0x10,
  DIK_W = 0x11, DIK_E = 0x12, DIK_R = 0x13, DIK_I = 0x17, DIK_P = 0x19, DIK_RETURN = 0x1C,
  DIK_LCONTROL = 0x1D, DIK_A = 0x1E, DIK_S = 0x1F, DIK_D = 0x20, DIK_LSHIFT = 0x2A, DIK_Z = 0x2C,
  DIK_RSHIFT = 0x36, DIK_LMENU = 0x38, DIK_SPACE = 0x39, DIK_F1 = 0x3B, DIK_F2 = 0x3C, DIK_F3 = 0x3D,
  DIK_F12 = 0x58, DIK_RCONTROL = 0x9D, DIK_RMENU = 0xB8, DIK_HOME = 0xC7, DIK_UP = 0xC8,
  DIK_PRIOR = 0xC9, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_END = 0xCF, DIK_DOWN = 0xD0,
  DIK_NEXT = 0xD1, DIK_INSERT = 0xD2, DIK_DELETE = 0xD3
};

// The DirectInput key code of an SDL scancode (0 when the key has none).
BYTE DikFromSdlScancode(int scancode);
