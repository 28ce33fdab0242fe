// Small bad files that claim huge parts: each is a failed load, and the loader asks for no more
// memory than the file could fill. The files are the fuzz targets' regression seeds. Each load
// runs in a fresh process of its own, whose peak address-space size shows every request.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/u_music.h"
#include "platform/d3d8/d3d8_record.h"
#include "platform/d3dx8/d3dx8tex.h"
#include "tools/mkdata/mkdata.h"

namespace {

std::vector<std::uint8_t> Seed(const std::string& name) {
  std::ifstream f(std::string(SKELVANE_SOURCE_DIR) + "/tests/fuzz/corpus/" + name, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(f), {});
}

// The process's peak address-space size in MB.
long PeakMb() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmPeak:", 0) == 0) return std::stol(line.substr(7)) / 1024;
  return -1;
}

// Ends the process: 0 when the load failed and the peak grew by less than 256 MB.
template <class Load>
[[noreturn]] void ExitWithVerdict(Load load) {
  const long before = PeakMb();
  const bool failed = load();
  const long grown = PeakMb() - before;
  std::fprintf(stderr, "load %s, peak grew by %ld MB\n", failed ? "failed" : "succeeded", grown);
  std::fflush(stderr);
  ::_exit(before < 0 ? 3 : !failed ? 2 : grown >= 256 ? 1 : 0);
}

// A recording device whose textures may be `side` pixels on a side.
struct TDeviceWithLimit {
  explicit TDeviceWithLimit(DWORD side) : device(nullptr, 0, D3DDEVTYPE_HAL, nullptr, 0, Params(), Caps(side), &log) {}
  static D3DPRESENT_PARAMETERS Params() {
    D3DPRESENT_PARAMETERS p;
    p.BackBufferWidth = p.BackBufferHeight = 64;
    p.Windowed = TRUE;
    return p;
  }
  static D3DCAPS8 Caps(DWORD side) {
    D3DCAPS8 caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = side;
    return caps;
  }
  std::vector<std::string> log;
  RecordingDevice device;
};

// A grey picture of w x h pixels as PNG (a few hundred bytes a million pixels).
std::vector<std::uint8_t> GreyPng(int w, int h) {
  return EncodePng(w, h, 1, std::vector<std::uint8_t>(std::size_t(w) * h, 128));
}

// The picture made into a texture with a full mip chain, as a theme texture is; the texture's
// width, or 0 when it was refused.
UINT TextureWidth(IDirect3DDevice8& device, const std::vector<std::uint8_t>& png) {
  IDirect3DTexture8* t = nullptr;
  HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(&device, png.data(), static_cast<UINT>(png.size()), 0, 0, 0, 0,
                                                   D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                   nullptr, nullptr, &t);
  D3DSURFACE_DESC desc{};
  if (FAILED(hr) || !t || FAILED(t->GetLevelDesc(0, &desc))) desc.Width = 0;
  if (t) t->Release();
  return desc.Width;
}

class BoundedLoads : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(BoundedLoads, PngWhoseDataChunkClaimsTwoGigabytes) {
  const std::vector<std::uint8_t> png = Seed("fuzz_texture/idat-claims-2gb.png");
  ASSERT_EQ(png.size(), 179u);
  EXPECT_EXIT(ExitWithVerdict([&] {
    D3DPRESENT_PARAMETERS p;
    p.BackBufferWidth = p.BackBufferHeight = 64;
    p.Windowed = TRUE;
    D3DCAPS8 caps;
    caps.MaxTextureWidth = caps.MaxTextureHeight = 2048;
    std::vector<std::string> log;
    RecordingDevice device(nullptr, 0, D3DDEVTYPE_HAL, nullptr, 0, p, caps, &log);
    IDirect3DTexture8* t = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(&device, png.data(), static_cast<UINT>(png.size()), 0, 0, 0, 0,
                                                     D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                                     nullptr, nullptr, &t);
    if (t) t->Release();
    return FAILED(hr) && !t;
  }), ::testing::ExitedWithCode(0), "load failed");
}

TEST_F(BoundedLoads, WavWhoseDataChunkClaimsMoreThanThreeGigabytes) {
  const std::vector<std::uint8_t> wav = Seed("fuzz_sound/data-claims-3800mb.wav");
  ASSERT_EQ(wav.size(), 243u);
  EXPECT_EXIT(ExitWithVerdict([&] {
    if (!UseManualSoundOutput()) return false;
    TVXMusicEngine engine;
    if (FAILED(engine.Init(nullptr, 128, 8))) return false;
    TMemoryStream s;
    s.Memory = wav;
    return FAILED(engine.SetSegment(s, s.Size(), 0, false)) && engine.SoundCount == 1 && !engine.Sounds[0];
  }), ::testing::ExitedWithCode(0), "load failed");
}

// A picture larger than the game shows (4096 pixels on a side, or the device's limit where that
// is lower) is refused by the size its header gives, before it is decoded: a valid 8192 x 8192
// PNG of a few hundred KB would take a gigabyte with its texture and mip chain. Its refusal adds
// next to nothing to the process's peak, and says why; a picture of the largest size loads.
// Ends the process: 0 when the 8192 picture was refused and raised the peak by less than 16 MB,
// and the pictures of the largest sizes loaded.
[[noreturn]] void ExitWithPictureVerdict() {
  TDeviceWithLimit large(16384), small(2048);
  const std::vector<std::uint8_t> huge = GreyPng(8192, 8192);
  const long before = PeakMb();
  const UINT hugeWidth = TextureWidth(large.device, huge);
  const long grown = PeakMb() - before;
  std::fprintf(stderr, "the 8192 picture of %zu bytes: %u wide, peak grew by %ld MB\n", huge.size(), hugeWidth, grown);
  const std::vector<std::uint8_t> largest = GreyPng(4096, 4096);
  const UINT loaded = TextureWidth(large.device, largest), tall = TextureWidth(large.device, GreyPng(16, 4096));
  const UINT lowered = TextureWidth(small.device, largest), fits = TextureWidth(small.device, GreyPng(2048, 16));
  std::fprintf(stderr, "loaded widths: %u, %u; on the smaller device %u, %u\n", loaded, tall, lowered, fits);
  std::fflush(stderr);
  const bool refused = hugeWidth == 0 && grown < 16;
  const bool rest = loaded == 4096 && tall == 16 && lowered == 0 && fits == 2048;
  ::_exit(before < 0 ? 3 : !refused ? 1 : !rest ? 2 : 0);
}

TEST_F(BoundedLoads, PicturesLargerThanTheGameShowsAreRefusedBeforeTheyAreDecoded) {
  EXPECT_EXIT(ExitWithPictureVerdict(), ::testing::ExitedWithCode(0),
              "a picture of 8192 x 8192 pixels is refused \\(pictures are at most 4096 x 4096\\)"
              "(.|\n)*a picture of 4096 x 4096 pixels is refused \\(pictures are at most 2048 x 2048\\)");
}

}  // namespace
