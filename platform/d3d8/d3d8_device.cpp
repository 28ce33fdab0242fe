/*
 * Implements the bookkeeping half of a Direct3D 8 device: calls are validated, recorded in one
 * shadow state and, for draws, handed on as a plain vertex pointer. Setters fill the shadow and
 * getters answer from it, with helpers that reject unknown state numbers and compute vertex sizes.
 * Draws need an open scene, a vertex format and vertex data, and go to Draw once their
 * preconditions are checked. The shadow holds references to bound textures and buffers, so Reset
 * and the destructor unbind them before the state goes away. Direct3DCreate8 is the entry point
 * and can be redirected to another factory.
 */
#include "platform/d3d8/d3d8_device.h"

#include <cstring>

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1.0f;
  return m;
}

// Pairs a numeric Direct3D state with its display name.
struct Named {
  DWORD value;
  const char* name;
};

// Doubles as the list of accepted render states: a number with no row, such as 138 or 169, makes
// SetRenderState and GetRenderState fail. The number is also used directly as an index into
// renderStates, so a new row must stay within that array.
const Named kRenderStates[] = {
    {7, "ZENABLE"}, {8, "FILLMODE"}, {9, "SHADEMODE"}, {10, "LINEPATTERN"}, {14, "ZWRITEENABLE"},
    {15, "ALPHATESTENABLE"}, {16, "LASTPIXEL"}, {19, "SRCBLEND"}, {20, "DESTBLEND"},
    {22, "CULLMODE"}, {23, "ZFUNC"}, {24, "ALPHAREF"}, {25, "ALPHAFUNC"}, {26, "DITHERENABLE"},
    {27, "ALPHABLENDENABLE"}, {28, "FOGENABLE"}, {29, "SPECULARENABLE"}, {30, "ZVISIBLE"},
    {34, "FOGCOLOR"}, {35, "FOGTABLEMODE"}, {36, "FOGSTART"}, {37, "FOGEND"}, {38, "FOGDENSITY"},
    {40, "EDGEANTIALIAS"}, {47, "ZBIAS"}, {48, "RANGEFOGENABLE"}, {52, "STENCILENABLE"},
    {53, "STENCILFAIL"}, {54, "STENCILZFAIL"}, {55, "STENCILPASS"}, {56, "STENCILFUNC"},
    {57, "STENCILREF"}, {58, "STENCILMASK"}, {59, "STENCILWRITEMASK"}, {60, "TEXTUREFACTOR"},
    {128, "WRAP0"}, {129, "WRAP1"}, {130, "WRAP2"}, {131, "WRAP3"}, {132, "WRAP4"},
    {133, "WRAP5"}, {134, "WRAP6"}, {135, "WRAP7"}, {136, "CLIPPING"}, {137, "LIGHTING"},
    {139, "AMBIENT"}, {140, "FOGVERTEXMODE"}, {141, "COLORVERTEX"}, {142, "LOCALVIEWER"},
    {143, "NORMALIZENORMALS"}, {145, "DIFFUSEMATERIALSOURCE"}, {146, "SPECULARMATERIALSOURCE"},
    {147, "AMBIENTMATERIALSOURCE"}, {148, "EMISSIVEMATERIALSOURCE"}, {151, "VERTEXBLEND"},
    {152, "CLIPPLANEENABLE"}, {153, "SOFTWAREVERTEXPROCESSING"}, {154, "POINTSIZE"},
    {155, "POINTSIZE_MIN"}, {156, "POINTSPRITEENABLE"}, {157, "POINTSCALEENABLE"},
    {158, "POINTSCALE_A"}, {159, "POINTSCALE_B"}, {160, "POINTSCALE_C"},
    {161, "MULTISAMPLEANTIALIAS"}, {162, "MULTISAMPLEMASK"}, {163, "PATCHEDGESTYLE"},
    {164, "PATCHSEGMENTS"}, {165, "DEBUGMONITORTOKEN"}, {166, "POINTSIZE_MAX"},
    {167, "INDEXEDVERTEXBLENDENABLE"}, {168, "COLORWRITEENABLE"}, {170, "TWEENFACTOR"},
    {171, "BLENDOP"},
};

