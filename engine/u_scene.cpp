/*
 * Runs a window with a Direct3D 8 device from start to shutdown, and leaves the program's own work
 * to virtual hooks. StartUp lists the devices, picks one, creates the window, calls SceneInit and
 * then CreateDevice3D; Run follows and alternates between messages and frames. Active, Ready and
 * ResetPending steer that loop: WindowProc and ChangeResolution set them, and RenderAndPresent
 * runs while Ready holds. PresentParams is shared state too, since ResetDevice3D hands it to the
 * device as the last caller left it. ShutDown3D undoes the device side, and the destructor
 * releases what remains.
 */
#include "engine/u_scene.h"

#include "engine/u_resdialog.h"

TBasisScene* SceneInstance = nullptr;

// Windows calls this during CreateWindowA already, before StartUp has stored Wnd, so WindowProc
// must cope with a null Wnd and a null Device. Once the scene is destroyed, late messages get the
// default handling.
LRESULT SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (SceneInstance) return SceneInstance->WindowProc(window, message, wParam, lParam);
  return DefWindowProcA(window, message, wParam, lParam);
}

namespace {
constexpr DWORD kWindowedStyle = 0x10C80000;    // visible, caption, system menu
constexpr DWORD kFullscreenStyle = 0x90080000;  // popup, visible, system menu
const char* const kClassName = "Vormex Window";

// Writes the result of FindMode to mode in both cases; a negative index means that no mode matches
// the wanted size and depth, and must not be used on Modes.
bool FitsFullscreen(const TD3DDeviceInfo& d, const TBasisScene& s, std::int32_t* mode) {
  *mode = FindMode(d, s.Width, s.Height, s.BitsPerPixel);
  return *mode >= 0;
}
}  // namespace

TBasisScene::TBasisScene() {
  Log = new TProtokoll();
  // A scene constructed later takes over the messages, which is why the destructor clears this
  // pointer only when it still names the object being destroyed.
  SceneInstance = this;
}

TBasisScene::~TBasisScene() {
  if (Device) Device->Release();
  if (D3D) D3D->Release();
  // SceneInstance is still set here, so the messages of the dying window pass through WindowProc.
  // The derived part of the object is gone by then, so HandleMessage resolves to the base version.
  if (Wnd && IsWindow(Wnd)) DestroyWindow(Wnd);
  delete Log;
  if (SceneInstance == this) SceneInstance = nullptr;
}

HRESULT TBasisScene::AcceptDevice(const D3DCAPS8&, DWORD, D3DFORMAT) { return S_OK; }
HRESULT TBasisScene::SceneInit() { return S_OK; }
HRESULT TBasisScene::CreateDeviceObjects() { return S_OK; }
HRESULT TBasisScene::RestoreDeviceObjects() { return S_OK; }
HRESULT TBasisScene::UpdateFrame() { return S_OK; }
HRESULT TBasisScene::RenderFrame() { return S_OK; }
HRESULT TBasisScene::LoseDeviceObjects() { return S_OK; }
HRESULT TBasisScene::DestroyDeviceObjects() { return S_OK; }
HRESULT TBasisScene::SceneDone() { return S_OK; }
// Nonzero asks WindowProc to go on to DefWindowProcA; an override returns 0 for a message it has
// dealt with.
LRESULT TBasisScene::HandleMessage(HWND, UINT, WPARAM, LPARAM) { return 1; }

void TBasisScene::ReleaseD3D() {
  if (D3D) D3D->Release();
  // Cleared so that the destructor does not release the object a second time after a failed
  // StartUp or a shutdown.
  D3D = nullptr;
}

// A yes or no answer before StartUp: it works on a temporary Direct3D object and selects no
// device. Width, Height, BitsPerPixel, Fullscreen and the minimum depth and stencil bits must hold
// their final values first, as they decide the outcome.
bool TBasisScene::HasSuitableDevice() {
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  if (!d3d) return false;
  bool found = false;
  if (SUCCEEDED(BuildDeviceList(d3d, MinDepthBits, MinStencilBits, GraphicSystem))) {
    for (int a = 0; a < GraphicSystem.NumAdapters && !found; ++a) {
      const TD3DAdapterInfo& ad = GraphicSystem.Adapters[a];
      for (int d = 0; d < ad.NumDevices && !found; ++d) {
        std::int32_t mode;
        found = Fullscreen ? FitsFullscreen(ad.Devices[d], *this, &mode) : ad.Devices[d].CanDoWindowed;
      }
    }
  }
  d3d->Release();
  return found;
}

