// The device on OpenGL 2.1 fixed function (compatibility profile): creation, presentation,
// reset, clear and the render states, lights and material.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/d3d8/d3d8_gl_internal.h"
#include "platform/win32/win32.h"

namespace gl_device {

// ---------------------------------------------------------------- value mapping
void ColorToFloats(D3DCOLOR c, float out[4]) {
  // D3DCOLOR keeps alpha in the top byte, then red, green and blue, while OpenGL takes red first
  // and alpha last. 0x80FF0000 becomes {1, 0, 0, 0.502}.
  out[0] = ((c >> 16) & 0xFF) / 255.0f;
  out[1] = ((c >> 8) & 0xFF) / 255.0f;
  out[2] = (c & 0xFF) / 255.0f;
  out[3] = ((c >> 24) & 0xFF) / 255.0f;
}

// Serves the depth, alpha and stencil tests alike. D3DCMP_ALWAYS has no case of its own: it and
// any unlisted value end in GL_ALWAYS.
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

// The two BOTH... factors, which set source and destination together, are not mapped here.
// ApplyRenderState handles them before it calls this for the source; any other unlisted value
// becomes GL_ONE.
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

// The names cross over: GL_INCR and GL_DECR clamp at the ends, so they match the SAT operations,
// while Direct3D's plain INCR and DECR wrap round and need the _WRAP forms.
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

// CLAMP maps to GL_CLAMP_TO_EDGE because plain GL_CLAMP would let the border colour bleed into the
// edge texels under linear filtering.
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

// These are starting values, fixed before any context exists. Init replaces the texture size,
// stage and texture counts with what the context reports, and adds the bump-map operation if its
// program compiles.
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
  // Matches ApplyLights, which fills GL_LIGHT0 to GL_LIGHT7. Eight is the number every OpenGL
  // implementation must offer, so raising it means querying the limit there too.
  c.MaxActiveLights = 8;
  c.MaxPointSize = 64;
  c.MaxPrimitiveCount = 0xFFFFF;
  c.MaxVertexIndex = 0xFFFFF;
  c.MaxStreams = 1;
  c.MaxStreamStride = 255;
  return c;
}

// SDL calls this as soon as the event is queued, so a minimise is noticed even if the window is
// restored before the next Present. lost_ remembers it, whereas Unavailable only sees the present
// window flags.
int SDLCALL GLDevice::WatchWindow(void* self, SDL_Event* e) {
  auto* d = static_cast<GLDevice*>(self);
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_MINIMIZED && d->window_ &&
      e->window.windowID == SDL_GetWindowID(d->window_) && !d->params_.Windowed)
    d->lost_ = true;
  // SDL ignores the return value of an event watch; it matters only for event filters.
  return 1;
}

// Also runs after an Init that stopped half way, so the watch, context, texture and window are
// tested before use. The watch goes first so that no event reaches a device being taken down, and
// OpenGL objects go while their context is still current.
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
  // Init relies on this check: it reads the flags of the SDL window without testing the pointer
  // again.
  if (!win32::SdlWindow(w)) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

// A windowed device is never unavailable, minimised or not. Before the window is known the answer
// is false too.
bool GLDevice::Unavailable() {
  if (params_.Windowed || !window_) return false;
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0;
}

