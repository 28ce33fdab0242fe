/*
 * Collects what Direct3D 8 offers into the graphic system and converts display modes to and from
 * text. BuildDeviceList gathers an adapter's modes and formats, tests the formats for each device
 * type and keeps the modes whose format passed; FindDepthStencilFormat takes part in that test. An
 * adapter or device without a usable mode is dropped by not advancing the count, so the next one
 * overwrites its entry. FindMode searches the finished list, while the string functions need none
 * of this.
 */
#include "engine/u_resolution.h"

#include <cstdlib>
#include <vector>

#include "engine/u_error.h"

int FormatDepth(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: return 16;
    case D3DFMT_R8G8B8: case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return 32;
    default: return 0;
  }
}

// Tries the candidates in table order and takes the first that is large enough and that the device
// accepts; format stays untouched when none is. With a minimum of 16 depth bits and 8 stencil bits
// only D24S8 qualifies, with 16 and 0 D16 is tried first and D15S1 is left out.
bool FindDepthStencilFormat(IDirect3D8* d3d, std::uint16_t adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                            std::uint32_t minDepth, std::uint32_t minStencil, D3DFORMAT& format) {
  struct Candidate {
    D3DFORMAT format;
    bool ok;
  };
  const Candidate candidates[] = {
      {D3DFMT_D16, minDepth <= 16 && minStencil == 0},
      {D3DFMT_D15S1, minDepth <= 15 && minStencil <= 1},
      {D3DFMT_D24X8, minDepth <= 24 && minStencil == 0},
      {D3DFMT_D24S8, minDepth <= 24 && minStencil <= 8},
      {D3DFMT_D24X4S4, minDepth <= 24 && minStencil <= 4},
      {D3DFMT_D32, minDepth <= 32 && minStencil == 0},
  };
  for (const auto& c : candidates) {
    if (!c.ok) continue;
    if (FAILED(d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, c.format)))
      continue;
    // Being available as a depth surface is not enough: the format must also work together with a
    // render target, which here has the display's own format.
    if (FAILED(d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, c.format))) continue;
    format = c.format;
    return true;
  }
  return false;
}

