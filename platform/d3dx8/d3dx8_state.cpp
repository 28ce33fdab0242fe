/*
 * Switches a device to alpha-blended, untransformed 2-D drawing and later returns it to the state
 * it was in. Apply records each old value just before overwriting it, and Restore plays the
 * records back. A non-null device_ marks an open save, so each Apply needs a Restore while the
 * device still exists.
 */
#include "platform/d3dx8/d3dx8_state.h"

void D3DXSavedStates::Apply(IDirect3DDevice8* d, bool pointFilter) {
  // An open save is undone first; otherwise the 2-D values would be recorded as the caller's own.
  if (device_) Restore();
  device_ = d;
  render_.clear();
  stage_.clear();
  auto rs = [&](D3DRENDERSTATETYPE s, DWORD v) {
    DWORD old = 0;
    // A state that cannot be read is still set, but is not restored later.
    if (SUCCEEDED(d->GetRenderState(s, &old))) render_.push_back({s, old});
    d->SetRenderState(s, v);
  };
  auto ts = [&](DWORD stage, D3DTEXTURESTAGESTATETYPE s, DWORD v) {
    DWORD old = 0;
    if (SUCCEEDED(d->GetTextureStageState(stage, s, &old))) stage_.push_back({{stage, s}, old});
    d->SetTextureStageState(stage, s, v);
  };
  // The getters hand out references, which Restore releases.
  d->GetTexture(0, &texture_);
  d->GetVertexShader(&fvf_);
  d->GetStreamSource(0, &stream_, &stride_);

  rs(D3DRS_ALPHABLENDENABLE, TRUE);
  rs(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  rs(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  rs(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  // Together with the reference value 0 this discards fully transparent pixels.
  rs(D3DRS_ALPHATESTENABLE, TRUE);
  rs(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  rs(D3DRS_ALPHAREF, 0);
  rs(D3DRS_ZENABLE, D3DZB_FALSE);
  rs(D3DRS_CULLMODE, D3DCULL_NONE);
  rs(D3DRS_FILLMODE, D3DFILL_SOLID);
  rs(D3DRS_FOGENABLE, FALSE);
  rs(D3DRS_STENCILENABLE, FALSE);
  rs(D3DRS_LIGHTING, FALSE);
  rs(D3DRS_COLORWRITEENABLE, 0xF);
  // Texture times vertex colour, for colour and alpha alike.
  ts(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  ts(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  ts(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  ts(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  ts(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  ts(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  ts(0, D3DTSS_TEXCOORDINDEX, 0);
  ts(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  ts(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  ts(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
  ts(0, D3DTSS_MAGFILTER, pointFilter ? D3DTEXF_POINT : D3DTEXF_LINEAR);
  ts(0, D3DTSS_MINFILTER, pointFilter ? D3DTEXF_POINT : D3DTEXF_LINEAR);
  ts(0, D3DTSS_MIPFILTER, pointFilter ? D3DTEXF_NONE : D3DTEXF_LINEAR);
  ts(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  ts(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

void D3DXSavedStates::Restore() {
  if (!device_) return;
  IDirect3DDevice8* d = device_;
  // Undone in reverse order, so the oldest saved value would win if a state were recorded twice.
  for (auto it = render_.rbegin(); it != render_.rend(); ++it) d->SetRenderState(it->first, it->second);
  for (auto it = stage_.rbegin(); it != stage_.rend(); ++it)
    d->SetTextureStageState(it->first.first, it->first.second, it->second);
  // Set on the device before the saved reference is released, so the texture cannot vanish in
  // between.
  d->SetTexture(0, texture_);
  if (texture_) texture_->Release();
  texture_ = nullptr;
  if (fvf_) d->SetVertexShader(fvf_);
  d->SetStreamSource(0, stream_, stride_);
  if (stream_) stream_->Release();
  stream_ = nullptr;
  device_ = nullptr;
}