// Shared by Init and Reset, and needs the context to exist. It fills the blanks in params_, so
// callers must run SetDefaults, ResetTargets and ApplyAllStates afterwards, with the final sizes.
// A failure can leave the window already changed.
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
    // Only fields left at 0 are filled in. A request for 0 x 480 in an 800 x 600 client area gives
    // 800 x 480. A client rectangle starts at 0, 0, so right and bottom are its width and height.
    if (params_.BackBufferWidth == 0) params_.BackBufferWidth = static_cast<UINT>(rc.right);
    if (params_.BackBufferHeight == 0) params_.BackBufferHeight = static_cast<UINT>(rc.bottom);
    D3DDISPLAYMODE desk;
    if (params_.BackBufferFormat == D3DFMT_UNKNOWN && SUCCEEDED(d3d_->GetAdapterDisplayMode(adapter_, &desk)))
      params_.BackBufferFormat = desk.Format;
  } else {
    // A window that is already full screen is not moved again, so a reset from one full-screen
    // size to another changes only the logical size and the target.
    if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN)) {
      // Cover the display first: without a window manager the full-screen request alone does not
      // move or resize the window.
      SDL_Rect b;
      // SDL returns a negative index when it cannot tell the display; display 0 is used then.
      int display = SDL_GetWindowDisplayIndex(window_);
      if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &b) == 0) {
        SDL_SetWindowBordered(window_, SDL_FALSE);
        SDL_SetWindowPosition(window_, b.x, b.y);
        SDL_SetWindowSize(window_, b.w, b.h);
      }
    }
    // The desktop's own display mode is kept. The requested size lives on as the logical client
    // size and the off-screen target, and Present scales the picture: a 640 x 480 back buffer can
    // fill a much larger desktop.
    if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) return D3DERR_NOTAVAILABLE;
    win32::SetLogicalClientSize(hwnd_, static_cast<int>(params_.BackBufferWidth), static_cast<int>(params_.BackBufferHeight));
  }
  // Catches a full-screen request without a size and a windowed one whose client area is empty.
  if (params_.BackBufferWidth == 0 || params_.BackBufferHeight == 0) return D3DERR_INVALIDCALL;
  if (params_.BackBufferCount == 0) params_.BackBufferCount = 1;
  MakeCurrent();
  // Only IMMEDIATE turns off waiting for the vertical retrace; the default interval waits for one.
  // The same field is read in windowed mode.
  SDL_GL_SetSwapInterval(params_.FullScreen_PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
  // The multisample type doubles as the sample count, since Direct3D numbers these types by their
  // samples: NONE is 0 and the four-sample type is 4.
  if (!CreateTarget(params_.BackBufferWidth, params_.BackBufferHeight, static_cast<GLsizei>(params_.MultiSampleType)))
    return D3DERR_OUTOFVIDEOMEMORY;
  return D3D_OK;
}

// Each step needs the one before: the context, then the function pointers, then the limits that
// correct caps_, and only then the window mode and target. On failure it just returns;
// CreateGLDevice releases the object and the destructor cleans up.
HRESULT GLDevice::Init() {
  HRESULT hr = CheckParams(params_);
  if (FAILED(hr)) return hr;
  hwnd_ = params_.hDeviceWindow ? params_.hDeviceWindow : focus_;
  window_ = win32::SdlWindow(hwnd_);
  // OpenGL support is fixed when an SDL window is created, so a window made without the flag
  // cannot be used.
  if (!(SDL_GetWindowFlags(window_) & SDL_WINDOW_OPENGL)) return D3DERR_NOTAVAILABLE;
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    std::fprintf(stderr, "SDL_GL_CreateContext: %s\n", SDL_GetError());
    return D3DERR_NOTAVAILABLE;
  }
  MakeCurrent();
  link_->window = window_;
  link_->context = context_;
  // The lookup needs a current context, and it must succeed before Present or the blend state
  // calls anything through gl_.
  if (!gl_.Load()) return D3DERR_NOTAVAILABLE;
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  // The upper bound keeps the unit count within the shadow's per-stage arrays, which hold
  // D3D_MAX_STAGES entries. The lower bound keeps at least one stage.
  units_ = std::clamp<int>(units, 1, static_cast<int>(D3D_MAX_STAGES));
  caps_.MaxSimultaneousTextures = caps_.MaxTextureBlendStages = static_cast<DWORD>(units_);
  GLint maxTex = 2048;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
  caps_.MaxTextureWidth = caps_.MaxTextureHeight = static_cast<DWORD>(maxTex);
  // A query the context rejects leaves the variable alone, so 0 then stands for no multisampling.
  GLint samples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &samples);
  NoteMaxSamples(samples);
  // The bump-environment-map stage exists only when its program compiles.
  if (bump_.Compile()) caps_.TextureOpCaps |= D3DTEXOPCAPS_BUMPENVMAP;

  // One opaque white texel: modulating with it leaves a colour unchanged.
  const unsigned char white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  // The default minification filter expects mipmaps. With a single level the texture would be
  // incomplete and OpenGL would treat the unit as untextured.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);

  hr = ApplyPresentation();
  if (FAILED(hr)) return hr;
  // Comes after ApplyPresentation because sizes of 0 have been filled in by then. ApplyAllStates
  // runs last, since it sends the shadow's values and also reads the target's drawH_ and flipY_.
  state_.SetDefaults(params_.BackBufferWidth, params_.BackBufferHeight, params_.EnableAutoDepthStencil);
  ResetTargets();
  ApplyAllStates();
  // Registered only once all else has succeeded; watching_ tells the destructor whether there is a
  // watch to remove.
  SDL_AddEventWatch(WatchWindow, this);
  watching_ = true;
  return D3D_OK;
}