// The last adapter with a fitting device wins; within an adapter its first fitting device.
bool TBasisScene::ChooseDevice() {
  bool found = false;
  for (int a = 0; a < GraphicSystem.NumAdapters; ++a) {
    TD3DAdapterInfo& ad = GraphicSystem.Adapters[a];
    for (int d = 0; d < ad.NumDevices; ++d) {
      TD3DDeviceInfo& dev = ad.Devices[d];
      std::int32_t mode;
      bool hasMode = FitsFullscreen(dev, *this, &mode);
      if (Fullscreen ? hasMode : dev.CanDoWindowed) {
        GraphicSystem.CurrentAdapter = a;
        ad.CurrentDevice = d;
        // Recorded for a windowed start too, because CreateDevice3D takes the depth format and the
        // behavior flags from the current mode either way. Without a match the device keeps the
        // mode index it had.
        if (hasMode) dev.CurrentMode = mode;
        dev.Windowed = !Fullscreen;
        Windowed = !Fullscreen;
        found = true;
        break;
      }
    }
  }
  return found;
}

HRESULT TBasisScene::StartUp(HINSTANCE instance) {
  D3D = Direct3DCreate8(D3D_SDK_VERSION);
  if (!D3D) return E_FAIL;
  HRESULT hr = BuildDeviceList(D3D, MinDepthBits, MinStencilBits, GraphicSystem);
  if (FAILED(hr)) {
    ReleaseD3D();
    return hr;
  }
  if (ShowResolutionDialog) {
    if (!ResolutionDialog(GraphicSystem)) {
      ReleaseD3D();
      return E_FAIL;
    }
    TD3DAdapterInfo& ad = GraphicSystem.Adapters[GraphicSystem.CurrentAdapter];
    // From here on Windowed, not Fullscreen, decides between the two kinds of set-up in
    // CreateDevice3D.
    if (ad.Devices[ad.CurrentDevice].Windowed) Windowed = true;
  } else if (!ChooseDevice()) {
    ReleaseD3D();
    return E_FAIL;
  }

  // A window that already exists is kept, along with its style and size, which are read back
  // below.
  if (!Wnd) {
    WNDCLASSA wc;
    wc.style = 0;
    wc.lpfnWndProc = SceneWindowProc;
    wc.hInstance = instance;
    wc.hIcon = LoadIconA(instance, "VX_ICON");
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(1));
    wc.lpszMenuName = "";
    wc.lpszClassName = kClassName;
    RegisterClassA(&wc);  // already registered by an earlier scene of this process: fine
    WindowStyle = kWindowedStyle;
    RECT r{0, 0, static_cast<LONG>(Width), static_cast<LONG>(Height)};
    // Grows the rectangle so that the client area, not the outer frame, measures Width by Height.
    // With a 3 pixel border and a 19 pixel caption, 640 by 480 becomes {-3, -22, 643, 483}, hence
    // a window of 646 by 505; left and top turn negative, so the differences must be used.
    AdjustWindowRect(&r, WindowStyle, FALSE);
    Wnd = CreateWindowA(kClassName, Caption.c_str(), WindowStyle, static_cast<int>(Left), static_cast<int>(Top),
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (!Wnd) {
      ReleaseD3D();
      return E_FAIL;
    }
  }
  if (!ShowSystemCursor) ShowCursor(FALSE);
  Log->SetWindow(Wnd);
  // Read back from the window since Windows may adjust the requested bits; ApplyWindowStyle puts
  // this value back whenever the scene is windowed.
  WindowStyle = static_cast<DWORD>(GetWindowLongA(Wnd, GWL_STYLE));
  // CreateDevice3D needs both rectangles: the client one for the size of the back buffer, the
  // outer one to place the window again after the device is made.
  GetWindowRect(Wnd, &WindowRect);
  GetClientRect(Wnd, &ClientRect);
  // Runs with the window in place but no device yet, so an override must leave device resources to
  // CreateDeviceObjects.
  hr = SceneInit();
  if (FAILED(hr)) {
    ReleaseD3D();
    return hr;
  }
  hr = CreateDevice3D();
  if (FAILED(hr)) {
    ReleaseD3D();
    return hr;
  }
  Ready = true;
  return S_OK;
}

