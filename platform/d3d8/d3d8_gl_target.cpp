// The OpenGL device's targets: the back buffer (multisampled when asked, with its resolve), the
// render-target textures drawn through a framebuffer object, and depth-stencil surfaces.
#include "platform/d3d8/d3d8_gl_internal.h"

namespace gl_device {

// Makes the back buffer and leaves it bound; samples of 0 means a plain one. With unchanged size
// and sample count the old buffers are kept, contents included, and only bound again. Otherwise
// they are deleted first, so after a false return there is no back buffer at all. The context must
// be current.
bool GLDevice::CreateTarget(UINT w, UINT h, GLsizei samples) {
  if (fbo_ && w == targetW_ && h == targetH_ && samples == samples_) {
    BindBackBuffer(true);
    return true;
  }
  DestroyTarget();
  // Gives storage to whichever renderbuffer is bound, so each must be bound before the call.
  // Colour and depth share one sample count, as a framebuffer with mixed counts is incomplete.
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
  // One packed renderbuffer holds both depth and stencil, so it is attached at both points.
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthRb_);
  bool ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  // OpenGL does not scale while it resolves samples, so a multisampled buffer needs this
  // single-sampled copy of equal size as a step before the window. It has colour only.
  if (ok && samples > 0) {
    gl_.GenFramebuffers(1, &resolveFbo_);
    gl_.GenRenderbuffers(1, &resolveRb_);
    gl_.BindRenderbuffer(GL_RENDERBUFFER, resolveRb_);
    gl_.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    gl_.BindFramebuffer(GL_FRAMEBUFFER, resolveFbo_);
    gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveRb_);
    ok = gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Drawing goes to the multisampled buffer, and the clear below must reach it and not the
    // resolve buffer.
    gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  }
  if (!ok) {
    DestroyTarget();
    return false;
  }
  targetW_ = w;
  targetH_ = h;
  samples_ = samples;
  // From here the fields describe the binding just made: the back buffer, unflipped, with its
  // depth attached.
  drawH_ = h;
  flipY_ = false;
  backDepthAttached_ = true;
  // A new back buffer starts black, with depth 1 and stencil 0.
  glDisable(GL_SCISSOR_TEST);
  // glClear obeys the scissor test and the write masks, so a mask left closed by earlier drawing
  // would keep part of the new buffer undefined. These settings stay in OpenGL afterwards, while
  // state_ is not changed.
  glColorMask(1, 1, 1, 1);
  glDepthMask(1);
  glStencilMask(0xFF);
  glClearColor(0, 0, 0, 1);
  glClearDepth(1);
  glClearStencil(0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
  return true;
}

// Also works on a half-built target and when called twice, since names are set to 0 once deleted.
// rtFbo_ goes too, as it may have depthRb_ attached; BindTarget makes a new one when needed.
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

