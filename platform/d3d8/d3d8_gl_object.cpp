// The Direct3D object on OpenGL: one adapter (display 0), its modes from SDL and the standard
// 4:3 sizes, the formats and multisample types the device takes.
#include <cstdio>

#include "platform/d3d8/d3d8_gl_internal.h"

namespace gl_device {

// ---------------------------------------------------------------- multisampling
namespace {
// Minus one means not asked yet. Zero is a real answer, no multisampling, so the test for a known
// value is >= 0.
int g_maxSamples = -1;  // GL_MAX_SAMPLES, once known
}  // namespace

// Zero or less is stored as 0 and never as -1, so a noted value also keeps MaxSamples from making
// its hidden window.
void NoteMaxSamples(int samples) { g_maxSamples = samples > 0 ? samples : 0; }

// Answers from g_maxSamples when it is known and otherwise makes a throwaway window and context to
// ask. If either cannot be made, the result is 0 but g_maxSamples stays -1, so the next call tries
// again.
int MaxSamples() {
  if (g_maxSamples >= 0) return g_maxSamples;
  // SDL_GL_CreateContext makes the new context current, so the caller's window and context are
  // noted here and put back at the end. Without that, the caller's next OpenGL calls would have no
  // context.
  SDL_Window* current = SDL_GL_GetCurrentWindow();
  SDL_GLContext currentContext = SDL_GL_GetCurrentContext();
  SDL_Window* w = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (!w) return 0;
  if (SDL_GLContext c = SDL_GL_CreateContext(w)) {
    GLint n = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &n);
    g_maxSamples = n > 0 ? n : 0;
    SDL_GL_MakeCurrent(w, nullptr);
    SDL_GL_DeleteContext(c);
  }
  SDL_DestroyWindow(w);
  if (current) SDL_GL_MakeCurrent(current, currentContext);
  return g_maxSamples < 0 ? 0 : g_maxSamples;
}

// ---------------------------------------------------------------- the Direct3D object
class GLDirect3D8 : public IDirect3D8, public RefCounted {
 public:
  bool Init();
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT GetAdapterModeCount(UINT adapter) override { return adapter == 0 ? static_cast<UINT>(modes_.size()) : 0; }
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                          BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rtype, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE ms) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;

 private:
  // Filled by Init without duplicates. The mode number given to EnumAdapterModes is an index into
  // this list, so its order must not change while callers count and enumerate.
  std::vector<D3DDISPLAYMODE> modes_;
};

// Builds the mode list: first what SDL reports for display 0, then the standard sizes that fit the
// desktop. The desktop mode is read first because it gives the size limit and the refresh rate of
// the second group; without it Init fails.
bool GLDirect3D8::Init() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  D3DDISPLAYMODE desk;
  if (FAILED(GetAdapterDisplayMode(0, &desk))) return false;
  // Two modes are the same only if all four fields agree, so one size at 60 and at 75 Hz gives two
  // entries.
  auto add = [this](const D3DDISPLAYMODE& m) {
    for (auto& o : modes_)
      if (o.Width == m.Width && o.Height == m.Height && o.Format == m.Format && o.RefreshRate == m.RefreshRate) return;
    modes_.push_back(m);
  };
  // SDL returns a negative count on error. The loop then does not run and the standard sizes alone
  // make up the list.
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode dm;
    if (SDL_GetDisplayMode(0, i, &dm) != 0) continue;
    D3DFORMAT f = FormatOfBits(SDL_BITSPERPIXEL(dm.format));
    if (f != D3DFMT_UNKNOWN) add({static_cast<UINT>(dm.w), static_cast<UINT>(dm.h), static_cast<UINT>(dm.refresh_rate), f});
  }
  static const UINT standard[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1400, 1050}, {1600, 1200}};
  for (auto& s : standard) {
    // Both sides must fit: on a 1920x1080 desktop 1400x1050 is kept, while 1600x1200 is left out
    // for its height.
    if (s[0] > desk.Width || s[1] > desk.Height) continue;
    // Each size is offered in 16 and 32 bits, whether or not SDL listed it; add drops the ones
    // already there.
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) add({s[0], s[1], desk.RefreshRate, f});
  }
  return true;
}

HRESULT GLDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  *id = D3DADAPTER_IDENTIFIER8{};
  std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
  const char* name = SDL_GetDisplayName(0);
  // SDL may have no name for the display and return null, which must not reach %s. A name longer
  // than the field is cut.
  std::snprintf(id->Description, sizeof id->Description, "%s", name ? name : "Display 0");
  return D3D_OK;
}

