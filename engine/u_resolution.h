// What the graphics hardware offers: adapters, their HAL device and its usable full-screen modes.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"

struct TModeInfo {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;
  DWORD Behavior = 0;
  D3DFORMAT DepthStencilFormat = D3DFMT_UNKNOWN;
};

struct TD3DDeviceInfo {
  D3DDEVTYPE DeviceType = D3DDEVTYPE_HAL;
  D3DCAPS8 Caps;
  std::string Description;
  bool CanDoWindowed = false;
  std::int32_t NumModes = 0;
  TModeInfo Modes[150];
  std::int32_t CurrentMode = 0;
  bool Windowed = false;
  D3DMULTISAMPLE_TYPE MultiSampleType = D3DMULTISAMPLE_NONE;
  D3DSWAPEFFECT SwapEffect = D3DSWAPEFFECT_DISCARD;
};

struct TD3DAdapterInfo {
  D3DADAPTER_IDENTIFIER8 AdapterIdentifier;
  D3DDISPLAYMODE DesktopDisplayMode;
  std::int32_t NumDevices = 0;
  TD3DDeviceInfo Devices[5];
  std::int32_t CurrentDevice = 0;
};

struct TGraphicSystem {
  TD3DAdapterInfo Adapters[4];
  std::int32_t NumAdapters = 0;
  std::int32_t CurrentAdapter = 0;
};

struct TDeviceTypeEntry {
  const char* Name;
  D3DDEVTYPE Type;
};
inline constexpr TDeviceTypeEntry DeviceTypeTable[] = {{"HAL", D3DDEVTYPE_HAL}};

// Colour depth of a display format: 16, 32, or 0 for a format without one.
int FormatDepth(D3DFORMAT format);

HRESULT BuildDeviceList(IDirect3D8* d3d, std::uint32_t minDepthBits, std::uint32_t minStencilBits,
                        TGraphicSystem& graphicSystem);
bool FindDepthStencilFormat(IDirect3D8* d3d, std::uint16_t adapter, D3DDEVTYPE deviceType, D3DFORMAT adapterFormat,
                            std::uint32_t minDepthBits, std::uint32_t minStencilBits, D3DFORMAT& format);
std::int32_t FindMode(const TD3DDeviceInfo& device, std::uint32_t width, std::uint32_t height, std::int32_t bitsPerPixel);

// A display-mode string: BB (bits per pixel, "99" for a window), WWWW (width), HHHH (height),
// e.g. "3210240768" or "9908000600". Fields read as far as their digits go; a field past the
// end of a short string reads 0.
struct TDisplayModeText {
  bool Windowed = false;
  std::int32_t BitsPerPixel = 0;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
};
TDisplayModeText ParseDisplayMode(const std::string& Mode);
std::string DisplayModeString(bool fullscreen, std::int32_t bitsPerPixel, std::uint32_t width, std::uint32_t height);
