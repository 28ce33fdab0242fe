// Fuzz target: a sound file and a music file made of arbitrary bytes, loaded into the slots of
// the music engine on a hand-driven mixer, played and streamed for a while. Nothing may crash,
// hang or read outside the data; a refused file still takes the slot it was to append, empty.
//
// With SKELVANE_FUZZ_SEEDS naming a folder, a WAV, a MIDI and an Ogg file are written there
// first as seeds.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/u_music.h"
#include "tools/mkdata/sound_synth.h"

namespace {

void WriteSeed(const char* dir, const std::string& name, const std::vector<std::uint8_t>& b) {
  std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

TVXMusicEngine* Engine = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS")) {
    std::vector<std::int16_t> tone(4000);
    for (std::size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<std::int16_t>(8000 * std::sin(static_cast<double>(i) * 0.1));
    WriteSeed(dir, "seed.wav", soundsynth::MakeWav16(tone, 22050, 1));
    WriteSeed(dir, "seed.ogg", soundsynth::EncodeOggVorbis(tone, 22050, 2, 0.1f));
    WriteSeed(dir, "seed.mid", soundsynth::MakeMidiFile({{0, 120, 60, 100}, {120, 120, 67, 100}}, 0));
  }
  UseManualSoundOutput();
  Engine = new TVXMusicEngine();
  if (FAILED(Engine->Init(nullptr, 128, 8))) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TMemoryStream s;
  s.Memory.assign(data, data + size);
  std::int32_t sounds = Engine->SoundCount, oggs = Engine->OggCount;
  HRESULT hr = Engine->SetSegment(s, s.Size(), sounds > 0 ? 1 : 0, false);
  if (Engine->SoundCount != 1 || FAILED(hr) != (Engine->Sounds[0] == nullptr)) std::abort();
  hr = Engine->SetOgg(s, s.Size(), oggs > 0 ? 1 : 0);
  if (oggs == 0 && Engine->OggCount != (SUCCEEDED(hr) ? 1 : 0)) std::abort();
  Engine->SetSegmentRepeats(1, 1);
  Engine->PlaySegment(0x4080, 1);
  Engine->SetOggLoops(3, 1);
  Engine->PlayOgg(1);
  std::vector<std::int16_t> out(2 * 8820);
  for (int tick = 0; tick < 5; ++tick) {
    // Nothing left to play (a refused file, a short sound): the rest would only mix silence.
    if (!Engine->IsSegmentPlaying(1) && !Engine->IsOggPlaying(1)) break;
    MixSoundOutput(out.data(), 8820);
    MusicTimerProc(nullptr, 0, MUSIC_TIMER_ID, 0);
  }
  Engine->StopSegment(0);
  Engine->StopOgg(0);
  return 0;
}
