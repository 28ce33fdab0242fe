// The Direct3D 8 object and device on OpenGL 2.1 fixed function (compatibility profile).
//
// The device renders into a framebuffer object of the back buffer's size; Present scales it to
// the window (full screen: SDL desktop full screen, letterboxed with the aspect kept). D3D
// matrices go to OpenGL as they are; the 0..1 clip depth is folded into the projection.
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_gl_bump.h"
#include "platform/d3d8/d3d8_texture.h"
#include "platform/win32/win32.h"

namespace {

// ---------------------------------------------------------------- GL entry points past 1.3
struct GLExt {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC RenderbufferStorageMultisample = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;
  PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
  decltype(&::glActiveTexture) ActiveTexture = nullptr;
  decltype(&::glClientActiveTexture) ClientActiveTexture = nullptr;
  decltype(&::glMultiTexCoord4f) MultiTexCoord4f = nullptr;

  bool Load() {
    auto get = [](const char* n) { return SDL_GL_GetProcAddress(n); };
    GenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(get("glGenFramebuffers"));
    DeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(get("glDeleteFramebuffers"));
    BindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(get("glBindFramebuffer"));
    FramebufferRenderbuffer = reinterpret_cast<PFNGLFRAMEBUFFERRENDERBUFFERPROC>(get("glFramebufferRenderbuffer"));
    CheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(get("glCheckFramebufferStatus"));
    GenRenderbuffers = reinterpret_cast<PFNGLGENRENDERBUFFERSPROC>(get("glGenRenderbuffers"));
    DeleteRenderbuffers = reinterpret_cast<PFNGLDELETERENDERBUFFERSPROC>(get("glDeleteRenderbuffers"));
    BindRenderbuffer = reinterpret_cast<PFNGLBINDRENDERBUFFERPROC>(get("glBindRenderbuffer"));
    RenderbufferStorage = reinterpret_cast<PFNGLRENDERBUFFERSTORAGEPROC>(get("glRenderbufferStorage"));
    RenderbufferStorageMultisample =
        reinterpret_cast<PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC>(get("glRenderbufferStorageMultisample"));
    FramebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(get("glFramebufferTexture2D"));
    BlitFramebuffer = reinterpret_cast<PFNGLBLITFRAMEBUFFERPROC>(get("glBlitFramebuffer"));
    BlendEquation = reinterpret_cast<PFNGLBLENDEQUATIONPROC>(get("glBlendEquation"));
    ActiveTexture = reinterpret_cast<decltype(&::glActiveTexture)>(get("glActiveTexture"));
    ClientActiveTexture = reinterpret_cast<decltype(&::glClientActiveTexture)>(get("glClientActiveTexture"));
    MultiTexCoord4f = reinterpret_cast<decltype(&::glMultiTexCoord4f)>(get("glMultiTexCoord4f"));
    return GenFramebuffers && DeleteFramebuffers && BindFramebuffer && FramebufferRenderbuffer &&
           CheckFramebufferStatus && GenRenderbuffers && DeleteRenderbuffers && BindRenderbuffer &&
           RenderbufferStorage && RenderbufferStorageMultisample && FramebufferTexture2D && BlitFramebuffer && BlendEquation && ActiveTexture && ClientActiveTexture &&
           MultiTexCoord4f;
  }
};

// ---------------------------------------------------------------- value mapping
void ColorToFloats(D3DCOLOR c, float out[4]) {
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

GLenum CmpFunc(DWORD f) {
  switch (f) {
    case D3DCMP_NEVER: return GL_NEVER;
    case D3DCMP_LESS: return GL_LESS;
    case D3DCMP_EQUAL: return GL_EQUAL;
    case D3DCMP_LESSEQUAL: return GL_LEQUAL;
    case D3DCMP_GREATER: return GL_GREATER;
    case D3DCMP_NOTEQUAL: return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL: return GL_GEQUAL;
    default: return GL_ALWAYS;
  }
}

GLenum BlendFactor(DWORD b) {
  switch (b) {
    case D3DBLEND_ZERO: return GL_ZERO;
    case D3DBLEND_ONE: return GL_ONE;
    case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
  }
}

GLenum StencilOp(DWORD op) {
  switch (op) {
    case D3DSTENCILOP_ZERO: return GL_ZERO;
    case D3DSTENCILOP_REPLACE: return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT: return GL_INCR;
    case D3DSTENCILOP_DECRSAT: return GL_DECR;
    case D3DSTENCILOP_INVERT: return GL_INVERT;
    case D3DSTENCILOP_INCR: return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

GLenum PrimitiveMode(D3DPRIMITIVETYPE t) {
  switch (t) {
    case D3DPT_POINTLIST: return GL_POINTS;
    case D3DPT_LINELIST: return GL_LINES;
    case D3DPT_LINESTRIP: return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
    default: return GL_TRIANGLE_FAN;
  }
}

GLenum AddressMode(DWORD a) {
  switch (a) {
    case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
    case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    default: return GL_REPEAT;
  }
}

D3DFORMAT FormatOfBits(int bpp) {
  if (bpp == 15) return D3DFMT_X1R5G5B5;
  if (bpp == 16) return D3DFMT_R5G6B5;
  if (bpp == 24 || bpp == 32) return D3DFMT_X8R8G8B8;  // a 24-bit desktop counts as 32 bits
  return D3DFMT_UNKNOWN;
}

bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5; }
bool IsOurDepthFormat(D3DFORMAT f) { return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8; }

D3DCAPS8 GLCaps() {
  D3DCAPS8 c;
  c.DeviceType = D3DDEVTYPE_HAL;
  c.Caps2 = D3DCAPS2_CANRENDERWINDOWED;
  c.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
  c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                        D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
  c.RasterCaps = D3DPRASTERCAPS_DITHER | D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX |
                 D3DPRASTERCAPS_FOGTABLE | D3DPRASTERCAPS_ZFOG | D3DPRASTERCAPS_ZBIAS;
  c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;
  c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;
  c.TextureOpCaps = D3DTEXOPCAPS_DISABLE | D3DTEXOPCAPS_SELECTARG1 | D3DTEXOPCAPS_SELECTARG2 |
                    D3DTEXOPCAPS_MODULATE | D3DTEXOPCAPS_MODULATE2X | D3DTEXOPCAPS_MODULATE4X |
                    D3DTEXOPCAPS_ADD | D3DTEXOPCAPS_ADDSIGNED | D3DTEXOPCAPS_ADDSIGNED2X |
                    D3DTEXOPCAPS_SUBTRACT | D3DTEXOPCAPS_BLENDDIFFUSEALPHA |
                    D3DTEXOPCAPS_BLENDTEXTUREALPHA | D3DTEXOPCAPS_BLENDFACTORALPHA |
                    D3DTEXOPCAPS_BLENDCURRENTALPHA | D3DTEXOPCAPS_DOTPRODUCT3;
  c.StencilCaps = 0xFF;
  c.MaxTextureWidth = c.MaxTextureHeight = 2048;
  c.MaxTextureBlendStages = 8;
  c.MaxSimultaneousTextures = 8;
  c.MaxActiveLights = 8;
  c.MaxPointSize = 64;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  return c;
}

// ---------------------------------------------------------------- multisampling
int g_maxSamples = -1;  // GL_MAX_SAMPLES, once known

// GL_MAX_SAMPLES of this OpenGL implementation; before any device exists it is read from a
// hidden window's context.
int MaxSamples() {
  if (g_maxSamples >= 0) return g_maxSamples;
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

// ---------------------------------------------------------------- the device
class GLDevice : public D3D8DeviceBase {
 public:
  using D3D8DeviceBase::D3D8DeviceBase;
  ~GLDevice() override;
  HRESULT Init();

  HRESULT Reset(D3DPRESENT_PARAMETERS* params) override;
  HRESULT Present(const RECT* src, const RECT* dst, HWND overrideWnd, const void* dirty) override;
  HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT SetViewport(const D3DVIEWPORT8* viewport) override;

 protected:
  HRESULT BindTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) override;
  DepthStencilSurface* NewDepthSurface(const D3DSURFACE_DESC& desc) override;
  bool Unavailable() override;
  HRESULT CheckParams(const D3DPRESENT_PARAMETERS& params) override;
  HRESULT Draw(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* data, UINT stride) override;
  HRESULT DrawIndexed(D3DPRIMITIVETYPE type, UINT primitiveCount, const BYTE* vertices, UINT stride,
                      UINT vertexCount, const BYTE* indices, UINT indexSize) override;
  IDirect3DTexture8* NewTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                D3DPOOL pool) override {
    return NewGLTexture(link_, this, width, height, levels, usage, format, pool);
  }

 private:
  void SetupDraw(const BYTE* data, UINT stride, UINT vertexCount);
  std::vector<float> tlPositions_;  // pre-transformed positions of the draw being set up
  void MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
  // A full-screen device is lost as soon as its window is minimised, even between two frames.
  static int SDLCALL WatchWindow(void* self, SDL_Event* e);
  bool watching_ = false;
  HRESULT ApplyPresentation();
  bool CreateTarget(UINT w, UINT h, GLsizei samples);
  void DestroyTarget();
  void BindBackBuffer(bool withDepth);
  void ApplyAllStates();
  void ApplyRenderState(DWORD s, DWORD v);
  void ApplyViewport();
  void ApplyStages(bool tl, UINT texCount, const UINT* texSizes);
  void ApplyLights();
  void ApplyMaterial(bool hasDiffuse);
  HWND hwnd_ = nullptr;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  GLExt gl_;
  GLuint fbo_ = 0, colorRb_ = 0, depthRb_ = 0;
  UINT targetW_ = 0, targetH_ = 0;  // the back buffer
  GLsizei samples_ = 0;             // of the back buffer; a multisampled one is resolved here:
  GLuint resolveFbo_ = 0, resolveRb_ = 0;
  // Render-target textures are drawn through rtFbo_. Their rows run top first like every
  // texture of this device, so drawing into one flips y (and with it the winding).
  GLuint rtFbo_ = 0;
  bool flipY_ = false;
  bool backDepthAttached_ = true;
  UINT drawH_ = 0;  // height of the current target
  BumpProgram bump_;
  bool bumpActive_ = false;
  GLuint white_ = 0;
  int units_ = 1;
  std::shared_ptr<GLContextLink> link_ = std::make_shared<GLContextLink>();
};

int SDLCALL GLDevice::WatchWindow(void* self, SDL_Event* e) {
  auto* d = static_cast<GLDevice*>(self);
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_MINIMIZED && d->window_ &&
      e->window.windowID == SDL_GetWindowID(d->window_) && !d->params_.Windowed)
    d->lost_ = true;
  return 1;
}

GLDevice::~GLDevice() {
  if (watching_) SDL_DelEventWatch(WatchWindow, this);
  if (context_) {
    MakeCurrent();
    DestroyTarget();
    bump_.Destroy();
    if (white_) glDeleteTextures(1, &white_);
    SDL_GL_MakeCurrent(window_, nullptr);
    link_->alive = false;  // textures still alive lose their objects with the context
    SDL_GL_DeleteContext(context_);
  }
  if (window_ && !params_.Windowed) SDL_SetWindowFullscreen(window_, 0);
  if (hwnd_) win32::SetLogicalClientSize(hwnd_, 0, 0);
}

HRESULT GLDevice::CheckParams(const D3DPRESENT_PARAMETERS& p) {
  HRESULT hr = D3D8DeviceBase::CheckParams(p);
  if (FAILED(hr)) return hr;
  if (p.EnableAutoDepthStencil && !IsOurDepthFormat(p.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
  HWND w = p.hDeviceWindow ? p.hDeviceWindow : focus_;
  if (!win32::SdlWindow(w)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

bool GLDevice::Unavailable() {
  if (params_.Windowed || !window_) return false;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

HRESULT GLDevice::ApplyPresentation() {
  hwnd_ = params_.hDeviceWindow ? params_.hDeviceWindow : focus_;
  window_ = win32::SdlWindow(hwnd_);
  if (!window_) return D3DERR_INVALIDCALL;
  link_->window = window_;
  if (params_.Windowed) {
    SDL_SetWindowFullscreen(window_, 0);
    win32::SetLogicalClientSize(hwnd_, 0, 0);
    RECT rc;
    GetClientRect(hwnd_, &rc);
    if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(rc.right);
    if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(rc.bottom);
    D3DDISPLAYMODE desk;
    if (params_.BackBufferFormat == D3DFMT_UNKNOWN && SUCCEEDED(d3d_->GetAdapterDisplayMode(adapter_, &desk)))
      params_.BackBufferFormat = desk.Format;
  } else {
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
      // Cover the display first: without a window manager the full-screen request alone does not
      // move or resize the window.
      SDL_Rect b;
      int display = SDL_GetWindowDisplayIndex(window_);
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &b) == 0) {
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, b.x, b.y);
        SDL_SetWindowSize(window_, b.w, b.h);
      }
    }
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return D3DERR_NOTAVAILABLE;
    win32::SetLogicalClientSize(hwnd_, static_cast<int>(params_.BackBufferWidth), static_cast<int>(params_.BackBufferHeight));
  }
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  MakeCurrent();
  SDL_GL_SetSwapInterval(params_.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  if (!CreateTarget(params_.BackBufferWidth, params_.BackBufferHeight, static_cast<GLsizei>(params_.MultiSampleType)))
    return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

HRESULT GLDevice::Init() {
  HRESULT hr = CheckParams(params_);
  if (FAILED(hr)) return hr;
  hwnd_ = params_.hDeviceWindow ? params_.hDeviceWindow : focus_;
  window_ = win32::SdlWindow(hwnd_);
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) return D3DERR_NOTAVAILABLE;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  MakeCurrent();
  link_->window = window_;
  link_->context = context_;
  if (!gl_.Load()) return D3DERR_NOTAVAILABLE;
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  units_ = std::clamp<int>(units, 1, static_cast<int>(D3D_MAX_STAGES));
  caps_.MaxSimultaneousTextures = caps_.MaxTextureBlendStages = static_cast<DWORD>(units_);
  GLint maxTex = 2048;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  caps_.MaxTextureWidth = caps_.MaxTextureHeight = static_cast<DWORD>(maxTex);
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  g_maxSamples = std::max(0, samples);
  // The bump-environment-map stage exists only when its program compiles.
  if (bump_.Compile()) caps_.TextureOpCaps |= D3DTEXOPCAPS_BUMPENVMAP;

  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

  hr = ApplyPresentation();
  if (FAILED(hr)) return hr;
  state_.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
  ResetTargets();
  ApplyAllStates();
  SDL_AddEventWatch(WatchWindow, this);
  watching_ = true;
  return D3D_OK;
}

bool GLDevice::CreateTarget(UINT w, UINT h, GLsizei samples) {
  if (fbo_ && w == targetW_ && h == targetH_ && samples == samples_) {
    BindBackBuffer(true);
    return true;
  }
  DestroyTarget();
  auto storage = [&](GLenum format) {
    if (samples > 0)
      gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    else
      gl_.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
  };
  gl_.GenFramebuffers(1, &fbo_);
  gl_.GenRenderbuffers(1, &colorRb_);
  gl_.GenRenderbuffers(1, &depthRb_);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, colorRb_);
  storage(GL_RGBA8);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, depthRb_);
  storage(GL_DEPTH24_STENCIL8);
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (ok && samples > 0) {
    gl_.GenFramebuffers(1, &resolveFbo_);
    gl_.GenRenderbuffers(1, &resolveRb_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    gl_.BindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  }
  if (!ok) {
    DestroyTarget();
    return false;
  }
  targetW_ = w;
  targetH_ = h;
  samples_ = samples;
  drawH_ = h;
  flipY_ = false;
  backDepthAttached_ = true;
  // A new back buffer starts black, with depth 1 and stencil 0.
  glDisable(GL_SCISSOR_TEST);
  glColorMask(1, 1, 1, 1);
  glDepthMask(1);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

void GLDevice::DestroyTarget() {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (rtFbo_) gl_.DeleteFramebuffers(1, &rtFbo_);
  if (resolveFbo_) gl_.DeleteFramebuffers(1, &resolveFbo_);
  if (resolveRb_) gl_.DeleteRenderbuffers(1, &resolveRb_);
  rtFbo_ = resolveFbo_ = resolveRb_ = 0;
  if (!fbo_) return;
  gl_.DeleteFramebuffers(1, &fbo_);
  gl_.DeleteRenderbuffers(1, &colorRb_);
  gl_.DeleteRenderbuffers(1, &depthRb_);
  fbo_ = colorRb_ = depthRb_ = 0;
  targetW_ = targetH_ = 0;
  samples_ = 0;
}

void GLDevice::BindBackBuffer(bool withDepth) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (withDepth != backDepthAttached_) {
    GLuint rb = withDepth ? depthRb_ : 0;
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, rb);
    backDepthAttached_ = withDepth;
  }
  drawH_ = targetH_;
  flipY_ = false;
}

// A depth-stencil surface of its own: one renderbuffer, deleted with the surface.
class GLDepthSurface : public DepthStencilSurface {
 public:
  GLDepthSurface(const D3DSURFACE_DESC& d, const std::shared_ptr<GLContextLink>& link, GLuint rb,
                 PFNGLDELETERENDERBUFFERSPROC del)
      : DepthStencilSurface(d, false), link_(link), rb_(rb), delete_(del) {}
  ~GLDepthSurface() override {
    if (rb_ && link_->alive) {
      SDL_GL_MakeCurrent(static_cast<SDL_Window*>(link_->window), static_cast<SDL_GLContext>(link_->context));
      delete_(1, &rb_);
    }
  }
  unsigned GLRenderbuffer() override { return link_->alive ? rb_ : 0; }

