// The music streamer on a hand-pulled output: looped streams of lengths that are not a whole
// number of chunks, pulled in sizes that divide the ring buffer, so that pulls end exactly at its
// end. Every decoded frame must come out, each lap whole, and nothing after the last lap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "platform/vcl/vcl_files.h"
#include "tools/mkdata/sound_synth.h"

namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kBase = DATA_FILE_KEY_BASE;

std::vector<std::int16_t> Sine(std::size_t frames, double freq, double amp) {
  std::vector<std::int16_t> s(frames * 2);
  for (std::size_t i = 0; i < frames; ++i)
    s[2 * i] = s[2 * i + 1] =
        static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * freq * static_cast<double>(i) / MIX_RATE)));
  return s;
}

class MusicStreamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-stream-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "MUSIC");
    fs::current_path(dir_);
    ASSERT_TRUE(UseManualSoundOutput());
    engine_ = new TVXMusicEngine();
    ASSERT_EQ(engine_->Init(nullptr, 128, 8), S_OK);
  }
  void TearDown() override {
    delete engine_;
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // Loads a stream of the given length into music slot 1; returns its decoded length in frames.
  std::int64_t LoadStream(std::size_t frames) {
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = soundsynth::EncodeOggVorbis(Sine(frames, 441, 0.5), MIX_RATE, 2, 0.4f);
    enc.CryptKeyed(s, 0, enc.KeyFromName("MUSIC\\M.OGG", kBase, false), false);
    s.SaveToFile("MUSIC\\M.OGG");
    EXPECT_EQ(engine_->LoadOgg("MUSIC\\M.OGG", 0, 1, kBase, false, true), S_OK);
    if (engine_->OggCount != 1) return 0;
    return ov_pcm_total(&engine_->Oggs[0]->VorbisFile, -1);
  }

  fs::path old_, dir_;
  TVXMusicEngine* engine_ = nullptr;
};

struct TStreamCase {
  std::size_t frames;  // length of the stream
  DWORD loops;         // restarts after the first lap
  int pull;            // frames per mixer pull
  int pullsPerTick;    // pulls between two timer ticks
};

TEST_F(MusicStreamTest, EveryLapIsPlayedWhole) {
  const TStreamCase cases[] = {
      {52000, 1, 441, 20},  {52000, 3, 441, 20},  {52000, 3, 441, 1},  {52000, 1, 8820, 1},
      {52000, 3, 8820, 1},  {97531, 1, 8820, 1},  {97531, 3, 441, 20}, {30001, 3, 8820, 1},
      {66150, 1, 8820, 1},  {66150, 3, 441, 20}, {60000, 1, 8820, 1}, {60000, 1, 441, 20},
      {30000, 3, 441, 1},   {40000, 4, 8820, 1},
  };
  for (const TStreamCase& c : cases) {
    SCOPED_TRACE("length " + std::to_string(c.frames) + ", loops " + std::to_string(c.loops) + ", pulls of " +
                 std::to_string(c.pull) + ", a tick every " + std::to_string(c.pullsPerTick));
    for (TOggSegment* o : engine_->Oggs) delete o;
    engine_->Oggs.clear();
    engine_->OggCount = 0;
    const std::int64_t total = LoadStream(c.frames);
    ASSERT_GT(total, 0);
    engine_->SetOggLoops(static_cast<std::int32_t>(c.loops), 1);
    ASSERT_EQ(engine_->PlayOgg(1), S_OK);
    const std::int64_t expected = total * (c.loops + 1);
    std::vector<std::int16_t> out;
    std::vector<std::int16_t> chunk(static_cast<std::size_t>(c.pull) * 2);
    for (int n = 0; static_cast<std::int64_t>(out.size() / 2) < expected + 3 * MIX_RATE; ++n) {
      MixSoundOutput(chunk.data(), c.pull);
      out.insert(out.end(), chunk.begin(), chunk.end());
      if ((n + 1) % c.pullsPerTick == 0) MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
    }
    std::int64_t first = -1, last = -1;
    for (std::size_t i = 0; i < out.size() / 2; ++i)
      if (std::abs(out[2 * i]) > 2000) {
        if (first < 0) first = static_cast<std::int64_t>(i);
        last = static_cast<std::int64_t>(i);
      }
    ASSERT_GE(first, 0);
    EXPECT_LT(first, 100);
    EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(expected), 120.0);
    // no gap inside: every 10 ms window up to the end sounds
    const std::int64_t win = MIX_RATE / 100;
    for (std::int64_t w = 0; w + win <= last - 50; w += win) {
      double sum = 0;
      for (std::int64_t i = w; i < w + win; ++i) sum += static_cast<double>(out[2 * i]) * out[2 * i];
      ASSERT_GT(std::sqrt(sum / win), 8000) << "gap at frame " << w;
    }
    EXPECT_FALSE(engine_->IsOggPlaying(1));
  }
}

}  // namespace
