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

}  // namespace