 private:
  std::shared_ptr<GLContextLink> link_;
  GLuint rb_;
  PFNGLDELETERENDERBUFFERSPROC delete_;
};

DepthStencilSurface* GLDevice::NewDepthSurface(const D3DSURFACE_DESC& d) {
  MakeCurrent();
  while (glGetError() != GL_NO_ERROR) {}
  GLuint rb = 0;
  gl_.GenRenderbuffers(1, &rb);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, rb);
  GLenum format = d.Format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16 : d.Format == D3DFMT_D24X8 ? GL_DEPTH_COMPONENT24
                                                                                         : GL_DEPTH24_STENCIL8;
  auto n = static_cast<GLsizei>(d.MultiSampleType);
  if (n > 0)
    gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height));
  else
    gl_.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height));
  gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
  if (glGetError() != GL_NO_ERROR) {
    gl_.DeleteRenderbuffers(1, &rb);
    return nullptr;
  }
  return new GLDepthSurface(d, link_, rb, gl_.DeleteRenderbuffers);
}

HRESULT GLDevice::BindTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  MakeCurrent();
  auto* ds = static_cast<DepthStencilSurface*>(depth);  // checked by the caller
  D3DSURFACE_DESC td;
  target->GetDesc(&td);
  if (dynamic_cast<BackBufferSurface*>(target)) {
    // The back buffer draws with its own depth-stencil buffer or with none.
    if (ds && !ds->Automatic()) return D3DERR_INVALIDCALL;
    BindBackBuffer(ds != nullptr);
  } else {
    auto* level = static_cast<TextureLevelSurface*>(target);
    GLuint tex = level->Texture()->GLTextureName();
    GLuint rb = ds ? (ds->Automatic() ? depthRb_ : ds->GLRenderbuffer()) : 0;
    if (!tex || (ds && !rb)) return D3DERR_INVALIDCALL;
    if (!rtFbo_) gl_.GenFramebuffers(1, &rtFbo_);
    gl_.BindFramebuffer(GL_FRAMEBUFFER, rtFbo_);
    gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    bool stencil = ds && HasStencil(ds->Desc().Format);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? rb : 0);
    if (gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      // Back to what was bound: the current target is unchanged.
      IDirect3DSurface8* cur = CurrentTarget();
      auto* curLevel = dynamic_cast<TextureLevelSurface*>(cur);
      if (!curLevel) BindBackBuffer(backDepthAttached_);
      return D3DERR_INVALIDCALL;
    }
    drawH_ = td.Height;
    flipY_ = true;
  }
  ApplyViewport();
  ApplyRenderState(D3DRS_CULLMODE, state_.renderStates[D3DRS_CULLMODE]);
  return D3D_OK;
}

HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* params) {
  HRESULT hr = D3D8DeviceBase::Reset(params);
  if (FAILED(hr)) return hr;
  hr = ApplyPresentation();
  if (FAILED(hr)) {
    lost_ = true;  // the device stays unusable until a reset succeeds
    return hr;
  }
  state_.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
  ResetTargets();
  ApplyAllStates();
  *params = params_;
  return D3D_OK;
}

HRESULT GLDevice::Present(const RECT*, const RECT*, HWND, const void*) {
  if (Unavailable() || lost_) return D3DERR_DEVICELOST;
  MakeCurrent();
  int W = 0, H = 0;
  SDL_GL_GetDrawableSize(window_, &W, &H);
  int dx = 0, dy = 0, dw = W, dh = H;
  if (!params_.Windowed) {
    int ww, wh;
    SDL_GetWindowSize(window_, &ww, &wh);
    win32::LogicalViewport(hwnd_, &dx, &dy, &dw, &dh);
    if (ww > 0 && wh > 0 && (ww != W || wh != H)) {  // drawable in pixels, window in screen units
      dx = dx * W / ww; dw = dw * W / ww; dy = dy * H / wh; dh = dh * H / wh;
    }
  }
  glDisable(GL_SCISSOR_TEST);
  glColorMask(1, 1, 1, 1);
  GLuint source = fbo_;
  if (samples_ > 0) {
    // A multisampled back buffer is resolved first: a scaling blit cannot read samples.
    gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFbo_);
    gl_.BlitFramebuffer(0, 0, static_cast<GLint>(targetW_), static_cast<GLint>(targetH_), 0, 0,
                        static_cast<GLint>(targetW_), static_cast<GLint>(targetH_), GL_COLOR_BUFFER_BIT, GL_NEAREST);
    source = resolveFbo_;
  }
  gl_.BindFramebuffer(GL_READ_FRAMEBUFFER, source);
  gl_.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  if (dw != W || dh != H) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  bool same = dw == static_cast<int>(targetW_) && dh == static_cast<int>(targetH_);
  gl_.BlitFramebuffer(0, 0, static_cast<GLint>(targetW_), static_cast<GLint>(targetH_), dx, H - dy - dh, dx + dw,
                      H - dy, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  // Drawing goes on into the current target.
  if (flipY_) gl_.BindFramebuffer(GL_FRAMEBUFFER, rtFbo_);
  else gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  DWORD m = state_.renderStates[D3DRS_COLORWRITEENABLE];
  glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
  return D3D_OK;
}

