/*
 * Finds out whether this machine can run the game and which display options it offers. The checks
 * before the engine starts work on the window list, the registry, the sound devices and the data
 * files, and BuildDisplayModeList turns the device's mode table into the strings of DisplayModes.
 * The multisample test, the render target and the camera aspect take their data from Engine and so
 * belong after its start. A failed check ends the process, asks Application to terminate or
 * returns false, and the caller must handle the last two.
 */
#include "frontend/u_CheckSystem.h"
#include "frontend/Project1.h"

#include <cstdlib>
#include <fstream>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/u_resolution.h"
#include "engine/vx_engine.h"
#include "game/u_Variables.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vcl_files.h"
#include "platform/win32/win32.h"

TCheckSystem* CheckSystem = nullptr;
TMultiSampleInfo MultiSample;
bool SoundAvailable = false;
// Made by the first BuildDisplayModeList call, reused by later ones and deleted in ShutdownGame.
TStringList* DisplayModes = nullptr;
std::uint16_t DisplayModeIndex = 0;
// A placeholder until BuildDisplayModeList reads the real depth from the screen.
std::uint16_t DesktopBitsPerPixel = 32;
bool UseDesktopAspect = false;

namespace {

// The program ends at once after a start-up message, with a failure status: nothing has been
// written yet.
[[noreturn]] void Terminate() { std::exit(StartupFailedStatus); }

// Pads with zeros on the left: Digits(640, 4) gives "0640". A longer number is returned whole, not
// cut.
std::string Digits(std::uint32_t value, std::size_t width) {
  std::string s = std::to_string(value);
  return s.size() >= width ? s : std::string(width - s.size(), '0') + s;
}

}  // namespace

bool TCheckSystem::IsAlreadyRunning() {
  std::string title = Application->Title();
  // The search goes by window class and title, so this copy would find itself. Adding a space to
  // its own title for the moment leaves only another copy to match; the title is put back before
  // the return.
  Application->SetTitle(title + " ");
  bool found = FindWindowA(Application->ClassName().c_str(), title.c_str()) != nullptr;
  Application->SetTitle(title);
  return found;
}

void TCheckSystem::CheckDirectXVersion() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "\\Software\\Microsoft\\DirectX", 0, KEY_READ, &key) != ERROR_SUCCESS) {
    MessageBoxA(nullptr, "DirectX not found.\r\nPlease Install.\r\n\r\nProgram terminates...   ", "Error",
                MB_OK | MB_ICONERROR);
    Application->Terminate();
    return;
  }
  char buf[64] = {};
  // One byte is held back so that the zero-filled buffer stays terminated even when the value
  // fills it.
  DWORD size = sizeof buf - 1;
  std::string version;
  // A registry string may be stored with or without its closing zero; it is cut off here so that
  // it does not take part in the comparison.
  if (RegQueryValueExA(key, "version", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS)
    version.assign(buf, size > 0 && buf[size - 1] == 0 ? size - 1 : size);
  // Comparing as text works because the fields have fixed widths: "4.08.00.0400" sorts before the
  // limit and "4.08.01.0881" after it. A value that could not be read leaves the string empty,
  // which sorts first and counts as too old.
  if (version < std::string("4.08.01.0000")) {
    MessageBoxA(nullptr,
                "You are using an old\r\nversion of DirectX.\r\n\r\nYou need to update to   \r\nDirectX 8.1."
                "\r\n\r\nProgram terminates...",
                "Warning", MB_OK | MB_ICONWARNING);
    RegCloseKey(key);
    Application->Terminate();
    return;
  }
  RegCloseKey(key);
}

bool TCheckSystem::HasSoundDevice() { return waveOutGetNumDevs() != 0; }

