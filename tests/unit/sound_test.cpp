// Sound slots and music slots on the mixer, driven by hand: the output is pulled with
// MixSoundOutput, so every sample that comes out is known.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "platform/dmusic/midi_song.h"
#include "platform/win32/win32.h"
#include "platform/vcl/vcl_files.h"
#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"
#include "tests/unit/sample_data.h"

namespace {

namespace fs = std::filesystem;
using soundsynth::TBytes;

constexpr std::int32_t kBase = DATA_FILE_KEY_BASE;

// A constant level: every output sample of a voice at full volume has exactly this value.
TBytes LevelWav(std::int16_t level, int frames, int rate = MIX_RATE) {
  return soundsynth::MakeWav16(std::vector<std::int16_t>(static_cast<std::size_t>(frames) * 2, level), rate, 2);
}

std::vector<std::int16_t> Sine(double seconds, double freq, double amp, int channels = 2) {
  std::size_t n = static_cast<std::size_t>(seconds * MIX_RATE);
  std::vector<std::int16_t> s(n * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * freq * static_cast<double>(i) / MIX_RATE)));
  return s;
}

std::vector<std::int16_t> Pull(int frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames) * 2);
  MixSoundOutput(out.data(), frames);
  return out;
}

int MaxAbs(const std::vector<std::int16_t>& v) {
  int m = 0;
  for (std::int16_t s : v) m = std::max(m, std::abs(static_cast<int>(s)));
  return m;
}

// A scratch data folder as the current directory, and a music engine on a manual output.
class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    dir_ = fs::temp_directory_path() / ("skelvane-sound-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "SOUNDS");
    fs::create_directories(dir_ / "MUSIC");
    fs::current_path(dir_);
  }
  void TearDown() override {
    delete engine_;
    fs::current_path(old_);
    fs::remove_all(dir_);
    for (auto& [name, value] : oldEnv_)
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
  }
  // Sets an environment variable for this test only.
  void SetEnv(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    oldEnv_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  void StartManual() {
    ASSERT_TRUE(UseManualSoundOutput());
    engine_ = new TVXMusicEngine();
    ASSERT_EQ(engine_->Init(nullptr, 128, 8), S_OK);
  }
  // Writes the file enciphered as the game's data is.
  static void WriteAsset(const std::string& logical, const TBytes& plain) {
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = plain;
    enc.CryptKeyed(s, 0, enc.KeyFromName(logical, kBase, false), false);
    s.SaveToFile(logical);
  }
  HRESULT Load(const std::string& logical, std::int32_t slot) {
    return engine_->LoadSegment(logical, slot, 1, kBase, false, true);
  }
  HRESULT LoadMusic(const std::string& logical, std::int32_t slot) {
    return engine_->LoadOgg(logical, slot, 1, kBase, false, true);
  }
  // Slots 1..n hold the levels 1000, 2000, ... (100 frames each).
  void LoadLevels(int n) {
    for (int i = 1; i <= n; ++i) {
      std::string name = "SOUNDS\\S" + std::to_string(i) + ".H4V";
      WriteAsset(name, LevelWav(static_cast<std::int16_t>(1000 * i), 100));
      ASSERT_EQ(Load(name, 0), S_OK);
    }
    ASSERT_EQ(engine_->SoundCount, n);
  }

  fs::path old_, dir_;
  TVXMusicEngine* engine_ = nullptr;
  std::vector<std::pair<std::string, std::optional<std::string>>> oldEnv_;
};

TEST(SoundVolume, RuleTable) {
  struct Case {
    std::int32_t volume;
    LONG buffer;
  } cases[] = {{-5, -10000}, {0, -10000}, {1, -10000}, {2, -8500}, {10, -5000},
               {50, -1500},  {100, 0},    {101, 0},    {250, 0}};  // above 100 counts as 100
  for (const Case& c : cases) EXPECT_EQ(SoundVolumeToBuffer(c.volume), c.buffer) << "volume " << c.volume;
}

