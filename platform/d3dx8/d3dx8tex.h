// D3DX texture creation: empty textures and textures from an image file held in memory (PNG,
// BMP, JPEG, TGA through stb_image). A picture is uploaded at its own size (no rounding to powers
// of two), its top row first: texel (0, 0) is the picture's top-left pixel.
#pragma once
#include "platform/d3d8/d3d8.h"

constexpr UINT D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr DWORD D3DX_FILTER_NONE = 1, D3DX_FILTER_POINT = 2, D3DX_FILTER_LINEAR = 3,
                D3DX_FILTER_TRIANGLE = 4, D3DX_FILTER_BOX = 5;
constexpr HRESULT D3DXERR_INVALIDDATA = MakeD3DError(2905);

enum D3DXIMAGE_FILEFORMAT : DWORD {
  D3DXIFF_BMP = 0,
  D3DXIFF_JPG = 1,
  D3DXIFF_TGA = 2,
  D3DXIFF_PNG = 3,
};

struct D3DXIMAGE_INFO {
  UINT Width = 0, Height = 0, Depth = 0, MipLevels = 0;
  D3DFORMAT Format = D3DFMT_UNKNOWN;  // of the picture: R8G8B8, A8R8G8B8, L8 or A8L8
  D3DRESOURCETYPE ResourceType = D3DRTYPE_TEXTURE;
  D3DXIMAGE_FILEFORMAT ImageFileFormat = D3DXIFF_BMP;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info);

// Width, Height 0 or D3DX_DEFAULT: the picture's size (another size scales it); a picture larger
// than 4096 pixels on a side, or than the device's textures, fails before it is decoded, with a
// line on standard error. MipLevels 0 or D3DX_DEFAULT: the full chain, built by
// filtering. Format D3DFMT_UNKNOWN: A8R8G8B8 for a picture
// with alpha or with a colour key, else X8R8G8B8 (the only two formats it fills). A non-zero
// ColorKey turns the pixels of exactly that colour (opaque ARGB) into transparent black.
// On failure *texture is nullptr and no texture is left behind.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice8* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                                            D3DPOOL pool, DWORD filter, DWORD mipFilter, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture8** texture);

// An empty texture (0 or D3DX_DEFAULT sizes become 256; levels 0 or D3DX_DEFAULT the full chain;
// format D3DFMT_UNKNOWN becomes A8R8G8B8).
HRESULT D3DXCreateTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture8** texture);
