/*
 * Turns device calls into lines of text in a string list and then hands them to the shared base
 * device, so that state and checks work without any graphics output. The fake Direct3D object
 * answers capability questions from its adapter table and creates the devices, which append to the
 * same list, giving one sequence in call order. Calls whose result is part of the line are logged
 * after the base has run, the others before it, so a line without a result does not show that the
 * call succeeded. Scripted failures are decided here and do not reach the base.
 */
#include "platform/d3d8/d3d8_record.h"
#include "platform/d3d8/d3d8_texture.h"

#include <algorithm>
#include <cstdio>

namespace {

// Eight digits, padded with zeros: 0x1 gives "0x00000001". With the prefix and the terminator that
// takes 11 of the 16 bytes.
std::string Hex(DWORD v) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%08X", v);
  return b;
}

// %g keeps six significant digits and drops trailing zeros: 1.0f gives "1" and 0.5f gives "0.5".
// Values that differ only beyond the sixth digit look the same in the log.
std::string F(float f) {
  char b[32];
  std::snprintf(b, sizeof b, "%g", f);
  return b;
}

std::string Color(const D3DCOLORVALUE& c) { return "(" + F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a) + ")"; }

// Steps through the sixteen floats in memory order from _11, so the fourth number is _14 and the
// fifth is _21.
std::string Matrix(const D3DMATRIX& m) {
  std::string s = "[";
  for (int i = 0; i < 16; ++i) s += (i ? "," : "") + F((&m._11)[i]);
  return s + "]";
}

}  // namespace

// A given log is borrowed and must outlive the device; with null the device writes to a list of
// its own.
RecordingDevice::RecordingDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                 const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps,
                                 std::vector<std::string>* log)
    : D3D8DeviceBase(d3d, adapter, type, focus, behavior, params, caps), log_(log ? log : &ownLog_) {}

void RecordingDevice::SetMinimised(bool m) {
  minimised = m;
  // Restoring the window does not clear lost_, so a full-screen device still fails Present after
  // minimised is false again. A windowed device is not lost by this.
  if (m && !params_.Windowed) lost_ = true;
}

HRESULT RecordingDevice::TestCooperativeLevel() {
  HRESULT hr = D3D8DeviceBase::TestCooperativeLevel();
  Add("TestCooperativeLevel -> " + Hex(static_cast<DWORD>(hr)));
  return hr;
}

HRESULT RecordingDevice::Reset(D3DPRESENT_PARAMETERS* p) {
  // The text is built before the reset because p is not const: the line shows what the caller
  // asked for, whatever the call does to the struct.
  std::string args = p ? std::to_string(p->BackBufferWidth) + "x" + std::to_string(p->BackBufferHeight) +
                             " format " + std::to_string(p->BackBufferFormat) + " windowed " +
                             std::to_string(p->Windowed)
                       : "null";
  HRESULT hr;
  // Each scripted failure uses up one count and leaves the base untouched. With failResets at 2,
  // two resets fail and the third reaches the base.
  if (failResets > 0) {
    --failResets;
    hr = D3DERR_INVALIDCALL;
  } else {
    hr = D3D8DeviceBase::Reset(p);
  }
  Add("Reset(" + args + ") -> " + Hex(static_cast<DWORD>(hr)));
  return hr;
}

HRESULT RecordingDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  // Unavailable covers a script that sets the public field minimised directly, without
  // SetMinimised and so without lost_. The base is not called, and presents counts successful
  // calls only.
  if (Unavailable() || lost_) {
    Add("Present -> lost");
    return D3DERR_DEVICELOST;
  }
  ++presents;
  Add("Present");
  return D3D_OK;
}

HRESULT RecordingDevice::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** s) {
  Add("GetBackBuffer(" + std::to_string(index) + ")");
  return D3D8DeviceBase::GetBackBuffer(index, type, s);
}

