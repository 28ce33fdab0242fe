/*
 * Turns SDL input events into keyboard and mouse state that a program can poll. An SDL event watch
 * records presses, releases and motion in one shared g_input, and GetDeviceState copies that out
 * and clears what counts as "since the last read". A caller goes from DirectInput8Create to
 * CreateDevice, then SetDataFormat, Acquire and GetDeviceState; Acquire fails without a format,
 * and reading fails without Acquire. The watch is counted: the first acquired device installs it
 * and the last one to let go removes it.
 */
#include "platform/dinput8/dinput8.h"

#include <SDL.h>

#include <cstring>

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID IID_IDirectInput8A = {0xBF798030, 0x483A, 0x4DA2, {0xAA, 0x99, 0x5D, 0x64, 0xED, 0x36, 0x97, 0x00}};

// A format here is no more than its size, which SetDataFormat compares and GetDeviceState expects
// again as its size argument.
const DIDATAFORMAT c_dfDIKeyboard = {256};
const DIDATAFORMAT c_dfDIMouse2 = {sizeof(DIMOUSESTATE2)};

BYTE DikFromSdlScancode(int sc) {
  // letters and digits first: their SDL scancodes are in runs
  static const BYTE letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return letters[sc - SDL_SCANCODE_A];
  // SDL's digit run goes 1 to 9 and then 0, as the set-1 codes do: 0 is nine places after 1, so it
  // gives 0x02 + 9 = 0x0B, DIK_0.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_0) return static_cast<BYTE>(0x02 + (sc - SDL_SCANCODE_1));
  // The run stops at F10 (0x3B + 9 = 0x44). F11 would come out as 0x45, which is Num Lock, so F11
  // and F12 have their own cases below.
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F10) return static_cast<BYTE>(0x3B + (sc - SDL_SCANCODE_F1));
  switch (sc) {
    case SDL_SCANCODE_ESCAPE: return 0x01;
    case SDL_SCANCODE_MINUS: return 0x0C;
    case SDL_SCANCODE_EQUALS: return 0x0D;
    case SDL_SCANCODE_BACKSPACE: return 0x0E;
    case SDL_SCANCODE_TAB: return 0x0F;
    case SDL_SCANCODE_LEFTBRACKET: return 0x1A;
    case SDL_SCANCODE_RIGHTBRACKET: return 0x1B;
    case SDL_SCANCODE_RETURN: return 0x1C;
    case SDL_SCANCODE_LCTRL: return 0x1D;
    case SDL_SCANCODE_SEMICOLON: return 0x27;
    case SDL_SCANCODE_APOSTROPHE: return 0x28;
    case SDL_SCANCODE_GRAVE: return 0x29;
    case SDL_SCANCODE_LSHIFT: return 0x2A;
    case SDL_SCANCODE_BACKSLASH: return 0x2B;
    case SDL_SCANCODE_COMMA: return 0x33;
    case SDL_SCANCODE_PERIOD: return 0x34;
    case SDL_SCANCODE_SLASH: return 0x35;
    case SDL_SCANCODE_RSHIFT: return 0x36;
    case SDL_SCANCODE_KP_MULTIPLY: return 0x37;
    case SDL_SCANCODE_LALT: return 0x38;
    case SDL_SCANCODE_SPACE: return 0x39;
    case SDL_SCANCODE_CAPSLOCK: return 0x3A;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 0x45;
    case SDL_SCANCODE_SCROLLLOCK: return 0x46;
    case SDL_SCANCODE_KP_7: return 0x47;
    case SDL_SCANCODE_KP_8: return 0x48;
    case SDL_SCANCODE_KP_9: return 0x49;
    case SDL_SCANCODE_KP_MINUS: return 0x4A;
    case SDL_SCANCODE_KP_4: return 0x4B;
    case SDL_SCANCODE_KP_5: return 0x4C;
    case SDL_SCANCODE_KP_6: return 0x4D;
    case SDL_SCANCODE_KP_PLUS: return 0x4E;
    case SDL_SCANCODE_KP_1: return 0x4F;
    case SDL_SCANCODE_KP_2: return 0x50;
    case SDL_SCANCODE_KP_3: return 0x51;
    case SDL_SCANCODE_KP_0: return 0x52;
    case SDL_SCANCODE_KP_PERIOD: return 0x53;
    case SDL_SCANCODE_NONUSBACKSLASH: return 0x56;
    case SDL_SCANCODE_F11: return 0x57;
    case SDL_SCANCODE_F12: return 0x58;
    // From here on the codes have bit 7 set. Several are a base key's code plus 0x80: keypad Enter
    // is Return's 0x1C + 0x80 = 0x9C, and right Ctrl is left Ctrl's 0x1D + 0x80 = 0x9D.
    case SDL_SCANCODE_KP_ENTER: return 0x9C;
    case SDL_SCANCODE_RCTRL: return 0x9D;
    case SDL_SCANCODE_KP_DIVIDE: return 0xB5;
    case SDL_SCANCODE_PRINTSCREEN: return 0xB7;
    case SDL_SCANCODE_RALT: return 0xB8;
    case SDL_SCANCODE_PAUSE: return 0xC5;
    case SDL_SCANCODE_HOME: return 0xC7;
    case SDL_SCANCODE_UP: return 0xC8;
    case SDL_SCANCODE_PAGEUP: return 0xC9;
    case SDL_SCANCODE_LEFT: return 0xCB;
    case SDL_SCANCODE_RIGHT: return 0xCD;
    case SDL_SCANCODE_END: return 0xCF;
    case SDL_SCANCODE_DOWN: return 0xD0;
    case SDL_SCANCODE_PAGEDOWN: return 0xD1;
    case SDL_SCANCODE_INSERT: return 0xD2;
    case SDL_SCANCODE_DELETE: return 0xD3;
    case SDL_SCANCODE_LGUI: return 0xDB;
    case SDL_SCANCODE_RGUI: return 0xDC;
    case SDL_SCANCODE_APPLICATION: return 0xDD;
    default: return 0;
  }
}

