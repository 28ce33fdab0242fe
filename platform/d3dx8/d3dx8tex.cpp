#include "platform/d3dx8/d3dx8tex.h"

#include <stb_image.h>
#include <stb_image_resize.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The largest picture the game takes, on either side (a device whose textures are smaller lowers
// it): more than a screen of today shows at its own size, and 64 MB of texels decoded.
constexpr UINT kMaxPictureSide = 4096;

// The file kinds read here, told apart by their first bytes; TGA has no signature.
bool FileKind(const BYTE* p, UINT size, D3DXIMAGE_FILEFORMAT* kind) {
  if (size >= 8 && std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0) *kind = D3DXIFF_PNG;
  else if (size >= 2 && p[0] == 'B' && p[1] == 'M') *kind = D3DXIFF_BMP;
  else if (size >= 3 && p[0] == 0xFF && p[1] == 0xD8 && p[2] == 0xFF) *kind = D3DXIFF_JPG;
  else if (size >= 4 && (std::memcmp(p, "GIF8", 4) == 0 || std::memcmp(p, "8BPS", 4) == 0 ||
                         std::memcmp(p, "#?RA", 4) == 0 || std::memcmp(p, "\x53\x80\xF6\x34", 4) == 0 ||
                         (p[0] == 'P' && p[1] >= '1' && p[1] <= '7')))
    return false;  // pictures stb_image knows but the texture loader does not accept
  else *kind = D3DXIFF_TGA;
  return true;
}

std::uint32_t BigEndian32(const BYTE* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// True when every chunk of a PNG file, up to its end chunk, lies inside the file. The decoder
// reserves room for a data chunk by the length the chunk claims, before it reads the chunk, so
// a tiny file claiming a chunk of gigabytes would make it ask for that much memory.
bool PngChunksFit(const BYTE* p, UINT size) {
  std::size_t at = 8;
  while (at < size) {
    if (size - at < 12) return false;
    const std::uint32_t length = BigEndian32(p + at);
    if (length > size - at - 12) return false;
    const bool end = std::memcmp(p + at + 4, "IEND", 4) == 0;
    at += 12 + std::size_t(length);
    if (end) return true;
  }
  return false;
}

HRESULT Info(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!data || size == 0 || size > INT_MAX) return D3DXERR_INVALIDDATA;
  D3DXIMAGE_FILEFORMAT kind;
  if (!FileKind(static_cast<const BYTE*>(data), size, &kind)) return D3DXERR_INVALIDDATA;
  if (kind == D3DXIFF_PNG && !PngChunksFit(static_cast<const BYTE*>(data), size)) return D3DXERR_INVALIDDATA;
  int w = 0, h = 0, comp = 0;
  if (!stbi_info_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &comp) || w <= 0 ||
      h <= 0)
    return D3DXERR_INVALIDDATA;
  info->Width = static_cast<UINT>(w);
  info->Height = static_cast<UINT>(h);
  info->Depth = 1;
  info->MipLevels = 1;
  info->Format = comp == 1 ? D3DFMT_L8 : comp == 2 ? D3DFMT_A8L8 : comp == 3 ? D3DFMT_R8G8B8 : D3DFMT_A8R8G8B8;
  info->ResourceType = D3DRTYPE_TEXTURE;
  info->ImageFileFormat = kind;
  return D3D_OK;
}

// Copies RGBA rows into a locked level as A8R8G8B8 or X8R8G8B8 (bytes B, G, R, A): a texel at a
// time, red and blue swapped.
void Store(const stbi_uc* rgba, UINT w, UINT h, bool opaque, const D3DLOCKED_RECT& lr) {
  const std::uint32_t fill = opaque ? 0xFF000000u : 0;
  for (UINT y = 0; y < h; ++y) {
    BYTE* row = static_cast<BYTE*>(lr.pBits) + std::size_t(y) * static_cast<std::size_t>(lr.Pitch);
    const stbi_uc* src = rgba + std::size_t(y) * w * 4;
    for (UINT x = 0; x < w; ++x) {
      const std::uint32_t v = std::uint32_t(src[x * 4]) << 16 | std::uint32_t(src[x * 4 + 1]) << 8 | src[x * 4 + 2] |
                              std::uint32_t(src[x * 4 + 3]) << 24 | fill;
      std::memcpy(row + x * 4, &v, 4);
    }
  }
}

bool Resize(const stbi_uc* in, UINT iw, UINT ih, std::vector<stbi_uc>& out, UINT ow, UINT oh) {
  out.assign(std::size_t(ow) * oh * 4, 0);
  return stbir_resize_uint8(in, static_cast<int>(iw), static_cast<int>(ih), 0, out.data(), static_cast<int>(ow),
                            static_cast<int>(oh), 0, 4) != 0;
}