void BuildModeStrings(const TListedMode* modes, int count, std::int32_t MinWidth, std::int32_t MinHeight,
                      std::int32_t MaxWidth, std::int32_t MaxHeight, std::int32_t MinBitsPerPixel,
                      std::int32_t MaxBitsPerPixel, bool FourToThreeOnly, std::uint16_t desktopBits,
                      std::uint32_t screenWidth, std::uint32_t screenHeight, TStringList& out) {
  TStringList full;
  for (int m = 0; m < count; ++m) {
    const TListedMode& mode = modes[m];
    // Any format other than these three is listed as 16 bits.
    std::int32_t bits = (mode.Format == D3DFMT_R8G8B8 || mode.Format == D3DFMT_A8R8G8B8 ||
                         mode.Format == D3DFMT_X8R8G8B8) ? 32 : 16;
    // A fixed key of ten characters for sizes of up to four digits: 640 x 480 at 32 bits becomes
    // "3206400480".
    std::string s = std::to_string(bits) + Digits(mode.Width, 4) + Digits(mode.Height, 4);
    bool known = false;
    // Only the key is compared, as the mode number follows it. The first mode of a size and depth
    // wins, and later ones, such as other refresh rates, are skipped.
    for (const std::string& e : full.Strings) known = known || e.compare(0, 10, s) == 0;
    if (known) continue;
    std::int64_t w = mode.Width, h = mode.Height;
    // The shape is tested in whole numbers: 640 x 480 passes with 1920 = 1920, while 1280 x 1024
    // fails with 4096 against 3840.
    if (bits < MinBitsPerPixel || bits > MaxBitsPerPixel || w < MinWidth || w > MaxWidth || h < MinHeight ||
        h > MaxHeight || (FourToThreeOnly && h * 4 != w * 3))
      continue;
    // The number is the index in the device's table, not in this list, so it has gaps where modes
    // were filtered out.
    full.Add(s + std::to_string(m));
  }
  out.Clear();
  for (const std::string& e : full.Strings) {
    const TDisplayModeText m = ParseDisplayMode(e);
    if (m.BitsPerPixel != desktopBits) continue;
    // Both sides must be smaller: on a 1024 x 768 screen 800 x 600 gets a windowed entry, but 1024
    // x 768 does not.
    if (m.Width < screenWidth && m.Height < screenHeight) out.Add(DisplayModeString(false, 0, m.Width, m.Height));
  }
  for (const std::string& e : full.Strings) out.Add(e);
}

void TCheckSystem::BuildDisplayModeList(std::int32_t MinWidth, std::int32_t MinHeight, std::int32_t MaxWidth,
                                        std::int32_t MaxHeight, std::int32_t MinBitsPerPixel,
                                        std::int32_t MaxBitsPerPixel, bool FourToThreeOnly) {
  HDC dc = GetDC(GetActiveWindow());
  DesktopBitsPerPixel = static_cast<std::uint16_t>(GetDeviceCaps(dc, BITSPIXEL));
  ReleaseDC(GetActiveWindow(), dc);
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) {
    MessageBoxA(nullptr, "Error initiating Direct3D.\rPlease check your DirectX Version !", "Skelvane", MB_OK);
    Terminate();
  }
  auto* system = new TGraphicSystem();
  HRESULT hr = BuildDeviceList(d3d, 16, 0, *system);
  const TD3DAdapterInfo& adapter = system->Adapters[system->CurrentAdapter];
  const TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
  if (FAILED(hr) || system->NumAdapters == 0 || device.NumModes == 0) {
    d3d->Release();
    MessageBoxA(nullptr, "Can`t init HAL-modes.\rProgram terminates!", "Skelvane", MB_OK);
    Terminate();
  }
  // The sizes and formats are copied because the device list that holds them is deleted before the
  // strings are built.
  std::vector<TListedMode> modes;
  for (int m = 0; m < device.NumModes; ++m)
    modes.push_back({device.Modes[m].Width, device.Modes[m].Height, device.Modes[m].Format});
  delete system;
  d3d->Release();
  if (!DisplayModes) DisplayModes = new TStringList();
  BuildModeStrings(modes.data(), static_cast<int>(modes.size()), MinWidth, MinHeight, MaxWidth, MaxHeight,
                   MinBitsPerPixel, MaxBitsPerPixel, FourToThreeOnly, DesktopBitsPerPixel,
                   static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
                   static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN)), *DisplayModes);
  if (DisplayModes->Count() == 0) {
    MessageBoxA(nullptr, "Error reading resolutions.\r\nPlease reboot your PC\r\nand try again.\r\n\r\nProgram terminates...",
                "Error", MB_OK | MB_ICONERROR);
    Terminate();
  }
}

bool TCheckSystem::CheckFileList(const std::string& FileName) {
  // Each problem is named on standard error, so that a person can mend the installation; the
  // message box only says that the installation is incomplete.
  if (!FileExists(FileName)) {
    ReportError("installation check: " + FileName + " is missing");
    return false;
  }
  TStringList list;
  try {
    Encrypt->LoadStringList(FileName, 1, list, AssetKeyBase, false, true);
  } catch (const Exception& e) {
    ReportError("installation check: " + FileName + " cannot be read: " + e.Message());
    return false;
  }
  if (list.Count() < 1) {
    ReportError("installation check: " + FileName + " is empty");
    return false;
  }
  bool result = true;
  const std::string& first = list[0];
  std::int64_t n = 999999;  // when line 0 is not a number
  // Setting n again makes the marker hold whatever a failed conversion left in it.
  if (!TryStrToInt64(first, n)) n = 999999;
  if (n != list.Count() - 1) {
    ReportError("installation check: " + FileName + " announces " + (n == 999999 ? "\"" + first + "\"" : std::to_string(n)) +
                " files but lists " + std::to_string(list.Count() - 1));
    result = false;
  }
  for (int i = 1; i < list.Count(); ++i) {
    // A listed folder only has to exist; the opening test below is for files.
    if (DirectoryExists(list[i])) continue;
    if (!FileExists(list[i])) {
      ReportError("installation check: missing file " + list[i]);
      result = false;
    } else if (!std::ifstream(ResolvePath(list[i]), std::ios::binary)) {
      ReportError("installation check: unreadable file " + list[i]);
      result = false;
    }
  }
  return result;
}