namespace {

// What the SDL event watch has seen since the devices were last read. Everything runs on the
// thread that pumps SDL events, which is the program's one thread.
struct InputState {
  // Indexed by DIK code; 0x80 while the key is held, otherwise 0.
  BYTE keysDown[256] = {};
  BYTE keysLatched[256] = {};  // went down since the last keyboard read
  // Motion and wheel counts summed until a mouse read takes them and sets them back to zero.
  LONG dx = 0, dy = 0, dz = 0;
  BYTE buttonsDown[8] = {};
  BYTE buttonsLatched[8] = {};
  // How many devices are acquired now; the event watch is installed while this is above zero.
  int watchers = 0;
};
// Shared by the devices, not kept per device: a second acquired keyboard would find the latches
// already cleared by the first one's read.
InputState g_input;

// SDL numbers left 1, middle 2, right 3, then the two extra buttons; here left is 0, right 1,
// middle 2.
int ButtonIndex(Uint8 sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_RIGHT: return 1;
    case SDL_BUTTON_MIDDLE: return 2;
    case SDL_BUTTON_X1: return 3;
    case SDL_BUTTON_X2: return 4;
    default: return -1;
  }
}

// SDL calls this as events enter its queue. The events stay there for the program's own message
// loop, since SDL ignores a watch's return value.
int SDLCALL WatchEvents(void*, SDL_Event* e) {
  switch (e->type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      BYTE dik = DikFromSdlScancode(e->key.keysym.scancode);
      if (dik == 0) break;
      if (e->type == SDL_KEYDOWN) {
        g_input.keysDown[dik] = 0x80;
        g_input.keysLatched[dik] = 0x80;
      } else {
        // The latch stays set. A tap that starts and ends between two polls leaves keysDown at 0
        // and keysLatched at 0x80, so the next poll reports the key down and the one after reports
        // it up.
        g_input.keysDown[dik] = 0;
      }
      break;
    }
    case SDL_MOUSEMOTION:
      g_input.dx += e->motion.xrel;
      g_input.dy += e->motion.yrel;
      break;
    case SDL_MOUSEWHEEL:
      g_input.dz += e->wheel.y * 120;  // one notch is 120 counts
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      int b = ButtonIndex(e->button.button);
      // Buttons without an index are dropped here, before -1 could be used as a subscript.
      if (b < 0) break;
      if (e->type == SDL_MOUSEBUTTONDOWN) {
        g_input.buttonsDown[b] = 0x80;
        g_input.buttonsLatched[b] = 0x80;
      } else {
        g_input.buttonsDown[b] = 0;
      }
      break;
    }
    case SDL_WINDOWEVENT:
      // keys held while the window loses the keyboard never send their release
      if (e->window.event == SDL_WINDOWEVENT_FOCUS_LOST) std::memset(g_input.keysDown, 0, sizeof g_input.keysDown);
      break;
    default:
      break;
  }
  return 1;
}

// Adds one user of the watch. Only the first does the setup, and if SDL fails it takes its count
// back, so a later Acquire tries the setup again.
bool StartWatching() {
  if (g_input.watchers++ > 0) return true;
  if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
    --g_input.watchers;
    return false;
  }
  // Drops what was left from an earlier watch, so that old motion or presses are not reported.
  // This also zeroes watchers, hence the assignment after it.
  g_input = InputState{};
  g_input.watchers = 1;
  SDL_AddEventWatch(WatchEvents, nullptr);
  return true;
}

