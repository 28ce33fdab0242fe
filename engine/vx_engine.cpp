/*
 * Keeps the engine's frame clock, builds and tears down the objects tied to the graphics device,
 * turns window messages into callbacks and sets common render states. CreateDeviceObjects makes
 * the camera, font and sprites, and RestoreDeviceObjects then sets device states and makes the
 * overlay quad; LoseDeviceObjects drops the overlay and DestroyDeviceObjects the font and sprites.
 * For a frame, UpdateFrame advances ElapsedTime, which GetFPS also reads, and RenderFrame clears
 * the target and runs OnRender inside a scene. SetBrightness and DrawBrightness share the overlay,
 * whose OverlayReady flag is set only once its buffer has been filled.
 */
#include "engine/vx_engine.h"

#include <cmath>
#include <cstring>

TVXEngine* Engine = nullptr;

namespace {
TShiftFlags KeyShift() {
  TShiftFlags s = 0;
  if (GetKeyState(VK_SHIFT) < 0) s |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) s |= ssCtrl;
  return s;
}

TShiftFlags MouseShift(WPARAM wParam) {
  TShiftFlags s = 0;
  if (wParam & MK_SHIFT) s |= ssShift;
  if (wParam & MK_CONTROL) s |= ssCtrl;
  if (wParam & MK_LBUTTON) s |= ssLeft;
  if (wParam & MK_RBUTTON) s |= ssRight;
  if (wParam & MK_MBUTTON) s |= ssMiddle;
  return s;
}
}  // namespace

TVXEngine::TVXEngine() {
  std::int64_t freq = 0;
  if (QueryPerformanceFrequency(&freq) && freq > 0) {
    HighResTimer = true;
    SecondsPerTick = 1.0 / static_cast<double>(freq);
    QueryPerformanceCounter(&LastTime);
  } else {
    // timeGetTime counts milliseconds, hence 0.001 seconds a tick. Going through uint32 keeps
    // counts above 0x7FFFFFFF positive in the 64-bit field; Counter converts the same way.
    LastTime = static_cast<std::int64_t>(static_cast<std::uint32_t>(timeGetTime()));
    SecondsPerTick = 0.001;
  }
  FPS = 0;
  FrameCount = 0;
  FPSTime = 0;
  ElapsedTime = 0;
  TotalTime = 0;
  ElapsedTime = MeasureElapsed();
  WaitLast = WaitNow = LastTime;
  ClearColor = 0xFF000000u;
  Brightness = 0;
  D3DXMatrixIdentity(&WorldMatrix);
}

TVXEngine::~TVXEngine() {
  if (OverlayVB) OverlayVB->Release();
  delete Font;
  delete Sprites;
  if (Input) Input->Release();
  delete Input;
}

std::int64_t TVXEngine::Counter() {
  if (HighResTimer) {
    std::int64_t c = 0;
    QueryPerformanceCounter(&c);
    return c;
  }
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(timeGetTime()));
}

HRESULT TVXEngine::Start() { return StartUp(GetModuleHandleA(nullptr)); }

HRESULT TVXEngine::RequestQuit() {
  Terminated = true;
  return S_OK;
}

// Smooths the frame time: nine tenths of the old ElapsedTime plus one tenth of the time since
// LastTime. With 0.020 before and a measured 0.040 the result is 0.018 + 0.004 = 0.022. Each call
// moves LastTime, so a second call within a frame would measure only the remainder.
float TVXEngine::MeasureElapsed() {
  std::int64_t now = Counter();
  float raw = static_cast<float>(static_cast<double>(now - LastTime) * SecondsPerTick);
  float result = static_cast<float>(0.9 * ElapsedTime + 0.1 * raw);
  LastTime = now;
  return result;
}

void TVXEngine::WaitFrameTime(float seconds) {
  // The deadline is Seconds after the previous wait ended. While more than the spin margin
  // remains the thread sleeps on the fine clock until the margin is left, then spins on the
  // counter for the rest: a sleep may end late by the scheduler's wake-up time, never early, so
  // the margin only has to cover that for the pacing to be that of a pure spin.
  while (std::fabs(static_cast<double>(WaitNow - WaitLast) * SecondsPerTick) < seconds) {
    WaitNow = Counter();
    const double remaining = seconds - std::fabs(static_cast<double>(WaitNow - WaitLast) * SecondsPerTick);
    if (remaining > kFrameWaitSpinMargin)
      win32::SleepMicroseconds(static_cast<std::int64_t>((remaining - kFrameWaitSpinMargin) * 1e6));
  }
  // The next wait counts from the moment this one really ended, so an overrun is not made up
  // later. Work done between calls counts towards the wait: after 6 ms of work, a 10 ms wait lasts
  // about 4 ms more.
  WaitLast = WaitNow;
}