HRESULT GLDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
  HRESULT hr = D3D8DeviceBase::Clear(count, rects, flags, color, z, stencil);
  if (FAILED(hr)) return hr;
  MakeCurrent();
  GLbitfield bits = 0;
  if (flags & D3DCLEAR_TARGET) bits |= GL_COLOR_BUFFER_BIT;
  if (flags & D3DCLEAR_ZBUFFER) bits |= GL_DEPTH_BUFFER_BIT;
  if (flags & D3DCLEAR_STENCIL) bits |= GL_STENCIL_BUFFER_BIT;
  float c[4];
  ColorToFloats(color, c);
  glClearColor(c[0], c[1], c[2], c[3]);
  glClearDepth(z);
  glClearStencil(static_cast<GLint>(stencil & 0xFF));
  glColorMask(1, 1, 1, 1);
  glDepthMask(1);
  glStencilMask(0xFF);
  glEnable(GL_SCISSOR_TEST);
  const D3DVIEWPORT8& v = state_.viewport;
  auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    x1 = std::max<LONG>(x1, static_cast<LONG>(v.X));
    y1 = std::max<LONG>(y1, static_cast<LONG>(v.Y));
    x2 = std::min<LONG>(x2, static_cast<LONG>(v.X + v.Width));
    y2 = std::min<LONG>(y2, static_cast<LONG>(v.Y + v.Height));
    if (x2 <= x1 || y2 <= y1) return;
    glScissor(x1, flipY_ ? y1 : static_cast<GLint>(drawH_) - y2, x2 - x1, y2 - y1);
    glClear(bits);
  };
  if (count == 0) clearRect(0, 0, static_cast<LONG>(TargetWidth()), static_cast<LONG>(TargetHeight()));
  for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  glDisable(GL_SCISSOR_TEST);
  ApplyRenderState(D3DRS_COLORWRITEENABLE, state_.renderStates[D3DRS_COLORWRITEENABLE]);
  ApplyRenderState(D3DRS_ZWRITEENABLE, state_.renderStates[D3DRS_ZWRITEENABLE]);
  ApplyRenderState(D3DRS_STENCILWRITEMASK, state_.renderStates[D3DRS_STENCILWRITEMASK]);
  return D3D_OK;
}

HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE s, DWORD v) {
  HRESULT hr = D3D8DeviceBase::SetRenderState(s, v);
  if (SUCCEEDED(hr)) {
    MakeCurrent();
    ApplyRenderState(s, v);
  }
  return hr;
}

HRESULT GLDevice::SetViewport(const D3DVIEWPORT8* v) {
  HRESULT hr = D3D8DeviceBase::SetViewport(v);
  if (SUCCEEDED(hr)) {
    MakeCurrent();
    ApplyViewport();
  }
  return hr;
}

