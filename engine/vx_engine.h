// The engine object: frame timing, the twelve hooks, default render states, fog, lights, texture
// stages, sphere mapping and the full-screen brightness overlay.
#pragma once
#include <cstdint>

#include "engine/u_camera.h"
#include "engine/u_font.h"
#include "engine/u_input.h"
#include "engine/u_scene.h"
#include "engine/u_surface.h"
#include "engine/u_texture.h"
#include "engine/u_typedefs.h"
#include "platform/d3dx8/d3dx8math.h"

// Modifier and button flags passed to the key and mouse hooks.
using TShiftFlags = std::uint8_t;
// One bit per flag, so they combine by or: Shift with the left button is 1 | 8 = 9.
constexpr TShiftFlags ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32;

using TNotifyHook = void (*)();
using TCloseHook = void (*)(bool& canClose);
using TMouseHook = void (*)(std::uint8_t button, TShiftFlags shift, std::int32_t x, std::int32_t y);
using TMouseMoveHook = void (*)(TShiftFlags shift, std::int32_t x, std::int32_t y);
using TKeyHook = void (*)(std::uint16_t key, TShiftFlags shift);

// The last part of the frame wait, in seconds, that is spun on the counter rather than slept:
// what a sleep on the fine clock may end late by on a busy machine.
constexpr double kFrameWaitSpinMargin = 0.0003;

// ProgramMain fills the window fields and the hooks first, then calls Start and Run; from then on
// the engine drives the program through the hooks. They are plain function pointers without a
// context argument, so the handlers work on global state.
class TVXEngine : public TBasisScene {
 public:
  double SecondsPerTick = 0;
  std::int64_t LastTime = 0;
  std::int64_t WaitNow = 0;
  std::int64_t WaitLast = 0;
  bool HighResTimer = false;
  std::int32_t FPS = 0;
  std::int32_t FrameCount = 0;
  float FPSTime = 0;
  TTLVertex OverlayVerts[4] = {};
  IDirect3DVertexBuffer8* OverlayVB = nullptr;
  bool OverlayReady = false;
  TVXInputEngine* Input = nullptr;
  TVXSpriteEngine* Sprites = nullptr;
  TSimpleFont* Font = nullptr;
  // GameRender raises an exact 0 to 1e-8 before a frame routine runs, and compares the value with
  // SlowFrameTime.
  float ElapsedTime = 0;
  float TotalTime = 0;
  D3DMATERIAL8 Material;
  TD3DXMatrix WorldMatrix;
  // In ARGB order: full alpha and no red, green or blue, which is opaque black.
  D3DCOLOR ClearColor = 0xFF000000u;
  std::int32_t Brightness = 0;
  TNotifyHook OnCreate = nullptr;
  TNotifyHook OnSceneDone = nullptr;
  // The handler answers through the reference. GameCloseQuery answers false on every path and ends
  // the program through QuitRequested or the exit screens instead.
  TCloseHook OnClose = nullptr;
  TNotifyHook OnRender = nullptr;
  TNotifyHook OnCreateDeviceObjects = nullptr;
  TNotifyHook OnRestoreDeviceObjects = nullptr;
  // Counterpart of OnRestoreDeviceObjects: Direct3D 8 cannot reset a device while default-pool
  // resources exist, so what the restore handler makes there must be released here.
  TNotifyHook OnLoseDeviceObjects = nullptr;
  TMouseHook OnMouseDown = nullptr;
  TMouseMoveHook OnMouseMove = nullptr;
  TMouseHook OnMouseUp = nullptr;
  TKeyHook OnKeyDown = nullptr;
  TKeyHook OnKeyUp = nullptr;

  TVXEngine();
  ~TVXEngine() override;

  HRESULT SceneInit() override;
  HRESULT CreateDeviceObjects() override;
  HRESULT RestoreDeviceObjects() override;
  HRESULT UpdateFrame() override;
  HRESULT RenderFrame() override;
  HRESULT LoseDeviceObjects() override;
  HRESULT DestroyDeviceObjects() override;
  HRESULT SceneDone() override;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

  HRESULT Start();
  HRESULT RequestQuit();
  float MeasureElapsed();
  void WaitFrameTime(float seconds);
  std::int32_t GetFPS();
  void FogOn();
  void FogOff();
  void SetFog(D3DCOLOR color, float start, float end);
  // The colours come as diffuse, ambient, specular, whereas D3DLIGHT8 stores diffuse, specular,
  // ambient; a swapped pair still compiles.
  void SetDirectionalLight(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient, const D3DCOLORVALUE& specular,
                           const D3DVECTOR& direction, float range, std::int32_t index);
  void SetPointLight(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient, const D3DCOLORVALUE& specular,
                     const D3DVECTOR& position, float range, std::int32_t index);
  void SetTexture(std::int32_t stage, const TVXTexture& texture);
  void ClearTexture(std::int32_t stage);
  void SetLighting(bool enabled);
  void EnableSphereMap(std::int32_t stage, const TD3DXMatrix& matrix, std::uint8_t mode);
  void DisableSphereMap(std::int32_t stage);
  void SetBrightness(std::int32_t value);
  // Called after the frame routine, so that the overlay lies over the whole picture; GameRender
  // skips it while BrightnessStep is 0.
  void DrawBrightness();

 private:
  std::int64_t Counter();
  void SetLight(D3DLIGHTTYPE type, const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                const D3DCOLORVALUE& specular, const D3DVECTOR& vector, float range, std::int32_t index);
};

// The one engine of the program.
extern TVXEngine* Engine;