// An engine without a window refills its music on a thread timer; the timer goes with it.
TEST_F(SoundTest, TheRefillTimerEndsWithTheEngine) {
  win32::FakeClock clock;
  win32::SetFakeClock(&clock);
  auto refills = [&] {
    clock.millis += 1000;
    int n = 0;
    MSG m;
    while (PeekMessageA(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
      n += m.lParam == reinterpret_cast<LPARAM>(&MusicTimerProc);
    return n;
  };
  StartManual();
  EXPECT_EQ(refills(), 1);
  delete engine_;
  engine_ = nullptr;
  EXPECT_EQ(refills(), 0);
  win32::SetFakeClock(nullptr);
}

TEST_F(SoundTest, SlotRuleTable) {
  StartManual();
  WriteAsset("SOUNDS\\NEW.H4V", LevelWav(7000, 100));
  struct Case {
    std::int32_t slot;
    HRESULT result;
    std::int32_t countAfter;
    std::int32_t slotHoldingNew;  // 0: none
  } cases[] = {{0, S_OK, 4, 4}, {4, S_OK, 4, 4}, {2, S_OK, 3, 2}, {6, E_FAIL, 3, 0}, {-1, E_FAIL, 3, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("slot " + std::to_string(c.slot));
    delete engine_;
    engine_ = new TVXMusicEngine();
    ASSERT_EQ(engine_->Init(nullptr, 128, 8), S_OK);
    LoadLevels(3);
    EXPECT_EQ(Load("SOUNDS\\NEW.H4V", c.slot), c.result);
    EXPECT_EQ(engine_->SoundCount, c.countAfter);
    EXPECT_EQ(engine_->Sounds.size(), static_cast<std::size_t>(c.countAfter));
    // every slot plays what it should hold
    for (int s = 1; s <= engine_->SoundCount; ++s) {
      ASSERT_EQ(engine_->PlaySegment(0x4080, s), S_OK);
      std::int16_t expect = s == c.slotHoldingNew ? 7000 : static_cast<std::int16_t>(1000 * s);
      EXPECT_EQ(Pull(10)[0], expect) << "slot " << s;
      engine_->StopSegment(s);
    }
    EXPECT_EQ(engine_->PlaySegment(0x4080, engine_->SoundCount + 1), E_FAIL);
    EXPECT_EQ(engine_->PlaySegment(0x4080, 0), E_FAIL);
    EXPECT_FALSE(engine_->IsSegmentPlaying(engine_->SoundCount + 1));
  }
}

TEST_F(SoundTest, PlaysMixOverlapAndEnd) {
  StartManual();
  LoadLevels(2);
  EXPECT_EQ(engine_->PlaySegment(0x4080, 1), S_OK);
  EXPECT_EQ(engine_->PlaySegment(0x4080, 2), S_OK);
  std::vector<std::int16_t> a = Pull(40);
  EXPECT_EQ(a[0], 3000);
  EXPECT_EQ(a[79], 3000);
  // the same slot again overlaps its own running voice
  EXPECT_EQ(engine_->PlaySegment(0x4080, 1), S_OK);
  std::vector<std::int16_t> b = Pull(60);
  EXPECT_EQ(b[0], 4000);
  EXPECT_EQ(b[119], 4000);
  EXPECT_FALSE(engine_->IsSegmentPlaying(2));  // its 100 frames are out
  EXPECT_TRUE(engine_->IsSegmentPlaying(1));   // the second voice has 40 left
  std::vector<std::int16_t> c = Pull(50);
  EXPECT_EQ(c[0], 1000);
  EXPECT_EQ(c[79], 1000);
  EXPECT_EQ(c[80], 0);
  EXPECT_FALSE(engine_->IsSegmentPlaying(1));
}

TEST_F(SoundTest, StopSilencesOneSlotOrAll) {
  StartManual();
  LoadLevels(3);
  for (int s = 1; s <= 3; ++s) engine_->PlaySegment(0x4080, s);
  engine_->PlaySegment(0x4080, 2);
  Pull(5);
  EXPECT_EQ(engine_->StopSegment(2), S_OK);  // both voices of slot 2
  EXPECT_FALSE(engine_->IsSegmentPlaying(2));
  EXPECT_EQ(Pull(5)[0], 1000 + 3000);
  EXPECT_EQ(engine_->StopSegment(9), S_OK);  // nothing
  EXPECT_EQ(Pull(5)[0], 4000);
  EXPECT_EQ(engine_->StopSegment(0), S_OK);
  EXPECT_EQ(MaxAbs(Pull(50)), 0);
  for (int s = 1; s <= 3; ++s) EXPECT_FALSE(engine_->IsSegmentPlaying(s));
}

TEST_F(SoundTest, RepeatsForEverOrCounted) {
  StartManual();
  LoadLevels(2);
  engine_->SetSegmentRepeats(-1, 1);
  engine_->SetSegmentRepeats(2, 2);  // three times in all
  engine_->PlaySegment(0x4080, 1);
  engine_->PlaySegment(0x4080, 2);
  std::vector<std::int16_t> out = Pull(300);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 3000) << i;
  EXPECT_FALSE(engine_->IsSegmentPlaying(2));
  out = Pull(20000);
  for (std::size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], 1000) << i;
  EXPECT_TRUE(engine_->IsSegmentPlaying(1));
  engine_->StopSegment(1);
  EXPECT_EQ(MaxAbs(Pull(10)), 0);
}

TEST_F(SoundTest, VolumeAppliesToRunningVoices) {
  StartManual();
  WriteAsset("SOUNDS\\LONG.H4V", LevelWav(10000, 1000));
  ASSERT_EQ(Load("SOUNDS\\LONG.H4V", 0), S_OK);
  engine_->PlaySegment(0x4080, 1);
  EXPECT_EQ(Pull(10)[0], 10000);
  struct Case {
    std::int32_t volume;
    int level;
  } cases[] = {{50, 1778}, {10, 32}, {2, 0}, {0, 0}, {100, 10000}, {180, 10000}};  // 2: -85 dB, below one step
  for (const Case& c : cases) {
    engine_->SetSegmentVolume(c.volume, 1);
    EXPECT_NEAR(Pull(10)[0], c.level, 1) << "volume " << c.volume;
  }
  LONG mb = 1;
  ASSERT_EQ(engine_->Sounds[0]->Buffer->GetVolume(&mb), DS_OK);
  EXPECT_EQ(mb, 0);  // 180 was clamped to full, not refused
  // a new voice starts at the slot's volume
  engine_->SetSegmentVolume(10, 1);
  engine_->StopSegment(1);
  engine_->PlaySegment(0x4080, 1);
  EXPECT_NEAR(Pull(10)[0], 32, 1);
}

// An 8-bit PCM WAV file of unsigned samples.
TBytes Wav8(const std::vector<std::uint8_t>& samples, int rate, int channels) {
  TBytes b = soundsynth::MakeWav16({}, rate, channels);
  const std::uint32_t data = static_cast<std::uint32_t>(samples.size());
  for (int i = 0; i < 4; ++i) {
    b[4 + i] = static_cast<std::uint8_t>((36 + data) >> (8 * i));
    b[28 + i] = static_cast<std::uint8_t>((rate * channels) >> (8 * i));  // bytes per second
    b[40 + i] = static_cast<std::uint8_t>(data >> (8 * i));
  }
  b[32] = static_cast<std::uint8_t>(channels);  // bytes per frame
  b[34] = 8;                                     // bits per sample
  b.insert(b.end(), samples.begin(), samples.end());
  return b;
}

TEST_F(SoundTest, PlainPcmOfOtherRatesAndWidthsComesOutStereoAtTheMixRate) {
  StartManual();
  struct Case {
    const char* what;
    TBytes wav;
    std::vector<std::int16_t> left, right;  // every output frame of the sound
  };
  const Case cases[] = {
      {"16-bit mono at half the rate: each frame twice, the second halfway to the next",
       soundsynth::MakeWav16({0, 1000, 2000, -3000}, MIX_RATE / 2, 1),
       {0, 500, 1000, 1500, 2000, -500, -3000, -3000}, {0, 500, 1000, 1500, 2000, -500, -3000, -3000}},
      {"16-bit stereo at a quarter of the rate: the sides apart",
       soundsynth::MakeWav16({0, 0, 400, -400}, MIX_RATE / 4, 2),
       {0, 100, 200, 300, 400, 400, 400, 400}, {0, -100, -200, -300, -400, -400, -400, -400}},
      {"8-bit mono at half the rate: widened to 16 bits", Wav8({128, 132, 0}, MIX_RATE / 2, 1),
       {0, 512, 1024, -15872, -32768, -32768}, {0, 512, 1024, -15872, -32768, -32768}},
      {"16-bit stereo at the mix rate: unchanged", soundsynth::MakeWav16({7, -7, 32767, -32768}, MIX_RATE, 2),
       {7, 32767}, {-7, -32768}},
  };
  int slot = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string name = "SOUNDS\\PCM" + std::to_string(++slot) + ".H4V";
    WriteAsset(name, c.wav);
    ASSERT_EQ(Load(name, 0), S_OK);
    ASSERT_EQ(engine_->PlaySegment(0x4080, slot), S_OK);
    const std::vector<std::int16_t> out = Pull(static_cast<int>(c.left.size()) + 1);
    for (std::size_t i = 0; i < c.left.size(); ++i) {
      EXPECT_EQ(out[i * 2], c.left[i]) << "frame " << i;
      EXPECT_EQ(out[i * 2 + 1], c.right[i]) << "frame " << i;
    }
    EXPECT_EQ(out[c.left.size() * 2], 0) << "the sound is as long as its source";
    EXPECT_FALSE(engine_->IsSegmentPlaying(slot));
  }
}

