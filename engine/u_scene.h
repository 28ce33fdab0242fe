// The engine's base object: window, Direct3D object and device, present parameters, display
// settings and the message loop that renders a frame whenever no message is waiting.
#pragma once
#include <cstdint>
#include <string>

#include "engine/u_error.h"
#include "engine/u_resolution.h"
#include "platform/d3d8/d3d8.h"
#include "platform/win32/win32.h"

class TBasisScene {
 public:
  DWORD WindowStyle = 0;
  RECT WindowRect;
  RECT ClientRect;
  TGraphicSystem GraphicSystem;
  bool Windowed = false;
  bool Active = false;
  bool Ready = false;
  bool AppActive = false;
  TProtokoll* Log = nullptr;
  D3DPRESENT_PARAMETERS PresentParams;
  HWND Wnd = nullptr;
  IDirect3D8* D3D = nullptr;
  IDirect3DDevice8* Device = nullptr;
  D3DCAPS8 Caps;
  D3DSURFACE_DESC BackBufferDesc;
  DWORD Behavior = 0;
  bool CanTableFog = false;
  bool CanVertexFog = false;
  bool CanZFog = false;
  bool CanWFog = false;
  bool CanBumpEnvMap = false;
  bool CanDot3 = false;
  std::string Caption = "Vormex Framework";
  bool ShowSystemCursor = true;
  std::uint32_t MinDepthBits = 16;
  std::uint32_t MinStencilBits = 0;
  std::uint32_t Width = 640;
  std::uint32_t Height = 480;
  std::uint32_t Left = 100;
  std::uint32_t Top = 100;
  std::int32_t BitsPerPixel = 16;
  bool Fullscreen = false;
  bool PreserveFPU = false;
  bool ShowResolutionDialog = false;
  bool Terminated = false;
  // A close request the program refused in order to carry it out over its next frames (the exit
  // pictures, the saves): those frames run even while the window is inactive or minimised.
  bool Closing = false;

  TBasisScene();
  virtual ~TBasisScene();

  // Virtual operations, in slot order.
  virtual HRESULT AcceptDevice(const D3DCAPS8& caps, DWORD behavior, D3DFORMAT format);
  virtual HRESULT SceneInit();
  virtual HRESULT CreateDeviceObjects();
  virtual HRESULT RestoreDeviceObjects();
  virtual HRESULT UpdateFrame();
  virtual HRESULT RenderFrame();
  virtual HRESULT LoseDeviceObjects();
  virtual HRESULT DestroyDeviceObjects();
  virtual HRESULT SceneDone();
  virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  virtual int Run();

  bool HasSuitableDevice();
  HRESULT StartUp(HINSTANCE instance);
  HRESULT CreateDevice3D();
  HRESULT ResetDevice3D();
  HRESULT RenderAndPresent();
  void ShutDown3D();
  HRESULT ApplyWindowStyle();
  HRESULT ChangeResolution(std::uint32_t width, std::uint32_t height, std::int32_t bitsPerPixel, bool fullscreen);
  LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 protected:
  // A reset that failed (window resize or mode change) is tried again from the idle loop, no
  // sooner than ResetRetryMs after the previous attempt, until it succeeds.
  static constexpr DWORD ResetRetryMs = 250;
  bool ResetPending = false;
  DWORD LastResetAttempt = 0;
  bool ShutDownDone = false;
  void RetryReset();

 private:
  bool ChooseDevice();
  void ReleaseD3D();
};

// The one scene of the process; the window procedure forwards every message to it.
extern TBasisScene* SceneInstance;
LRESULT SceneWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
