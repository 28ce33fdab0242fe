// Textures of the OpenGL device: the pixels stay in memory (the managed copy) and are uploaded to
// an OpenGL texture object when the device binds the texture after a change.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d8/d3d8_texture.h"

namespace {

struct GLFormat {
  GLint internal;
  GLenum format, type;
};

GLFormat GLFormatOf(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5: return {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case D3DFMT_X1R5G5B5: return {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A1R5G5B5: return {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV};
    case D3DFMT_A4R4G4B4: return {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case D3DFMT_A8L8: return {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE};
    case D3DFMT_A8: return {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
    default: return {GL_LUMINANCE8, GL_LUMINANCE, GL_UNSIGNED_BYTE};
  }
}

class GLTexture : public MemTexture {
 public:
  GLTexture(const std::shared_ptr<GLContextLink>& link, IDirect3DDevice8* device, UINT w, UINT h, UINT levels,
            DWORD usage, D3DFORMAT format, D3DPOOL pool)
      : MemTexture(device, w, h, levels, usage, format, pool), link_(link) {}

  ~GLTexture() override {
    if (name_ && link_->alive) {
      SDL_GL_MakeCurrent(static_cast<SDL_Window*>(link_->window), static_cast<SDL_GLContext>(link_->context));
      glDeleteTextures(1, &name_);
    }
  }

  unsigned GLTextureName() override {
    if (!link_->alive) return 0;
    if (!name_) glGenTextures(1, &name_);
    bool any = false;
    for (const Level& l : levels_) any = any || l.dirty;
    if (!any) return name_;
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_.size()) - 1);
    GLFormat f = GLFormatOf(format_);
    // A render target is drawn into through a framebuffer object: keep it in a renderable format.
    if (usage_ & D3DUSAGE_RENDERTARGET) f.internal = GL_RGBA8;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      Level& l = levels_[i];
      if (!l.dirty) continue;
      // Row 0 of the memory copy is the top row of the picture and texture coordinate v = 0.
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                   static_cast<GLsizei>(l.height), 0, f.format, f.type, l.bits.data());
      l.dirty = false;
    }
    return name_;
  }

 private:
  std::shared_ptr<GLContextLink> link_;
  GLuint name_ = 0;
};

}  // namespace

IDirect3DTexture8* NewGLTexture(const std::shared_ptr<GLContextLink>& link, IDirect3DDevice8* device, UINT w, UINT h,
                                UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
  return new GLTexture(link, device, w, h, levels, usage, format, pool);
}