HRESULT RecordingDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                            IDirect3DVertexBuffer8** b) {
  Add("CreateVertexBuffer(" + std::to_string(length) + ", " + Hex(usage) + ", " + Hex(fvf) + ", " +
      std::to_string(pool) + ")");
  // The attempt is already in the log when the scripted failure strikes, and the caller's pointer
  // is nulled so that it holds no stale buffer.
  if (failVertexBuffers) {
    if (b) *b = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D8DeviceBase::CreateVertexBuffer(length, usage, fvf, pool, b);
}

HRESULT RecordingDevice::BeginScene() {
  Add("BeginScene");
  return D3D8DeviceBase::BeginScene();
}

HRESULT RecordingDevice::EndScene() {
  Add("EndScene");
  return D3D8DeviceBase::EndScene();
}

// The rectangles themselves are not logged, just their count. Flags are written in decimal and the
// colour in hex.
HRESULT RecordingDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  Add("Clear(" + std::to_string(count) + ", " + std::to_string(flags) + ", " + Hex(color) + ", " + F(z) + ", " +
      std::to_string(stencil) + ")");
  return D3D8DeviceBase::Clear(count, rects, flags, color, z, stencil);
}

HRESULT RecordingDevice::SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) {
  // A null matrix is written as "null" and still passed on, so the base decides the result. The
  // viewport, material and light setters below do the same.
  Add("SetTransform(" + TransformName(s) + ", " + (m ? Matrix(*m) : "null") + ")");
  return D3D8DeviceBase::SetTransform(s, m);
}

HRESULT RecordingDevice::SetViewport(const D3DVIEWPORT8* v) {
  // The depth range of the viewport is not part of the line, so a change to it alone cannot be
  // seen in the log.
  Add(v ? "SetViewport(" + std::to_string(v->X) + "," + std::to_string(v->Y) + "," + std::to_string(v->Width) +
              "," + std::to_string(v->Height) + ")"
        : "SetViewport(null)");
  return D3D8DeviceBase::SetViewport(v);
}

HRESULT RecordingDevice::SetMaterial(const D3DMATERIAL8* m) {
  Add(m ? "SetMaterial(" + Color(m->Diffuse) + "," + Color(m->Ambient) + "," + Color(m->Specular) + "," +
              Color(m->Emissive) + "," + F(m->Power) + ")"
        : "SetMaterial(null)");
  return D3D8DeviceBase::SetMaterial(m);
}

HRESULT RecordingDevice::SetLight(DWORD i, const D3DLIGHT8* l) {
  // Only these fields are written: a light that differs in, say, its specular colour or spot
  // angles gives the same line. For a null light the index is left out too.
  Add(l ? "SetLight(" + std::to_string(i) + ", type " + std::to_string(l->Type) + ", diffuse " + Color(l->Diffuse) +
              ", dir (" + F(l->Direction.x) + "," + F(l->Direction.y) + "," + F(l->Direction.z) + "), pos (" +
              F(l->Position.x) + "," + F(l->Position.y) + "," + F(l->Position.z) + "), range " + F(l->Range) +
              ", att0 " + F(l->Attenuation0) + ")"
        : "SetLight(null)");
  return D3D8DeviceBase::SetLight(i, l);
}

HRESULT RecordingDevice::LightEnable(DWORD i, BOOL e) {
  Add("LightEnable(" + std::to_string(i) + ", " + std::to_string(e) + ")");
  return D3D8DeviceBase::LightEnable(i, e);
}

HRESULT RecordingDevice::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
  const char* n = RenderStateName(s);
  // States without a name appear as their number. The temporary string behind c_str() lives until
  // the end of this whole statement, by which time its characters have been copied.
  Add(std::string("SetRenderState(") + (n ? n : std::to_string(s).c_str()) + ", " + std::to_string(v) + ")");
  return D3D8DeviceBase::SetRenderState(s, v);
}

HRESULT RecordingDevice::SetTexture(DWORD stage, IDirect3DBaseTexture8* t) {
  // The line tells whether something is bound, not which texture, so swapping one texture for
  // another repeats the same text.
  Add("SetTexture(" + std::to_string(stage) + ", " + (t ? "texture" : "null") + ")");
  return D3D8DeviceBase::SetTexture(stage, t);
}

HRESULT RecordingDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD v) {
  const char* n = StageStateName(type);
  Add("SetTextureStageState(" + std::to_string(stage) + ", " + (n ? n : std::to_string(type)) + ", " +
      std::to_string(v) + ")");
  return D3D8DeviceBase::SetTextureStageState(stage, type, v);
}