// Indexed directly by stage state type, so the order of the entries matters. A null entry, as at 0
// and 12, marks a type that the stage state setter and getter refuse.
const char* kStageStates[D3D_TSS_COUNT] = {
    nullptr, "COLOROP", "COLORARG1", "COLORARG2", "ALPHAOP", "ALPHAARG1", "ALPHAARG2",
    "BUMPENVMAT00", "BUMPENVMAT01", "BUMPENVMAT10", "BUMPENVMAT11", "TEXCOORDINDEX", nullptr,
    "ADDRESSU", "ADDRESSV", "BORDERCOLOR", "MAGFILTER", "MINFILTER", "MIPFILTER",
    "MIPMAPLODBIAS", "MAXMIPLEVEL", "MAXANISOTROPY", "BUMPENVLSCALE", "BUMPENVLOFFSET",
    "TEXTURETRANSFORMFLAGS", "ADDRESSW", "COLORARG0", "ALPHAARG0", "RESULTARG"};

}  // namespace

// Copies the bits rather than converting the value, because Direct3D passes float states through
// DWORD parameters: 1.0f becomes 0x3F800000, not 1. memcpy does this without breaking the aliasing
// rules.
DWORD FloatToDword(float f) {
  DWORD d;
  std::memcpy(&d, &f, 4);
  return d;
}
// Inverse of FloatToDword: reinterprets the stored bits, so a round trip gives back the same
// float.
float DwordToFloat(DWORD d) {
  float f;
  std::memcpy(&f, &d, 4);
  return f;
}

bool IsValidRenderState(DWORD state) { return RenderStateName(state) != nullptr; }

// Linear search that returns null for a number outside the table, which is what IsValidRenderState
// tests. The result is a string literal, so callers must not free it.
const char* RenderStateName(DWORD state) {
  for (const auto& n : kRenderStates)
    if (n.value == state) return n.name;
  return nullptr;
}

const char* StageStateName(DWORD type) { return type < D3D_TSS_COUNT ? kStageStates[type] : nullptr; }

// Falls back to the decimal number for a transform without a name here, so the result is never
// empty. D3DTS_TEXTURE0 + 3 gives TEXTURE3.
std::string TransformName(DWORD state) {
  if (state == D3DTS_VIEW) return "VIEW";
  if (state == D3DTS_PROJECTION) return "PROJECTION";
  if (state == D3DTS_WORLD) return "WORLD";
  if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7) return "TEXTURE" + std::to_string(state - D3DTS_TEXTURE0);
  return std::to_string(state);
}