// The next mip level below a w x h one: each texel the rounded mean of the 2 x 2 texels it
// covers (2 x 1 or 1 x 2 where a side is already 1), the box filter mip chains are made with. A
// level with a side of odd length above 1 has no such halving and goes through the resampler.
bool HalveLevel(const stbi_uc* in, UINT w, UINT h, std::vector<stbi_uc>& out, UINT nw, UINT nh) {
  if ((w > 1 && w % 2) || (h > 1 && h % 2)) return Resize(in, w, h, out, nw, nh);
  out.resize(std::size_t(nw) * nh * 4);
  // A side of length 1 takes its one texel twice.
  const std::size_t dx = w > 1 ? 4 : 0, dy = h > 1 ? std::size_t(w) * 4 : 0;
  for (UINT y = 0; y < nh; ++y) {
    const stbi_uc* src = in + std::size_t(y) * 2 * dy;
    stbi_uc* dst = out.data() + std::size_t(y) * nw * 4;
    for (UINT x = 0; x < nw; ++x, src += 2 * dx, dst += 4)
      for (std::size_t c = 0; c < 4; ++c)
        dst[c] = static_cast<stbi_uc>((src[c] + src[c + dx] + src[c + dy] + src[c + dx + dy] + 2u) >> 2);
  }
  return true;
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
  if (!info) return D3DERR_INVALIDCALL;
  D3DXIMAGE_INFO i;
  HRESULT hr = Info(data, size, &i);
  if (SUCCEEDED(hr)) *info = i;
  return hr;
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD, DWORD, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                            PALETTEENTRY*, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  D3DXIMAGE_INFO info;
  HRESULT hr = Info(data, size, &info);
  if (FAILED(hr)) return hr;
  // Pictures are not shrunk to fit: one larger than the game can show, or than the device's
  // textures, is refused before it is decoded (its header gives its size).
  D3DCAPS8 caps;
  const bool capsKnown = SUCCEEDED(device->GetDeviceCaps(&caps));
  const UINT maxWidth = std::min(kMaxPictureSide, capsKnown && caps.MaxTextureWidth ? caps.MaxTextureWidth : kMaxPictureSide);
  const UINT maxHeight = std::min(kMaxPictureSide, capsKnown && caps.MaxTextureHeight ? caps.MaxTextureHeight : kMaxPictureSide);
  if (info.Width > maxWidth || info.Height > maxHeight) {
    std::fprintf(stderr, "Texture: a picture of %u x %u pixels is refused (pictures are at most %u x %u)\n", info.Width,
                 info.Height, maxWidth, maxHeight);
    return D3DERR_INVALIDCALL;
  }
  int w = 0, h = 0, comp = 0;
  // The current level's RGBA texels: first the decoder's own pixels, worked on in place and freed
  // as soon as a level made from them (scaled or the next smaller one) takes their place.
  std::unique_ptr<stbi_uc, void (*)(void*)> decoded(
      stbi_load_from_memory(static_cast<const stbi_uc*>(data), static_cast<int>(size), &w, &h, &comp, 4),
      stbi_image_free);
  if (!decoded) return D3DXERR_INVALIDDATA;
  if (UINT(w) != info.Width || UINT(h) != info.Height) return D3DXERR_INVALIDDATA;
  stbi_uc* rgba = decoded.get();
  std::vector<stbi_uc> made;
  auto takeLevel = [&](std::vector<stbi_uc>&& level) {
    made = std::move(level);  // frees the level before
    rgba = made.data();
    decoded.reset();
  };
  bool alpha = comp == 2 || comp == 4;

  if (colorKey != 0) {
    for (std::size_t i = 0, n = std::size_t(w) * h * 4; i < n; i += 4) {
      D3DCOLOR c = D3DCOLOR_ARGB(alpha ? rgba[i + 3] : 255, rgba[i], rgba[i + 1], rgba[i + 2]);
      if (c == colorKey) std::memset(&rgba[i], 0, 4);
    }
    alpha = true;
  }
  if (format == D3DFMT_UNKNOWN) format = alpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  if (format != D3DFMT_A8R8G8B8 && format != D3DFMT_X8R8G8B8) return D3DERR_INVALIDCALL;
  bool opaque = format == D3DFMT_X8R8G8B8;

  UINT tw = (width == 0 || width == D3DX_DEFAULT) ? info.Width : width;
  UINT th = (height == 0 || height == D3DX_DEFAULT) ? info.Height : height;
  if (tw != info.Width || th != info.Height) {
    std::vector<stbi_uc> scaled;
    if (!Resize(rgba, info.Width, info.Height, scaled, tw, th)) return E_OUTOFMEMORY;
    takeLevel(std::move(scaled));
  }
  UINT levels = mipLevels == D3DX_DEFAULT ? 0 : mipLevels;
  IDirect3DTexture8* tex = nullptr;
  hr = device->CreateTexture(tw, th, levels, usage, format, pool, &tex);
  if (FAILED(hr)) return hr;

  // Each level is copied into the texture, the next one made from it, and only then is the
  // texture's level unlocked (and sent to the device): the picture's pixels are gone by then.
  UINT lw = tw, lh = th;
  const DWORD count = tex->GetLevelCount();
  for (DWORD level = 0; level < count; ++level) {
    D3DLOCKED_RECT lr;
    hr = tex->LockRect(level, &lr, nullptr, 0);
    if (FAILED(hr)) {
      tex->Release();
      return hr;
    }
    Store(rgba, lw, lh, opaque, lr);
    std::vector<stbi_uc> smaller;
    const UINT nw = lw > 1 ? lw / 2 : 1, nh = lh > 1 ? lh / 2 : 1;
    if (level + 1 < count && !HalveLevel(rgba, lw, lh, smaller, nw, nh)) {
      tex->UnlockRect(level);
      tex->Release();
      return E_OUTOFMEMORY;
    }
    takeLevel(std::move(smaller));  // after the last level, nothing
    lw = nw;
    lh = nh;
    tex->UnlockRect(level);
  }
  if (srcInfo) *srcInfo = info;
  *texture = tex;
  return D3D_OK;
}

HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture) {
  if (!texture) return D3DERR_INVALIDCALL;
  *texture = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  if (width == 0 || width == D3DX_DEFAULT) width = 256;
  if (height == 0 || height == D3DX_DEFAULT) height = 256;
  if (mipLevels == D3DX_DEFAULT) mipLevels = 0;
  if (format == D3DFMT_UNKNOWN) format = D3DFMT_A8R8G8B8;
  return device->CreateTexture(width, height, mipLevels, usage, format, pool, texture);
}