// Keeps the context and redoes only the window mode, the target and the state, in the same order
// as Init. On success the caller's structure gets back the sizes and format that were filled in.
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

// Copies the whole back buffer to the window; the rectangles and the window override are ignored.
// The back buffer is always read from fbo_, even while a texture is the render target, and the
// current target is bound again at the end.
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
    // On a high-density display, a 1440 x 900 window may have a 2880 x 1800 drawable; an offset of
    // 120 and a width of 1200 then become 240 and 2400.
    if (ww > 0 && wh > 0 && (ww != W || wh != H)) {  // drawable in pixels, window in screen units
      dx = dx * W / ww; dw = dw * W / ww; dy = dy * H / wh; dh = dh * H / wh;
    }
  }
  // A scissor left on would cut both the blits and the clear, and a colour mask would keep
  // channels out of the black clear.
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
  // When the picture does not fill the drawable, the bars around it are painted black. The clear
  // colour need not be restored, because Clear sets its own.
  if (dw != W || dh != H) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  }
  bool same = dw == static_cast<int>(targetW_) && dh == static_cast<int>(targetH_);
  // dy counts from the top and OpenGL from the bottom. With H 1080, dy 100 and dh 900 the picture
  // covers rows 80 to 980. Equal sizes use GL_NEAREST for an exact copy; otherwise linear
  // filtering smooths the scaling.
  gl_.BlitFramebuffer(0, 0, static_cast<GLint>(targetW_), static_cast<GLint>(targetH_), dx, H - dy - dh, dx + dw,
                      H - dy, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  SDL_GL_SwapWindow(window_);
  // Drawing goes on into the current target.
  if (flipY_) gl_.BindFramebuffer(GL_FRAMEBUFFER, rtFbo_);
  else gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  // Puts back the mask forced open above. The scissor test stays off, as it is after Clear too.
  DWORD m = state_.renderStates[D3DRS_COLORWRITEENABLE];
  glColorMask(m & 1, (m >> 1) & 1, (m >> 2) & 1, (m >> 3) & 1);
  return D3D_OK;
}

// The base class does the checks first. OpenGL can only clear whole buffers, so each rectangle is
// cut out with the scissor test.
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
  // OpenGL clears obey the write masks but Direct3D's Clear does not, so all masks are opened here
  // and restored from the shadow at the end.
  glColorMask(1, 1, 1, 1);
  glDepthMask(1);
  glStencilMask(0xFF);
  glEnable(GL_SCISSOR_TEST);
  const D3DVIEWPORT8& v = state_.viewport;
  // Clips each rectangle to the viewport. With a 640 x 480 viewport at 0, 0, the rectangle 600,
  // 400 to 700, 500 shrinks to 40 x 80 pixels; an empty result clears nothing.
  auto clearRect = [&](LONG x1, LONG y1, LONG x2, LONG y2) {
    x1 = std::max<LONG>(x1, static_cast<LONG>(v.X));
    y1 = std::max<LONG>(y1, static_cast<LONG>(v.Y));
    x2 = std::min<LONG>(x2, static_cast<LONG>(v.X + v.Width));
    y2 = std::min<LONG>(y2, static_cast<LONG>(v.Y + v.Height));
    if (x2 <= x1 || y2 <= y1) return;
    // Rectangles count rows from the top, glScissor from the bottom. At drawH_ 480, rows 400 to
    // 480 start at y 0. With flipY_ set the target holds its top row first and y needs no change.
    glScissor(x1, flipY_ ? y1 : static_cast<GLint>(drawH_) - y2, x2 - x1, y2 - y1);
    glClear(bits);
  };
  // Without rectangles the whole target is asked for, but the viewport still limits what is
  // cleared.
  if (count == 0) clearRect(0, 0, static_cast<LONG>(TargetWidth()), static_cast<LONG>(TargetHeight()));
  for (DWORD i = 0; i < count; ++i) clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
  glDisable(GL_SCISSOR_TEST);
  ApplyRenderState(D3DRS_COLORWRITEENABLE, state_.renderStates[D3DRS_COLORWRITEENABLE]);
  ApplyRenderState(D3DRS_ZWRITEENABLE, state_.renderStates[D3DRS_ZWRITEENABLE]);
  ApplyRenderState(D3DRS_STENCILWRITEMASK, state_.renderStates[D3DRS_STENCILWRITEMASK]);
  return D3D_OK;
}