HRESULT GLDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || mode >= modes_.size() || !out) return D3DERR_INVALIDCALL;
  *out = modes_[mode];
  return D3D_OK;
}

// Reports the desktop's mode, not that of a running full-screen device. A pixel depth without a
// Direct3D format becomes X8R8G8B8, so callers here never get D3DFMT_UNKNOWN on success.
HRESULT GLDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) {
  if (adapter != 0 || !mode) return D3DERR_INVALIDCALL;
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) != 0) return D3DERR_NOTAVAILABLE;
  *mode = {static_cast<UINT>(dm.w), static_cast<UINT>(dm.h), static_cast<UINT>(dm.refresh_rate),
           FormatOfBits(SDL_BITSPERPIXEL(dm.format))};
  if (mode->Format == D3DFMT_UNKNOWN) mode->Format = D3DFMT_X8R8G8B8;
  return D3D_OK;
}

HRESULT GLDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL windowed) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(display)) return D3DERR_NOTAVAILABLE;
  // The back buffer has the display's format, with one exception: A8R8G8B8 on an X8R8G8B8 display,
  // which differs only in using the spare byte as alpha.
  if (back != display && !(display == D3DFMT_X8R8G8B8 && back == D3DFMT_A8R8G8B8)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    D3DDISPLAYMODE desk;
    // A window cannot change the display's format, so a windowed device is accepted only for the
    // format the desktop has now.
    if (FAILED(GetAdapterDisplayMode(0, &desk)) || desk.Format != display) return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT GLDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE rtype, D3DFORMAT check) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  // Depth-stencil use is settled here for each resource type, so a depth format asked for without
  // this usage falls through to the colour formats and is refused.
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return rtype == D3DRTYPE_SURFACE && IsOurDepthFormat(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE) {
    switch (check) {
      case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return D3D_OK;
      case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8:
      case D3DFMT_L8:
        // These formats can be sampled but not drawn into; as render targets only the two 32-bit
        // formats above pass.
        return (usage & D3DUSAGE_RENDERTARGET) ? D3DERR_NOTAVAILABLE : D3D_OK;
      default: return D3DERR_NOTAVAILABLE;
    }
  }
  return D3DERR_NOTAVAILABLE;
}

// The enum value is the sample count itself, 4 for D3DMULTISAMPLE_4_SAMPLES, which is why it can
// be cast and compared. Windowed and full screen get the same answer.
HRESULT GLDirect3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                                D3DMULTISAMPLE_TYPE ms) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(format) && format != D3DFMT_A8R8G8B8 && !IsOurDepthFormat(format)) return D3DERR_NOTAVAILABLE;
  if (ms == D3DMULTISAMPLE_NONE) return D3D_OK;
  // OpenGL rounds a sample count up to one it has; the counts offered are those it has exactly
  // on every implementation: the powers of two up to GL_MAX_SAMPLES.
  auto n = static_cast<int>(ms);
  // n & (n - 1) clears the lowest set bit, leaving 0 only for a power of two: 4 & 3 is 0 and
  // passes, 6 & 5 is 4 and is refused.
  if (n < 2 || n > 16 || (n & (n - 1)) != 0) return D3DERR_NOTAVAILABLE;
  // Asked last, because the first call may have to make a window and a context.
  return n <= MaxSamples() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rt,
                                            D3DFORMAT depth) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(rt) && rt != D3DFMT_A8R8G8B8) return D3DERR_NOTAVAILABLE;
  // Depth and colour formats are not tied to each other by bit depth: a 16-bit target may take a
  // 24-bit depth buffer and the reverse.
  return IsOurDepthFormat(depth) ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (adapter != 0 || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  *caps = GLCaps();
  return D3D_OK;
}

HRESULT GLDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                  D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  if (!device || !params || adapter != 0) return D3DERR_INVALIDCALL;
  *device = nullptr;
  // The caller's pointer is already null here, so a refused device type does not leave an old
  // value in it.
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  return CreateGLDevice(this, adapter, type, focus, behavior, params, device);
}

}  // namespace gl_device

// Returns null when Init fails, so an object without a mode list is never handed out. The caller
// must check for it.
IDirect3D8* CreateGLDirect3D8() {
  auto* d = new gl_device::GLDirect3D8();
  if (!d->Init()) {
    d->Release();
    return nullptr;
  }
  return d;
}

