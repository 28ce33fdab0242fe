// Loaded textures and pictures: every picture of the system is a TVXTexture read from an
// enciphered image file.
#pragma once
#include <cstdint>
#include <string>

#include "platform/d3d8/d3d8.h"
#include "platform/vcl/vcl_classes.h"

// A plain record, copied by value; the texture interface inside is reference-counted by its users.
struct TVXTexture {
  std::int32_t Width = 0;   // of the source image
  std::int32_t Height = 0;  // of the source image
  D3DFORMAT Format = D3DFMT_UNKNOWN;  // of the source image
  IDirect3DTexture8* Texture = nullptr;  // none when loading failed
};

// Reads, deciphers and creates. A missing file raises EFOpenError to the caller; a picture that
// cannot be made into a texture is the failed result code with no texture in the record.
HRESULT LoadTexture(const std::string& FileName, D3DCOLOR ColorKey, std::int32_t MipLevels, TVXTexture& Texture,
                    std::uint8_t Mode, std::int32_t Key, bool UseTable, bool DeriveKey);
// Size bytes from the stream's position (no more than it holds) on the engine's device, managed
// pool. Any texture the record held is released first; on failure Width, Height and Format keep
// their old values.
HRESULT LoadTextureFromStream(TMemoryStream& Stream, std::int32_t Size, D3DCOLOR ColorKey, std::int32_t MipLevels,
                              TVXTexture& Texture);

// Why a texture could not be made, from LoadTexture's failed result code, for a message.
std::string TextureFailureText(HRESULT Result);

// LoadTexture for a picture the caller goes on without (no colour key, deciphered with Key and
// the key derived from the name): a picture that cannot be read or made into a texture is named
// on standard error with the reason, and the record is as LoadTexture leaves it; nothing is
// raised. True when the texture was made.
bool LoadTextureOrReport(const std::string& FileName, std::int32_t MipLevels, TVXTexture& Texture, std::int32_t Key);
