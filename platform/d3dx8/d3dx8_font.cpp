// The font object: the glyphs of the Windows-1252 characters 32..255 rendered once with FreeType
// into an atlas texture (white, coverage in alpha), drawn as one textured quad per glyph.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/d3dx8/d3dx8_state.h"
#include "platform/d3dx8/d3dx8core.h"
#include "platform/win32/win32.h"

namespace {

// The one face Build opens; of the LOGFONTA it reads only lfHeight.
const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kDefaultHeight = 12;  // pixels, for a GDI height of 0
// The width is fixed; the height follows from the number of rows the glyphs fill.
constexpr UINT kAtlasWidth = 256;

// A character that Build skips keeps these zeros, so it draws nothing and does not move the pen.
struct Glyph {
  int x = 0, y = 0, w = 0, h = 0;  // in the atlas
  // top counts upwards from the baseline while screen y grows downwards, hence the subtraction in
  // DrawTextA.
  int left = 0, top = 0;           // bitmap offset from the pen on the baseline
  int advance = 0;
};

// Field order must match FONT_FVF (position with rhw, diffuse colour, one texture coordinate
// pair), because the array goes to DrawPrimitiveUP as raw memory.
struct FontVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD FONT_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// Usable only after Build has succeeded, which D3DXCreateFont sees to. It holds a device reference
// for its whole life.
class Font : public ID3DXFont, public RefCounted {
 public:
  Font(IDirect3DDevice8* device, const LOGFONTA& desc) : device_(device), desc_(desc) { device_->AddRef(); }
  ~Font() override {
    // Restoring needs the device, so it comes before the device reference is released.
    if (states_.Active()) states_.Restore();
    if (atlas_) atlas_->Release();
    device_->Release();
  }

  HRESULT Build();

  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    device_->AddRef();
    return D3D_OK;
  }
  HRESULT GetLogFont(LOGFONTA* desc) override {
    if (!desc) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return D3D_OK;
  }
  HRESULT Begin() override {
    // Begin does not nest; a second call fails and leaves the open batch as it is.
    if (states_.Active()) return D3DERR_INVALIDCALL;
    states_.Apply(device_, true);
    return D3D_OK;
  }
  HRESULT End() override {
    if (!states_.Active()) return D3DERR_INVALIDCALL;
    states_.Restore();
    return D3D_OK;
  }
  HRESULT OnLostDevice() override {
    if (states_.Active()) states_.Restore();
    return D3D_OK;
  }
  HRESULT OnResetDevice() override { return D3D_OK; }  // the atlas is a managed texture
  INT DrawTextA(const char* text, INT count, const RECT* rect, DWORD format, D3DCOLOR color) override;

 private:
  IDirect3DDevice8* device_;
  LOGFONTA desc_;
  IDirect3DTexture8* atlas_ = nullptr;
  UINT atlasW_ = 0, atlasH_ = 0;
  // Indexed by the Windows-1252 byte; entries below 32 stay empty.
  Glyph glyphs_[256];
  int ascent_ = 0, lineHeight_ = 0;
  D3DXSavedStates states_;
};

