// What both devices share: the state shadow with Direct3D's defaults, vertex buffers in memory,
// the back-buffer surface and the bookkeeping of every Set/Get call. The OpenGL device and the
// recording device derive from D3D8DeviceBase and add drawing (or logging) on top.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"

struct D3DStateShadow {
  DWORD renderStates[D3D_RENDERSTATE_COUNT] = {};
  DWORD stageStates[D3D_MAX_STAGES][D3D_TSS_COUNT] = {};
  D3DMATRIX world{}, view{}, projection{}, texture[D3D_MAX_STAGES]{};
  struct LightSlot {
    D3DLIGHT8 light;
    bool enabled = false;
  };
  std::map<DWORD, LightSlot> lights;
  D3DMATERIAL8 material;
  D3DVIEWPORT8 viewport;
  IDirect3DBaseTexture8* textures[D3D_MAX_STAGES] = {};
  IDirect3DVertexBuffer8* stream = nullptr;
  UINT streamStride = 0;
  DWORD fvf = 0;
  IDirect3DIndexBuffer8* indices = nullptr;
  UINT baseVertexIndex = 0;

  // Direct3D's state after creation and after every reset, for a back buffer of w x h.
  void SetDefaults(UINT w, UINT h, bool autoDepth);
  D3DMATRIX* Transform(D3DTRANSFORMSTATETYPE state);
};

bool IsValidRenderState(DWORD state);
const char* RenderStateName(DWORD state);
const char* StageStateName(DWORD type);
std::string TransformName(DWORD state);
DWORD FloatToDword(float f);
float DwordToFloat(DWORD d);

// A vertex buffer in system memory; both devices draw from it.
class MemVertexBuffer : public IDirect3DVertexBuffer8, public RefCounted {
 public:
  MemVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool);
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DVERTEXBUFFER_DESC* desc) override;
  const BYTE* Data() const { return data_.data(); }
  UINT Size() const { return static_cast<UINT>(data_.size()); }

 private:
  IDirect3DDevice8* device_;
  std::vector<BYTE> data_;
  D3DVERTEXBUFFER_DESC desc_;
  int locks_ = 0;
};

// An index buffer in system memory (d3d8_index.cpp); both devices draw from it.
class MemIndexBuffer : public IDirect3DIndexBuffer8, public RefCounted {
 public:
  MemIndexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool);
  HRESULT GetDevice(IDirect3DDevice8** device) override;
  HRESULT Lock(UINT offset, UINT size, BYTE** data, DWORD flags) override;
  HRESULT Unlock() override;
  HRESULT GetDesc(D3DINDEXBUFFER_DESC* desc) override;
  const BYTE* Data() const { return data_.data(); }
  UINT Size() const { return static_cast<UINT>(data_.size()); }
  UINT IndexSize() const { return desc_.Format == D3DFMT_INDEX32 ? 4 : 2; }
  UINT IndexAt(UINT i) const;

 private:
  IDirect3DDevice8* device_;
  std::vector<BYTE> data_;
  D3DINDEXBUFFER_DESC desc_;
  int locks_ = 0;
};

class BackBufferSurface : public IDirect3DSurface8, public RefCounted {
 public:
  explicit BackBufferSurface(const D3DSURFACE_DESC& desc) : desc_(desc) {}
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;

 private:
  D3DSURFACE_DESC desc_;
};

// A depth-stencil surface: the back buffer's automatic one, or one made by
// CreateDepthStencilSurface (the OpenGL device derives from it and owns a renderbuffer).
class DepthStencilSurface : public IDirect3DSurface8, public RefCounted {
 public:
  DepthStencilSurface(const D3DSURFACE_DESC& desc, bool automatic) : desc_(desc), automatic_(automatic) {}
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  bool Automatic() const { return automatic_; }
  const D3DSURFACE_DESC& Desc() const { return desc_; }
  // OpenGL renderbuffer behind a created surface (0 for the automatic one and on the recording device).
  virtual unsigned GLRenderbuffer() { return 0; }

 private:
  D3DSURFACE_DESC desc_;
  bool automatic_;
};

bool IsDepthStencilFormat(D3DFORMAT f);  // the depth formats the devices make: D16, D24X8, D24S8
bool HasStencil(D3DFORMAT f);

class D3D8DeviceBase : public IDirect3DDevice8, public RefCounted {
 public:
  D3D8DeviceBase(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                 const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps);
  ~D3D8DeviceBase() override;

