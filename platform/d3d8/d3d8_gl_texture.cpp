// Textures of the OpenGL device: a level's pixels are uploaded to the OpenGL texture object when
// the level is unlocked (or, at the latest, when the device binds the texture), and the memory
// copy is then dropped; a later lock reads the level back from OpenGL first. OpenGL keeps its
// objects for the life of the context, which is the device's, so nothing else needs the copy.
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d8/d3d8_texture.h"

namespace {

struct GLFormat {
  GLint internal;
  GLenum format, type;
};

// Each format's internal format holds at least the bits of its components, so that a level read
// back is the level that was sent: OpenGL converts between widths by rounding to the nearest
// value, which gives every narrower value back unchanged. R5G6B5 is kept in eight bits a
// component, as a driver may store 5-6-5 as 5-5-5 and drop green's lowest bit.

GLFormat GLFormatOf(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: return {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_X8R8G8B8: return {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE};
    case D3DFMT_R5G6B5: return {GL_RGB8, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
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
    Upload();
    return name_;
  }

  HRESULT LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) override {
    if (level < levels_.size() && levels_[level].bits.empty() && !(usage_ & D3DUSAGE_RENDERTARGET)) {
      Level& l = levels_[level];
      l.bits.resize(std::size_t(l.width) * l.height * TextureFormatBytes(format_));
      if (name_ && link_->alive) {
        Current current(*link_);
        const GLFormat f = GLFormatOf(format_);
        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glBindTexture(GL_TEXTURE_2D, name_);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glGetTexImage(GL_TEXTURE_2D, static_cast<GLint>(level), f.format, f.type, l.bits.data());
        glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
      }
    }
    return MemTexture::LockRect(level, locked, rect, flags);
  }

  HRESULT UnlockRect(UINT level) override {
    HRESULT hr = MemTexture::UnlockRect(level);
    if (FAILED(hr) || !link_->alive) return hr;
    Current current(*link_);
    if (!name_) glGenTextures(1, &name_);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    Upload();
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    return hr;
  }

 private:
  // Makes the texture's context current for a while and then the one that was.
  struct Current {
    SDL_Window* window;
    SDL_GLContext context;
    explicit Current(const GLContextLink& link) : window(SDL_GL_GetCurrentWindow()), context(SDL_GL_GetCurrentContext()) {
      if (context != link.context)
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(link.window), static_cast<SDL_GLContext>(link.context));
    }
    ~Current() {
      if (context && context != SDL_GL_GetCurrentContext()) SDL_GL_MakeCurrent(window, context);
    }
  };

  // Sends every changed level that is not locked to the texture object (bound afterwards) and
  // drops its memory copy.
  void Upload() {
    bool any = false;
    for (const Level& l : levels_) any = any || (l.dirty && !l.locked);
    if (!any) return;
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
      if (!l.dirty || l.locked) continue;
      // Row 0 of the memory copy is the top row of the picture and texture coordinate v = 0.
      glTexImage2D(GL_TEXTURE_2D, static_cast<GLint>(i), f.internal, static_cast<GLsizei>(l.width),
                   static_cast<GLsizei>(l.height), 0, f.format, f.type, l.bits.data());
      l.dirty = false;
      std::vector<BYTE>().swap(l.bits);
    }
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