HRESULT BuildDeviceList(IDirect3D8* d3d, std::uint32_t minDepth, std::uint32_t minStencil, TGraphicSystem& gs) {
  constexpr int kMaxAdapters = 4, kMaxDevices = 5, kMaxModes = 150, kMaxCollected = 120, kMaxFormats = 20;
  gs.NumAdapters = 0;
  gs.CurrentAdapter = 0;
  UINT adapterCount = d3d->GetAdapterCount();
  for (UINT i = 0; i < adapterCount && gs.NumAdapters < kMaxAdapters; ++i) {
    // Adapters are stored without gaps while i stays the Direct3D number: if adapter 0 has no
    // usable device, adapter 1 lands in Adapters[0].
    TD3DAdapterInfo& a = gs.Adapters[gs.NumAdapters];
    a.AdapterIdentifier = D3DADAPTER_IDENTIFIER8{};
    a.DesktopDisplayMode = D3DDISPLAYMODE{};
    d3d->GetAdapterDisplayMode(i, &a.DesktopDisplayMode);
    a.NumDevices = 0;
    a.CurrentDevice = 0;

    // Distinct (width, height, format) of at least 640 x 480; formats, the desktop's first.
    std::vector<D3DDISPLAYMODE> modes;
    std::vector<D3DFORMAT> formats{a.DesktopDisplayMode.Format};
    UINT modeCount = d3d->GetAdapterModeCount(i);
    for (UINT m = 0; m < modeCount; ++m) {
      D3DDISPLAYMODE dm;
      if (FAILED(d3d->EnumAdapterModes(i, m, &dm))) continue;
      if (dm.Width < 640 || dm.Height < 480) continue;
      bool known = false;
      // Direct3D lists a mode once for each refresh rate, so the same size and format can turn up
      // several times.
      for (auto& o : modes) known |= (o.Width == dm.Width && o.Height == dm.Height && o.Format == dm.Format);
      if (!known && static_cast<int>(modes.size()) < kMaxCollected) modes.push_back(dm);
      bool knownFormat = false;
      for (auto f : formats) knownFormat |= (f == dm.Format);
      if (!knownFormat && static_cast<int>(formats.size()) < kMaxFormats) formats.push_back(dm.Format);
    }

    for (const auto& entry : DeviceTypeTable) {
      if (a.NumDevices >= kMaxDevices) break;
      TD3DDeviceInfo& d = a.Devices[a.NumDevices];
      d.DeviceType = entry.Type;
      d.Caps = D3DCAPS8{};
      if (FAILED(d3d->GetDeviceCaps(i, entry.Type, &d.Caps))) continue;
      d.Description = entry.Name;
      d.NumModes = 0;
      d.CurrentMode = 0;
      d.CanDoWindowed = false;
      d.Windowed = false;
      d.MultiSampleType = D3DMULTISAMPLE_NONE;

      struct Usable {
        bool ok = false;
        DWORD behavior = 0;
        D3DFORMAT depth = D3DFMT_UNKNOWN;
      };
      std::vector<Usable> usable(formats.size());
      for (size_t f = 0; f < formats.size(); ++f) {
        if (FAILED(d3d->CheckDeviceType(i, entry.Type, formats[f], formats[f], FALSE))) continue;
        DWORD behavior;
        // Hardware vertex processing is preferred, as a pure device where the caps offer one;
        // otherwise vertices are processed in software.
        if (d.Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT)
          behavior = (d.Caps.DevCaps & D3DDEVCAPS_PUREDEVICE)
                         ? (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE)
                         : D3DCREATE_HARDWARE_VERTEXPROCESSING;
        else
          behavior = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
        D3DFORMAT depth;
        if (!FindDepthStencilFormat(d3d, static_cast<std::uint16_t>(i), entry.Type, formats[f], minDepth, minStencil, depth))
          continue;
        usable[f] = {true, behavior, depth};
      }
      // Each mode takes over the behavior and depth format found for its colour format; a mode
      // whose format failed is left out.
      for (const auto& m : modes) {
        if (d.NumModes >= kMaxModes) break;
        for (size_t f = 0; f < formats.size(); ++f) {
          if (formats[f] != m.Format || !usable[f].ok) continue;
          d.Modes[d.NumModes++] = {m.Width, m.Height, m.Format, usable[f].behavior, usable[f].depth};
          break;
        }
      }
      // Preselects 640 x 480, at 16 bits if possible: a 32-bit one is only noted and the search
      // goes on, a 16-bit one ends it. Without that size the first mode stays selected.
      for (int m = 0; m < d.NumModes; ++m) {
        if (d.Modes[m].Width == 640 && d.Modes[m].Height == 480) {
          d.CurrentMode = m;
          if (FormatDepth(d.Modes[m].Format) == 16) break;
        }
      }
      // Entry 0 is the desktop's format, the one a window has to share.
      d.CanDoWindowed = usable[0].ok && (d.Caps.Caps2 & D3DCAPS2_CANRENDERWINDOWED);
      if (d.NumModes > 0) ++a.NumDevices;
    }
    if (a.NumDevices > 0) ++gs.NumAdapters;
  }
  return gs.NumAdapters > 0 ? S_OK : VXERR_NOCOMPATIBLEDEVICES;
}

// Returns an index into Modes, or -1. Formats of unknown depth are passed over, so a bpp of 0
// matches nothing, and neither does the 99 of a windowed mode string.
std::int32_t FindMode(const TD3DDeviceInfo& device, std::uint32_t width, std::uint32_t height, std::int32_t bpp) {
  for (int m = 0; m < device.NumModes; ++m) {
    const TModeInfo& mi = device.Modes[m];
    int depth = FormatDepth(mi.Format);
    if (mi.Width == width && mi.Height == height && depth != 0 && depth == bpp) return m;
  }
  return -1;
}

namespace {

// substr throws when the start lies past the end; the empty string returned instead becomes 0 in
// atoi.
std::string Field(const std::string& s, std::size_t at, std::size_t n) { return at < s.size() ? s.substr(at, n) : ""; }
std::string Last(const std::string& s, std::size_t n) { return s.size() <= n ? s : s.substr(s.size() - n); }

}  // namespace

// "9908000600" splits into "99", "0800" and "0600": windowed, 99 bits per pixel, 800 x 600.
TDisplayModeText ParseDisplayMode(const std::string& Mode) {
  TDisplayModeText m;
  const std::string depth = Field(Mode, 0, 2);
  m.Windowed = depth == "99";
  m.BitsPerPixel = std::atoi(depth.c_str());
  m.Width = static_cast<std::uint32_t>(std::atoi(Field(Mode, 2, 4).c_str()));
  m.Height = static_cast<std::uint32_t>(std::atoi(Field(Mode, 6, 4).c_str()));
  return m;
}

std::string DisplayModeString(bool fullscreen, std::int32_t bitsPerPixel, std::uint32_t width, std::uint32_t height) {
  std::string bits = fullscreen ? Last("0" + std::to_string(bitsPerPixel), 2) : "99";
  // Zeros in front and a cut to the last four characters give the fixed width ParseDisplayMode
  // relies on: 800 becomes "000800" and then "0800", 1024 becomes "0001024" and then "1024".
  return bits + Last("000" + std::to_string(width), 4) + Last("000" + std::to_string(height), 4);
}