void GLDevice::ApplyViewport() {
  const D3DVIEWPORT8& v = state_.viewport;
  glViewport(static_cast<GLint>(v.X), flipY_ ? static_cast<GLint>(v.Y) : static_cast<GLint>(drawH_) - static_cast<GLint>(v.Y + v.Height),
             static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
  glDepthRange(v.MinZ, v.MaxZ);
}

void GLDevice::ApplyAllStates() {
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glHint(GL_FOG_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s)
    if (IsValidRenderState(s)) ApplyRenderState(s, state_.renderStates[s]);
  ApplyViewport();
}

void GLDevice::ApplyRenderState(DWORD s, DWORD v) {
  const DWORD* rs = state_.renderStates;
  auto enable = [](GLenum cap, bool on) { on ? glEnable(cap) : glDisable(cap); };
  switch (s) {
    case D3DRS_ZENABLE: enable(GL_DEPTH_TEST, v != D3DZB_FALSE); break;
    case D3DRS_ZWRITEENABLE: glDepthMask(v ? GL_TRUE : GL_FALSE); break;
    case D3DRS_ZFUNC: glDepthFunc(CmpFunc(v)); break;
    case D3DRS_FILLMODE:
      glPolygonMode(GL_FRONT_AND_BACK, v == D3DFILL_POINT ? GL_POINT : v == D3DFILL_WIREFRAME ? GL_LINE : GL_FILL);
      break;
    case D3DRS_SHADEMODE: glShadeModel(v == D3DSHADE_FLAT ? GL_FLAT : GL_SMOOTH); break;
    case D3DRS_ALPHATESTENABLE: enable(GL_ALPHA_TEST, v != 0); break;
    case D3DRS_ALPHAREF:
    case D3DRS_ALPHAFUNC:
      glAlphaFunc(CmpFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
      break;
    case D3DRS_ALPHABLENDENABLE: enable(GL_BLEND, v != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: {
      DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      if (src == D3DBLEND_BOTHSRCALPHA) {
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        glBlendFunc(GL_ONE_MINUS_SRC_ALPHA, GL_SRC_ALPHA);
      } else {
        glBlendFunc(BlendFactor(src), BlendFactor(dst));
      }
      break;
    }
    case D3DRS_BLENDOP: {
      GLenum eq = GL_FUNC_ADD;
      if (v == D3DBLENDOP_SUBTRACT) eq = GL_FUNC_SUBTRACT;
      else if (v == D3DBLENDOP_REVSUBTRACT) eq = GL_FUNC_REVERSE_SUBTRACT;
      else if (v == D3DBLENDOP_MIN) eq = GL_MIN;
      else if (v == D3DBLENDOP_MAX) eq = GL_MAX;
      gl_.BlendEquation(eq);
      break;
    }
    case D3DRS_CULLMODE:
      if (v == D3DCULL_NONE) {
        glDisable(GL_CULL_FACE);
      } else {
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glFrontFace((v == D3DCULL_CCW) != flipY_ ? GL_CW : GL_CCW);
      }
      break;
    case D3DRS_DITHERENABLE: enable(GL_DITHER, v != 0); break;
    case D3DRS_FOGENABLE: enable(GL_FOG, v != 0); break;
    case D3DRS_FOGCOLOR: {
      float c[4];
      ColorToFloats(v, c);
      glFogfv(GL_FOG_COLOR, c);
      break;
    }
    case D3DRS_FOGSTART: glFogf(GL_FOG_START, DwordToFloat(v)); break;
    case D3DRS_FOGEND: glFogf(GL_FOG_END, DwordToFloat(v)); break;
    case D3DRS_FOGDENSITY: glFogf(GL_FOG_DENSITY, DwordToFloat(v)); break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: {
      DWORD mode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
      glFogi(GL_FOG_MODE, mode == D3DFOG_EXP ? GL_EXP : mode == D3DFOG_EXP2 ? GL_EXP2 : GL_LINEAR);
      break;
    }
    case D3DRS_AMBIENT: {
      float c[4];
      ColorToFloats(v, c);
      glLightModelfv(GL_LIGHT_MODEL_AMBIENT, c);
      break;
    }
    case D3DRS_LOCALVIEWER: glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v ? 1 : 0); break;
    case D3DRS_NORMALIZENORMALS: enable(GL_NORMALIZE, v != 0); break;
    case D3DRS_STENCILENABLE: enable(GL_STENCIL_TEST, v != 0); break;
    case D3DRS_STENCILFUNC:
    case D3DRS_STENCILREF:
    case D3DRS_STENCILMASK:
      glStencilFunc(CmpFunc(rs[D3DRS_STENCILFUNC]), static_cast<GLint>(rs[D3DRS_STENCILREF] & 0xFF),
                    rs[D3DRS_STENCILMASK]);
      break;
    case D3DRS_STENCILWRITEMASK: glStencilMask(v); break;
    case D3DRS_STENCILFAIL:
    case D3DRS_STENCILZFAIL:
    case D3DRS_STENCILPASS:
      glStencilOp(StencilOp(rs[D3DRS_STENCILFAIL]), StencilOp(rs[D3DRS_STENCILZFAIL]), StencilOp(rs[D3DRS_STENCILPASS]));
      break;
    case D3DRS_COLORWRITEENABLE: glColorMask(v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1); break;
    case D3DRS_ZBIAS:
      enable(GL_POLYGON_OFFSET_FILL, v != 0);
      glPolygonOffset(0.0f, -static_cast<float>(v));
      break;
    case D3DRS_POINTSIZE: glPointSize(std::max(1.0f, DwordToFloat(v))); break;
    case D3DRS_MULTISAMPLEANTIALIAS: enable(GL_MULTISAMPLE, v != 0); break;
    default:
      // Lighting, material sources, the texture factor and the specular switch are applied per
      // draw; the remaining states have no OpenGL counterpart and live in the shadow only.
      break;
  }
}

void GLDevice::ApplyLights() {
  for (int k = 0; k < 8; ++k) glDisable(GL_LIGHT0 + k);
  int k = 0;
  for (auto& [index, slot] : state_.lights) {
    if (!slot.enabled || k >= 8) continue;
    const D3DLIGHT8& l = slot.light;
    GLenum L = GL_LIGHT0 + k++;
    glLightfv(L, GL_DIFFUSE, &l.Diffuse.r);
    glLightfv(L, GL_SPECULAR, &l.Specular.r);
    glLightfv(L, GL_AMBIENT, &l.Ambient.r);
    if (l.Type == D3DLIGHT_DIRECTIONAL) {
      float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
      glLightfv(L, GL_POSITION, pos);
      glLightf(L, GL_SPOT_CUTOFF, 180);
      glLightf(L, GL_CONSTANT_ATTENUATION, 1);
      glLightf(L, GL_LINEAR_ATTENUATION, 0);
      glLightf(L, GL_QUADRATIC_ATTENUATION, 0);
    } else {
      float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
      glLightfv(L, GL_POSITION, pos);
      bool none = l.Attenuation0 == 0 && l.Attenuation1 == 0 && l.Attenuation2 == 0;
      glLightf(L, GL_CONSTANT_ATTENUATION, none ? 1 : l.Attenuation0);
      glLightf(L, GL_LINEAR_ATTENUATION, l.Attenuation1);
      glLightf(L, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
      if (l.Type == D3DLIGHT_SPOT) {
        glLightfv(L, GL_SPOT_DIRECTION, &l.Direction.x);
        glLightf(L, GL_SPOT_CUTOFF, std::clamp(l.Phi * 0.5f * 180.0f / 3.14159265f, 0.0f, 90.0f));
        glLightf(L, GL_SPOT_EXPONENT, std::clamp(l.Falloff, 0.0f, 128.0f));
      } else {
        glLightf(L, GL_SPOT_CUTOFF, 180);
      }
    }
    glEnable(L);
  }
}

void GLDevice::ApplyMaterial(bool hasDiffuse) {
  const DWORD* rs = state_.renderStates;
  const D3DMATERIAL8& m = state_.material;
  glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
  const float none[4] = {0, 0, 0, 0};
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
  if (rs[D3DRS_COLORVERTEX] && hasDiffuse) {
    bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    if (diffuse || ambient) {
      glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE : diffuse ? GL_DIFFUSE : GL_AMBIENT);
      glEnable(GL_COLOR_MATERIAL);
    }
  }
}

GLenum CombineSource(DWORD arg, DWORD stage) {
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: return GL_PRIMARY_COLOR;
    case D3DTA_CURRENT: return stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS;
    case D3DTA_TEXTURE: return GL_TEXTURE;
    case D3DTA_TFACTOR: return GL_CONSTANT;
    default: return GL_PRIMARY_COLOR;  // specular and temp have no combiner source
  }
}

GLenum ColorOperand(DWORD arg) {
  bool inv = arg & D3DTA_COMPLEMENT, alpha = arg & D3DTA_ALPHAREPLICATE;
  if (alpha) return inv ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA;
  return inv ? GL_ONE_MINUS_SRC_COLOR : GL_SRC_COLOR;
}

GLenum AlphaOperand(DWORD arg) { return (arg & D3DTA_COMPLEMENT) ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA; }

// One combiner (colour or alpha) of a stage.
void SetCombiner(bool alpha, DWORD op, DWORD a1, DWORD a2, DWORD stage) {
  GLenum combine = alpha ? GL_COMBINE_ALPHA : GL_COMBINE_RGB;
  const GLenum src[3] = {GLenum(alpha ? GL_SRC0_ALPHA : GL_SRC0_RGB), GLenum(alpha ? GL_SRC1_ALPHA : GL_SRC1_RGB),
                         GLenum(alpha ? GL_SRC2_ALPHA : GL_SRC2_RGB)};
  const GLenum opnd[3] = {GLenum(alpha ? GL_OPERAND0_ALPHA : GL_OPERAND0_RGB),
                          GLenum(alpha ? GL_OPERAND1_ALPHA : GL_OPERAND1_RGB),
                          GLenum(alpha ? GL_OPERAND2_ALPHA : GL_OPERAND2_RGB)};
  auto arg = [&](int i, DWORD a) {
    glTexEnvi(GL_TEXTURE_ENV, src[i], static_cast<GLint>(CombineSource(a, stage)));
    glTexEnvi(GL_TEXTURE_ENV, opnd[i], static_cast<GLint>(alpha ? AlphaOperand(a) : ColorOperand(a)));
  };
  auto blend = [&](GLenum third, bool invert) {
    glTexEnvi(GL_TEXTURE_ENV, combine, GL_INTERPOLATE);
    arg(0, a1);
    arg(1, a2);
    glTexEnvi(GL_TEXTURE_ENV, src[2], static_cast<GLint>(third));
    glTexEnvi(GL_TEXTURE_ENV, opnd[2], invert ? GL_ONE_MINUS_SRC_ALPHA : GL_SRC_ALPHA);
  };
  float scale = 1;
  switch (op) {
    case D3DTOP_SELECTARG2: glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE); arg(0, a2); break;
    case D3DTOP_MODULATE4X: scale = 4; [[fallthrough]];
    case D3DTOP_MODULATE2X: if (scale == 1) scale = 2; [[fallthrough]];
    case D3DTOP_MODULATE: glTexEnvi(GL_TEXTURE_ENV, combine, GL_MODULATE); arg(0, a1); arg(1, a2); break;
    case D3DTOP_ADD: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD); arg(0, a1); arg(1, a2); break;
    case D3DTOP_ADDSIGNED2X: scale = 2; [[fallthrough]];
    case D3DTOP_ADDSIGNED: glTexEnvi(GL_TEXTURE_ENV, combine, GL_ADD_SIGNED); arg(0, a1); arg(1, a2); break;
    case D3DTOP_SUBTRACT: glTexEnvi(GL_TEXTURE_ENV, combine, GL_SUBTRACT); arg(0, a1); arg(1, a2); break;
    case D3DTOP_BLENDDIFFUSEALPHA: blend(GL_PRIMARY_COLOR, false); break;
    case D3DTOP_BLENDTEXTUREALPHA: blend(GL_TEXTURE, false); break;
    case D3DTOP_BLENDFACTORALPHA: blend(GL_CONSTANT, false); break;
    case D3DTOP_BLENDCURRENTALPHA: blend(stage == 0 ? GL_PRIMARY_COLOR : GL_PREVIOUS, false); break;
    case D3DTOP_DOTPRODUCT3:
      if (!alpha) {
        glTexEnvi(GL_TEXTURE_ENV, combine, GL_DOT3_RGBA);
        arg(0, a1);
        arg(1, a2);
        break;
      }
      [[fallthrough]];
    case D3DTOP_DISABLE:  // alpha disabled under an active colour op: keep the current alpha
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, D3DTA_CURRENT);
      break;
    default:  // SELECTARG1 and the operations this device does not blend
      glTexEnvi(GL_TEXTURE_ENV, combine, GL_REPLACE);
      arg(0, a1);
      break;
  }
  glTexEnvf(GL_TEXTURE_ENV, alpha ? GL_ALPHA_SCALE : GL_RGB_SCALE, scale);
}

