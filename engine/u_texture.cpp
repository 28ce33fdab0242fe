/*
 * Turns an enciphered image file into a texture on the engine's device. LoadTextureOrReport calls
 * LoadTexture, which reads the whole file, deciphers it in memory and hands the stream to
 * LoadTextureFromStream for creation. A refused picture comes back as an HRESULT, which
 * TextureFailureText puts into words, while an Exception passes through both loaders and is caught
 * in LoadTextureOrReport alone.
 */
#include "engine/u_texture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/vx_engine.h"
#include "platform/d3dx8/d3dx8tex.h"

HRESULT LoadTexture(const std::string& FileName, D3DCOLOR ColorKey, std::int32_t MipLevels, TVXTexture& Texture,
                    std::uint8_t Mode, std::int32_t Key, bool UseTable, bool DeriveKey) {
  TEncrypt plain;
  const TEncrypt& cipher = Encrypt ? *Encrypt : plain;
  if (DeriveKey) Key = cipher.KeyFromName(FileName, Key, false);
  TMemoryStream stream;
  stream.LoadFromFile(FileName);
  stream.Position = 0;
  cipher.CryptKeyed(stream, Mode, Key, UseTable);
  // Size is a signed 32-bit count, so a longer stream is capped at INT32_MAX; a plain cast could
  // turn negative, which the callee takes as zero bytes.
  return LoadTextureFromStream(stream, static_cast<std::int32_t>(std::min<std::size_t>(stream.Size(), INT32_MAX)),
                               ColorKey, MipLevels, Texture);
}

HRESULT LoadTextureFromStream(TMemoryStream& Stream, std::int32_t Size, D3DCOLOR ColorKey, std::int32_t MipLevels,
                              TVXTexture& Texture) {
  // Clamping the start first keeps Size() - start from wrapping below zero. With 100 bytes,
  // Position 90 and Size 50, start is 90, n is 10 and Position ends at 100.
  std::size_t start = std::min(Stream.Position, Stream.Size());
  std::size_t n = Size > 0 ? std::min<std::size_t>(static_cast<std::size_t>(Size), Stream.Size() - start) : 0;
  std::vector<std::uint8_t> buffer(Stream.Data() + start, Stream.Data() + start + n);
  Stream.Position = start + n;
  if (Texture.Texture) {
    Texture.Texture->Release();
    Texture.Texture = nullptr;
  }
  IDirect3DDevice8* device = Engine ? Engine->Device : nullptr;
  D3DXIMAGE_INFO info;
  IDirect3DTexture8* texture = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(device, buffer.data(), static_cast<UINT>(buffer.size()), 0, 0,
                                                   static_cast<UINT>(MipLevels), 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                                   D3DX_DEFAULT, D3DX_DEFAULT, ColorKey, &info, nullptr, &texture);
  if (FAILED(hr)) return hr;
  Texture.Texture = texture;
  // The size comes from info because D3DX may create the texture larger than the picture, for
  // instance rounded up to powers of two.
  Texture.Width = static_cast<std::int32_t>(info.Width);
  Texture.Height = static_cast<std::int32_t>(info.Height);
  Texture.Format = info.Format;
  return hr;
}

std::string TextureFailureText(HRESULT Result) {
  if (Result == D3DXERR_INVALIDDATA) return "the picture is damaged or of a kind that cannot be read";
  if (Result == E_OUTOFMEMORY || Result == D3DERR_OUTOFVIDEOMEMORY) return "there is not enough memory for it";
  if (Result == D3DERR_INVALIDCALL)
    return Engine && Engine->Device ? "the graphics device cannot make a texture of it (it may be too large)"
                                    : "there is no graphics device";
  char code[48];
  std::snprintf(code, sizeof code, "the texture cannot be made (error 0x%08X)", static_cast<unsigned>(Result));
  return code;
}

bool LoadTextureOrReport(const std::string& FileName, std::int32_t MipLevels, TVXTexture& Texture, std::int32_t Key) {
  try {
    const HRESULT hr = LoadTexture(FileName, 0, MipLevels, Texture, 1, Key, false, true);
    if (SUCCEEDED(hr)) return true;
    ReportError(FileName + ": the picture cannot be loaded: " + TextureFailureText(hr));
  } catch (const Exception& e) {
    const std::string why = e.what();
    // The exception's text may already hold the file name; it is put in front only when absent, so
    // that it is not named twice.
    ReportError(why.find(FileName) == std::string::npos ? FileName + ": the picture cannot be loaded: " + why
                                                        : "the picture cannot be loaded: " + why);
  }
  return false;
}