// The base class must store the value first, because ApplyRenderState reads grouped states back
// from the shadow.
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
  // Same row flip as in Clear: a viewport at Y 0 with height 100 in a target 480 high starts at
  // OpenGL row 380.
  glViewport(static_cast<GLint>(v.X), flipY_ ? static_cast<GLint>(v.Y) : static_cast<GLint>(drawH_) - static_cast<GLint>(v.Y + v.Height),
             static_cast<GLsizei>(v.Width), static_cast<GLsizei>(v.Height));
  glDepthRange(v.MinZ, v.MaxZ);
}

void GLDevice::ApplyAllStates() {
  // Adds the specular colour after texturing, as Direct3D does, so that a dark texture does not
  // swallow highlights.
  glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
  glHint(GL_FOG_HINT, GL_NICEST);
  glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
  // The order does not matter here, since the shadow is already complete and grouped states are
  // simply sent more than once.
  for (DWORD s = 0; s < D3D_RENDERSTATE_COUNT; ++s)
    if (IsValidRenderState(s)) ApplyRenderState(s, state_.renderStates[s]);
  ApplyViewport();
}

// v must already be in the shadow under s. Where one OpenGL call sets several states, the case
// ignores v and takes the whole group from rs.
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
      // Only the low byte of the reference counts: 128 becomes 0.502.
      glAlphaFunc(CmpFunc(rs[D3DRS_ALPHAFUNC]), (rs[D3DRS_ALPHAREF] & 0xFF) / 255.0f);
      break;
    case D3DRS_ALPHABLENDENABLE: enable(GL_BLEND, v != 0); break;
    case D3DRS_SRCBLEND:
    case D3DRS_DESTBLEND: {
      DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
      // A BOTH... source factor decides both sides, and the stored destination factor is ignored.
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
        // Back faces are always the ones culled, so the mode picks which winding is front:
        // D3DCULL_CCW drops counter-clockwise triangles and makes clockwise ones front. A flipped
        // target mirrors the picture and reverses the winding, so this state must be sent again
        // whenever flipY_ changes.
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
    // Float states travel as raw bits in a DWORD: 10.0 arrives as 0x41200000. An ordinary integer
    // conversion would give a huge number.
    case D3DRS_FOGSTART: glFogf(GL_FOG_START, DwordToFloat(v)); break;
    case D3DRS_FOGEND: glFogf(GL_FOG_END, DwordToFloat(v)); break;
    case D3DRS_FOGDENSITY: glFogf(GL_FOG_DENSITY, DwordToFloat(v)); break;
    case D3DRS_FOGTABLEMODE:
    case D3DRS_FOGVERTEXMODE: {
      // OpenGL has one fog mode, so table fog wins over vertex fog when both are set. With neither
      // set the mode is linear; GL_FOG itself follows only D3DRS_FOGENABLE.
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
    // Bits 0 to 3 are red, green, blue and alpha: the value 7 writes colour and leaves alpha
    // alone.
    case D3DRS_COLORWRITEENABLE: glColorMask(v & 1, (v >> 1) & 1, (v >> 2) & 1, (v >> 3) & 1); break;
    case D3DRS_ZBIAS:
      enable(GL_POLYGON_OFFSET_FILL, v != 0);
      // A higher bias must appear nearer, so the offset is negative: bias 2 moves a polygon two
      // depth units towards the viewer. Only filled polygons are affected.
      glPolygonOffset(0.0f, -static_cast<float>(v));
      break;
    // glPointSize rejects sizes of 0 and below, and smaller points are raised to one pixel.
    case D3DRS_POINTSIZE: glPointSize(std::max(1.0f, DwordToFloat(v))); break;
    case D3DRS_MULTISAMPLEANTIALIAS: enable(GL_MULTISAMPLE, v != 0); break;
    default:
      // Lighting, material sources, the texture factor and the specular switch are applied per
      // draw; the remaining states have no OpenGL counterpart and live in the shadow only.
      break;
  }
}