HRESULT TBasisScene::CreateDevice3D() {
  TD3DAdapterInfo& ad = GraphicSystem.Adapters[GraphicSystem.CurrentAdapter];
  TD3DDeviceInfo& dev = ad.Devices[ad.CurrentDevice];
  TModeInfo& mode = dev.Modes[dev.CurrentMode];
  // Must come before CreateDevice, so that a fullscreen device gets a borderless popup instead of
  // a window with a caption.
  ApplyWindowStyle();

  PresentParams = D3DPRESENT_PARAMETERS{};
  PresentParams.Windowed = dev.Windowed ? TRUE : FALSE;
  PresentParams.BackBufferCount = 1;
  PresentParams.MultiSampleType = dev.MultiSampleType;
  PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
  PresentParams.EnableAutoDepthStencil = TRUE;
  PresentParams.AutoDepthStencilFormat = mode.DepthStencilFormat;
  PresentParams.hDeviceWindow = Wnd;
  if (Windowed) {
    PresentParams.BackBufferWidth = static_cast<UINT>(ClientRect.right - ClientRect.left);
    PresentParams.BackBufferHeight = static_cast<UINT>(ClientRect.bottom - ClientRect.top);
    // In Direct3D 8 a windowed back buffer has to share the format of the desktop, so the format
    // of the chosen mode counts in fullscreen alone.
    PresentParams.BackBufferFormat = ad.DesktopDisplayMode.Format;
  } else {
    PresentParams.BackBufferWidth = mode.Width;
    PresentParams.BackBufferHeight = mode.Height;
    PresentParams.BackBufferFormat = mode.Format;
    // Left at zero, the default, for a window: Direct3D 8 rejects an explicit interval there.
    PresentParams.FullScreen_PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  }
  if (dev.Caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) return E_FAIL;

  // Without the preserve flag Direct3D switches the calling thread's FPU to single precision,
  // which affects double arithmetic elsewhere in the program.
  DWORD behavior = mode.Behavior | (PreserveFPU ? D3DCREATE_FPU_PRESERVE : 0);
  if (Device) {
    Device->Release();
    Device = nullptr;
  }
  HRESULT hr = D3D->CreateDevice(static_cast<UINT>(GraphicSystem.CurrentAdapter), dev.DeviceType, Wnd, behavior,
                                 &PresentParams, &Device);
  if (FAILED(hr)) {
    Device = nullptr;
    return hr;
  }
  if (Windowed) {
    SetWindowPos(Wnd, HWND_NOTOPMOST, WindowRect.left, WindowRect.top, WindowRect.right - WindowRect.left,
                 WindowRect.bottom - WindowRect.top, SWP_SHOWWINDOW);
    ShowWindow(Wnd, SW_SHOW);
  }
  Device->GetDeviceCaps(&Caps);
  Behavior = mode.Behavior;
  CanZFog = Caps.RasterCaps & D3DPRASTERCAPS_ZFOG;
  CanWFog = Caps.RasterCaps & D3DPRASTERCAPS_WFOG;
  CanVertexFog = Caps.RasterCaps & D3DPRASTERCAPS_FOGVERTEX;
  // Table fog also needs a depth measure to look up by, so the capability counts only together
  // with z or w fog.
  CanTableFog = (Caps.RasterCaps & D3DPRASTERCAPS_FOGTABLE) && (CanZFog || CanWFog);
  CanBumpEnvMap = Caps.TextureOpCaps & (D3DTEXOPCAPS_BUMPENVMAP | D3DTEXOPCAPS_BUMPENVMAPLUMINANCE);
  CanDot3 = Caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3;

  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    back->GetDesc(&BackBufferDesc);
    // GetBackBuffer adds a reference; if it were kept, a later Reset would fail.
    back->Release();
  }

  hr = CreateDeviceObjects();
  if (SUCCEEDED(hr)) hr = RestoreDeviceObjects();
  if (SUCCEEDED(hr)) {
    Active = true;
    return S_OK;
  }
  // Both hooks run even if CreateDeviceObjects itself failed, so overrides must accept objects
  // that were never made. They come before the release because they may still need the device.
  LoseDeviceObjects();
  DestroyDeviceObjects();
  Device->Release();
  Device = nullptr;
  return hr;
}

// Resets with the current PresentParams, which the caller must have filled in. LoseDeviceObjects
// goes first since Reset fails while default-pool resources exist. After a failed Reset the next
// attempt calls that hook again, so it must tolerate objects already given up. CreateDeviceObjects
// is not repeated; what it made has to survive a reset.
HRESULT TBasisScene::ResetDevice3D() {
  // Stamped before the work, so failed attempts also start the waiting time in RetryReset.
  LastResetAttempt = GetTickCount();
  HRESULT hr = LoseDeviceObjects();
  if (FAILED(hr)) return hr;
  hr = Device->Reset(&PresentParams);
  if (FAILED(hr)) return hr;
  IDirect3DSurface8* back = nullptr;
  if (SUCCEEDED(Device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back))) {
    back->GetDesc(&BackBufferDesc);
    back->Release();
  }
  return RestoreDeviceObjects();
}

