// Fuzz target: arbitrary bytes as a picture file, made into a texture on the recording device
// with a full mip chain. Nothing may crash or read outside the data; a refused picture leaves no
// texture.
//
// With SKELVANE_FUZZ_SEEDS naming a folder, a small PNG is written there first as a seed.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8_record.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "tools/mkdata/mkdata.h"

namespace {
RecordingDevice* Device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS")) {
    std::vector<std::uint8_t> px(6 * 4 * 4);
    for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 37);
    TBytes png = EncodePng(6, 4, 4, px);
    std::ofstream(std::string(dir) + "/seed.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  D3DPRESENT_PARAMETERS p;
  p.BackBufferWidth = 64;
  p.BackBufferHeight = 64;
  p.Windowed = TRUE;
  D3DCAPS8 caps;
  caps.MaxTextureWidth = caps.MaxTextureHeight = 2048;
  static std::vector<std::string> log;
  Device = new RecordingDevice(nullptr, 0, D3DDEVTYPE_HAL, nullptr, 0, p, caps, &log);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  IDirect3DTexture8* t = reinterpret_cast<IDirect3DTexture8*>(1);
  D3DXIMAGE_INFO info;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(Device, data, static_cast<UINT>(size), 0, 0, 0, 0, D3DFMT_UNKNOWN,
                                                   D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr, &t);
  if (FAILED(hr)) {
    if (t) std::abort();
  } else {
    t->Release();
  }
  Device->Log().clear();
  return 0;
}