  HRESULT TestCooperativeLevel() override;
  HRESULT GetDirect3D(IDirect3D8** d3d) override;
  HRESULT GetDeviceCaps(D3DCAPS8* caps) override;
  HRESULT GetDisplayMode(D3DDISPLAYMODE* mode) override;
  HRESULT GetCreationParameters(UINT* adapter, D3DDEVTYPE* type, HWND* focus, DWORD* behavior) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) override;
  HRESULT CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                             IDirect3DVertexBuffer8** buffer) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;
  HRESULT GetViewport(D3DVIEWPORT8* viewport) override;
  HRESULT SetMaterial(const D3DMATERIAL8* material) override;
  HRESULT GetMaterial(D3DMATERIAL8* material) override;
  HRESULT SetLight(DWORD index, const D3DLIGHT8* light) override;
  HRESULT GetLight(DWORD index, D3DLIGHT8* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT GetLightEnable(DWORD index, BOOL* enable) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) override;
  HRESULT GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) override;
  HRESULT SetVertexShader(DWORD fvf) override;
  HRESULT GetVertexShader(DWORD* fvf) override;
  HRESULT SetStreamSource(UINT stream, IDirect3DVertexBuffer8* buffer, UINT stride) override;
  HRESULT GetStreamSource(UINT stream, IDirect3DVertexBuffer8** buffer, UINT* stride) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data, UINT stride) override;
  HRESULT CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                            IDirect3DIndexBuffer8** buffer) override;
  HRESULT SetIndices(IDirect3DIndexBuffer8* buffer, UINT baseVertexIndex) override;
  HRESULT GetIndices(IDirect3DIndexBuffer8** buffer, UINT* baseVertexIndex) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices, UINT startIndex,
                               UINT primitiveCount) override;
  // Textures (d3d8_texture.cpp): arguments checked here, the texture made by NewTexture.
  HRESULT CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                        IDirect3DTexture8** texture) override;
  HRESULT CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                    IDirect3DSurface8** surface) override;
  HRESULT SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depthStencil) override;
  HRESULT GetRenderTarget(IDirect3DSurface8** target) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface8** depthStencil) override;

  const D3DStateShadow& State() const { return state_; }
  // The current colour target: the back buffer, or the render-target texture of its level 0.
  IDirect3DSurface8* CurrentTarget() const { return target_; }
  IDirect3DSurface8* CurrentDepth() const { return depth_; }
  const D3DPRESENT_PARAMETERS& PresentParameters() const { return params_; }
  bool InScene() const { return inScene_; }

 protected:
  // True while the device cannot be used: full screen with the window minimised.
  virtual bool Unavailable() = 0;
  // Checks the present parameters of a reset (the device's own limits).
  virtual HRESULT CheckParams(const D3DPRESENT_PARAMETERS& params);
  // Draws count vertices (already checked) of the current format from data with stride.
  virtual HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* data, UINT stride) = 0;
  // Draws primitiveCount primitives of the current format through indices (already checked: each
  // names one of the vertexCount vertices at vertices, which is the base vertex).
  virtual HRESULT DrawIndexed(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, UINT stride,
                              UINT vertexCount, const BYTE* indices, UINT indexSize) = 0;
  void UnbindAll();
  UINT MaxTextureSize() const;
  virtual IDirect3DTexture8* NewTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool);
  virtual DepthStencilSurface* NewDepthSurface(const D3DSURFACE_DESC& desc);
  // Multisample types the device renders with (besides NONE).
  bool SupportsMultiSample(D3DMULTISAMPLE_TYPE ms) const;
  // Makes target (never null) and depth (may be null) the surfaces drawn into; both already checked,
  // and the state's viewport already covers the new target.
  virtual HRESULT BindTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) { return D3D_OK; }
  // The back buffer and its automatic depth-stencil surface become the targets again (creation, reset).
  void ResetTargets();
  UINT TargetWidth() const { return targetDesc_.Width; }
  UINT TargetHeight() const { return targetDesc_.Height; }

  IDirect3D8* d3d_;
  UINT adapter_;
  D3DDEVTYPE type_;
  HWND focus_;
  DWORD behavior_;
  D3DPRESENT_PARAMETERS params_;
  D3DCAPS8 caps_;
  D3DStateShadow state_;
  bool inScene_ = false;
  bool lost_ = false;

 private:
  void ReleaseTargets();
  IDirect3DSurface8* target_ = nullptr;  // references held by the device
  IDirect3DSurface8* depth_ = nullptr;
  D3DSURFACE_DESC targetDesc_;
};