GLenum MinFilter(DWORD minf, DWORD mipf, bool hasMips) {
  bool lin = minf >= D3DTEXF_LINEAR;
  if (!hasMips || mipf == D3DTEXF_NONE) return lin ? GL_LINEAR : GL_NEAREST;
  if (mipf == D3DTEXF_POINT) return lin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
  return lin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
}

// The texture transform as OpenGL applies it to (s, t, r, q). Two-component coordinates are
// extended to (u, v, 1) by Direct3D, so their translation is the matrix's third row.
void LoadTextureMatrix(const D3DMATRIX& d, DWORD flags, bool twoComponentInput) {
  float m[16];
  std::memcpy(m, &d, sizeof m);
  if (twoComponentInput) {
    for (int c = 0; c < 4; ++c) {
      m[12 + c] = m[8 + c];
      m[8 + c] = 0;
    }
  }
  DWORD count = flags & 0xFF;
  if (flags & D3DTTFF_PROJECTED && count >= 2 && count <= 4) {
    for (int r = 0; r < 4; ++r) m[r * 4 + 3] = m[r * 4 + (count - 1)];
  } else {
    for (int r = 0; r < 4; ++r) m[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
  }
  glLoadMatrixf(m);
}

void GLDevice::ApplyStages(bool tl, UINT texCount, const UINT* texSizes) {
  float tfactor[4];
  ColorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], tfactor);
  bool ended = false;
  for (int i = 0; i < units_; ++i) {
    const DWORD* t = state_.stageStates[i];
    gl_.ActiveTexture(GL_TEXTURE0 + i);
    if (ended || t[D3DTSS_COLOROP] == D3DTOP_DISABLE) {
      ended = true;  // a disabled stage ends the cascade
      glDisable(GL_TEXTURE_2D);
      glDisable(GL_TEXTURE_GEN_S);
      glDisable(GL_TEXTURE_GEN_T);
      glDisable(GL_TEXTURE_GEN_R);
      continue;
    }
    IDirect3DBaseTexture8* tex = state_.textures[i];
    GLuint name = tex ? tex->GLTextureName() : 0;
    glEnable(GL_TEXTURE_2D);
    if (name) {
      glBindTexture(GL_TEXTURE_2D, name);
      bool mips = tex->GetLevelCount() > 1;
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t[D3DTSS_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                      static_cast<GLint>(MinFilter(t[D3DTSS_MINFILTER], t[D3DTSS_MIPFILTER], mips)));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(t[D3DTSS_ADDRESSU])));
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(t[D3DTSS_ADDRESSV])));
      float border[4];
      ColorToFloats(t[D3DTSS_BORDERCOLOR], border);
      glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
    } else {
      glBindTexture(GL_TEXTURE_2D, white_);  // a stage without a texture reads white
    }
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, tfactor);
    SetCombiner(false, t[D3DTSS_COLOROP], t[D3DTSS_COLORARG1], t[D3DTSS_COLORARG2], static_cast<DWORD>(i));
    SetCombiner(true, t[D3DTSS_ALPHAOP], t[D3DTSS_ALPHAARG1], t[D3DTSS_ALPHAARG2], static_cast<DWORD>(i));

    // Texture coordinates: from the vertex, or generated in camera space.
    DWORD tci = t[D3DTSS_TEXCOORDINDEX];
    DWORD gen = tci & 0xFFFF0000u, index = tci & 0xFFFF;
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    glDisable(GL_TEXTURE_GEN_S);
    glDisable(GL_TEXTURE_GEN_T);
    glDisable(GL_TEXTURE_GEN_R);
    bool twoComponent = false;
    if (gen == D3DTSS_TCI_PASSTHRU || tl) {
      twoComponent = index < texCount && texSizes[index] == 2;
    } else {
      GLint mode = gen == D3DTSS_TCI_CAMERASPACENORMAL ? GL_NORMAL_MAP
                   : gen == D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR ? GL_REFLECTION_MAP
                                                                  : GL_EYE_LINEAR;
      if (mode == GL_EYE_LINEAR) {
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        glLoadIdentity();
        const float ps[4] = {1, 0, 0, 0}, pt[4] = {0, 1, 0, 0}, pr[4] = {0, 0, 1, 0};
        glTexGenfv(GL_S, GL_EYE_PLANE, ps);
        glTexGenfv(GL_T, GL_EYE_PLANE, pt);
        glTexGenfv(GL_R, GL_EYE_PLANE, pr);
        glPopMatrix();
      }
      glTexGeni(GL_S, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_T, GL_TEXTURE_GEN_MODE, mode);
      glTexGeni(GL_R, GL_TEXTURE_GEN_MODE, mode);
      glEnable(GL_TEXTURE_GEN_S);
      glEnable(GL_TEXTURE_GEN_T);
      glEnable(GL_TEXTURE_GEN_R);
    }
    glMatrixMode(GL_TEXTURE);
    if (t[D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE && !tl)
      LoadTextureMatrix(state_.texture[i], t[D3DTSS_TEXTURETRANSFORMFLAGS], twoComponent);
    else
      glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
  }
  gl_.ActiveTexture(GL_TEXTURE0);
}

HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, UINT count, const BYTE* data, UINT stride) {
  UINT n = VertexCountOf(type, count);
  SetupDraw(data, stride, n);
  glDrawArrays(PrimitiveMode(type), 0, static_cast<GLsizei>(n));
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINVALIDCALL;
}

HRESULT GLDevice::DrawIndexed(D3DPRIMITIVETYPE type, UINT count, const BYTE* vertices, UINT stride,
                              UINT vertexCount, const BYTE* indices, UINT indexSize) {
  SetupDraw(vertices, stride, vertexCount);
  glDrawElements(PrimitiveMode(type), static_cast<GLsizei>(VertexCountOf(type, count)),
                 indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
  return glGetError() == GL_NO_ERROR ? D3D_OK : D3DERR_DRIVERINVALIDCALL;
}

// Transforms, lights, material, texture stages and the vertex arrays for n vertices at data.
void GLDevice::SetupDraw(const BYTE* data, UINT stride, UINT n) {
  MakeCurrent();
  DWORD fvf = state_.fvf;
  bool tl = (fvf & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
  UINT off = tl ? 16 : 12;
  UINT normalOff = 0, diffuseOff = 0;
  bool hasNormal = fvf & D3DFVF_NORMAL, hasDiffuse = fvf & D3DFVF_DIFFUSE;
  if (hasNormal) { normalOff = off; off += 12; }
  if (fvf & D3DFVF_PSIZE) off += 4;
  if (hasDiffuse) { diffuseOff = off; off += 4; }
  if (fvf & D3DFVF_SPECULAR) off += 4;
  UINT texCount = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  UINT texOff[8] = {}, texSize[8] = {};
  for (UINT i = 0; i < texCount && i < 8; ++i) {
    static const UINT floats[4] = {2, 3, 4, 1};
    texSize[i] = floats[(fvf >> (16 + 2 * i)) & 3];
    texOff[i] = off;
    off += 4 * texSize[i];
  }

  // Transforms and lights.
  const D3DVIEWPORT8& vp = state_.viewport;
  std::vector<float>& positions = tlPositions_;
  glMatrixMode(GL_PROJECTION);
  if (tl) {
    glLoadIdentity();
    if (flipY_) glOrtho(vp.X, vp.X + vp.Width, vp.Y, vp.Y + vp.Height, 0, -1);
    else glOrtho(vp.X, vp.X + vp.Width, vp.Y + vp.Height, vp.Y, 0, -1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    // (x, y, z, rhw) as the homogeneous (x/rhw, y/rhw, z/rhw, 1/rhw): perspective-correct texturing.
    positions.resize(std::size_t(n) * 4);
    for (UINT i = 0; i < n; ++i) {
      float v[4];
      std::memcpy(v, data + std::size_t(i) * stride, 16);
      float w = v[3] != 0 ? 1.0f / v[3] : 1.0f;
      positions[i * 4 + 0] = v[0] * w;
      positions[i * 4 + 1] = v[1] * w;
      positions[i * 4 + 2] = v[2] * w;
      positions[i * 4 + 3] = w;
    }
  } else {
    float p[16];
    std::memcpy(p, &state_.projection, sizeof p);
    for (int r = 0; r < 4; ++r) p[r * 4 + 2] = 2 * p[r * 4 + 2] - p[r * 4 + 3];  // depth 0..1 to -1..1
    if (flipY_)
      for (int r = 0; r < 4; ++r) p[r * 4 + 1] = -p[r * 4 + 1];
    glLoadMatrixf(p);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(&state_.view._11);
    bool lighting = state_.renderStates[D3DRS_LIGHTING] != 0;
    if (lighting) {
      ApplyLights();
      ApplyMaterial(hasDiffuse);
      glEnable(GL_LIGHTING);
    } else {
      glDisable(GL_LIGHTING);
    }
    glMultMatrixf(&state_.world._11);
  }
  ApplyStages(tl, texCount, texSize);
  // A draw through a bump-environment-map stage runs the program that does that stage.
  bool useBump = bump_.Ready() && BumpProgram::Needed(state_.stageStates, units_);
  if (useBump) {
    bool lighting = !tl && state_.renderStates[D3DRS_LIGHTING] != 0;
    const DWORD* rs = state_.renderStates;
    bool colorVertex = lighting && rs[D3DRS_COLORVERTEX] && hasDiffuse;
    int lights = 0;
    for (auto& [index, slot] : state_.lights) lights += slot.enabled ? 1 : 0;
    float tfactor[4];
    ColorToFloats(rs[D3DRS_TEXTUREFACTOR], tfactor);
    DWORD fogMode = rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE ? rs[D3DRS_FOGTABLEMODE] : rs[D3DRS_FOGVERTEXMODE];
    BumpProgram::Inputs in;
    in.stages = state_.stageStates;
    in.units = units_;
    in.pretransformed = tl;
    in.lighting = lighting;
    in.diffuseFromVertex = colorVertex && rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    in.ambientFromVertex = colorVertex && rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    in.lightCount = std::min(lights, 8);
    in.fog = rs[D3DRS_FOGENABLE] != 0;
    in.fogMode = static_cast<int>(fogMode == D3DFOG_NONE ? D3DFOG_LINEAR : fogMode);
    std::memcpy(in.textureFactor, tfactor, sizeof tfactor);
    bump_.Use(in);
    bumpActive_ = true;
  } else if (bumpActive_) {
    bump_.Stop();
    bumpActive_ = false;
  }

  // Vertex arrays.
  glEnableClientState(GL_VERTEX_ARRAY);
  if (tl) glVertexPointer(4, GL_FLOAT, 0, positions.data());
  else glVertexPointer(3, GL_FLOAT, static_cast<GLsizei>(stride), data);
  if (hasNormal && !tl) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, static_cast<GLsizei>(stride), data + normalOff);
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
    glNormal3f(0, 0, 0);
  }
  if (hasDiffuse) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, static_cast<GLsizei>(stride), data + diffuseOff);
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
    glColor4f(1, 1, 1, 1);
  }
  for (int i = 0; i < units_; ++i) {
    gl_.ClientActiveTexture(GL_TEXTURE0 + i);
    DWORD index = state_.stageStates[i][D3DTSS_TEXCOORDINDEX] & 0xFFFF;
    if (index < texCount) {
      glEnableClientState(GL_TEXTURE_COORD_ARRAY);
      glTexCoordPointer(static_cast<GLint>(texSize[index]), GL_FLOAT, static_cast<GLsizei>(stride), data + texOff[index]);
    } else {
      glDisableClientState(GL_TEXTURE_COORD_ARRAY);
      gl_.MultiTexCoord4f(GL_TEXTURE0 + i, 0, 0, 0, 1);
    }
  }
  gl_.ClientActiveTexture(GL_TEXTURE0);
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
  std::vector<D3DDISPLAYMODE> modes_;
};

