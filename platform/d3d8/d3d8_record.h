// A Direct3D object with a scripted adapter table and a device that records every call it gets
// (name and arguments, one line each) while keeping the same state shadow as the OpenGL device.
// Tests use them to check what a pass does without a display.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_device.h"

class RecordingDevice : public D3D8DeviceBase {
 public:
  RecordingDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                  const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps, std::vector<std::string>* log);

  // Script: the window is minimised (in full screen that loses the device until a reset).
  void SetMinimised(bool minimised);
  bool minimised = false;
  // Script: this many coming resets fail with D3DERR_INVALIDCALL.
  int failResets = 0;
  // Script: vertex buffer creation fails.
  bool failVertexBuffers = false;
  // Script: index buffer creation fails.
  bool failIndexBuffers = false;
  int presents = 0;

  std::vector<std::string>& Log() { return *log_; }

  HRESULT TestCooperativeLevel() override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWnd, const void* dirty) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT SetVertexShader(DWORD fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    IDirect3DSurface8** surface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;
  ULONG Release() override;
  // Script: render-target textures and depth-stencil surfaces cannot be made.
  bool failRenderTargets = false;
  // What a surface is, as the log names it: backbuffer, target, autodepth, depth or null.
  static std::string SurfaceName(IDirect3DSurface8* s);

 protected:
  bool Unavailable() override { return minimised && !params_.Windowed; }
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* data, UINT stride) override;
  HRESULT DrawIndexed(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, UINT stride,
                      UINT vertexCount, const BYTE* indices, UINT indexSize) override;

 private:
  void Add(const std::string& line) { log_->push_back(line); }
  std::vector<std::string>* log_;
  std::vector<std::string> ownLog_;
};

struct FakeAdapter {
  D3DDISPLAYMODE desktop{1024, 768, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DDISPLAYMODE> modes;
  D3DCAPS8 caps;  // of the HAL device
  // Formats the HAL accepts as display and back-buffer format in full screen.
  std::vector<D3DFORMAT> displayFormats{D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
  // Depth-stencil formats accepted for each adapter format.
  std::map<D3DFORMAT, std::vector<D3DFORMAT>> depthFormats;
  // Multisample types (besides NONE) accepted full screen and windowed, for every format.
  std::vector<D3DMULTISAMPLE_TYPE> multiSampleFullscreen, multiSampleWindowed;
};

class FakeDirect3D8 : public IDirect3D8, public RefCounted {
 public:
  FakeDirect3D8();
  std::vector<FakeAdapter> adapters;
  std::vector<std::string>* log;  // shared with the devices it creates
  std::vector<std::string> ownLog;
  HRESULT createResult = D3D_OK;
  RecordingDevice* lastDevice = nullptr;  // not owned

  // A typical adapter: desktop 1024x768x32, modes 640x480..1024x768 at 16 and 32 bits, two refresh
  // rates each, D16/D24S8 for both depths, hardware T&L and windowed rendering.
  static FakeAdapter StandardAdapter();

  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) override;
  UINT GetAdapterModeCount(UINT adapter) override;
  HRESULT EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) override;
  HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* mode) override;
  HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                          D3DFORMAT backBufferFormat, BOOL windowed) override;
  HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                            D3DRESOURCETYPE rtype, D3DFORMAT checkFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                     D3DMULTISAMPLE_TYPE ms) override;
  HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                 D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) override;
  HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) override;
  HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) override;
};