TEST_F(SoundTest, BadFilesAreFailedLoads) {
  StartManual();
  LoadLevels(2);
  TBytes wav = LevelWav(5000, 100);
  WriteAsset("SOUNDS\\TRUNC.H4V", TBytes(wav.begin(), wav.begin() + 30));
  WriteAsset("SOUNDS\\JUNK.H4V", TBytes(500, 0x5A));
  WriteAsset("SOUNDS\\EMPTY.H4V", TBytes());
  // a one-frame-a-second rate would stretch these 100 KB into hours at the mix rate
  WriteAsset("SOUNDS\\SLOW.H4V", soundsynth::MakeWav16(std::vector<std::int16_t>(50000, 100), 1, 1));
  WriteAsset("SOUNDS\\BADMIDI.mid", TBytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60, 'M', 'T'});
  {  // the right bytes under a wrong key decipher to noise
    TEncrypt enc;
    TMemoryStream s;
    s.Memory = wav;
    enc.CryptKeyed(s, 0, 12345, false);
    s.SaveToFile("SOUNDS\\WRONGKEY.H4V");
  }
  std::int32_t slot = 2;
  for (const char* name : {"SOUNDS\\MISSING.H4V", "SOUNDS\\TRUNC.H4V", "SOUNDS\\JUNK.H4V", "SOUNDS\\EMPTY.H4V",
                           "SOUNDS\\SLOW.H4V", "SOUNDS\\WRONGKEY.H4V", "SOUNDS\\BADMIDI.mid"}) {
    SCOPED_TRACE(name);
    // a failed append still takes its slot, empty: play fails there, the slots before keep theirs
    EXPECT_LT(Load(name, 0), 0);
    ++slot;
    EXPECT_EQ(engine_->SoundCount, slot);
    ASSERT_EQ(engine_->Sounds.size(), static_cast<std::size_t>(slot));
    EXPECT_EQ(engine_->Sounds.back(), nullptr);
    EXPECT_EQ(engine_->PlaySegment(0x4080, slot), E_FAIL);
    ASSERT_EQ(engine_->PlaySegment(0x4080, 2), S_OK);
    EXPECT_EQ(Pull(10)[0], 2000);
    engine_->StopSegment(0);
  }
  // the next append takes the next number, the empty slots can be filled again
  WriteAsset("SOUNDS\\GOOD.H4V", wav);
  ASSERT_EQ(Load("SOUNDS\\GOOD.H4V", slot + 1), S_OK);
  EXPECT_EQ(engine_->SoundCount, slot + 1);
  ASSERT_EQ(Load("SOUNDS\\GOOD.H4V", 3), S_OK);
  ASSERT_EQ(engine_->PlaySegment(0x4080, 3), S_OK);
  EXPECT_EQ(Pull(10)[0], 5000);
  engine_->StopSegment(0);

  // a failed replacement leaves the slot empty, and every call skips it
  EXPECT_LT(Load("SOUNDS\\JUNK.H4V", 2), 0);
  EXPECT_EQ(engine_->SoundCount, slot + 1);
  EXPECT_EQ(engine_->Sounds[1], nullptr);
  EXPECT_EQ(engine_->PlaySegment(0x4080, 2), E_FAIL);
  EXPECT_FALSE(engine_->IsSegmentPlaying(2));
  engine_->SetSegmentVolume(50, 2);
  engine_->SetSegmentRepeats(-1, 2);
  EXPECT_EQ(engine_->StopSegment(2), S_OK);
  EXPECT_EQ(engine_->StopSegment(0), S_OK);
  // and it can be filled again
  EXPECT_EQ(Load("SOUNDS\\GOOD.H4V", 2), S_OK);
  engine_->PlaySegment(0x4080, 2);
  EXPECT_EQ(Pull(5)[0], 5000);
}

