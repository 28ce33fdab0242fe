/*
 * Validates texture requests and keeps each mip level as a tightly packed pixel buffer that
 * callers reach through lock and unlock. CreateTexture checks the arguments, settles the level
 * count and hands over to NewTexture, which here builds a MemTexture. A level's locked flag pairs
 * each LockRect with one UnlockRect, and its dirty flag records that the pixels may have changed.
 * Surfaces are thin views that keep their texture alive and ask it for their description.
 */
#include "platform/d3d8/d3d8_texture.h"

#include <algorithm>

// CheckTextureArgs relies on the 0 result to refuse a format.
UINT TextureFormatBytes(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8: return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8L8: return 2;
    case D3DFMT_A8:
    case D3DFMT_L8: return 1;
    default: return 0;
  }
}

// Counts halvings of the longer side: 256 x 64 needs 8 to reach 1, which gives 9 levels.
UINT FullMipCount(UINT w, UINT h) {
  UINT n = 1;
  for (UINT m = std::max(w, h); m > 1; m >>= 1) ++n;
  return n;
}

// On success levels holds the real count, never 0, so the constructor can loop over it directly.
HRESULT CheckTextureArgs(UINT w, UINT h, UINT& levels, DWORD usage, D3DFORMAT format, D3DPOOL pool, UINT maxSize) {
  if (w == 0 || h == 0 || !TextureFormatBytes(format)) return D3DERR_INVALIDCALL;
  if (pool == D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
  if (usage & D3DUSAGE_DEPTHSTENCIL) return D3DERR_INVALIDCALL;
  // Render-target textures live in the default pool, in a format the back buffer can have.
  if (usage & D3DUSAGE_RENDERTARGET) {
    if (pool != D3DPOOL_DEFAULT) return D3DERR_INVALIDCALL;
    if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8 && format != D3DFMT_R5G6B5 &&
        format != D3DFMT_X1R5G5B5)
      return D3DERR_NOTAVAILABLE;
  }
  if (w > maxSize || h > maxSize) return D3DERR_INVALIDCALL;
  UINT full = FullMipCount(w, h);
  if (levels == 0) levels = full;
  if (levels > full) return D3DERR_INVALIDCALL;
  return D3D_OK;
}

MemTexture::MemTexture(IDirect3DDevice8* device, UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
                       D3DPOOL pool)
    : device_(device), usage_(usage), format_(format), pool_(pool) {
  UINT bpp = TextureFormatBytes(format);
  for (UINT i = 0; i < levels; ++i) {
    // Widening to size_t before multiplying keeps the product from wrapping in 32 bits.
    Level l{w, h, std::vector<BYTE>(std::size_t(w) * h * bpp)};
    levels_.push_back(std::move(l));
    // Each side halves, rounding down, and stops at 1: 5 x 2 is followed by 2 x 1 and then 1 x 1.
    w = std::max(1u, w / 2);
    h = std::max(1u, h / 2);
  }
}

HRESULT MemTexture::GetDevice(IDirect3DDevice8** device) {
  if (!device) return D3DERR_INVALIDCALL;
  *device = device_;
  device_->AddRef();
  return D3D_OK;
}

HRESULT MemTexture::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
  if (!desc || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *desc = D3DSURFACE_DESC{};
  desc->Format = format_;
  desc->Type = D3DRTYPE_SURFACE;
  desc->Usage = usage_;
  desc->Pool = pool_;
  desc->Size = levels_[level].width * levels_[level].height * TextureFormatBytes(format_);
  desc->Width = levels_[level].width;
  desc->Height = levels_[level].height;
  return D3D_OK;
}

// Each call creates a new surface object, so two calls for one level return different pointers.
HRESULT MemTexture::GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) {
  if (!surface || level >= levels_.size()) return D3DERR_INVALIDCALL;
  *surface = new TextureLevelSurface(this, level);
  return D3D_OK;
}

// Only one lock per level may be open at a time. A rectangle must be non-empty and lie inside the
// level; a bad one fails before any state changes.
HRESULT MemTexture::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
  if (!locked || level >= levels_.size()) return D3DERR_INVALIDCALL;
  Level& l = levels_[level];
  // What a render target holds lives on the device; it cannot be locked.
  if (l.locked || (usage_ & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
  UINT bpp = TextureFormatBytes(format_);
  std::size_t offset = 0;
  if (rect) {
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        static_cast<UINT>(rect->right) > l.width || static_cast<UINT>(rect->bottom) > l.height)
      return D3DERR_INVALIDCALL;
    // For left 4, top 2 in a level 16 pixels wide at 4 bytes each, the offset is (2 * 16 + 4) * 4
    // = 144.
    offset = (std::size_t(rect->top) * l.width + std::size_t(rect->left)) * bpp;
  }
  // The pitch is that of the whole level, even when only a rectangle is locked.
  locked->Pitch = static_cast<INT>(l.width * bpp);
  locked->pBits = l.bits.data() + offset;
  l.locked = true;
  // A read-only lock leaves the flag as it was, so an earlier change stays marked.
  if (!(flags & D3DLOCK_READONLY)) l.dirty = true;
  return D3D_OK;
}

HRESULT MemTexture::UnlockRect(UINT level) {
  if (level >= levels_.size() || !levels_[level].locked) return D3DERR_INVALIDCALL;
  levels_[level].locked = false;
  return D3D_OK;
}

// The reference taken here is given back in the destructor, so the texture outlives its surfaces.
TextureLevelSurface::TextureLevelSurface(IDirect3DTexture8* texture, UINT level) : texture_(texture), level_(level) {
  texture_->AddRef();
}

TextureLevelSurface::~TextureLevelSurface() { texture_->Release(); }

HRESULT TextureLevelSurface::GetDesc(D3DSURFACE_DESC* desc) { return texture_->GetLevelDesc(level_, desc); }

// ---------------------------------------------------------------- device side

#include "platform/d3d8/d3d8_device.h"

HRESULT D3D8DeviceBase::CreateTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  // levels is passed by reference: a request for 0 arrives at NewTexture as the full chain.
  HRESULT hr = CheckTextureArgs(w, h, levels, usage, format, pool, MaxTextureSize());
  if (FAILED(hr)) return hr;
  *texture = NewTexture(w, h, levels, usage, format, pool);
  return *texture ? D3D_OK : D3DERR_OUTOFVIDEOMEMORY;
}

// The smaller of the two limits applies, so 2048 by 1024 gives 1024. A height limit of 0 is
// ignored, and a width limit of 0 selects 4096.
UINT D3D8DeviceBase::MaxTextureSize() const {
  return caps_.MaxTextureWidth ? std::min(caps_.MaxTextureWidth, caps_.MaxTextureHeight ? caps_.MaxTextureHeight : caps_.MaxTextureWidth)
                               : 4096u;
}

IDirect3DTexture8* D3D8DeviceBase::NewTexture(UINT w, UINT h, UINT levels, DWORD usage, D3DFORMAT format,
                                              D3DPOOL pool) {
  return new MemTexture(this, w, h, levels, usage, format, pool);
}