// Works in two passes: the glyphs are rendered into separate bitmaps while their atlas places are
// assigned, and only then is the atlas height known and the texture created. On failure the
// destructor releases whatever was made.
HRESULT Font::Build() {
  FT_Library lib = nullptr;
  if (FT_Init_FreeType(&lib)) return E_FAIL;
  FT_Face face = nullptr;
  if (FT_New_Face(lib, kFontFile, 0, &face)) {
    FT_Done_FreeType(lib);
    return E_FAIL;
  }
  HRESULT hr = D3D_OK;
  // A negative height is the em size itself: -16 gives 16 pixels.
  if (desc_.lfHeight < 0) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(-desc_.lfHeight));
  } else if (desc_.lfHeight > 0) {
    // A cell height: ascent plus descent in pixels.
    double cell = static_cast<double>(face->ascender - face->descender) / face->units_per_EM;
    // Converts the cell height to an em size, rounded and at least 1. With a cell of 1.25 em, a
    // height of 20 gives 20 / 1.25 + 0.5 = 16.5, cut to 16.
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(std::max(1.0, desc_.lfHeight / cell + 0.5)));
  } else {
    FT_Set_Pixel_Sizes(face, 0, kDefaultHeight);
  }
  // FreeType metrics are in 1/64 pixel; the shift turns them into whole pixels.
  ascent_ = static_cast<int>(face->size->metrics.ascender >> 6);
  lineHeight_ = static_cast<int>(face->size->metrics.height >> 6);

  // Render each glyph and shelf-pack the bitmaps into rows of the atlas.
  std::vector<std::vector<unsigned char>> bitmaps(256);
  // The pen starts at 1 and moves one pixel further than each glyph, which keeps an empty pixel
  // between neighbours and along the edges.
  int penX = 1, penY = 1, rowH = 0;
  for (int c = 32; c < 256; ++c) {
    Glyph& g = glyphs_[c];
    std::uint32_t u = win32::Cp1252ToUnicode(static_cast<unsigned char>(c));
    if (u == 0xFFFD || FT_Load_Char(face, u, FT_LOAD_RENDER)) continue;
    FT_GlyphSlot slot = face->glyph;
    g.w = static_cast<int>(slot->bitmap.width);
    g.h = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    g.advance = static_cast<int>(slot->advance.x >> 6);
    if (g.w > static_cast<int>(kAtlasWidth) - 2) {
      // Leaving the loop instead of returning lets the face and the library be freed below.
      hr = E_FAIL;
      break;
    }
    // With the pen at 250, a glyph 10 wide would need 261 columns, so it opens a new row below the
    // tallest glyph of this one.
    if (penX + g.w + 1 > static_cast<int>(kAtlasWidth)) {
      penX = 1;
      penY += rowH + 1;
      rowH = 0;
    }
    g.x = penX;
    g.y = penY;
    penX += g.w + 1;
    rowH = std::max(rowH, g.h);
    auto& b = bitmaps[c];
    b.resize(std::size_t(g.w) * g.h);
    // The next FT_Load_Char overwrites the slot, so the bitmap is copied out now, row by row
    // because its pitch can differ from its width.
    for (int y = 0; y < g.h; ++y)
      std::memcpy(b.data() + std::size_t(y) * g.w, slot->bitmap.buffer + y * slot->bitmap.pitch,
                  static_cast<std::size_t>(g.w));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  if (FAILED(hr)) return hr;

  atlasW_ = kAtlasWidth;
  atlasH_ = static_cast<UINT>(penY + rowH + 1);
  hr = device_->CreateTexture(atlasW_, atlasH_, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas_);
  if (FAILED(hr)) return hr;
  D3DLOCKED_RECT lr;
  hr = atlas_->LockRect(0, &lr, nullptr, 0);
  if (FAILED(hr)) return hr;
  for (UINT y = 0; y < atlasH_; ++y) {
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + std::size_t(y) * lr.Pitch);
    // Clears to white with zero alpha, so the gaps between glyphs are transparent.
    for (UINT x = 0; x < atlasW_; ++x) row[x] = 0x00FFFFFFu;
  }
  for (int c = 32; c < 256; ++c) {
    const Glyph& g = glyphs_[c];
    for (int y = 0; y < g.h; ++y) {
      auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(lr.pBits) + std::size_t(g.y + y) * lr.Pitch);
      // Coverage goes to the alpha byte: 0x80 becomes 0x80FFFFFF. The white colour lets the vertex
      // colour tint the text.
      for (int x = 0; x < g.w; ++x) row[g.x + x] = (DWORD(bitmaps[c][std::size_t(y) * g.w + x]) << 24) | 0x00FFFFFFu;
    }
  }
  atlas_->UnlockRect(0);
  return D3D_OK;
}