// Must be paired with a StartWatching that returned true; Device ensures this through acquired_.
void StopWatching() {
  if (--g_input.watchers > 0) return;
  SDL_DelEventWatch(WatchEvents, nullptr);
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Serves as keyboard or mouse, as chosen at construction. While acquired_ is true the device holds
// exactly one count in g_input.watchers.
class Device : public IDirectInputDevice8 {
 public:
  explicit Device(bool keyboard) : keyboard_(keyboard) {}

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (!format) return DIERR_INVALIDPARAM;
    DWORD want = keyboard_ ? c_dfDIKeyboard.dwDataSize : c_dfDIMouse2.dwDataSize;
    if (format->dwDataSize != want) return DIERR_INVALIDPARAM;
    formatSet_ = true;
    return DI_OK;
  }
  HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
    // The layer reads input for the whole program, never exclusively.
    if (flags & DISCL_EXCLUSIVE) return E_NOTIMPL;
    return DI_OK;
  }
  HRESULT Acquire() override {
    if (!formatSet_) return DIERR_INVALIDPARAM;
    // Acquiring again is a success that adds no count, because Unacquire gives back just one.
    if (!acquired_) {
      if (!StartWatching()) return E_FAIL;
      acquired_ = true;
    }
    return DI_OK;
  }
  // Succeeds on a device that is not acquired too, so Release can call it unconditionally.
  HRESULT Unacquire() override {
    if (acquired_) StopWatching();
    acquired_ = false;
    return DI_OK;
  }
  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!acquired_) return DIERR_NOTACQUIRED;
    if (!data) return DIERR_INVALIDPARAM;
    // Gathers pending input and runs WatchEvents on it before the state is copied, so the read is
    // current even if the program has not pumped events itself.
    SDL_PumpEvents();
    if (keyboard_) {
      if (size != 256) return DIERR_INVALIDPARAM;
      BYTE* keys = static_cast<BYTE*>(data);
      // Held now or pressed since the last read both count as down; the latches are cleared only
      // after this copy.
      for (int i = 0; i < 256; ++i) keys[i] = g_input.keysDown[i] | g_input.keysLatched[i];
      std::memset(g_input.keysLatched, 0, sizeof g_input.keysLatched);
    } else {
      if (size != sizeof(DIMOUSESTATE2)) return DIERR_INVALIDPARAM;
      DIMOUSESTATE2* m = static_cast<DIMOUSESTATE2*>(data);
      m->lX = g_input.dx;
      m->lY = g_input.dy;
      m->lZ = g_input.dz;
      // Makes the motion relative to this read: moves of +5 and -2 are reported once as 3, then as
      // 0 if the mouse rests.
      g_input.dx = g_input.dy = g_input.dz = 0;
      for (int i = 0; i < 8; ++i) m->rgbButtons[i] = g_input.buttonsDown[i] | g_input.buttonsLatched[i];
      std::memset(g_input.buttonsLatched, 0, sizeof g_input.buttonsLatched);
    }
    return DI_OK;
  }
  // Works without Acquire. The caller's dwSize is neither checked nor changed.
  HRESULT GetCapabilities(DIDEVCAPS* caps) override {
    if (!caps) return DIERR_INVALIDPARAM;
    caps->dwFlags = DIDC_ATTACHED;
    caps->dwDevType = keyboard_ ? 0x13 : 0x12;  // keyboard / mouse device types
    caps->dwAxes = keyboard_ ? 0 : 3;
    caps->dwButtons = keyboard_ ? 256 : 8;
    caps->dwPOVs = 0;
    return DI_OK;
  }
  // There is no reference count: the first call destroys the device. Unacquire comes first, or the
  // watch would keep a count that nobody gives back.
  DWORD Release() override {
    Unacquire();
    delete this;
    return 0;
  }

 private:
  bool keyboard_;
  bool formatSet_ = false;
  bool acquired_ = false;
};

// Keeps no state and no list of its devices, so a device stays usable after this object is
// released.
class DirectInput : public IDirectInput8 {
 public:
  HRESULT CreateDevice(const GUID& guid, IDirectInputDevice8** device, void* outer) override {
    if (!device || outer) return DIERR_INVALIDPARAM;
    *device = nullptr;
    if (guid == GUID_SysKeyboard) {
      *device = new Device(true);
    } else if (guid == GUID_SysMouse) {
      *device = new Device(false);
    } else {
      return DIERR_DEVICENOTREG;
    }
    return DI_OK;
  }
  DWORD Release() override {
    delete this;
    return 0;
  }
};

}  // namespace

// Touches no SDL; that waits for the first Acquire. Once out is known to be non-null it is nulled,
// so later failures leave the caller a null pointer.
HRESULT DirectInput8Create(HINSTANCE, DWORD version, const GUID& riid, void** out, void* outer) {
  if (!out) return DIERR_INVALIDPARAM;
  *out = nullptr;
  if (outer) return DIERR_INVALIDPARAM;
  if (version != DIRECTINPUT_VERSION || !(riid == IID_IDirectInput8A)) return DIERR_NOINTERFACE;
  *out = static_cast<IDirectInput8*>(new DirectInput());
  return DI_OK;
}