TEST_F(SoundTest, MidiRendersSound) {
  if (!*MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
  StartManual();
  std::vector<soundsynth::TMidiNote> notes = {{0, 240, 60, 110}, {240, 240, 64, 110}, {480, 480, 67, 110}};
  WriteAsset("SOUNDS\\TUNE.mid", soundsynth::MakeMidiFile(notes, 0));
  ASSERT_EQ(Load("SOUNDS\\TUNE.mid", 0), S_OK);
  EXPECT_EQ(engine_->PlaySegment(0x4080, 1), S_OK);
  std::vector<std::int16_t> out = Pull(MIX_RATE);  // one second: three notes of a piano
  EXPECT_GT(MaxAbs(out), 1000);
  EXPECT_TRUE(engine_->IsSegmentPlaying(1));
  Pull(MIX_RATE * 4);  // the notes and their release are over
  EXPECT_FALSE(engine_->IsSegmentPlaying(1));
}

// ---- MIDI songs, timed by their events ----

// Event bytes of a MIDI track: a delta time, then the event.
struct TTrack {
  TBytes b;
  TTrack& At(std::uint32_t delta, std::initializer_list<std::uint8_t> event) {
    soundsynth::PutVarLen(b, delta);
    b.insert(b.end(), event);
    return *this;
  }
  TTrack& Tempo(std::uint32_t delta, std::uint32_t micros) {
    return At(delta, {0xFF, 0x51, 0x03, static_cast<std::uint8_t>(micros >> 16), static_cast<std::uint8_t>(micros >> 8),
                      static_cast<std::uint8_t>(micros)});
  }
  TTrack& End(std::uint32_t delta) { return At(delta, {0xFF, 0x2F, 0x00}); }
};

// A format-1 standard MIDI file of the tracks, `division` ticks a quarter note.
TBytes MidiFile(const std::vector<TTrack>& tracks, std::uint32_t division = 480) {
  TBytes b;
  soundsynth::PutTag(b, "MThd");
  soundsynth::PutBE(b, 6, 4);
  soundsynth::PutBE(b, 1, 2);
  soundsynth::PutBE(b, static_cast<std::uint32_t>(tracks.size()), 2);
  soundsynth::PutBE(b, division, 2);
  for (const TTrack& t : tracks) {
    soundsynth::PutTag(b, "MTrk");
    soundsynth::PutBE(b, static_cast<std::uint32_t>(t.b.size()), 4);
    b.insert(b.end(), t.b.begin(), t.b.end());
  }
  return b;
}

// The length of a song as its events give it: the last event of the longest track, through the
// tempo changes of every track; a track that breaks off ends at its last whole event.
TEST(MidiSong, LengthFromTheEventsThroughEveryTempoChange) {
  const TTrack notes = TTrack().At(0, {0x90, 60, 100}).At(960, {0x80, 60, 0}).End(0);  // two quarters
  const struct {
    const char* what;
    TBytes file;
    double seconds;
  } cases[] = {
      {"the default tempo, 120 a minute", MidiFile({notes}), 1.0},
      {"a tempo track of its own, slower then faster",
       MidiFile({TTrack().Tempo(0, 2000000).Tempo(480, 250000).End(0),
                 TTrack().At(0, {0x90, 60, 100}).At(1440, {0x80, 60, 0}).End(0)}),
       2.0 + 2 * 0.25},
      {"the longest track, running status", MidiFile({notes, TTrack().At(0, {0x90, 60, 100}).At(480, {62, 100}).End(4320)}),
       5.0},
      {"a tempo after the end changes nothing", MidiFile({notes, TTrack().Tempo(9600, 100000).End(0)}), 10.0},
      {"a truncated note-off ends the track", MidiFile({TTrack().At(0, {0x90, 60, 100}).At(480, {0x80, 60})}), 0.0},
      {"96 ticks a quarter", MidiFile({notes}, 96), 5.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    double seconds = -1;
    std::string fault;
    ASSERT_TRUE(MidiSongSeconds(c.file.data(), c.file.size(), seconds, fault)) << fault;
    EXPECT_NEAR(seconds, c.seconds, 1e-9);
  }
  // A chunk of another kind between the tracks is skipped.
  TBytes withText = MidiFile({notes});
  const TBytes text = {'X', 'T', 'R', 'A', 0, 0, 0, 3, 'a', 'b', 'c'};
  withText.insert(withText.begin() + 14, text.begin(), text.end());
  double seconds = -1;
  std::string fault;
  ASSERT_TRUE(MidiSongSeconds(withText.data(), withText.size(), seconds, fault));
  EXPECT_DOUBLE_EQ(seconds, 1.0);
  // The copy handed to the player holds just what was timed: the header with the tracks read,
  // the other chunk and the bytes past the last track left out, a broken-off track closed.
  {
    TBytes file = withText;
    const TBytes broken = MidiFile({TTrack().At(0, {0x90, 60, 100}).At(480, {0x80, 60})});
    file.insert(file.end(), broken.begin() + 14, broken.end());
    file[11] = 2;  // two tracks
    file.insert(file.end(), 40, 0xF3);
    std::vector<std::uint8_t> song;
    ASSERT_TRUE(MidiSongSeconds(file.data(), file.size(), seconds, fault, &song));
    EXPECT_DOUBLE_EQ(seconds, 1.0);
    TBytes expected = MidiFile({notes});
    const TBytes closed = {'M', 'T', 'r', 'k', 0, 0, 0, 8, 0, 0x90, 60, 100, 0, 0xFF, 0x2F, 0};
    expected.insert(expected.end(), closed.begin(), closed.end());
    expected[11] = 2;
    EXPECT_EQ(song, expected);
  }
  // No player can time these.
  for (std::uint32_t division : {0u, 0xE728u}) {
    const TBytes f = MidiFile({notes}, division);
    EXPECT_FALSE(MidiSongSeconds(f.data(), f.size(), seconds, fault));
    EXPECT_FALSE(fault.empty());
  }
}

// A MIDI sound plays its whole song, whatever its rests and however small its file, then the
// release of the notes still sounding; a file whose events claim more than five minutes is refused
// with a line saying so and its name.
TEST_F(SoundTest, MidiSongsPlayToTheirEndAndOverlongOnesAreRefused) {
  if (!*MidiSoundFontPath()) GTEST_SKIP() << "no General MIDI sound font installed";
  StartManual();
  constexpr std::uint8_t kOrgan = 19;  // a held note sounds as long as it is held
  const struct {
    const char* name;
    TBytes file;
    double lastNote, end;  // seconds: where the last note sounds, where the song's events end
  } songs[] = {
      {"SOUNDS\\REST.mid",
       soundsynth::MakeMidiFile({{0, 240, 60, 110}, {240, 240, 64, 110}, {3840, 480, 67, 110}}, 0), 4.1, 4.5},
      {"SOUNDS\\ONE.mid", soundsynth::MakeMidiFile({{0, 4800, 60, 110}}, kOrgan), 4.8, 5.0},
      {"SOUNDS\\MINUTE.mid", soundsynth::MakeMidiFile({{0, 480, 60, 110}, {67200, 480, 64, 110}}, kOrgan), 70.3, 70.5},
      {"SOUNDS\\TEMPO.mid",
       MidiFile({TTrack().Tempo(0, 2000000).Tempo(480, 250000).End(0),
                 TTrack().At(0, {0xC0, kOrgan}).At(0, {0x90, 60, 110}).At(480, {0x80, 60, 0}).At(480, {0x90, 67, 110}).At(480, {0x80, 67, 0}).End(0)}),
       2.3, 2.5},
  };
  std::int32_t slot = 0;
  for (const auto& song : songs) {
    SCOPED_TRACE(song.name);
    WriteAsset(song.name, song.file);
    ASSERT_EQ(Load(song.name, 0), S_OK);
    ++slot;
    ASSERT_EQ(engine_->PlaySegment(0x4080, slot), S_OK);
    std::vector<std::int16_t> played;
    while (engine_->IsSegmentPlaying(slot) && played.size() < 80u * MIX_RATE * 2) {
      const std::vector<std::int16_t> out = Pull(MIX_RATE / 10);
      played.insert(played.end(), out.begin(), out.end());
    }
    const double seconds = static_cast<double>(played.size()) / 2 / MIX_RATE;
    EXPECT_GE(seconds, song.end);
    EXPECT_LE(seconds, song.end + 2.5) << "the release rings out two seconds at most";
    const auto from = played.begin() + static_cast<std::ptrdiff_t>(song.lastNote * MIX_RATE) * 2;
    EXPECT_GT(MaxAbs(std::vector<std::int16_t>(from, from + MIX_RATE / 10 * 2)), 500) << "the last note sounds";
  }
  EXPECT_EQ(songs[1].file.size(), 45u);

  // A note, then an end that lies hours away (a delta of 2^28 - 1 ticks: 77 hours), or past five
  // minutes.
  const struct {
    const char* name;
    std::uint32_t endTick;
    const char* minutes;
  } overlong[] = {{"SOUNDS\\HOURS.mid", 0x0FFFFFFF, "4660.3"}, {"SOUNDS\\LONGER.mid", 330 * 960, "5.5"}};
  for (const auto& o : overlong) {
    SCOPED_TRACE(o.name);
    WriteAsset(o.name, MidiFile({TTrack().At(0, {0x90, 60, 100}).At(480, {0x80, 60, 0}).End(o.endTick - 480)}));
    ::testing::internal::CaptureStderr();
    const HRESULT hr = Load(o.name, 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ++slot;
    EXPECT_LT(hr, 0);
    EXPECT_EQ(engine_->SoundCount, slot);
    EXPECT_EQ(engine_->PlaySegment(0x4080, slot), E_FAIL);
    EXPECT_NE(err.find(std::string("a MIDI file whose events last ") + o.minutes + " minutes is refused"), std::string::npos)
        << err;
    EXPECT_NE(err.find(std::string(o.name) + " could not be loaded"), std::string::npos) << err;
  }
}

// ---- music ----

// RMS of each 10 ms window of the left channel.
std::vector<double> WindowRms(const std::vector<std::int16_t>& out) {
  std::vector<double> w;
  const std::size_t win = MIX_RATE / 100;
  for (std::size_t f = 0; f + win <= out.size() / 2; f += win) {
    double sum = 0;
    for (std::size_t i = f; i < f + win; ++i) sum += static_cast<double>(out[2 * i]) * out[2 * i];
    w.push_back(std::sqrt(sum / win));
  }
  return w;
}

// Pulls the output in 200 ms steps with a timer tick after each, as the message loop does.
std::vector<std::int16_t> PlayFor(double seconds) {
  std::vector<std::int16_t> all;
  const int step = MIX_RATE / 5;
  for (int done = 0; done < seconds * MIX_RATE; done += step) {
    std::vector<std::int16_t> out = Pull(step);
    all.insert(all.end(), out.begin(), out.end());
    MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
  }
  return all;
}

int Sounding(const std::vector<double>& rms, double level) {
  int n = 0;
  for (double r : rms) n += r > level;
  return n;
}

TEST_F(SoundTest, MusicSlotRuleTable) {
  StartManual();
  LoadLevels(3);  // sound slots do not count for the music slots
  WriteAsset("MUSIC\\A.OGG", soundsynth::EncodeOggVorbis(Sine(0.5, 440, 0.5), MIX_RATE, 2, 0.1f));
  struct Case {
    int existing;
    std::int32_t slot;
    bool ok;
    int countAfter;
  } cases[] = {{0, 0, true, 1}, {0, 1, true, 1}, {0, 2, false, 0}, {1, 1, true, 1},
               {1, 0, true, 2}, {1, 2, true, 2}, {1, 3, false, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE("existing " + std::to_string(c.existing) + " slot " + std::to_string(c.slot));
    for (TOggSegment* o : engine_->Oggs) delete o;
    engine_->Oggs.clear();
    engine_->OggCount = 0;
    for (int i = 0; i < c.existing; ++i) ASSERT_EQ(LoadMusic("MUSIC\\A.OGG", 0), S_OK);
    HRESULT hr = LoadMusic("MUSIC\\A.OGG", c.slot);
    EXPECT_EQ(SUCCEEDED(hr), c.ok);
    if (!c.ok) {
      EXPECT_EQ(hr, E_FAIL);
    }
    EXPECT_EQ(engine_->OggCount, c.countAfter);
    EXPECT_EQ(engine_->Oggs.size(), static_cast<std::size_t>(c.countAfter));
  }
  EXPECT_EQ(engine_->PlayOgg(0), E_FAIL);
  EXPECT_EQ(engine_->PlayOgg(2), E_FAIL);
  EXPECT_FALSE(engine_->IsOggPlaying(2));
}

TEST_F(SoundTest, MusicStreamsAndLoopsWithoutGap) {
  StartManual();
  // 0.3 s: shorter than one chunk, so each chunk is filled from several passes
  WriteAsset("MUSIC\\SHORT.OGG", soundsynth::EncodeOggVorbis(Sine(0.3, 440, 0.5), MIX_RATE, 2, 0.3f));
  ASSERT_EQ(LoadMusic("MUSIC\\SHORT.OGG", 0), S_OK);
  engine_->SetOggLoops(2, 1);
  ASSERT_EQ(engine_->PlayOgg(1), S_OK);
  std::vector<double> rms = WindowRms(PlayFor(3.0));
  // three passes in a row: 90 windows sounding from the start, nothing after
  int sounding = Sounding(rms, 0.5 * 32767 * 0.7071 * 0.6);
  EXPECT_NEAR(sounding, 90, 2);
  for (int i = 0; i < 88; ++i) EXPECT_GT(rms[static_cast<std::size_t>(i)], 8000) << "gap at window " << i;
  for (std::size_t i = 92; i < rms.size(); ++i) EXPECT_LT(rms[i], 50) << i;
  EXPECT_FALSE(engine_->IsOggPlaying(1));
}

TEST_F(SoundTest, MusicLongerThanTheBufferIsRefilled) {
  StartManual();
  // 3 s of sine, beyond the 2 s buffer: only the timer's refills keep it going
  WriteAsset("MUSIC\\LONG.OGG", soundsynth::EncodeOggVorbis(Sine(3.0, 330, 0.5), MIX_RATE, 2, 0.3f));
  ASSERT_EQ(LoadMusic("MUSIC\\LONG.OGG", 0), S_OK);
  engine_->SetOggLoops(1, 1);
  engine_->SetOggVolume(100, 1);
  ASSERT_EQ(engine_->PlayOgg(1), S_OK);
  EXPECT_EQ(engine_->PlayOgg(1), S_OK);  // already playing: nothing changes
  std::vector<double> rms = WindowRms(PlayFor(5.0));
  for (int i = 0; i < 500; ++i) ASSERT_GT(rms[static_cast<std::size_t>(i)], 8000) << "gap at window " << i;
  EXPECT_TRUE(engine_->IsOggPlaying(1));
  // the second pass is the last: the slot stops streaming once its end is queued, while the
  // buffer still sounds
  rms = WindowRms(PlayFor(3.0));
  EXPECT_FALSE(engine_->IsOggPlaying(1));
  EXPECT_NEAR(Sounding(rms, 8000), 100, 3);  // 6 s of music in all
  EXPECT_LT(rms.back(), 50);
}

TEST_F(SoundTest, MusicVolumeStopAndRestart) {
  StartManual();
  WriteAsset("MUSIC\\M.OGG", soundsynth::EncodeOggVorbis(Sine(1.0, 440, 0.5), MIX_RATE, 2, 0.3f));
  ASSERT_EQ(LoadMusic("MUSIC\\M.OGG", 0), S_OK);
  engine_->SetOggLoops(-1, 1);  // endless
  EXPECT_EQ(engine_->Oggs[0]->Loops, 4294967295u);
  engine_->PlayOgg(1);
  double full = WindowRms(PlayFor(1.0))[50];
  engine_->SetOggVolume(10, 1);  // -50 dB
  double soft = WindowRms(PlayFor(0.4))[30];
  EXPECT_NEAR(soft / full, 0.00316, 0.001);
  engine_->SetOggVolume(100, 1);
  EXPECT_EQ(engine_->StopOgg(1), S_OK);
  EXPECT_FALSE(engine_->IsOggPlaying(1));
  EXPECT_EQ(MaxAbs(PlayFor(0.4)), 0);
  DWORD play = 1;
  // play again: from the beginning, with two chunks queued
  ASSERT_EQ(engine_->PlayOgg(1), S_OK);
  engine_->Oggs[0]->Buffer->GetCurrentPosition(&play, nullptr);
  EXPECT_EQ(play, 0u);
  EXPECT_EQ(engine_->Oggs[0]->WritePos, 2u * OGG_CHUNK_SIZE);
  EXPECT_GT(WindowRms(PlayFor(0.4))[10], 8000);
  EXPECT_EQ(engine_->StopOgg(0), S_OK);  // every slot
  EXPECT_FALSE(engine_->IsOggPlaying(1));
}

TEST_F(SoundTest, BadMusicIsAFailedLoadWithoutBuffer) {
  StartManual();
  TBytes ogg = soundsynth::EncodeOggVorbis(Sine(0.5, 440, 0.5), MIX_RATE, 2, 0.1f);
  WriteAsset("MUSIC\\TRUNC.OGG", TBytes(ogg.begin(), ogg.begin() + 40));
  WriteAsset("MUSIC\\JUNK.OGG", TBytes(3000, 0x11));
  for (const char* name : {"MUSIC\\MISSING.OGG", "MUSIC\\TRUNC.OGG", "MUSIC\\JUNK.OGG"}) {
    SCOPED_TRACE(name);
    EXPECT_LT(LoadMusic(name, 0), 0);
    EXPECT_EQ(engine_->OggCount, 0);
    EXPECT_TRUE(engine_->Oggs.empty());
  }
  WriteAsset("MUSIC\\OK.OGG", ogg);
  ASSERT_EQ(LoadMusic("MUSIC\\OK.OGG", 1), S_OK);
  EXPECT_LT(LoadMusic("MUSIC\\JUNK.OGG", 1), 0);  // replacement fails: the slot is empty
  EXPECT_EQ(engine_->Oggs[0], nullptr);
  EXPECT_EQ(engine_->PlayOgg(1), E_FAIL);
  EXPECT_FALSE(engine_->IsOggPlaying(1));
  engine_->SetOggVolume(50, 1);
  engine_->SetOggLoops(3, 1);
  EXPECT_EQ(engine_->StopOgg(1), S_OK);
  MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
}

// A WAV's rate must be one that real sounds have (1 to 384 kHz): a tiny file at a very low rate
// would be widened to many times its size at the mix rate. What is taken stays within 180 times
// the file's size, and plays as long as its source.
TEST_F(SoundTest, WavRatesOutsideRealSoundsAreRefused) {
  StartManual();
  const struct {
    int rate, frames;
    bool taken;
  } cases[] = {{8, 200, false},   {500, 200, false},    {999, 50, false},   {1000, 200, true},
               {8000, 400, true}, {384000, 3000, true}, {384001, 100, false}, {1000000, 100, false}};
  std::int32_t slot = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE("rate " + std::to_string(c.rate));
    const TBytes wav = soundsynth::MakeWav16(std::vector<std::int16_t>(static_cast<std::size_t>(c.frames), 3000), c.rate, 1);
    WriteAsset("SOUNDS\\RATE.H4V", wav);
    ::testing::internal::CaptureStderr();
    const HRESULT hr = Load("SOUNDS\\RATE.H4V", 0);
    const std::string err = ::testing::internal::GetCapturedStderr();
    ++slot;
    ASSERT_EQ(engine_->SoundCount, slot);
    if (!c.taken) {
      EXPECT_LT(hr, 0);
      EXPECT_NE(err.find(std::to_string(c.rate) + " Hz is refused"), std::string::npos) << err;
      EXPECT_EQ(engine_->PlaySegment(0x4080, slot), E_FAIL);
      continue;
    }
    ASSERT_EQ(hr, S_OK) << err;
    ASSERT_EQ(engine_->PlaySegment(0x4080, slot), S_OK);
    std::size_t played = 0;
    while (engine_->IsSegmentPlaying(slot) && played < 10u * MIX_RATE) {
      Pull(100);
      played += 100;
    }
    const double expected = static_cast<double>(c.frames) * MIX_RATE / c.rate;
    EXPECT_NEAR(static_cast<double>(played), expected, 100.0);
    EXPECT_LE(played * 4, wav.size() * 180);
  }
}

TEST_F(SoundTest, SampleDataSoundsAndMusicLoadAndPlay) {
  StartManual();
  TDataWriter w(".");
  WriteSounds(w);
  // the loading sequence's order: X into slot 1, then S0 .. S15 into slots 2 .. 17
  ASSERT_EQ(Load("SOUNDS\\X.H4V", 0), S_OK);
  TStringList found;
  TEncrypt().ListFiles("Sounds\\S*.H4V", found);
  ASSERT_EQ(found.Count(), 16);
  for (int n = 0; n < found.Count(); ++n) ASSERT_EQ(Load("SOUNDS\\S" + std::to_string(n) + ".H4V", 0), S_OK) << n;
  ASSERT_EQ(Load("SOUNDS\\WIN.H4V", 12), S_OK);
  ASSERT_EQ(engine_->SoundCount, 17);
  for (int slot = 1; slot <= 17; ++slot) {
    SCOPED_TRACE(slot);
    engine_->StopSegment(0);
    ASSERT_EQ(engine_->PlaySegment(0x4080, slot), S_OK);
    EXPECT_GT(MaxAbs(Pull(MIX_RATE / 20)), 1000);
  }
  engine_->StopSegment(0);
  for (const char* music : {"MUSIC\\MENU.OGG", "MUSIC\\DEFAULT.OGG", "MUSIC\\CALM.OGG"}) {
    SCOPED_TRACE(music);
    ASSERT_EQ(LoadMusic(music, engine_->OggCount == 0 ? 0 : 1), S_OK);
    engine_->SetOggLoops(-1, 1);
    ASSERT_EQ(engine_->PlayOgg(1), S_OK);
    std::vector<double> rms = WindowRms(PlayFor(6.0));  // past the end of the loop: it goes on
    EXPECT_GT(*std::min_element(rms.begin() + 500, rms.end()), 100);
    EXPECT_TRUE(engine_->IsOggPlaying(1));
  }
  TStringList titles;
  TEncrypt().LoadStringList("MUSIC.TXT", 1, titles, kBase, false, true);
  EXPECT_EQ(titles.Count(), 4);
}

// ---- the real device ----

TEST_F(SoundTest, WithoutAudioDeviceEverythingFailsCleanly) {
  ASSERT_TRUE(UseManualSoundOutput(false));
  SetEnv("SDL_AUDIODRIVER", "no-such-driver");
  WriteAsset("SOUNDS\\S0.H4V", LevelWav(3000, 100));
  WriteAsset("MUSIC\\M.OGG", soundsynth::EncodeOggVorbis(Sine(0.5, 440, 0.5), MIX_RATE, 2, 0.1f));
  engine_ = new TVXMusicEngine();
  EXPECT_LT(engine_->Init(nullptr, 128, 8), 0);
  EXPECT_EQ(engine_->DirectSound, nullptr);
  EXPECT_LT(Load("SOUNDS\\S0.H4V", 0), 0);
  EXPECT_EQ(engine_->SoundCount, 1);  // the slot it took stays empty
  EXPECT_EQ(engine_->Sounds[0], nullptr);
  EXPECT_EQ(engine_->PlaySegment(0x4080, 1), E_FAIL);
  EXPECT_FALSE(engine_->IsSegmentPlaying(1));
  EXPECT_LT(LoadMusic("MUSIC\\M.OGG", 0), 0);
  EXPECT_EQ(engine_->OggCount, 0);
  EXPECT_EQ(engine_->PlayOgg(1), E_FAIL);
  EXPECT_EQ(engine_->StopSegment(0), S_OK);
  MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
}

TEST_F(SoundTest, PlayedSoundReachesTheDiskDevice) {
  fs::path out = dir_ / "out.raw";
  ASSERT_TRUE(UseManualSoundOutput(false));
  SetEnv("SDL_AUDIODRIVER", "disk");
  SetEnv("SDL_DISKAUDIOFILE", out.string());
  WriteAsset("SOUNDS\\S0.H4V", LevelWav(12345, MIX_RATE / 10));
  engine_ = new TVXMusicEngine();
  ASSERT_EQ(engine_->Init(nullptr, 128, 8), S_OK);
  ASSERT_EQ(Load("SOUNDS\\S0.H4V", 0), S_OK);
  ASSERT_EQ(engine_->PlaySegment(0x4080, 1), S_OK);
  for (int i = 0; i < 100 && engine_->IsSegmentPlaying(1); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(engine_->IsSegmentPlaying(1));
  delete engine_;  // closes the device and its file
  engine_ = nullptr;
  std::ifstream f(out, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
  ASSERT_GE(bytes.size(), 4u);
  std::size_t hits = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t s = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                               (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    hits += s == 12345;
  }
  EXPECT_EQ(hits, static_cast<std::size_t>(MIX_RATE / 10) * 2);  // every frame of it, both channels
}

// The sample sounds as a level mixes them: an effect over a level loop (the default set's or
// DUNE's) and the loudest music at the highest music volume never reach full scale, whatever
// their timing, for the sum of their loudest samples stays below it: a drop over music does not
// crackle.
TEST_F(SoundTest, SampleEffectsOverALevelLoopAndTheMusicNeverReachFullScale) {
  StartManual();
  const fs::path data = SampleDataDir("sounds");
  for (const char* folder : {"SOUNDS", "MUSIC"})
    fs::copy(data / folder, folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const auto soundPeak = [&](const std::string& name) {
    EXPECT_EQ(Load(name, 0), S_OK) << name;
    const std::int32_t slot = engine_->SoundCount;
    EXPECT_EQ(engine_->PlaySegment(0x4080, slot), S_OK);
    int peak = 0;
    for (int i = 0; i < 300 && engine_->IsSegmentPlaying(slot); ++i) peak = std::max(peak, MaxAbs(Pull(441)));
    return peak;
  };
  const auto musicPeak = [&](const std::string& name) {
    EXPECT_EQ(LoadMusic(name, engine_->OggCount == 0 ? 0 : 1), S_OK) << name;
    engine_->SetOggVolume(100, 1);  // the volume line's highest step
    engine_->SetOggLoops(0, 1);
    EXPECT_EQ(engine_->PlayOgg(1), S_OK);
    int peak = 0;
    for (int i = 0; i < 1000 && engine_->IsOggPlaying(1); ++i) {
      peak = std::max(peak, MaxAbs(Pull(441)));
      MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
    }
    EXPECT_EQ(engine_->StopOgg(1), S_OK);  // nothing of it under the sounds measured next
    return peak;
  };
  int music = 0, loop = 0, effect = 0;
  std::string loudest;
  for (const char* name : {"MUSIC\\MENU.OGG", "MUSIC\\DEFAULT.OGG", "MUSIC\\CALM.OGG"}) music = std::max(music, musicPeak(name));
  for (const char* name : {"SOUNDS\\S12.H4V", "SOUNDS\\DUNE\\S12.H4V"}) loop = std::max(loop, soundPeak(name));
  for (int n = 0; n <= 15; ++n) {
    if (n == 12) continue;  // the level loop
    const std::string name = "SOUNDS\\S" + std::to_string(n) + ".H4V";
    if (const int p = soundPeak(name); p > effect) effect = p, loudest = name;
  }
  EXPECT_GT(music, 3000);
  EXPECT_GT(loop, 1000);
  EXPECT_LT(effect + loop + music, 32767) << loudest << " peaks at " << effect << ", the loop at " << loop
                                          << ", the music at " << music;
}

}  // namespace
