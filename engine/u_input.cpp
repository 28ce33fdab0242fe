/*
 * Polls the system keyboard and mouse through DirectInput. The constructor creates the interfaces
 * in order and sets Initialized only when all of them work; the queries answer false or zero
 * without it. Update copies the device states into Keys and MouseState, and the queries read only
 * these copies, so their answers change only with the next Update.
 */
#include "engine/u_input.h"

TVXInputEngine::TVXInputEngine(HWND window) : Window(window) {
  // The order matters, since both devices are created from DirectInput. After a failure the
  // interfaces already made stay until Release.
  if (FAILED(CreateDirectInput()) || FAILED(CreateKeyboard()) || FAILED(CreateMouse())) return;
  Sensitivity = 1.0f;
  Initialized = true;
}

TVXInputEngine::~TVXInputEngine() { Release(); }

HRESULT TVXInputEngine::CreateDirectInput() {
  void* out = nullptr;
  HRESULT hr = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8A, &out, nullptr);
  if (SUCCEEDED(hr)) DirectInput = static_cast<IDirectInput8*>(out);
  return hr;
}

HRESULT TVXInputEngine::CreateKeyboard() {
  HRESULT hr = DirectInput->CreateDevice(GUID_SysKeyboard, &Keyboard, nullptr);
  if (FAILED(hr)) return hr;
  hr = Keyboard->SetDataFormat(&c_dfDIKeyboard);
  if (FAILED(hr)) return hr;
  // Shared access in the background: input keeps arriving while another window has the focus.
  hr = Keyboard->SetCooperativeLevel(Window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  if (FAILED(hr)) return hr;
  return Keyboard->Acquire();
}

HRESULT TVXInputEngine::CreateMouse() {
  HRESULT hr = DirectInput->CreateDevice(GUID_SysMouse, &Mouse, nullptr);
  if (FAILED(hr)) return hr;
  hr = Mouse->SetDataFormat(&c_dfDIMouse2);
  if (FAILED(hr)) return hr;
  hr = Mouse->SetCooperativeLevel(Window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
  if (FAILED(hr)) return hr;
  hr = Mouse->Acquire();
  if (FAILED(hr)) return hr;
  DIDEVCAPS caps = {};
  caps.dwSize = sizeof caps;
  hr = Mouse->GetCapabilities(&caps);
  // A mouse can be created without being plugged in, so the attached flag decides.
  if (FAILED(hr) || !(caps.dwFlags & DIDC_ATTACHED)) return E_FAIL;
  return S_OK;
}

HRESULT TVXInputEngine::Update() {
  if (!Initialized) return E_FAIL;
  HRESULT hr = Keyboard->GetDeviceState(sizeof Keys, Keys);
  // A lost device is acquired again and read once more, within the same update.
  if (hr == DIERR_INPUTLOST) {
    hr = Keyboard->Acquire();
    if (FAILED(hr)) return hr;
    hr = Keyboard->GetDeviceState(sizeof Keys, Keys);
    if (FAILED(hr)) return hr;
  }
  hr = Mouse->GetDeviceState(sizeof MouseState, &MouseState);
  if (hr == DIERR_INPUTLOST) {
    hr = Mouse->Acquire();
    if (FAILED(hr)) return hr;
    hr = Mouse->GetDeviceState(sizeof MouseState, &MouseState);
  }
  return hr;
}

// The high bit of a key's byte means held down; the bound keeps key inside Keys.
bool TVXInputEngine::KeyDown(DWORD key) const { return Initialized && key < 256 && (Keys[key] & 0x80) != 0; }

bool TVXInputEngine::MouseButton(DWORD button) const {
  return Initialized && button < 8 && (MouseState.rgbButtons[button] & 0x80) != 0;
}

float TVXInputEngine::MouseDX() const { return Initialized ? static_cast<float>(MouseState.lX) * Sensitivity : 0.0f; }
float TVXInputEngine::MouseDY() const { return Initialized ? static_cast<float>(MouseState.lY) * Sensitivity : 0.0f; }

void TVXInputEngine::Release() {
  // Cleared first, so the queries and Update stop using the devices. The pointers are nulled
  // because the destructor runs Release again after an explicit call.
  Initialized = false;
  if (Keyboard) {
    Keyboard->Unacquire();
    Keyboard->Release();
    Keyboard = nullptr;
  }
  if (Mouse) {
    Mouse->Unacquire();
    Mouse->Release();
    Mouse = nullptr;
  }
  if (DirectInput) {
    DirectInput->Release();
    DirectInput = nullptr;
  }
}