// OpenGL transforms positions and spot directions by the modelview matrix current at this call, so
// the view matrix alone must be loaded beforehand. Light numbers may have gaps: enabled lights 3
// and 100 become GL_LIGHT0 and GL_LIGHT1. Past eight, those with the highest numbers are dropped.
void GLDevice::ApplyLights() {
  // Lights are renumbered on each call, so all are switched off first; otherwise one from an
  // earlier call could stay lit.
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
      // Direct3D stores the way the light travels, OpenGL wants the way towards it: 0, -1, 0
      // becomes 0, 1, 0. The final 0 marks it as infinitely far away.
      float pos[4] = {-l.Direction.x, -l.Direction.y, -l.Direction.z, 0};
      glLightfv(L, GL_POSITION, pos);
      // An OpenGL light may have served as a spot or point light before, so its cone and
      // attenuation are reset; 180 means no cone.
      glLightf(L, GL_SPOT_CUTOFF, 180);
      glLightf(L, GL_CONSTANT_ATTENUATION, 1);
      glLightf(L, GL_LINEAR_ATTENUATION, 0);
      glLightf(L, GL_QUADRATIC_ATTENUATION, 0);
    } else {
      float pos[4] = {l.Position.x, l.Position.y, l.Position.z, 1};
      glLightfv(L, GL_POSITION, pos);
      // Three zeros would make OpenGL divide by zero; a constant factor of 1 gives a light that
      // does not fade.
      bool none = l.Attenuation0 == 0 && l.Attenuation1 == 0 && l.Attenuation2 == 0;
      glLightf(L, GL_CONSTANT_ATTENUATION, none ? 1 : l.Attenuation0);
      glLightf(L, GL_LINEAR_ATTENUATION, l.Attenuation1);
      glLightf(L, GL_QUADRATIC_ATTENUATION, l.Attenuation2);
      if (l.Type == D3DLIGHT_SPOT) {
        glLightfv(L, GL_SPOT_DIRECTION, &l.Direction.x);
        // Phi is the full cone in radians, the cutoff half of it in degrees: 1.5708 becomes 45.
        // Apart from the special 180, OpenGL accepts only 0 to 90.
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
  // Must come before the glMaterialfv calls: while colour tracking is on, OpenGL ignores new
  // values for the tracked properties.
  glDisable(GL_COLOR_MATERIAL);
  glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &m.Diffuse.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &m.Ambient.r);
  glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &m.Emissive.r);
  const float none[4] = {0, 0, 0, 0};
  // With specular disabled a black specular colour removes the highlight, whatever the lights
  // contain.
  glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, rs[D3DRS_SPECULARENABLE] ? &m.Specular.r : none);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, std::clamp(m.Power, 0.0f, 128.0f));
  if (rs[D3DRS_COLORVERTEX] && hasDiffuse) {
    bool diffuse = rs[D3DRS_DIFFUSEMATERIALSOURCE] == D3DMCS_COLOR1;
    bool ambient = rs[D3DRS_AMBIENTMATERIALSOURCE] == D3DMCS_COLOR1;
    if (diffuse || ambient) {
      // Set before the enable, because enabling at once copies the current colour into whichever
      // properties are selected; the previous selection could overwrite the wrong one.
      glColorMaterial(GL_FRONT_AND_BACK, diffuse && ambient ? GL_AMBIENT_AND_DIFFUSE : diffuse ? GL_DIFFUSE : GL_AMBIENT);
      glEnable(GL_COLOR_MATERIAL);
    }
  }
}

HRESULT CreateGLDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
  // The device works on its own copy of the parameters. The caller's structure and device pointer
  // are written only after Init succeeds, so a failure leaves both untouched.
  auto* dev = new GLDevice(d3d, adapter, type, focus, behavior, *params, GLCaps());
  HRESULT hr = dev->Init();
  if (FAILED(hr)) {
    dev->Release();
    return hr;
  }
  *params = dev->PresentParameters();
  *device = dev;
  return D3D_OK;
}

}  // namespace gl_device