// Attachments belong to the framebuffer, so backDepthAttached_ remembers what fbo_ has and they
// are changed only when that differs. fbo_ must be bound first, because the calls act on the bound
// framebuffer.
void GLDevice::BindBackBuffer(bool withDepth) {
  gl_.BindFramebuffer(GL_FRAMEBUFFER, fbo_);
  if (withDepth != backDepthAttached_) {
    // Attaching renderbuffer 0 detaches what was there.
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
  // The surface can outlive its device, so it shares the link and keeps its own copy of the delete
  // function instead of reaching into the device.
  GLDepthSurface(const D3DSURFACE_DESC& d, const std::shared_ptr<GLContextLink>& link, GLuint rb,
                 PFNGLDELETERENDERBUFFERSPROC del)
      : DepthStencilSurface(d, false), link_(link), rb_(rb), delete_(del) {}
  ~GLDepthSurface() override {
    // Without a living context there is nothing to delete from. Otherwise the context is made
    // current first, since the last release may come while another one is.
    if (rb_ && link_->alive) {
      SDL_GL_MakeCurrent(static_cast<SDL_Window*>(link_->window), static_cast<SDL_GLContext>(link_->context));
      delete_(1, &rb_);
    }
  }
  // Gives 0 once the context is gone, which BindTarget treats as a failure.
  unsigned GLRenderbuffer() override { return link_->alive ? rb_ : 0; }

 private:
  std::shared_ptr<GLContextLink> link_;
  GLuint rb_;
  PFNGLDELETERENDERBUFFERSPROC delete_;
};

DepthStencilSurface* GLDevice::NewDepthSurface(const D3DSURFACE_DESC& d) {
  MakeCurrent();
  // Errors left by earlier calls are drained, so the check after the allocation sees only its own.
  while (glGetError() != GL_NO_ERROR) {}
  GLuint rb = 0;
  gl_.GenRenderbuffers(1, &rb);
  gl_.BindRenderbuffer(GL_RENDERBUFFER, rb);
  GLenum format = d.Format == D3DFMT_D16 ? GL_DEPTH_COMPONENT16 : d.Format == D3DFMT_D24X8 ? GL_DEPTH_COMPONENT24
                                                                                         : GL_DEPTH24_STENCIL8;
  // The enum value is the sample count: 0 for none takes the plain storage call, 4 gives four
  // samples.
  auto n = static_cast<GLsizei>(d.MultiSampleType);
  if (n > 0)
    gl_.RenderbufferStorageMultisample(GL_RENDERBUFFER, n, format, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height));
  else
    gl_.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(d.Width), static_cast<GLsizei>(d.Height));
  gl_.BindRenderbuffer(GL_RENDERBUFFER, 0);
  // Catches a refused sample count or lack of memory. The name is deleted here because no surface
  // exists yet to own it.
  if (glGetError() != GL_NO_ERROR) {
    gl_.DeleteRenderbuffers(1, &rb);
    return nullptr;
  }
  return new GLDepthSurface(d, link_, rb, gl_.DeleteRenderbuffers);
}

// Switches drawing to the back buffer or a texture; a null depth means drawing without depth and
// stencil. A failed texture attach puts the current target back, so the caller can keep drawing to
// it.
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
    // Both texture targets share one framebuffer: attaching the new one replaces the current.
    auto attach = [this](TextureLevelSurface* level, DepthStencilSurface* d) {
      GLuint tex = level->Texture()->GLTextureName();
      // An automatic depth surface stands for the device's own depthRb_; others bring their
      // renderbuffer.
      GLuint rb = d ? (d->Automatic() ? depthRb_ : d->GLRenderbuffer()) : 0;
      // Tested before anything is bound, so this refusal leaves the attachments as they were.
      if (!tex || (d && !rb)) return false;
      if (!rtFbo_) gl_.GenFramebuffers(1, &rtFbo_);
      gl_.BindFramebuffer(GL_FRAMEBUFFER, rtFbo_);
      gl_.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
      bool stencil = d && HasStencil(d->Desc().Format);
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
      // A format without stencil, such as D16, must not be attached as stencil or the framebuffer
      // is incomplete. Passing 0 also removes the stencil of the previous target.
      gl_.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil ? rb : 0);
      return gl_.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    if (!attach(static_cast<TextureLevelSurface*>(target), ds)) {
      // Back to what was bound: the current target is unchanged.
      if (auto* cur = dynamic_cast<TextureLevelSurface*>(CurrentTarget()))
        attach(cur, static_cast<DepthStencilSurface*>(CurrentDepth()));
      else
        BindBackBuffer(backDepthAttached_);
      return D3DERR_INVALIDCALL;
    }
    drawH_ = td.Height;
    flipY_ = true;
  }
  // Both depend on drawH_ and flipY_ and so come after them. Flipping y turns clockwise triangles
  // counterclockwise, so culling is set again although its Direct3D value is the same.
  ApplyViewport();
  ApplyRenderState(D3DRS_CULLMODE, state_.renderStates[D3DRS_CULLMODE]);
  return D3D_OK;
}

}  // namespace gl_device