HRESULT RecordingDevice::SetVertexShader(DWORD fvf) {
  Add("SetVertexShader(" + Hex(fvf) + ")");
  return D3D8DeviceBase::SetVertexShader(fvf);
}

HRESULT RecordingDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* b, UINT stride) {
  Add("SetStreamSource(" + std::to_string(stream) + ", " + (b ? "buffer" : "null") + ", " + std::to_string(stride) + ")");
  return D3D8DeviceBase::SetStreamSource(stream, b, stride);
}

// Stands in for the back end: the vertex data is not read and the draw succeeds once its line is
// written.
HRESULT RecordingDevice::Draw(D3DPRIMITIVETYPE type, UINT count, const BYTE*, UINT stride) {
  Add("Draw(" + std::to_string(type) + ", " + std::to_string(count) + ", stride " + std::to_string(stride) + ")");
  return D3D_OK;
}

HRESULT RecordingDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                           IDirect3DIndexBuffer8** b) {
  Add("CreateIndexBuffer(" + std::to_string(length) + ", " + Hex(usage) + ", " + std::to_string(format) + ", " +
      std::to_string(pool) + ")");
  if (failIndexBuffers) {
    if (b) *b = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D8DeviceBase::CreateIndexBuffer(length, usage, format, pool, b);
}

HRESULT RecordingDevice::SetIndices(IDirect3DIndexBuffer8* b, UINT base) {
  Add("SetIndices(" + std::string(b ? "buffer" : "null") + ", " + std::to_string(base) + ")");
  return D3D8DeviceBase::SetIndices(b, base);
}

HRESULT RecordingDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                              UINT startIndex, UINT count) {
  // The base runs its checks first and calls DrawIndexed if they pass, so the line can carry the
  // result: an accepted draw ends in "-> 0x00000000", a refused one in the error code.
  HRESULT hr = D3D8DeviceBase::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, count);
  Add("DrawIndexedPrimitive(" + std::to_string(type) + ", " + std::to_string(minIndex) + ", " +
      std::to_string(numVertices) + ", " + std::to_string(startIndex) + ", " + std::to_string(count) + ") -> " +
      Hex(static_cast<DWORD>(hr)));
  return hr;
}

// Logs nothing, since DrawIndexedPrimitive already writes the line for this draw and a second one
// would count it twice.
HRESULT RecordingDevice::DrawIndexed(D3DPRIMITIVETYPE, UINT, const BYTE*, UINT, UINT, const BYTE*, UINT) {
  return D3D_OK;
}

HRESULT RecordingDevice::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                       IDirect3DTexture8** t) {
  Add("CreateTexture(" + std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(levels) + ", " +
      Hex(usage) + ", " + std::to_string(format) + ", " + std::to_string(pool) + ")");
  // Only textures with render-target usage fail; ordinary textures are still made while the flag
  // is set.
  if (failRenderTargets && (usage & D3DUSAGE_RENDERTARGET)) {
    if (t) *t = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D8DeviceBase::CreateTexture(w, h, levels, usage, format, pool, t);
}

HRESULT RecordingDevice::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                                   IDirect3DSurface8** surface) {
  Add("CreateDepthStencilSurface(" + std::to_string(w) + "x" + std::to_string(h) + ", " + std::to_string(format) +
      ", " + std::to_string(ms) + ")");
  // Shares its flag with CreateTexture, so one switch blocks both the colour and the depth half of
  // an off-screen target.
  if (failRenderTargets) {
    if (surface) *surface = nullptr;
    return D3DERR_OUTOFVIDEOMEMORY;
  }
  return D3D8DeviceBase::CreateDepthStencilSurface(w, h, format, ms, surface);
}

std::string RecordingDevice::SurfaceName(IDirect3DSurface8* s) {
  // Null must be caught first: every cast below would yield null for it, and it would end up as
  // "surface", the name for a kind not recognised here.
  if (!s) return "null";
  if (dynamic_cast<BackBufferSurface*>(s)) return "backbuffer";
  if (auto* d = dynamic_cast<DepthStencilSurface*>(s)) return d->Automatic() ? "autodepth" : "depth";
  if (dynamic_cast<TextureLevelSurface*>(s)) return "target";
  return "surface";
}