// Lays out all quads first and then draws them in one call. Format flags other than the two listed
// are refused with 0.
INT Font::DrawTextA(const char* text, INT count, const RECT* rect, DWORD format, D3DCOLOR color) {
  if (!text || !rect || (format & ~(DT_SINGLELINE | DT_NOCLIP))) return 0;
  // A count of zero or more is taken as given, so the text then needs no terminator.
  std::size_t n = count < 0 ? std::strlen(text) : static_cast<std::size_t>(count);
  bool clip = !(format & DT_NOCLIP) && rect->right > rect->left && rect->bottom > rect->top;
  float cl = static_cast<float>(rect->left), ct = static_cast<float>(rect->top);
  float cr = static_cast<float>(rect->right), cb = static_cast<float>(rect->bottom);

  std::vector<FontVertex> v;
  int penX = rect->left, lineTop = rect->top, lines = 1;
  for (std::size_t i = 0; i < n; ++i) {
    auto ch = static_cast<unsigned char>(text[i]);
    if (ch == '\n' && !(format & DT_SINGLELINE)) {
      penX = rect->left;
      lineTop += lineHeight_;
      ++lines;
      continue;
    }
    // Control characters are dropped, including a newline under DT_SINGLELINE.
    if (ch < 32) continue;
    const Glyph& g = glyphs_[ch];
    // lineTop + ascent_ is the baseline of the current line.
    float x0 = static_cast<float>(penX + g.left), y0 = static_cast<float>(lineTop + ascent_ - g.top);
    float x1 = x0 + static_cast<float>(g.w), y1 = y0 + static_cast<float>(g.h);
    float u0 = static_cast<float>(g.x), v0 = static_cast<float>(g.y);
    float u1 = u0 + static_cast<float>(g.w), v1 = v0 + static_cast<float>(g.h);
    // The pen advances before the empty-glyph test, so a space still takes up its width.
    penX += g.advance;
    if (g.w == 0 || g.h == 0) continue;
    if (clip) {  // cut the quad and its texels to the rectangle
      // Quads are one texel per pixel, so both edges move equally: with cl 10, x0 7 and u0 40, the
      // quad starts at 10 and u0 at 43.
      if (x0 < cl) { u0 += cl - x0; x0 = cl; }
      if (y0 < ct) { v0 += ct - y0; y0 = ct; }
      if (x1 > cr) { u1 -= x1 - cr; x1 = cr; }
      if (y1 > cb) { v1 -= y1 - cb; y1 = cb; }
      if (x1 <= x0 || y1 <= y0) continue;
    }
    float W = static_cast<float>(atlasW_), H = static_cast<float>(atlasH_);
    FontVertex a{x0, y0, 0, 1, color, u0 / W, v0 / H}, b{x1, y0, 0, 1, color, u1 / W, v0 / H};
    FontVertex c{x0, y1, 0, 1, color, u0 / W, v1 / H}, d{x1, y1, 0, 1, color, u1 / W, v1 / H};
    // Two triangles that share the diagonal b-c.
    v.insert(v.end(), {a, b, c, b, d, c});
  }
  if (!v.empty()) {
    // Inside Begin/End the batch owns the states; otherwise they are applied and restored around
    // this one draw, also when it fails.
    bool own = !states_.Active();
    if (own) states_.Apply(device_, true);
    HRESULT hr = device_->SetTexture(0, atlas_);
    if (SUCCEEDED(hr)) hr = device_->SetVertexShader(FONT_FVF);
    if (SUCCEEDED(hr))
      hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(v.size() / 3), v.data(), sizeof(FontVertex));
    if (own) states_.Restore();
    if (FAILED(hr)) return 0;
  }
  // Counts line breaks, not visible glyphs: "a\nb" returns two line heights and an empty string
  // one.
  return lines * lineHeight_;
}

}  // namespace

HRESULT D3DXCreateFont(IDirect3DDevice8* device, HFONT font, ID3DXFont** out) {
  if (!out) return D3DERR_INVALIDCALL;
  *out = nullptr;
  LOGFONTA desc;
  if (!device || GetObjectA(font, sizeof desc, &desc) != sizeof desc) return D3DERR_INVALIDCALL;
  auto* f = new Font(device, desc);
  HRESULT hr = f->Build();
  if (FAILED(hr)) {
    // Drops the only reference, which also frees an atlas that Build may have created.
    f->Release();
    return hr;
  }
  *out = f;
  return D3D_OK;
}