bool GLDirect3D8::Init() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  D3DDISPLAYMODE desk;
  if (FAILED(GetAdapterDisplayMode(0, &desk))) return false;
  auto add = [this](const D3DDISPLAYMODE& m) {
    for (auto& o : modes_)
      if (o.Width == m.Width && o.Height == m.Height && o.Format == m.Format && o.RefreshRate == m.RefreshRate) return;
    modes_.push_back(m);
  };
  int count = SDL_GetNumDisplayModes(0);
  for (int i = 0; i < count; ++i) {
    SDL_DisplayMode dm;
    if (SDL_GetDisplayMode(0, i, &dm) != 0) continue;
    D3DFORMAT f = FormatOfBits(SDL_BITSPERPIXEL(dm.format));
    if (f != D3DFMT_UNKNOWN) add({static_cast<UINT>(dm.w), static_cast<UINT>(dm.h), static_cast<UINT>(dm.refresh_rate), f});
  }
  static const UINT standard[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 960}, {1400, 1050}, {1600, 1200}};
  for (auto& s : standard) {
    if (s[0] > desk.Width || s[1] > desk.Height) continue;
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8}) add({s[0], s[1], desk.RefreshRate, f});
  }
  return true;
}

HRESULT GLDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER8* id) {
  if (adapter != 0 || !id) return D3DERR_INVALIDCALL;
  *id = D3DADAPTER_IDENTIFIER8{};
  std::snprintf(id->Driver, sizeof id->Driver, "OpenGL");
  const char* name = SDL_GetDisplayName(0);
  std::snprintf(id->Description, sizeof id->Description, "%s", name ? name : "Display 0");
  return D3D_OK;
}

HRESULT GLDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
  if (adapter != 0 || mode >= modes_.size() || !out) return D3DERR_INVALIDCALL;
  *out = modes_[mode];
  return D3D_OK;
}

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
  if (back != display && !(display == D3DFMT_X8R8G8B8 && back == D3DFMT_A8R8G8B8)) return D3DERR_NOTAVAILABLE;
  if (windowed) {
    D3DDISPLAYMODE desk;
    if (FAILED(GetAdapterDisplayMode(0, &desk)) || desk.Format != display) return D3DERR_NOTAVAILABLE;
  }
  return D3D_OK;
}

HRESULT GLDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                       D3DRESOURCETYPE rtype, D3DFORMAT check) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  if (usage & D3DUSAGE_DEPTHSTENCIL)
    return rtype == D3DRTYPE_SURFACE && IsOurDepthFormat(check) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE) {
    switch (check) {
      case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: return D3D_OK;
      case D3DFMT_R5G6B5: case D3DFMT_X1R5G5B5: case D3DFMT_A1R5G5B5: case D3DFMT_A4R4G4B4: case D3DFMT_A8:
      case D3DFMT_L8:
        return (usage & D3DUSAGE_RENDERTARGET) ? D3DERR_NOTAVAILABLE : D3D_OK;
      default: return D3DERR_NOTAVAILABLE;
    }
  }
  return D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL,
                                                D3DMULTISAMPLE_TYPE ms) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(format) && format != D3DFMT_A8R8G8B8 && !IsOurDepthFormat(format)) return D3DERR_NOTAVAILABLE;
  if (ms == D3DMULTISAMPLE_NONE) return D3D_OK;
  // OpenGL rounds a sample count up to one it has; the counts offered are those it has exactly
  // on every implementation: the powers of two up to GL_MAX_SAMPLES.
  auto n = static_cast<int>(ms);
  if (n < 2 || n > 16 || (n & (n - 1)) != 0) return D3DERR_NOTAVAILABLE;
  return n <= MaxSamples() ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GLDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT rt,
                                            D3DFORMAT depth) {
  if (adapter != 0) return D3DERR_INVALIDCALL;
  if (type != D3DDEVTYPE_HAL || !IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(rt) && rt != D3DFMT_A8R8G8B8) return D3DERR_NOTAVAILABLE;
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
  if (type != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  auto* dev = new GLDevice(this, adapter, type, focus, behavior, *params, GLCaps());
  HRESULT hr = dev->Init();
  if (FAILED(hr)) {
    dev->Release();
    return hr;
  }
  *params = dev->PresentParameters();
  *device = dev;
  return D3D_OK;
}

}  // namespace

IDirect3D8* CreateGLDirect3D8() {
  auto* d = new GLDirect3D8();
  if (!d->Init()) {
    d->Release();
    return nullptr;
  }
  return d;
}