HRESULT RecordingDevice::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  HRESULT hr = D3D8DeviceBase::SetRenderTarget(target, depth);
  Add("SetRenderTarget(" + SurfaceName(target) + ", " + SurfaceName(depth) + ") -> " + Hex(static_cast<DWORD>(hr)));
  return hr;
}

HRESULT RecordingDevice::GetRenderTarget(IDirect3DSurface8** target) {
  HRESULT hr = D3D8DeviceBase::GetRenderTarget(target);
  // The returned surface is looked at only on success; after a failure the line holds the error
  // code instead.
  Add("GetRenderTarget -> " + (SUCCEEDED(hr) ? SurfaceName(*target) : Hex(static_cast<DWORD>(hr))));
  return hr;
}

HRESULT RecordingDevice::GetDepthStencilSurface(IDirect3DSurface8** depth) {
  HRESULT hr = D3D8DeviceBase::GetDepthStencilSurface(depth);
  Add("GetDepthStencilSurface -> " + (SUCCEEDED(hr) ? SurfaceName(*depth) : Hex(static_cast<DWORD>(hr))));
  return hr;
}

ULONG RecordingDevice::Release() {
  // Acts on the last reference only, and before RefCounted::Release, because the object must not
  // be used once that reference is gone. lastDevice is cleared just if it still points here: when
  // a newer device has replaced this one, its pointer stays.
  if (refs_ == 1) {
    Add("ReleaseDevice");
    if (auto* fake = dynamic_cast<FakeDirect3D8*>(d3d_))
      if (fake->lastDevice == this) fake->lastDevice = nullptr;
  }
  return RefCounted::Release();
}

// ---------------------------------------------------------------- fake Direct3D

FakeDirect3D8::FakeDirect3D8() : log(&ownLog) {}

// Three sizes, two formats and two rates give 12 modes, with the rate changing fastest: mode 0 is
// 640x480 R5G6B5 at 60 Hz, mode 2 is the same size in X8R8G8B8, and mode 4 is the first at
// 800x600. The multisample lists stay empty, so only D3DMULTISAMPLE_NONE is accepted.
FakeAdapter FakeDirect3D8::StandardAdapter() {
  FakeAdapter a;
  for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
      for (UINT hz : {60u, 75u}) a.modes.push_back({w, h, hz, f});
  a.caps.DeviceType = D3DDEVTYPE_HAL;
  a.caps.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  a.caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  a.caps.RasterCaps = D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_ZFOG;
  a.caps.TextureOpCaps = D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_DOTPRODUCT3;
  a.caps.MaxActiveLights = 8;
  a.caps.MaxTextureBlendStages = 8;
  a.caps.MaxSimultaneousTextures = 8;
  a.depthFormats[D3DFMT_X8R8G8B8] = {D3DFMT_D16, D3DFMT_D24S8};
  a.depthFormats[D3DFMT_R5G6B5] = {D3DFMT_D16, D3DFMT_D24S8};
  return a;
}

UINT FakeDirect3D8::GetAdapterCount() { return static_cast<UINT>(adapters.size()); }

HRESULT FakeDirect3D8::GetAdapterIdentifier(UINT a, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (a >= adapters.size() || !id) return D3DERR_INVALIDCALL;
  *id = D3DADAPTER_IDENTIFIER8{};
  std::snprintf(id->Description, sizeof id->Description, "Test adapter %u", a);
  return D3D_OK;
}

UINT FakeDirect3D8::GetAdapterModeCount(UINT a) {
  // An unknown adapter has no modes, so a loop over the count simply does not run.
  return a < adapters.size() ? static_cast<UINT>(adapters[a].modes.size()) : 0;
}

HRESULT FakeDirect3D8::EnumAdapterModes(UINT a, UINT m, D3DDISPLAYMODE* out) {
  if (a >= adapters.size() || m >= adapters[a].modes.size() || !out) return D3DERR_INVALIDCALL;
  *out = adapters[a].modes[m];
  return D3D_OK;
}

HRESULT FakeDirect3D8::GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) {
  if (a >= adapters.size() || !mode) return D3DERR_INVALIDCALL;
  *mode = adapters[a].desktop;
  return D3D_OK;
}

