// Textures of both devices: every level's pixels in memory, in the Direct3D layout. The recording
// device uses MemTexture as it is; the OpenGL device derives from it, uploads a level to OpenGL
// when it is unlocked and then keeps no copy of its own (a later lock reads the level back).
#pragma once
#include <memory>
#include <vector>

#include "platform/d3d8/d3d8.h"

// Bytes per pixel of the texture formats the devices store; 0 for any other format.
UINT TextureFormatBytes(D3DFORMAT format);
// The number of levels of a full mip chain of w x h (down to 1 x 1).
UINT FullMipCount(UINT width, UINT height);
// Checks creation arguments as Direct3D does; levels 0 becomes the full chain.
HRESULT CheckTextureArgs(UINT width, UINT height, UINT& levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                         UINT maxSize);

class MemTexture : public IDirect3DTexture8, public RefCounted {
 public:
  MemTexture(IDirect3DDevice8* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
             D3DPOOL pool);

  HRESULT GetDevice(IDirect3DDevice8** device) override;
  DWORD GetLevelCount() override { return static_cast<DWORD>(levels_.size()); }
  unsigned GLTextureName() override { return 0; }
  HRESULT GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) override;
  HRESULT GetSurfaceLevel(UINT level, IDirect3DSurface8** surface) override;
  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override;
  HRESULT UnlockRect(UINT level) override;

  D3DFORMAT Format() const { return format_; }

 protected:
  struct Level {
    UINT width, height;
    std::vector<BYTE> bits;  // empty while the level lives on the device only
    bool locked = false;
    bool dirty = true;  // changed since the last upload
  };
  IDirect3DDevice8* device_;
  DWORD usage_;
  D3DFORMAT format_;
  D3DPOOL pool_;
  std::vector<Level> levels_;
};

// Level `level` of a texture as a surface; it holds a reference on the texture.
class TextureLevelSurface : public IDirect3DSurface8, public RefCounted {
 public:
  TextureLevelSurface(IDirect3DTexture8* texture, UINT level);
  ~TextureLevelSurface() override;
  HRESULT GetDesc(D3DSURFACE_DESC* desc) override;
  IDirect3DTexture8* Texture() const { return texture_; }
  UINT Level() const { return level_; }

 private:
  IDirect3DTexture8* texture_;
  UINT level_;
};

// The OpenGL context a texture of the OpenGL device lives in. The device clears `alive` before it
// deletes the context (which deletes every texture object with it).
struct GLContextLink {
  void* window = nullptr;   // SDL_Window*
  void* context = nullptr;  // SDL_GLContext
  bool alive = true;
};
// A texture of the OpenGL device (d3d8_gl_texture.cpp).
IDirect3DTexture8* NewGLTexture(const std::shared_ptr<GLContextLink>& link, IDirect3DDevice8* device, UINT width,
                                UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool);