HRESULT TBasisScene::RenderAndPresent() {
  HRESULT hr = Device->TestCooperativeLevel();
  if (SUCCEEDED(hr)) {
    hr = UpdateFrame();
    if (FAILED(hr)) return hr;
    hr = RenderFrame();
    if (FAILED(hr)) return hr;
    // The result is not examined: a device lost here is noticed by TestCooperativeLevel in the
    // next frame.
    Device->Present(nullptr, nullptr, nullptr, nullptr);
    return S_OK;
  }
  // A lost device cannot be reset yet. This counts as success because Run answers a failure by
  // closing the window; the frame is simply skipped.
  if (hr == D3DERR_DEVICELOST) return S_OK;
  if (hr == D3DERR_DEVICENOTRESET) {
    if (Windowed) {
      TD3DAdapterInfo& ad = GraphicSystem.Adapters[GraphicSystem.CurrentAdapter];
      // The user may have changed the desktop's color depth while the device was lost, and a
      // windowed back buffer has to follow it.
      D3D->GetAdapterDisplayMode(static_cast<UINT>(GraphicSystem.CurrentAdapter), &ad.DesktopDisplayMode);
      PresentParams.BackBufferFormat = ad.DesktopDisplayMode.Format;
    }
    return ResetDevice3D();
  }
  return hr;
}

void TBasisScene::RetryReset() {
  DWORD now = GetTickCount();
  // Unsigned subtraction stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x00000010
  // gives 32 ms, which is below 250, so it waits.
  if (now - LastResetAttempt < ResetRetryMs) return;
  if (SUCCEEDED(ResetDevice3D())) {
    ResetPending = false;
    Ready = true;
  }
}

int TBasisScene::Run() {
  MSG msg;
  PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
  while (msg.message != WM_QUIT) {
    const bool running = Active || Closing;
    bool got;
    if (running) {
      got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    } else {
      // With nothing to draw, the thread sleeps until a message comes. The messages that set
      // Active again arrive this way too.
      GetMessageA(&msg, nullptr, 0, 0);
      got = true;
    }
    if (got) {
      if (msg.message != WM_QUIT) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
      }
    } else if (running && Ready) {
      // SendMessageA runs the close handling before it returns, so a Terminated set there is seen
      // at the check below in the same pass.
      if (FAILED(RenderAndPresent())) SendMessageA(Wnd, WM_CLOSE, 0, 0);
    } else if (running && ResetPending && Device) {
      RetryReset();
    }
    if (Terminated) {
      ShutDown3D();
      return 0;
    }
  }
  return static_cast<int>(msg.wParam);
}

// Adjusts the scene's state first, then offers the message to HandleMessage, then to
// DefWindowProcA. The cases that return directly bypass both.
LRESULT TBasisScene::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      Active = !(wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE);
      break;
    case WM_PAINT:
      // While the device is being reset the program's device objects may be gone: the window is
      // only cleared, never drawn through the render hook.
      if (Device && !Ready && Windowed) {
        Device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        Device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      break;
    case WM_ACTIVATEAPP:
      AppActive = Active = (wParam & 0xFF) != 0;
      break;
    case WM_SETCURSOR:
      if (Active && Ready && !Windowed) {
        SetCursor(nullptr);
        // Returning here keeps DefWindowProcA from putting the arrow of the window class back.
        return 1;
      }
      break;
    case WM_GETMINMAXINFO:
      if (lParam) reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize = {100, 100};
      break;
    case WM_SYSCOMMAND:
      if (!Windowed && (wParam == SC_SIZE || wParam == SC_MOVE || wParam == SC_MAXIMIZE || wParam == SC_KEYMENU ||
                        wParam == SC_MONITORPOWER))
        return 1;
      break;
    case WM_EXITSIZEMOVE:
      if (Active && Windowed) {
        RECT old = ClientRect;
        GetWindowRect(Wnd, &WindowRect);
        GetClientRect(Wnd, &ClientRect);
        // A window that was merely moved keeps its client size and needs no reset. While an
        // earlier reset is still pending, even a move goes on to try again.
        if (old.right - old.left == ClientRect.right - ClientRect.left &&
            old.bottom - old.top == ClientRect.bottom - ClientRect.top && !ResetPending)
          break;
        // Holds off frames until the reset succeeds; on failure it stays false and the idle loop
        // takes over through ResetPending.
        Ready = false;
        PresentParams.BackBufferWidth = static_cast<UINT>(ClientRect.right - ClientRect.left);
        PresentParams.BackBufferHeight = static_cast<UINT>(ClientRect.bottom - ClientRect.top);
        if (FAILED(ResetDevice3D())) {
          Log->LogError(VXERR_RESIZEFAILED, 0);
          ResetPending = true;
          return 0;
        }
        ResetPending = false;
        Ready = true;
      }
      break;
    default:
      break;
  }
  if (HandleMessage(window, message, wParam, lParam) != 0) return DefWindowProcA(window, message, wParam, lParam);
  return 0;
}