HRESULT FakeDirect3D8::CheckDeviceType(UINT a, D3DDEVTYPE type, D3DFORMAT display, D3DFORMAT back, BOOL) {
  if (a >= adapters.size()) return D3DERR_INVALIDCALL;
  // The two formats must be identical: an X8R8G8B8 display with an A8R8G8B8 back buffer is
  // refused. The windowed argument plays no part in the answer.
  if (type != D3DDEVTYPE_HAL || display != back) return D3DERR_NOTAVAILABLE;
  auto& f = adapters[a].displayFormats;
  return std::find(f.begin(), f.end(), display) != f.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D8::CheckDeviceFormat(UINT a, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                         D3DRESOURCETYPE rtype, D3DFORMAT check) {
  if (a >= adapters.size()) return D3DERR_INVALIDCALL;
  // Answers questions about depth-stencil surfaces alone; a query for any other usage or resource
  // type gets D3DERR_NOTAVAILABLE.
  if (type != D3DDEVTYPE_HAL || usage != D3DUSAGE_DEPTHSTENCIL || rtype != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  // find is used instead of operator[], which would add an empty entry to the table for each
  // unknown format asked about.
  auto it = adapters[a].depthFormats.find(adapterFormat);
  if (it == adapters[a].depthFormats.end()) return D3DERR_NOTAVAILABLE;
  return std::find(it->second.begin(), it->second.end(), check) != it->second.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D8::CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE, D3DFORMAT, BOOL windowed, D3DMULTISAMPLE_TYPE ms) {
  if (a >= adapters.size()) return D3DERR_INVALIDCALL;
  // No multisampling is accepted for every existing adapter without a table entry. For other types
  // the windowed flag picks the list, and the device type and format are ignored.
  if (ms == D3DMULTISAMPLE_NONE) return D3D_OK;
  auto& types = windowed ? adapters[a].multiSampleWindowed : adapters[a].multiSampleFullscreen;
  return std::find(types.begin(), types.end(), ms) != types.end() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D8::CheckDepthStencilMatch(UINT a, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT,
                                              D3DFORMAT depth) {
  return CheckDeviceFormat(a, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, depth);
}

HRESULT FakeDirect3D8::GetDeviceCaps(UINT a, D3DDEVTYPE type, D3DCAPS8* caps) {
  if (a >= adapters.size() || !caps) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  *caps = adapters[a].caps;
  // The ordinal is the adapter's position in the list, so it replaces whatever the copied table
  // entry holds.
  caps->AdapterOrdinal = a;
  return D3D_OK;
}

HRESULT FakeDirect3D8::CreateDevice(UINT a, D3DDEVTYPE type, HWND focus, DWORD behavior,
                                    D3DPRESENT_PARAMETERS* p, IDirect3DDevice8** device) {
  // Calls refused here leave no line in the log and do not touch *device. Every later failure is
  // logged and leaves *device null.
  if (!device || !p || a >= adapters.size()) return D3DERR_INVALIDCALL;
  *device = nullptr;
  log->push_back("CreateDevice(" + std::to_string(a) + ", " + std::to_string(type) + ", " + Hex(behavior) + ", " +
                 std::to_string(p->BackBufferWidth) + "x" + std::to_string(p->BackBufferHeight) + " windowed " +
                 std::to_string(p->Windowed) + " depth " + std::to_string(p->AutoDepthStencilFormat) + ")");
  if (FAILED(createResult)) return createResult;
  // Multisampling needs the discard swap effect and a type listed for the chosen mode, windowed or
  // full screen.
  if (p->MultiSampleType != D3DMULTISAMPLE_NONE &&
      (p->SwapEffect != D3DSWAPEFFECT_DISCARD ||
       FAILED(CheckDeviceMultiSampleType(a, type, p->BackBufferFormat, p->Windowed, p->MultiSampleType))))
    return D3DERR_INVALIDCALL;
  // Written into the caller's struct, and before the device is built from it, so both see a count
  // of 1 where 0 was asked for.
  if (p->BackBufferCount == 0) p->BackBufferCount = 1;
  auto* dev = new RecordingDevice(this, a, type, focus, behavior, *p, adapters[a].caps, log);
  // Kept without a reference of its own; RecordingDevice::Release resets it when the device goes
  // away. A second device takes the place of the first.
  lastDevice = dev;
  *device = dev;
  return D3D_OK;
}
