// Render targets of both devices: the back buffer, render-target textures, depth-stencil surfaces.
#include <algorithm>

#include "platform/d3d8/d3d8_device.h"
#include "platform/d3d8/d3d8_texture.h"

// The gate for CreateDepthStencilSurface. HasStencil also recognises two formats that this test
// rejects, so a true result there does not mean such a surface can be created.
bool IsDepthStencilFormat(D3DFORMAT f) { return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8; }
bool HasStencil(D3DFORMAT f) { return f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4 || f == D3DFMT_D15S1; }

HRESULT DepthStencilSurface::GetDesc(D3DSURFACE_DESC* desc) {
  if (!desc) return D3DERR_INVALIDCALL;
  *desc = desc_;
  return D3D_OK;
}

namespace {

// The render-target texture behind a surface, or nullptr when it is no such level 0.
IDirect3DTexture8* TargetTexture(IDirect3DSurface8* s) {
  // The cast yields nullptr for a null surface or one of another class, so callers need no check
  // of their own.
  auto* level = dynamic_cast<TextureLevelSurface*>(s);
  if (!level || level->Level() != 0) return nullptr;
  D3DSURFACE_DESC d;
  if (FAILED(level->Texture()->GetLevelDesc(0, &d)) || !(d.Usage & D3DUSAGE_RENDERTARGET)) return nullptr;
  return level->Texture();
}

}  // namespace

// Clearing both pointers after the release makes a second call harmless.
void D3D8DeviceBase::ReleaseTargets() {
  if (target_) target_->Release();
  if (depth_) depth_->Release();
  target_ = depth_ = nullptr;
}

// Drops the old pair before taking the new back buffer, and builds the automatic depth surface
// from params_, which must already hold the new size and formats.
void D3D8DeviceBase::ResetTargets() {
  ReleaseTargets();
  // The qualified name bypasses virtual dispatch, so the base implementation runs even where a
  // derived device overrides it.
  D3D8DeviceBase::GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &target_);
  if (target_) target_->GetDesc(&targetDesc_);
  if (params_.EnableAutoDepthStencil) {
    D3DSURFACE_DESC d;
    d.Format = params_.AutoDepthStencilFormat;
    d.Usage = D3DUSAGE_DEPTHSTENCIL;
    d.MultiSampleType = params_.MultiSampleType;
    d.Width = params_.BackBufferWidth;
    d.Height = params_.BackBufferHeight;
    // D16 takes 2 bytes a pixel, the other depth formats 4: 640 x 480 gives 614400 or 1228800.
    d.Size = d.Width * d.Height * (d.Format == D3DFMT_D16 ? 2 : 4);
    depth_ = new DepthStencilSurface(d, true);
  }
}

HRESULT D3D8DeviceBase::CreateDepthStencilSurface(UINT w, UINT h, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                                  IDirect3DSurface8** surface) {
  if (!surface) return D3DERR_INVALIDCALL;
  *surface = nullptr;
  if (w == 0 || h == 0 || w > MaxTextureSize() || h > MaxTextureSize()) return D3DERR_INVALIDCALL;
  if (!IsDepthStencilFormat(format) || !SupportsMultiSample(ms)) return D3DERR_INVALIDCALL;
  D3DSURFACE_DESC d;
  d.Format = format;
  d.Usage = D3DUSAGE_DEPTHSTENCIL;
  d.MultiSampleType = ms;
  d.Width = w;
  d.Height = h;
  d.Size = w * h * (format == D3DFMT_D16 ? 2 : 4);
  DepthStencilSurface* s = NewDepthSurface(d);
  if (!s) return D3DERR_OUTOFVIDEOMEMORY;
  *surface = s;
  return D3D_OK;
}

DepthStencilSurface* D3D8DeviceBase::NewDepthSurface(const D3DSURFACE_DESC& desc) {
  return new DepthStencilSurface(desc, false);
}

// All checks come before the first change, so a rejected call leaves the current targets and
// viewport alone.
HRESULT D3D8DeviceBase::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
  // A null target keeps the current one, whereas a null depth leaves the device without a depth
  // surface.
  if (!target) target = target_;
  D3DSURFACE_DESC td;
  if (!target || FAILED(target->GetDesc(&td))) return D3DERR_INVALIDCALL;
  bool backBuffer = dynamic_cast<BackBufferSurface*>(target) != nullptr;
  if (!backBuffer && !TargetTexture(target)) return D3DERR_INVALIDCALL;
  // A back-buffer surface from before a reset to another size is no target any more.
  if (backBuffer && (td.Width != params_.BackBufferWidth || td.Height != params_.BackBufferHeight))
    return D3DERR_INVALIDCALL;
  if (depth) {
    auto* ds = dynamic_cast<DepthStencilSurface*>(depth);
    if (!ds) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& dd = ds->Desc();
    // Direct3D: the depth surface covers the whole target and has its sample count.
    if (dd.Width < td.Width || dd.Height < td.Height || dd.MultiSampleType != td.MultiSampleType)
      return D3DERR_INVALIDCALL;
  }
  // Direct3D sets the viewport to the whole new target.
  D3DVIEWPORT8 old = state_.viewport;
  // The new viewport is in place while BindTarget runs and is put back if that fails.
  state_.viewport = D3DVIEWPORT8{0, 0, td.Width, td.Height, 0.0f, 1.0f};
  HRESULT hr = BindTarget(target, depth);
  if (FAILED(hr)) {
    state_.viewport = old;
    return hr;
  }
  // References are taken before ReleaseTargets: when the same surface is set again, releasing
  // first could destroy it.
  target->AddRef();
  if (depth) depth->AddRef();
  ReleaseTargets();
  target_ = target;
  depth_ = depth;
  targetDesc_ = td;
  return D3D_OK;
}

// The caller receives its own reference and must release it.
HRESULT D3D8DeviceBase::GetRenderTarget(IDirect3DSurface8** target) {
  if (!target || !target_) return D3DERR_INVALIDCALL;
  *target = target_;
  target_->AddRef();
  return D3D_OK;
}

// Without a depth surface the caller gets nullptr along with D3DERR_NOTFOUND.
HRESULT D3D8DeviceBase::GetDepthStencilSurface(IDirect3DSurface8** depth) {
  if (!depth) return D3DERR_INVALIDCALL;
  *depth = depth_;
  if (!depth_) return D3DERR_NOTFOUND;
  depth_->AddRef();
  return D3D_OK;
}
