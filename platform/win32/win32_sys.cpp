// Screen metrics, the wave-device count and the read-only registry of the layer.
#include <SDL.h>

#include <cstring>
#include <string>

#include "platform/win32/win32.h"

// Holds only its window, which nothing here reads back. GetDC allocates one per call, and the
// caller owns it until ReleaseDC.
struct HDC__ {
  HWND wnd;
};
struct HKEY__ {
  std::string path;
};

namespace {

SDL_DisplayMode Desktop() {
  SDL_DisplayMode dm{};
  if (!SDL_WasInit(SDL_INIT_VIDEO)) SDL_InitSubSystem(SDL_INIT_VIDEO);
  // If the query fails, a 640x480 mode stands in; its format counts 24 bits per pixel, so
  // GetDeviceCaps reports 32 for it.
  if (SDL_GetDesktopDisplayMode(0, &dm) != 0) dm = SDL_DisplayMode{SDL_PIXELFORMAT_RGB888, 640, 480, 0, nullptr};
  return dm;
}

HKEY__ g_localMachine{""};

// The one value the layer's registry holds.
const char* const kInterfaceKey = "SOFTWARE\\MICROSOFT\\DIRECTX";
const char* const kInterfaceVersion = "4.08.01.0881";

// Makes key and value names comparable regardless of ASCII case and outer backslashes:
// "\Software\Microsoft\" becomes "SOFTWARE\MICROSOFT". Null gives an empty string, and inner
// backslashes stay.
std::string Normalized(const char* path) {
  std::string s = path ? path : "";
  while (!s.empty() && s.front() == '\\') s.erase(0, 1);
  while (!s.empty() && s.back() == '\\') s.pop_back();
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

}  // namespace

HKEY const HKEY_LOCAL_MACHINE = &g_localMachine;

int GetSystemMetrics(int index) {
  SDL_DisplayMode dm = Desktop();
  if (index == SM_CXSCREEN) return dm.w;
  if (index == SM_CYSCREEN) return dm.h;
  return 0;
}

HDC GetDC(HWND wnd) { return new HDC__{wnd}; }

int ReleaseDC(HWND, HDC dc) {
  delete dc;
  return 1;
}

int GetDeviceCaps(HDC, int index) {
  SDL_DisplayMode dm = Desktop();
  switch (index) {
    case HORZRES:
      return dm.w;
    case VERTRES:
      return dm.h;
    case BITSPIXEL: {
      // a 24-bit desktop counts as 32 bits
      int bits = SDL_BITSPERPIXEL(dm.format);
      return bits > 16 ? 32 : 16;
    }
    default:
      return 0;
  }
}

UINT waveOutGetNumDevs() {
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  int n = SDL_GetNumAudioDevices(0);
  // Drivers that cannot list their devices (-1), and the ones with only a default device,
  // still open one.
  return n > 0 ? static_cast<UINT>(n) : 1;
}

LONG RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, DWORD, HKEY* result) {
  if (!result) return ERROR_FILE_NOT_FOUND;
  *result = nullptr;
  std::string path = Normalized(subKey);
  // Only full paths from the root open: a key opened earlier is refused as a parent, and so is an
  // empty path.
  if (key != HKEY_LOCAL_MACHINE || (path != kInterfaceKey && path != "SOFTWARE\\MICROSOFT" && path != "SOFTWARE"))
    return ERROR_FILE_NOT_FOUND;
  *result = new HKEY__{path};
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY key, LPCSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  if (!key || key == HKEY_LOCAL_MACHINE || key->path != kInterfaceKey || !valueName ||
      Normalized(valueName) != "VERSION")
    return ERROR_FILE_NOT_FOUND;
  // The text has 12 characters, so 13 bytes are needed with its terminator.
  DWORD need = static_cast<DWORD>(std::strlen(kInterfaceVersion) + 1);
  if (type) *type = REG_SZ;
  if (!size) return data ? ERROR_MORE_DATA : ERROR_SUCCESS;
  // A short buffer is left untouched and the caller learns the needed size. A null data pointer
  // skips this branch and simply asks for the size.
  if (data && *size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, kInterfaceVersion, need);
  *size = need;
  return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
  // The root is a static object, not a heap one, so it must not reach delete; closing it or null
  // still succeeds.
  if (key && key != HKEY_LOCAL_MACHINE) delete key;
  return ERROR_SUCCESS;
}
