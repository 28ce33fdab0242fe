// What the files of the OpenGL device share: the entry points past OpenGL 1.3, the mapping of
// Direct3D values to OpenGL ones, the caps, and the device class. The device renders into a
// framebuffer object of the back buffer's size (multisampled when asked); Present resolves and
// scales it to the window (full screen: SDL desktop full screen, letterboxed with the aspect kept).
// D3D matrices go to OpenGL as they are; the 0..1 clip depth is folded into the projection.
#pragma once
#include <SDL.h>
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <memory>
#include <vector>

#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_gl_bump.h"
#include "platform/d3d8/d3d8_texture.h"

namespace gl_device {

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

// ---------------------------------------------------------------- value mapping (d3d8_gl.cpp)
void ColorToFloats(D3DCOLOR c, float out[4]);
GLenum CmpFunc(DWORD f);
GLenum BlendFactor(DWORD b);
GLenum StencilOp(DWORD op);
GLenum PrimitiveMode(D3DPRIMITIVETYPE t);
GLenum AddressMode(DWORD a);
D3DFORMAT FormatOfBits(int bpp);
bool IsDisplayFormat(D3DFORMAT f);
bool IsOurDepthFormat(D3DFORMAT f);
D3DCAPS8 GLCaps();

// ---------------------------------------------------------------- multisampling (d3d8_gl_object.cpp)
// GL_MAX_SAMPLES of this OpenGL implementation; before any device exists it is read from a
// hidden window's context. A device notes it when it makes its context.
int MaxSamples();
void NoteMaxSamples(int samples);

// ---------------------------------------------------------------- texture stages (d3d8_gl_draw.cpp)
// One combiner (colour or alpha) of the active texture unit.
void SetCombiner(bool alpha, DWORD op, DWORD a1, DWORD a2, DWORD stage);
GLenum MinFilter(DWORD minf, DWORD mipf, bool hasMips);
// The texture transform as OpenGL applies it to (s, t, r, q).
void LoadTextureMatrix(const D3DMATRIX& d, DWORD flags, bool twoComponentInput);

// ---------------------------------------------------------------- the device (d3d8_gl.cpp; targets in
// d3d8_gl_target.cpp, drawing in d3d8_gl_draw.cpp)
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

// Makes the device on the Direct3D object d3d (d3d8_gl_object.cpp calls it).
HRESULT CreateGLDevice(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behavior,
                       D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device);

}  // namespace gl_device