// Call it once per frame, since each call counts as a frame and adds ElapsedTime. The result is
// the count of the last completed period of about one second, and 0 until the first is complete;
// at a steady 0.02 s it settles at about 50.
std::int32_t TVXEngine::GetFPS() {
  ++FrameCount;
  FPSTime += ElapsedTime;
  if (FPSTime >= 1.0f) {
    FPS = FrameCount;
    FrameCount = 0;
    FPSTime = 0;
  }
  return FPS;
}

// ---------------------------------------------------------------- slots

HRESULT TVXEngine::SceneInit() {
  Input = new TVXInputEngine(Wnd);
  return S_OK;
}

HRESULT TVXEngine::CreateDeviceObjects() {
  // DestroyDeviceObjects leaves the camera alive, so it is replaced here. Font and Sprites are
  // overwritten without a delete and must already have been destroyed.
  delete Camera;  // the camera of an earlier device
  Camera = new TCamera();
  Font = new TSimpleFont();
  Font->Init(Device);
  Sprites = new TVXSpriteEngine();
  Sprites->Init(Device);
  if (OnCreateDeviceObjects) OnCreateDeviceObjects();
  return S_OK;
}

HRESULT TVXEngine::RestoreDeviceObjects() {
  if (Camera) {
    Camera->UpdateView();
    Camera->ApplyProjection();
  }
  Device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  Device->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  Device->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
  for (DWORD s = 0; s < 8; ++s) {
    Device->SetTextureStageState(s, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(s, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    Device->SetTextureStageState(s, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // Stage 0 multiplies the texture by the vertex colour; the other stages stay off until
    // something such as EnableSphereMap switches one on.
    Device->SetTextureStageState(s, D3DTSS_COLOROP, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    Device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    Device->SetTextureStageState(s, D3DTSS_ALPHAOP, s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE);
    Device->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    Device->SetTextureStageState(s, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  }
  Device->SetRenderState(D3DRS_AMBIENT, 0xFF000000u);
  Device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  if (Font) Font->OnResetDevice();
  if (Sprites) Sprites->OnResetDevice();
  Material = D3DMATERIAL8{};
  Device->SetMaterial(&Material);
  D3DXMatrixIdentity(&WorldMatrix);

  OverlayReady = false;
  float w = static_cast<float>(PresentParams.BackBufferWidth), h = static_cast<float>(PresentParams.BackBufferHeight);
  // Strip order is bottom left, top left, bottom right, top right: the first triangle runs
  // clockwise, so D3DCULL_CCW keeps it. Alpha is 0 until SetBrightness writes a colour.
  OverlayVerts[0] = MakeTLVertex(0, h, 0, 0.5f, 0x00FFFFFFu, 0, 0);
  OverlayVerts[1] = MakeTLVertex(0, 0, 0, 0.5f, 0x00FFFFFFu, 0, 0);
  OverlayVerts[2] = MakeTLVertex(w, h, 0, 0.5f, 0x00FFFFFFu, 0, 0);
  OverlayVerts[3] = MakeTLVertex(w, 0, 0, 0.5f, 0x00FFFFFFu, 0, 0);
  if (OverlayVB) {
    OverlayVB->Release();
    OverlayVB = nullptr;
  }
  // D3DPOOL_DEFAULT memory must be freed before a device reset, which LoseDeviceObjects does. A
  // failure here is not passed on: OverlayReady stays false and DrawBrightness draws nothing.
  if (SUCCEEDED(Device->CreateVertexBuffer(sizeof OverlayVerts, D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, FVF_TLVERTEX,
                                           D3DPOOL_DEFAULT, &OverlayVB))) {
    BYTE* p = nullptr;
    if (SUCCEEDED(OverlayVB->Lock(0, 0, &p, D3DLOCK_DISCARD))) {
      std::memcpy(p, OverlayVerts, sizeof OverlayVerts);
      OverlayVB->Unlock();
      OverlayReady = true;
      // Needs OverlayReady set and the buffer unlocked, because SetBrightness checks the one and
      // takes its own lock. It puts the stored level into the fresh vertices.
      SetBrightness(Brightness);
    }
  }
  if (OnRestoreDeviceObjects) OnRestoreDeviceObjects();
  return S_OK;
}

HRESULT TVXEngine::UpdateFrame() {
  ElapsedTime = MeasureElapsed();
  TotalTime += ElapsedTime;
  return S_OK;
}

HRESULT TVXEngine::RenderFrame() {
  DWORD flags = D3DCLEAR_TARGET;
  // Clear fails when asked for a depth or stencil buffer that does not exist, so those flags
  // depend on the requested bits.
  if (MinDepthBits > 0) flags |= D3DCLEAR_ZBUFFER;
  if (MinStencilBits > 0) flags |= D3DCLEAR_STENCIL;
  Device->Clear(0, nullptr, flags, ClearColor, 1.0f, 0);
  if (FAILED(Device->BeginScene())) return S_OK;
  if (OnRender) OnRender();
  Device->EndScene();
  return S_OK;
}

HRESULT TVXEngine::LoseDeviceObjects() {
  if (Font) Font->OnLostDevice();
  if (Sprites) Sprites->OnLostDevice();
  if (OverlayVB) {
    OverlayVB->Release();
    OverlayVB = nullptr;
  }
  OverlayReady = false;
  if (OnLoseDeviceObjects) OnLoseDeviceObjects();
  return S_OK;
}

HRESULT TVXEngine::DestroyDeviceObjects() {
  if (Font) {
    Font->Release();
    delete Font;
    Font = nullptr;
  }
  if (Sprites) {
    Sprites->Release();
    delete Sprites;
    Sprites = nullptr;
  }
  return S_OK;
}

HRESULT TVXEngine::SceneDone() {
  if (Input) {
    Input->Release();
    delete Input;
    Input = nullptr;
  }
  if (OnSceneDone) OnSceneDone();
  return S_OK;
}

LRESULT TVXEngine::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto x = static_cast<std::int32_t>(LOWORD(static_cast<std::uintptr_t>(lParam)));
  auto y = static_cast<std::int32_t>(HIWORD(static_cast<std::uintptr_t>(lParam)));
  switch (message) {
    case WM_CREATE:
      if (OnCreate) OnCreate();
      break;
    case WM_CLOSE: {
      // Without an OnClose handler the window may close. The 3-D side is shut down while the
      // window still exists, then the window is destroyed and the message loop told to quit.
      bool canClose = true;
      if (OnClose) OnClose(canClose);
      if (canClose) {
        ShutDown3D();
        DestroyWindow(window);
        PostQuitMessage(0);
      } else {
        Closing = true;  // the program ends over its next frames, focused or not
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (OnKeyDown) OnKeyDown(static_cast<std::uint16_t>(wParam), KeyShift());
      break;
    case WM_KEYUP:
      if (OnKeyUp) OnKeyUp(static_cast<std::uint16_t>(wParam), KeyShift());
      break;
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(MouseShift(wParam), x, y);
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
      if (OnMouseDown)
        OnMouseDown(message == WM_LBUTTONDOWN ? 0 : message == WM_RBUTTONDOWN ? 1 : 2, MouseShift(wParam), x, y);
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (OnMouseUp) OnMouseUp(message == WM_LBUTTONUP ? 0 : message == WM_RBUTTONUP ? 1 : 2, MouseShift(wParam), x, y);
      break;
    default:
      break;
  }
  return 1;
}

// ---------------------------------------------------------------- render helpers

void TVXEngine::FogOn() { Device->SetRenderState(D3DRS_FOGENABLE, TRUE); }
void TVXEngine::FogOff() { Device->SetRenderState(D3DRS_FOGENABLE, FALSE); }

void TVXEngine::SetFog(D3DCOLOR color, float start, float end) {
  DWORD s, e;
  // SetRenderState takes a DWORD, so the float's bits are copied unchanged, not converted: 1.0f is
  // passed as 0x3F800000.
  std::memcpy(&s, &start, 4);
  std::memcpy(&e, &end, 4);
  Device->SetRenderState(D3DRS_FOGSTART, s);
  Device->SetRenderState(D3DRS_FOGEND, e);
  Device->SetRenderState(D3DRS_FOGCOLOR, color);
  if (CanTableFog) {
    Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  } else {
    Device->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    Device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  }
}

void TVXEngine::SetLight(D3DLIGHTTYPE type, const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                         const D3DCOLORVALUE& specular, const D3DVECTOR& v, float range, std::int32_t index) {
  D3DLIGHT8 l;
  l.Type = type;
  l.Diffuse = diffuse;
  l.Specular = specular;
  l.Ambient = ambient;
  if (type == D3DLIGHT_DIRECTIONAL) l.Direction = v;
  else l.Position = v;
  l.Range = range;
  l.Attenuation0 = 1.0f;
  Device->SetLight(static_cast<DWORD>(index), &l);
  Device->LightEnable(static_cast<DWORD>(index), TRUE);
}

void TVXEngine::SetDirectionalLight(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                                    const D3DCOLORVALUE& specular, const D3DVECTOR& direction, float range,
                                    std::int32_t index) {
  SetLight(D3DLIGHT_DIRECTIONAL, diffuse, ambient, specular, direction, range, index);
}

void TVXEngine::SetPointLight(const D3DCOLORVALUE& diffuse, const D3DCOLORVALUE& ambient,
                              const D3DCOLORVALUE& specular, const D3DVECTOR& position, float range,
                              std::int32_t index) {
  SetLight(D3DLIGHT_POINT, diffuse, ambient, specular, position, range, index);
}

void TVXEngine::SetTexture(std::int32_t stage, const TVXTexture& texture) {
  Device->SetTexture(static_cast<DWORD>(stage), texture.Texture);
}

void TVXEngine::ClearTexture(std::int32_t stage) { Device->SetTexture(static_cast<DWORD>(stage), nullptr); }

void TVXEngine::SetLighting(bool enabled) { Device->SetRenderState(D3DRS_LIGHTING, enabled ? 1 : 0); }

void TVXEngine::EnableSphereMap(std::int32_t stage, const TD3DXMatrix& matrix, std::uint8_t mode) {
  auto s = static_cast<DWORD>(stage);
  Device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_CURRENT);
  Device->SetTextureStageState(s, D3DTSS_COLOROP,
                               mode == 1 ? D3DTOP_MODULATE2X : mode == 2 ? D3DTOP_MODULATE4X : D3DTOP_MODULATE);
  // Maps the camera-space normal from -1..1 to texture coordinates 0..1, with v flipped because it
  // runs downwards. When _11 and _22 are 1, normal (0, 0, -1) gives (0.5, 0.5) and (0, 1, 0) gives
  // (0.5, 0).
  TD3DXMatrix t(0.5f * matrix._11, 0, 0, 0,
                0, -0.5f * matrix._22, 0, 0,
                0, 0, 1, 0,
                0.5f, 0.5f, 0, 1);
  if (stage >= 0 && stage <= 7)
    Device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage), &t);
  Device->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  Device->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
}

void TVXEngine::DisableSphereMap(std::int32_t stage) {
  auto s = static_cast<DWORD>(stage);
  Device->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Device->SetTextureStageState(s, D3DTSS_COLORARG2, D3DTA_TEXTURE);
  // Disabling the colour operation also ends the texture cascade, so later stages have no effect
  // either.
  Device->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_DISABLE);
}

void TVXEngine::SetBrightness(std::int32_t value) {
  if (!OverlayReady || !OverlayVB) return;
  BYTE* p = nullptr;
  if (FAILED(OverlayVB->Lock(0, 0, &p, D3DLOCK_DISCARD))) return;
  Brightness = value;
  // The alpha byte holds the strength: 64 gives 0x40FFFFFF, white at alpha 64. For -64, 255 + 64 =
  // 319, and 319 & 0xFF = 63 gives 0x3F000000, black at alpha 63. So -1 gives alpha 0 and -256
  // gives 255.
  D3DCOLOR c = value >= 0 ? ((static_cast<DWORD>(value) << 24) | 0x00FFFFFFu)
                          : ((static_cast<DWORD>(255 - value) & 0xFFu) << 24);
  for (auto& v : OverlayVerts) v.Color = c;
  std::memcpy(p, OverlayVerts, sizeof OverlayVerts);
  OverlayVB->Unlock();
}

void TVXEngine::DrawBrightness() {
  if (!OverlayReady) return;
  // White is added in proportion to its alpha. Below zero the quad is black, so the source adds
  // nothing and the picture is scaled by 1 - alpha: at -64 by 1 - 63/255, about 0.75.
  if (Brightness >= 0) {
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  } else {
    Device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHASAT);
    Device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  }
  Device->SetTexture(0, nullptr);
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  Device->SetStreamSource(0, OverlayVB, sizeof(TTLVertex));
  Device->SetVertexShader(FVF_TLVERTEX);
  Device->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  // Only blending is switched back; the blend factors, stream, vertex shader and empty stage 0
  // stay as set here.
  Device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