// Switches size, depth and window mode on the current device. The two E_FAIL checks come before
// the first change, so a refused request leaves the scene running as it was. A failed reset is
// different: the new settings stay, and RetryReset repeats them.
HRESULT TBasisScene::ChangeResolution(std::uint32_t width, std::uint32_t height, std::int32_t bpp, bool fullscreen) {
  TD3DAdapterInfo& ad = GraphicSystem.Adapters[GraphicSystem.CurrentAdapter];
  TD3DDeviceInfo& dev = ad.Devices[ad.CurrentDevice];
  std::int32_t mode = FindMode(dev, width, height, bpp);
  if (fullscreen) {
    if (mode < 0) return E_FAIL;
    dev.CurrentMode = mode;
    dev.Windowed = false;
    Windowed = false;
  } else {
    if (!dev.CanDoWindowed) return E_FAIL;
    dev.Windowed = true;
    Windowed = true;
  }
  Ready = false;
  Windowed = !fullscreen;
  dev.Windowed = Windowed;
  Width = width;
  Height = height;
  BitsPerPixel = bpp;
  Fullscreen = fullscreen;

  TModeInfo& mi = dev.Modes[dev.CurrentMode];
  PresentParams.Windowed = Windowed ? TRUE : FALSE;
  PresentParams.MultiSampleType = dev.MultiSampleType;
  PresentParams.AutoDepthStencilFormat = mi.DepthStencilFormat;
  PresentParams.hDeviceWindow = Wnd;
  PresentParams.FullScreen_PresentationInterval = fullscreen ? D3DPRESENT_INTERVAL_IMMEDIATE : 0;
  if (Windowed) {
    WindowRect = {static_cast<LONG>(Left), static_cast<LONG>(Top), static_cast<LONG>(Left + width),
                  static_cast<LONG>(Top + height)};
    ClientRect = {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
    // Left and Top give the corner of the client area here: 640 by 480 at 100, 100 starts as {100,
    // 100, 740, 580} and the frame is added outside it.
    AdjustWindowRect(&WindowRect, WindowStyle, FALSE);
    PresentParams.BackBufferWidth = width;
    PresentParams.BackBufferHeight = height;
    PresentParams.BackBufferFormat = ad.DesktopDisplayMode.Format;
  } else {
    PresentParams.BackBufferWidth = mi.Width;
    PresentParams.BackBufferHeight = mi.Height;
    PresentParams.BackBufferFormat = mi.Format;
  }
  HRESULT hr = ResetDevice3D();
  if (FAILED(hr)) {
    ResetPending = true;
    return hr;
  }
  ResetPending = false;
  // Ready is still false at this point, so messages caused by the style and position changes
  // cannot set off a frame.
  ApplyWindowStyle();
  if (Windowed)
    SetWindowPos(Wnd, HWND_NOTOPMOST, WindowRect.left, WindowRect.top, WindowRect.right - WindowRect.left,
                 WindowRect.bottom - WindowRect.top, SWP_SHOWWINDOW);
  Ready = true;
  return S_OK;
}

HRESULT TBasisScene::ApplyWindowStyle() {
  SetWindowLongA(Wnd, GWL_STYLE, static_cast<LONG>(Windowed ? WindowStyle : kFullscreenStyle));
  return S_OK;
}

void TBasisScene::ShutDown3D() {
  // The close handling and the loop's Terminated path may both reach here: shut down once.
  if (ShutDownDone) return;
  ShutDownDone = true;
  Active = false;
  Ready = false;
  // Order matters: the hooks free the program's objects while the device lives, then the device
  // goes, then Direct3D. SceneDone runs even when there was no device.
  if (Device) {
    LoseDeviceObjects();
    DestroyDeviceObjects();
    Device->Release();
    Device = nullptr;
    ReleaseD3D();
  }
  SceneDone();
}