// Overwrites the bound texture, stream and index pointers without releasing them, so a caller with
// live bindings must release those first, as Reset does through UnbindAll.
void D3DStateShadow::SetDefaults(UINT w, UINT h, bool autoDepth) {
  // Has to come first: states not listed below, such as alpha blending, fog and stencil enable,
  // get their default of 0 from this fill.
  std::memset(renderStates, 0, sizeof renderStates);
  auto rs = [this](DWORD s, DWORD v) { renderStates[s] = v; };
  // Depth testing starts on only when the device creates its own depth buffer.
  rs(D3DRS_ZENABLE, autoDepth ? D3DZB_TRUE : D3DZB_FALSE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
  rs(D3DRS_ZWRITEENABLE, TRUE);
  rs(D3DRS_LASTPIXEL, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_ONE);
  rs(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  rs(D3DRS_CULLMODE, D3DCULL_CCW);
  rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  rs(D3DRS_ALPHAFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_FOGTABLEMODE, D3DFOG_NONE);
  // Float-valued states are stored as bit patterns, so a reader must pass them through
  // DwordToFloat.
  rs(D3DRS_FOGSTART, FloatToDword(0.0f));
  rs(D3DRS_FOGEND, FloatToDword(1.0f));
  rs(D3DRS_FOGDENSITY, FloatToDword(1.0f));
  rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
  rs(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
  rs(D3DRS_STENCILMASK, 0xFFFFFFFFu);
  rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu);
  rs(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
  rs(D3DRS_CLIPPING, TRUE);
  rs(D3DRS_LIGHTING, TRUE);
  rs(D3DRS_AMBIENT, 0);
  rs(D3DRS_FOGVERTEXMODE, D3DFOG_NONE);
  rs(D3DRS_COLORVERTEX, TRUE);
  rs(D3DRS_LOCALVIEWER, TRUE);
  rs(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  rs(D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2);
  rs(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  rs(D3DRS_POINTSIZE, FloatToDword(1.0f));
  rs(D3DRS_POINTSIZE_MIN, FloatToDword(1.0f));
  // State 158 is POINTSCALE_A in the table above. B and C stay at zero from the fill, so enabling
  // point scaling alone adds no distance falloff.
  rs(158, FloatToDword(1.0f));
  rs(D3DRS_MULTISAMPLEANTIALIAS, TRUE);
  rs(D3DRS_MULTISAMPLEMASK, 0xFFFFFFFFu);
  rs(D3DRS_POINTSIZE_MAX, FloatToDword(64.0f));
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);

  for (DWORD s = 0; s < D3D_MAX_STAGES; ++s) {
    DWORD* t = stageStates[s];
    std::memset(t, 0, sizeof stageStates[s]);
    // A disabled colour operation ends the texture cascade, so by default only stage 0
    // contributes.
    t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    // Each stage starts out reading the texture coordinate set with its own number.
    t[D3DTSS_TEXCOORDINDEX] = s;
    t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
    t[D3DTSS_MAGFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
    t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
    t[D3DTSS_MAXANISOTROPY] = 1;
    t[D3DTSS_TEXTURETRANSFORMFLAGS] = D3DTTFF_DISABLE;
    t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    texture[s] = Identity();
    textures[s] = nullptr;
  }
  world = view = projection = Identity();
  // Forgets the light definitions as well as their enable flags, so GetLight fails for every index
  // until it is set or enabled again.
  lights.clear();
  material = D3DMATERIAL8{};
  // Covers the full width and height passed in, with the whole 0 to 1 depth range.
  viewport = D3DVIEWPORT8{0, 0, w, h, 0.0f, 1.0f};
  stream = nullptr;
  streamStride = 0;
  // Zero means no vertex format chosen yet, and both draw calls refuse to run until
  // SetVertexShader succeeds.
  fvf = 0;
  indices = nullptr;
  baseVertexIndex = 0;
}

// Returns a pointer into the shadow itself, so SetTransform writes and GetTransform reads the same
// slot. Null means the transform is not kept, which both report as an invalid call; this includes
// world matrices beyond the first.
D3DMATRIX* D3DStateShadow::Transform(D3DTRANSFORMSTATETYPE s) {
  if (s == D3DTS_WORLD) return &world;
  if (s == D3DTS_VIEW) return &view;
  if (s == D3DTS_PROJECTION) return &projection;
  if (s >= D3DTS_TEXTURE0 && s <= D3DTS_TEXTURE7) return &texture[s - D3DTS_TEXTURE0];
  return nullptr;
}

// Turns a primitive count into the number of vertices read: 4 triangles take 12 vertices as a list
// but 6 as a strip or fan. An unknown type gives 0, which the draw calls treat as invalid.
UINT VertexCountOf(D3DPRIMITIVETYPE type, UINT n) {
  switch (type) {
    case D3DPT_POINTLIST: return n;
    case D3DPT_LINELIST: return n * 2;
    // Zero primitives must give zero vertices; adding the shared vertex unconditionally would let
    // an empty strip pass the draw checks.
    case D3DPT_LINESTRIP: return n ? n + 1 : 0;
    case D3DPT_TRIANGLELIST: return n * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return n ? n + 2 : 0;
  }
  return 0;
}

// Adds up the bytes of one vertex from its format flags, or returns 0 for a layout that cannot be
// drawn. Position, normal and one two-float texture set give 12 + 12 + 8 = 32. Callers use the 0
// as the rejection signal, so it must not be returned for a supported format.
UINT FvfStride(DWORD fvf) {
  UINT size;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: size = 12; break;
    case D3DFVF_XYZRHW: size = 16; break;
    default: return 0;  // blend weights are not drawn by this device
  }
  if (fvf & D3DFVF_NORMAL) size += 12;
  if (fvf & D3DFVF_PSIZE) size += 4;
  if (fvf & D3DFVF_DIFFUSE) size += 4;
  if (fvf & D3DFVF_SPECULAR) size += 4;
  UINT tex = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field can hold values above the eight sets Direct3D allows, and those formats are
  // refused as a whole.
  if (tex > 8) return 0;
  for (UINT i = 0; i < tex; ++i) {
    // Texture coordinate sizes in bits 16.. (2 bits each): 0 = 2 floats, 1 = 3, 2 = 4, 3 = 1.
    static const UINT floats[4] = {2, 3, 4, 1};
    // For set 1 the shift is 18, so a field value of 1 there selects 3 floats and adds 12 bytes.
    size += 4 * floats[(fvf >> (16 + 2 * i)) & 3];
  }
  return size;
}

// ---------------------------------------------------------------- vertex buffer, surface

MemVertexBuffer::MemVertexBuffer(IDirect3DDevice8* device, UINT length, DWORD usage, DWORD fvf, D3DPOOL pool)
    : device_(device), data_(length) {
  desc_.Usage = usage;
  desc_.Pool = pool;
  desc_.Size = length;
  desc_.FVF = fvf;
}

HRESULT MemVertexBuffer::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  // The caller receives its own reference and must release it.
  device_->AddRef();
  return D3D_OK;
}

// Hands out a pointer straight into the buffer's storage, the same bytes a draw reads, so there is
// no copy back on unlock. The flags are ignored. Size 0 means the whole buffer and is accepted
// only at offset 0.
HRESULT MemVertexBuffer::Lock(UINT offset, UINT size, BYTE** data, DWORD) {
  if (!data || offset > data_.size()) return D3DERR_INVALIDCALL;
  if (size == 0 && offset != 0) return D3DERR_INVALIDCALL;
  // Subtracting is sound because the offset was already checked against the size. In a 100 byte
  // buffer, offset 60 leaves 40, so a size of 41 is refused.
  if (size != 0 && size > data_.size() - offset) return D3DERR_INVALIDCALL;
  *data = data_.data() + offset;
  // Locks are counted, so they may nest and each successful one needs its own Unlock.
  ++locks_;
  return D3D_OK;
}

HRESULT MemVertexBuffer::Unlock() {
  if (locks_ == 0) return D3DERR_INVALIDCALL;
  --locks_;
  return D3D_OK;
}

HRESULT MemVertexBuffer::GetDesc(D3DVERTEXBUFFER_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

HRESULT BackBufferSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

// ---------------------------------------------------------------- device base

D3D8DeviceBase::D3D8DeviceBase(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus,
                               DWORD behavior, const D3DPRESENT_PARAMETERS& params, const D3DCAPS8& caps)
    : d3d_(d3d), adapter_(adapter), type_(type), focus_(focus), behavior_(behavior), params_(params), caps_(caps) {
  // Keeps the Direct3D object alive as long as the device; the destructor gives this reference
  // back. The pointer may be null, in which case the queries that need it fail.
  if (d3d_) d3d_->AddRef();
  state_.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
  ResetTargets();
}

D3D8DeviceBase::~D3D8DeviceBase() {
  UnbindAll();
  ReleaseTargets();
  if (d3d_) d3d_->Release();
}

// Drops the references the shadow holds on bound resources. Pointers are cleared after release, so
// calling it again does nothing.
void D3D8DeviceBase::UnbindAll() {
  for (auto*& t : state_.textures)
    if (t) {
      t->Release();
      t = nullptr;
    }
  if (state_.stream) {
    state_.stream->Release();
    state_.stream = nullptr;
  }
  if (state_.indices) {
    state_.indices->Release();
    state_.indices = nullptr;
  }
}

// Loss is sticky. While the device is unavailable this reports lost; once it is available again it
// reports not reset, and it keeps doing so until a successful Reset clears the flag.
HRESULT D3D8DeviceBase::TestCooperativeLevel() {
  if (Unavailable()) {
    lost_ = true;
    return D3DERR_DEVICELOST;
  }
  return lost_ ? D3DERR_DEVICENOTRESET : D3D_OK;
}

HRESULT D3D8DeviceBase::GetDirect3D(IDirect3D8** d3d) {
  if (!d3d || !d3d_) return D3DERR_INVALIDCALL;
  *d3d = d3d_;
  d3d_->AddRef();
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetDeviceCaps(D3DCAPS8* caps) {
  if (!caps) return D3DERR_INVALIDCALL;
  *caps = caps_;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetDisplayMode(D3DDISPLAYMODE* mode) {
  if (!mode || !d3d_) return D3DERR_INVALIDCALL;
  // In full screen the answer comes from the presentation parameters; in a window the desktop mode
  // applies, so the adapter is asked.
  if (!params_.Windowed) {
    *mode = D3DDISPLAYMODE{params_.BackBufferWidth, params_.BackBufferHeight, params_.FullScreen_RefreshRateInHz,
                           params_.BackBufferFormat};
    return D3D_OK;
  }
  return d3d_->GetAdapterDisplayMode(adapter_, mode);
}

// Every output is optional, and null pointers are skipped rather than rejected.
HRESULT D3D8DeviceBase::GetCreationParameters(UINT* adapter, D3DDEVTYPE* type, HWND* focus, DWORD* behavior) {
  if (adapter) *adapter = adapter_;
  if (type) *type = type_;
  if (focus) *focus = focus_;
  if (behavior) *behavior = behavior_;
  return D3D_OK;
}

// Tests against the current back buffer format and windowed mode, so the answer can change after a
// Reset. No multisampling is accepted without asking the adapter.
bool D3D8DeviceBase::SupportsMultiSample(D3DMULTISAMPLE_TYPE ms) const {
  return ms == D3DMULTISAMPLE_NONE ||
         (d3d_ && SUCCEEDED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, params_.BackBufferFormat,
                                                              params_.Windowed, ms)));
}

// Judges the proposed parameters without changing the device, so Reset can refuse them with its
// state intact. A zero back buffer size is accepted only in windowed mode.
HRESULT D3D8DeviceBase::CheckParams(const D3DPRESENT_PARAMETERS& p) {
  if (p.BackBufferCount > 3) return D3DERR_INVALIDCALL;
  // Multisampling needs the discard swap effect and a type the adapter offers in that mode.
  if (p.MultiSampleType != D3DMULTISAMPLE_NONE &&
      (p.SwapEffect != D3DSWAPEFFECT_DISCARD || !d3d_ ||
       FAILED(d3d_->CheckDeviceMultiSampleType(adapter_, type_, p.BackBufferFormat, p.Windowed, p.MultiSampleType))))
    return D3DERR_INVALIDCALL;
  if (!p.Windowed && (p.BackBufferWidth == 0 || p.BackBufferHeight == 0)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// All checks come before the first change: a refused reset leaves bindings, state and the lost
// flag as they were. A successful one returns everything to defaults and closes any open scene.
HRESULT D3D8DeviceBase::Reset(D3DPRESENT_PARAMETERS* params) {
  if (!params) return D3DERR_INVALIDCALL;
  if (Unavailable()) return D3DERR_DEVICELOST;
  HRESULT hr = CheckParams(*params);
  if (FAILED(hr)) return hr;
  params_ = *params;
  // Zero back buffers is taken as a request for one. The adjusted value is copied back to the
  // caller at the end.
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  // Must precede SetDefaults, which nulls the same pointers and would otherwise leak their
  // references.
  UnbindAll();
  state_.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
  ResetTargets();
  inScene_ = false;
  lost_ = false;
  *params = params_;
  return D3D_OK;
}

// Builds a new surface object on every call, described from the current parameters, so two calls
// for the same index return different pointers. Valid indices run from 0 to the back buffer count
// minus one.
HRESULT D3D8DeviceBase::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
  if (!surface || type != D3DBACKBUFFER_TYPE_MONO || index >= params_.BackBufferCount) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC d;
  d.Format = params_.BackBufferFormat;
  d.Type = D3DRTYPE_SURFACE;
  d.Usage = D3DUSAGE_RENDERTARGET;
  d.Pool = D3DPOOL_DEFAULT;
  d.MultiSampleType = params_.MultiSampleType;
  d.Width = params_.BackBufferWidth;
  d.Height = params_.BackBufferHeight;
  bool is16 = d.Format == D3DFMT_R5G6B5 || d.Format == D3DFMT_X1R5G5B5 || d.Format == D3DFMT_A1R5G5B5;
  // The three listed 16-bit formats take 2 bytes per pixel and all others count as 4, so 640 by
  // 480 gives 614400 or 1228800 bytes.
  d.Size = d.Width * d.Height * (is16 ? 2 : 4);
  *surface = new BackBufferSurface(d);
  return D3D_OK;
}

HRESULT D3D8DeviceBase::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                           IDirect3DVertexBuffer8** buffer) {
  if (!buffer) return D3DERR_INVALIDCALL;
  *buffer = nullptr;
  // The output is already null by this point, so a caller that ignores the error does not keep a
  // stale pointer.
  if (length == 0 || pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  // A buffer with a known format must hold at least one vertex: position plus diffuse needs 16
  // bytes, so a length of 12 fails. Formats of 0 or without a computable stride skip this test.
  if (fvf && FvfStride(fvf) && length < FvfStride(fvf)) return D3DERR_INVALIDCALL;
  *buffer = new MemVertexBuffer(this, length, usage, fvf, pool);
  return D3D_OK;
}

// Scenes do not nest; a second begin without an end fails and leaves the first scene open.
HRESULT D3D8DeviceBase::BeginScene() {
  if (inScene_) return D3DERR_INVALIDCALL;
  inScene_ = true;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::EndScene() {
  if (!inScene_) return D3DERR_INVALIDCALL;
  inScene_ = false;
  return D3D_OK;
}

// Only validates the request; no pixel is touched here, and the colour and stencil values are not
// looked at. A null rectangle list is allowed when the count is zero.
HRESULT D3D8DeviceBase::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR, float z, DWORD) {
  if (count && !rects) return D3DERR_INVALIDCALL;
  if (!(flags & (D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) return D3DERR_INVALIDCALL;
  // Depth and stencil are those of the current depth-stencil surface.
  D3DSURFACE_DESC depth;
  // Also fills the description that the stencil test below reads. Any request with the stencil
  // flag passes through here first, so the format is set by then.
  if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && (!depth_ || FAILED(depth_->GetDesc(&depth))))
    return D3DERR_INVALIDCALL;
  if ((flags & D3DCLEAR_STENCIL) && !HasStencil(depth.Format)) return D3DERR_INVALIDCALL;
  // The depth value must be in range even when only the colour target is cleared.
  if (z < 0.0f || z > 1.0f) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetTransform(D3DTRANSFORMSTATETYPE s, const D3DMATRIX* m) {
  D3DMATRIX* slot = state_.Transform(s);
  if (!slot || !m) return D3DERR_INVALIDCALL;
  *slot = *m;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetTransform(D3DTRANSFORMSTATETYPE s, D3DMATRIX* m) {
  D3DMATRIX* slot = state_.Transform(s);
  if (!slot || !m) return D3DERR_INVALIDCALL;
  *m = *slot;
  return D3D_OK;
}

// Limits come from the current render target, which need not match the back buffer. On a target
// 640 wide, X 600 with width 41 is refused. A refused viewport leaves the previous one in force.
HRESULT D3D8DeviceBase::SetViewport(const D3DVIEWPORT8* v) {
  if (!v) return D3DERR_INVALIDCALL;
  if (v->X + v->Width > TargetWidth() || v->Y + v->Height > TargetHeight() ||
      v->Width == 0 || v->Height == 0 || v->MinZ < 0 || v->MaxZ > 1 || v->MinZ > v->MaxZ)
    return D3DERR_INVALIDCALL;
  state_.viewport = *v;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetViewport(D3DVIEWPORT8* v) {
  if (!v) return D3DERR_INVALIDCALL;
  *v = state_.viewport;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetMaterial(const D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  state_.material = *m;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetMaterial(D3DMATERIAL8* m) {
  if (!m) return D3DERR_INVALIDCALL;
  *m = state_.material;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetLight(DWORD index, const D3DLIGHT8* l) {
  if (!l) return D3DERR_INVALIDCALL;
  if (l->Type < D3DLIGHT_POINT || l->Type > D3DLIGHT_DIRECTIONAL || l->Range < 0) return D3DERR_INVALIDCALL;
  // A directional light with a zero vector has no direction to shine in.
  if (l->Type == D3DLIGHT_DIRECTIONAL &&
      l->Direction.x == 0 && l->Direction.y == 0 && l->Direction.z == 0)
    return D3DERR_INVALIDCALL;
  // Creates the slot when the index is new. For an existing one only the definition is replaced,
  // so a light that is on stays on.
  state_.lights[index].light = *l;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetLight(DWORD index, D3DLIGHT8* l) {
  auto it = state_.lights.find(index);
  // An index that was never set or enabled has no entry and is reported as an error rather than as
  // a default light.
  if (!l || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *l = it->second.light;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::LightEnable(DWORD index, BOOL enable) {
  auto it = state_.lights.find(index);
  if (it == state_.lights.end()) {
    // Enabling a light that was never set gives Direct3D's default light (white, down +z).
    D3DLIGHT8 def;
    def.Type = D3DLIGHT_DIRECTIONAL;
    def.Diffuse = {1, 1, 1, 0};
    def.Direction = {0, 0, 1};
    // Inserted as disabled, so the limit check below decides whether it turns on. If that check
    // refuses, the default light remains defined but off.
    it = state_.lights.emplace(index, D3DStateShadow::LightSlot{def, false}).first;
  }
  if (enable) {
    int on = 0;
    // Leaves out the light being enabled, so enabling it twice never fails by counting itself.
    // With a limit of 8, seven others on still leaves room, while eight others on is refused.
    for (auto& [i, slot] : state_.lights) on += (slot.enabled && i != index);
    if (on >= static_cast<int>(caps_.MaxActiveLights)) return D3DERR_INVALIDCALL;
  }
  it->second.enabled = enable != FALSE;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetLightEnable(DWORD index, BOOL* enable) {
  auto it = state_.lights.find(index);
  if (!enable || it == state_.lights.end()) return D3DERR_INVALIDCALL;
  *enable = it->second.enabled ? TRUE : FALSE;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
  // This check also guards the array index on the next line. The value itself is stored unchecked.
  if (!IsValidRenderState(s)) return D3DERR_INVALIDCALL;
  state_.renderStates[s] = v;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetRenderState(D3DRENDERSTATETYPE s, DWORD* v) {
  if (!v || !IsValidRenderState(s)) return D3DERR_INVALIDCALL;
  *v = state_.renderStates[s];
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetTexture(DWORD stage, IDirect3DBaseTexture8* t) {
  if (stage >= D3D_MAX_STAGES) return D3DERR_INVALIDCALL;
  // The new reference is taken before the old one is dropped: when the same texture is set again
  // and the device holds its last reference, releasing first would destroy it.
  if (t) t->AddRef();
  if (state_.textures[stage]) state_.textures[stage]->Release();
  state_.textures[stage] = t;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetTexture(DWORD stage, IDirect3DBaseTexture8** t) {
  if (!t || stage >= D3D_MAX_STAGES) return D3DERR_INVALIDCALL;
  *t = state_.textures[stage];
  // The caller gets its own reference to release. An empty stage succeeds with a null pointer.
  if (*t) (*t)->AddRef();
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD v) {
  // The name lookup serves as the range check for the type, so both indices are known to be valid
  // before the write.
  if (stage >= D3D_MAX_STAGES || !StageStateName(type)) return D3DERR_INVALIDCALL;
  state_.stageStates[stage][type] = v;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* v) {
  if (!v || stage >= D3D_MAX_STAGES || !StageStateName(type)) return D3DERR_INVALIDCALL;
  *v = state_.stageStates[stage][type];
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetVertexShader(DWORD fvf) {
  // Accepts only vertex formats whose size can be computed. Together with the default of 0, this
  // means a nonzero stored format always has a nonzero stride, which the draws rely on.
  if (!FvfStride(fvf)) return D3DERR_INVALIDCALL;
  state_.fvf = fvf;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetVertexShader(DWORD* fvf) {
  if (!fvf) return D3DERR_INVALIDCALL;
  *fvf = state_.fvf;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* b, UINT stride) {
  // Only one vertex stream is supported.
  if (stream != 0) return D3DERR_INVALIDCALL;
  // Same order as in SetTexture, so binding the current buffer again cannot destroy it. A null
  // buffer just unbinds.
  if (b) b->AddRef();
  if (state_.stream) state_.stream->Release();
  state_.stream = b;
  state_.streamStride = stride;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** b, UINT* stride) {
  if (stream != 0 || !b || !stride) return D3DERR_INVALIDCALL;
  *b = state_.stream;
  if (*b) (*b)->AddRef();
  *stride = state_.streamStride;
  return D3D_OK;
}

HRESULT D3D8DeviceBase::DrawPrimitive(D3DPRIMITIVETYPE type, UINT start, UINT count) {
  UINT n = VertexCountOf(type, count);
  if (!inScene_ || !n || !state_.fvf || !state_.stream) return D3DERR_INVALIDCALL;
  // The vertices are read directly from memory, so only buffers of this class can be drawn;
  // another implementation of the interface is refused.
  auto* vb = dynamic_cast<MemVertexBuffer*>(state_.stream);
  UINT stride = state_.streamStride;
  if (!vb || stride < FvfStride(state_.fvf)) return D3DERR_INVALIDCALL;
  // Finds the end of the last vertex, which needs only its format bytes and not a full stride.
  // With start 2, 6 vertices, stride 32 and a 24 byte format this is 7 * 32 + 24 = 248. Working in
  // 64 bits keeps start plus n from wrapping at 32.
  std::uint64_t end = (std::uint64_t(start) + n - 1) * stride + FvfStride(state_.fvf);
  if (end > vb->Size()) return D3DERR_INVALIDCALL;
  // Draw receives the primitive count, not the vertex count, and a pointer already moved to the
  // first vertex.
  return Draw(type, count, vb->Data() + std::uint64_t(start) * stride, stride);
}

HRESULT D3D8DeviceBase::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT count, const void* data, UINT stride) {
  UINT n = VertexCountOf(type, count);
  // Runs before the stream is unbound, so a refused call leaves the binding alone. The length of
  // the data cannot be checked here: the caller must supply all n vertices at the given stride.
  if (!inScene_ || !n || !data || !state_.fvf || stride < FvfStride(state_.fvf)) return D3DERR_INVALIDCALL;
  // Direct3D leaves no stream bound after a draw from user memory.
  SetStreamSource(0, nullptr, 0);
  return Draw(type, count, static_cast<const BYTE*>(data), stride);
}

// ---------------------------------------------------------------- creation

namespace {
// Null selects the GL implementation in Direct3DCreate8.
Direct3DFactory g_factory = nullptr;
}
IDirect3D8* CreateGLDirect3D8();  // d3d8_gl_object.cpp

// Affects only later calls to Direct3DCreate8; objects already created are untouched. Passing null
// restores the default.
void SetDirect3DFactoryForTesting(Direct3DFactory factory) { g_factory = factory; }

IDirect3D8* Direct3DCreate8(UINT sdkVersion) {
  // A caller built against a different SDK version gets null, before any factory runs.
  if (sdkVersion != D3D_SDK_VERSION) return nullptr;
  return g_factory ? g_factory() : CreateGLDirect3D8();
}
