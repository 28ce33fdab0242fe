// The sprite object: one textured quad per Draw, in screen pixels. OpenGL samples pixel centres
// at half-pixel positions, so a quad on whole-pixel edges maps texels to pixels one to one
// without Direct3D's half-pixel shift.
#include <cmath>

#include "platform/d3dx8/d3dx8_state.h"
#include "platform/d3dx8/d3dx8core.h"

namespace {

struct SpriteVertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
constexpr DWORD SPRITE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class Sprite : public ID3DXSprite, public RefCounted {
 public:
  explicit Sprite(IDirect3DDevice8* device) : device_(device) { device_->AddRef(); }
  ~Sprite() override {
    if (states_.Active()) states_.Restore();
    device_->Release();
  }

  HRESULT GetDevice(IDirect3DDevice8** device) override {
    if (!device) return D3DERR_INVALIDCALL;
    *device = device_;
    device_->AddRef();
    return D3D_OK;
  }

  HRESULT Begin() override {
    if (states_.Active()) return D3DERR_INVALIDCALL;
    states_.Apply(device_, false);
    return D3D_OK;
  }

  HRESULT End() override {
    if (!states_.Active()) return D3DERR_INVALIDCALL;
    states_.Restore();
    return D3D_OK;
  }

  HRESULT OnLostDevice() override {
    if (states_.Active()) states_.Restore();  // a batch does not outlive the device
    return D3D_OK;
  }
  HRESULT OnResetDevice() override { return D3D_OK; }

  HRESULT Draw(IDirect3DTexture8* texture, const RECT* src, const D3DXVECTOR2* scaling, const D3DXVECTOR2* center,
               float rotation, const D3DXVECTOR2* translation, D3DCOLOR color) override {
    if (!texture || !states_.Active()) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc;
    if (FAILED(texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return D3DERR_INVALIDCALL;
    RECT r = src ? *src : RECT{0, 0, static_cast<LONG>(desc.Width), static_cast<LONG>(desc.Height)};
    float w = static_cast<float>(r.right - r.left), h = static_cast<float>(r.bottom - r.top);
    if (w == 0 || h == 0) return D3D_OK;  // an empty rectangle covers nothing
    float sx = scaling ? scaling->x : 1, sy = scaling ? scaling->y : 1;
    float cx = center ? center->x : 0, cy = center ? center->y : 0;
    float tx = translation ? translation->x : 0, ty = translation ? translation->y : 0;
    float c = std::cos(rotation), s = std::sin(rotation);
    float tw = static_cast<float>(desc.Width), th = static_cast<float>(desc.Height);
    SpriteVertex v[4];
    const float corner[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
      float px = corner[i][0] * w * sx - cx, py = corner[i][1] * h * sy - cy;
      // Row vector times the z rotation: (x, y) -> (x c - y s, x s + y c).
      v[i].x = px * c - py * s + cx + tx;
      v[i].y = px * s + py * c + cy + ty;
      v[i].z = 0;
      v[i].rhw = 1;
      v[i].color = color;
      v[i].u = (static_cast<float>(r.left) + corner[i][0] * w) / tw;
      v[i].v = (static_cast<float>(r.top) + corner[i][1] * h) / th;
    }
    HRESULT hr = device_->SetTexture(0, texture);
    if (SUCCEEDED(hr)) hr = device_->SetVertexShader(SPRITE_FVF);
    if (SUCCEEDED(hr)) hr = device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(SpriteVertex));
    return hr;
  }

 private:
  IDirect3DDevice8* device_;
  D3DXSavedStates states_;
};

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice8* device, ID3DXSprite** sprite) {
  if (!sprite) return D3DERR_INVALIDCALL;
  *sprite = nullptr;
  if (!device) return D3DERR_INVALIDCALL;
  *sprite = new Sprite(device);
  return D3D_OK;
}