void TCheckSystem::CheckMultiSampleTypes() {
  const TD3DAdapterInfo& adapter = Engine->GraphicSystem.Adapters[Engine->GraphicSystem.CurrentAdapter];
  const TD3DDeviceInfo& device = adapter.Devices[adapter.CurrentDevice];
  const TModeInfo& mode = device.Modes[device.CurrentMode];
  for (int pass = 0; pass < 2; ++pass) {
    bool* table = pass == 0 ? MultiSample.Fullscreen : MultiSample.Windowed;
    BOOL windowed = pass == 0 ? FALSE : TRUE;
    // Entry 1 starts false and turns true as soon as one type from 2 to 16 works, so it has to be
    // cleared before the loop.
    table[1] = false;
    for (int t = 2; t <= 16; ++t) {
      auto type = static_cast<D3DMULTISAMPLE_TYPE>(t);
      // The back buffer and the depth buffer must share a multisample type, so a type counts only
      // if the device accepts it for both formats.
      bool ok = SUCCEEDED(Engine->D3D->CheckDeviceMultiSampleType(Engine->Caps.AdapterOrdinal, Engine->Caps.DeviceType,
                                                                   Engine->BackBufferDesc.Format, windowed, type)) &&
                SUCCEEDED(Engine->D3D->CheckDeviceMultiSampleType(Engine->Caps.AdapterOrdinal, Engine->Caps.DeviceType,
                                                                   mode.DepthStencilFormat, windowed, type));
      table[t] = ok;
      if (ok) table[1] = true;
    }
  }
}

void TCheckSystem::CreateRenderTarget(std::uint16_t Size) {
  // Cleared first so that every early return below leaves the target marked as unusable.
  RenderTargetReady = false;
  // The distortion pass that draws into this target needs bump environment mapping.
  if (!Engine || !Engine->Device || !Engine->CanBumpEnvMap) return;
  IDirect3DDevice8* d = Engine->Device;
  // What was made before a failing step stays, and the next release of the device objects frees it.
  IDirect3DSurface8* back = nullptr;
  if (FAILED(d->GetRenderTarget(&back))) return;
  D3DSURFACE_DESC desc;
  HRESULT hr = back->GetDesc(&desc);
  // GetRenderTarget added a reference. It is given back before the result is tested, so that a
  // failure cannot leave the back buffer held.
  back->Release();
  if (FAILED(hr)) return;
  // Takes the back buffer's format and a single mip level. Render targets must live in the default
  // pool, which is why GameLoseDeviceObjects has to release this one before a reset.
  if (FAILED(D3DXCreateTexture(d, Size, Size, 1, D3DUSAGE_RENDERTARGET, desc.Format, D3DPOOL_DEFAULT,
                               &RenderTargetTexture)))
    return;
  if (FAILED(RenderTargetTexture->GetSurfaceLevel(0, &RenderTargetSurface))) return;
  IDirect3DSurface8* depth = nullptr;
  if (FAILED(d->GetDepthStencilSurface(&depth))) return;
  // The description is reused: from here on it holds the depth format, and the colour format is no
  // longer needed.
  hr = depth->GetDesc(&desc);
  depth->Release();
  if (FAILED(hr)) return;
  // The depth surface is 512 x 512 whatever Size is (the one caller passes 512).
  if (FAILED(d->CreateDepthStencilSurface(512, 512, desc.Format, D3DMULTISAMPLE_NONE, &RenderTargetDepth))) return;
  RenderTargetReady = true;
}

bool TCheckSystem::UpdateCameraAspect() {
  // Cross-multiplied to avoid fractions: 1920 x 1080 gives 5760 against 4320, so the desktop's
  // shape is used; 1024 x 768 gives 3072 on both sides and counts as 4:3. The result tells the
  // caller which aspect was chosen; a windowed game uses its own size.
  bool result = Engine->Fullscreen && DesktopWidth * 3 != DesktopHeight * 4;
  Camera->Aspect = result ? static_cast<float>(DesktopWidth) / DesktopHeight
                          : static_cast<float>(Engine->Width) / static_cast<float>(Engine->Height);
  Camera->SetProjection(Camera->FOV, Camera->Aspect, 5.0f, 400.0f);
  return result;
}
