#include "platform/dmusic/dmusic.h"
#include "platform/dmusic/midi_song.h"

#include <SDL.h>
#include <fluidsynth.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>


// Identifiers of the layer's classes and interfaces (values of our own).
const GUID CLSID_DirectMusicLoader = {0x5B0A7E01, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x01}};
const GUID CLSID_DirectMusicPerformance = {0x5B0A7E01, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x02}};
const GUID CLSID_DirectMusicSegment = {0x5B0A7E01, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x03}};
const GUID IID_IDirectMusicLoader8 = {0x5B0A7E02, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x01}};
const GUID IID_IDirectMusicPerformance8 = {0x5B0A7E02, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x02}};
const GUID IID_IDirectMusicSegment8 = {0x5B0A7E02, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x03}};
const GUID IID_IDirectMusicAudioPath8 = {0x5B0A7E02, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x04}};
const GUID IID_IDirectSoundBuffer8 = {0x5B0A7E02, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x05}};
const GUID GUID_StandardMIDIFile = {0x5B0A7E03, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x01}};
const GUID GUID_All_Objects = {0x5B0A7E03, 0x3C4D, 0x4E10, {0x9A, 0x01, 0x53, 0x4B, 0x56, 0x4C, 0x00, 0x02}};

namespace {

int ComUsers = 0;

// A MIDI sound plays its song to its end, as long as its events make it: at most five minutes
// (53 MB once rendered; no sound effect comes near it, and a file whose events claim more is
// damaged or not a sound). What a song costs is bounded by that length and the synthesizer's
// voices, not by its file's size: five minutes of all voices sounding render in a few seconds.
constexpr double MIDI_MAX_SECONDS = 300;
// Notes sounding at once; a note beyond them takes the place of the oldest.
constexpr int MIDI_VOICES = 64;
// The song is rendered this much past its last event (the player sends events between blocks, a
// little late), and then its player is stopped.
constexpr double MIDI_END_SLACK_SECONDS = 0.25;
// After the last event the notes still sounding are released and ring out for at most this long.
constexpr int MIDI_TAIL_SECONDS = 2;
// MIDI controllers that hold notes past their note-off: the sustain and sostenuto pedals.
constexpr int MIDI_SUSTAIN = 64, MIDI_SOSTENUTO = 66;

template <class T>
class TRefCounted : public T {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) delete this;
    return r;
  }
  ULONG Refs() const { return refs_; }

 private:
  std::atomic<ULONG> refs_{1};
};

bool IsWave(const std::uint8_t* d, std::size_t n) {
  return n >= 12 && std::memcmp(d, "RIFF", 4) == 0 && std::memcmp(d + 8, "WAVE", 4) == 0;
}
bool IsMidi(const std::uint8_t* d, std::size_t n) { return n >= 14 && std::memcmp(d, "MThd", 4) == 0; }

std::uint32_t LittleEndian32(const std::uint8_t* p) {
  return p[0] | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
         static_cast<std::uint32_t>(p[3]) << 24;
}

// True when every chunk of a RIFF/WAVE file lies inside the file (the pad byte after an odd
// last chunk may be missing, as may fewer than a chunk header's bytes at the very end). SDL's
// reader reserves a chunk's claimed size before it reads the chunk, so a small file claiming
// gigabytes of samples would make it ask for that much memory.
bool WaveChunksFit(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return false;
  std::size_t at = 12;
  while (size - at >= 8) {
    const std::uint32_t length = LittleEndian32(data + at + 4);
    if (length > size - at - 8) return false;
    at += 8 + std::size_t(length) + (length & 1);
    if (at > size) break;
  }
  return true;
}

// Plain PCM (8-bit unsigned or 16-bit signed little-endian, mono or stereo) at any rate,
// converted to the mixer's stereo 16-bit at MIX_RATE: a mono sample goes to both sides, an
// 8-bit one is widened, and the rate is changed by straight-line interpolation between the
// source frames - a few operations a frame where the general converter filters every frame.
// False for any other format.
bool ConvertPlainPcm(const SDL_AudioSpec& spec, const Uint8* buf, Uint32 len, TMixSample& out) {
  const bool wide = spec.format == AUDIO_S16LSB, narrow = spec.format == AUDIO_U8;
  if ((!wide && !narrow) || (spec.channels != 1 && spec.channels != 2) || spec.freq <= 0) return false;
  const std::size_t channels = spec.channels, bytes = wide ? 2 : 1;
  const std::size_t frames = len / (channels * bytes);
  // the source as stereo 16-bit
  std::vector<std::int16_t> src(frames * 2);
  for (std::size_t i = 0; i < frames * channels; ++i) {
    const std::int16_t v = wide ? static_cast<std::int16_t>(static_cast<Uint16>(buf[i * 2] | buf[i * 2 + 1] << 8))
                                : static_cast<std::int16_t>((buf[i] - 128) * 256);
    if (channels == 2) src[i] = v;
    else src[i * 2] = src[i * 2 + 1] = v;
  }
  const std::uint64_t rate = static_cast<std::uint64_t>(spec.freq);
  if (rate == MIX_RATE) {
    out.Frames = std::move(src);
    return true;
  }
  const std::size_t outFrames = static_cast<std::size_t>(frames * static_cast<std::uint64_t>(MIX_RATE) / rate);
  out.Frames.resize(outFrames * 2);
  // The position in the source in frames, with 32 fraction bits.
  const std::uint64_t step = (rate << 32) / MIX_RATE;
  std::uint64_t pos = 0;
  for (std::size_t i = 0; i < outFrames; ++i, pos += step) {
    const std::size_t a = std::min(static_cast<std::size_t>(pos >> 32), frames - 1), b = std::min(a + 1, frames - 1);
    const std::int64_t t = static_cast<std::int64_t>((pos & 0xFFFFFFFFu) >> 16);  // 0 .. 65535
    for (std::size_t side = 0; side < 2; ++side) {
      const std::int64_t sa = src[a * 2 + side], sb = src[b * 2 + side];
      out.Frames[i * 2 + side] = static_cast<std::int16_t>(sa + (((sb - sa) * t) >> 16));
    }
  }
  return true;
}

// The longest sound a WAV file may give once converted: twenty minutes.
constexpr std::uint64_t kMaxSampleFrames = std::uint64_t(MIX_RATE) * 60 * 20;
// Sample rates that no real sound has are refused: a rate far below the mixer's would stretch a
// small file into a sound many times its size.
constexpr std::uint64_t kMinWaveRate = 1000, kMaxWaveRate = 384000;
// A sound in the mixer's format (stereo 16-bit at MIX_RATE) is at most this many times the size
// of its file: 8-bit mono at the lowest rate widens 176.4 times.
constexpr std::uint64_t kMaxWidening = 180;

// A WAV file in any format SDL reads, converted to the mixer's format.
bool DecodeWave(const std::uint8_t* data, std::size_t size, TMixSample& out) {
  if (size > INT32_MAX || !WaveChunksFit(data, size)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  SDL_AudioSpec spec{};
  Uint8* buf = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(rw, 1, &spec, &buf, &len)) return false;
  const std::uint64_t rate = spec.freq > 0 ? std::uint64_t(spec.freq) : 0;
  if (rate < kMinWaveRate || rate > kMaxWaveRate) {
    std::fprintf(stderr, "Sound: a WAV file at %d Hz is refused (sounds lie between %d and %d Hz)\n", spec.freq,
                 int(kMinWaveRate), int(kMaxWaveRate));
    SDL_FreeWAV(buf);
    return false;
  }
  const std::uint64_t frameBytes = std::uint64_t(SDL_AUDIO_BITSIZE(spec.format) / 8) * spec.channels;
  const std::uint64_t frames = frameBytes ? len / frameBytes * std::uint64_t(MIX_RATE) / rate : 0;
  if (frameBytes == 0 || frames > kMaxSampleFrames || frames * 4 > size * kMaxWidening) {
    std::fprintf(stderr, "Sound: a WAV file of %zu bytes would become a sound of %llu bytes; it is refused\n", size,
                 static_cast<unsigned long long>(frames * 4));
    SDL_FreeWAV(buf);
    return false;
  }
  if (ConvertPlainPcm(spec, buf, len, out)) {
    SDL_FreeWAV(buf);
    return true;
  }
  SDL_AudioCVT cvt;
  bool ok = false;
  if (SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, 2, MIX_RATE) >= 0) {
    std::vector<Uint8> work(static_cast<std::size_t>(len) * std::max(1, cvt.len_mult));
    std::memcpy(work.data(), buf, len);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(len);
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      int bytes = cvt.needed ? cvt.len_cvt : static_cast<int>(len);
      out.Frames.resize(static_cast<std::size_t>(bytes) / 4 * 2);
      std::memcpy(out.Frames.data(), work.data(), out.Frames.size() * 2);
      ok = true;
    }
  }
  SDL_FreeWAV(buf);
  return ok;
}

void QuietFluidLog() {
  static bool done = false;
  if (done) return;
  done = true;
  fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
  fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
  fluid_set_log_function(FLUID_DBG, nullptr, nullptr);
}

// The synthesizer with the General MIDI sound font loaded, made at the first MIDI file and kept:
// loading the font takes far longer than rendering a sound effect.
class TMidiSynth {
 public:
  ~TMidiSynth() {
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
  }
  // The synthesizer, every note off and every controller reset; null when it cannot be made.
  fluid_synth_t* Ready(const char* font) {
    if (!tried_) {
      tried_ = true;
      settings_ = new_fluid_settings();
      if (!settings_) return nullptr;
      fluid_settings_setnum(settings_, "synth.sample-rate", MIX_RATE);
      fluid_settings_setstr(settings_, "player.timing-source", "sample");
      fluid_settings_setint(settings_, "synth.lock-memory", 0);
      fluid_settings_setint(settings_, "synth.polyphony", MIDI_VOICES);
      synth_ = new_fluid_synth(settings_);
      if (synth_ && fluid_synth_sfload(synth_, font, 1) == FLUID_FAILED) {
        delete_fluid_synth(synth_);
        synth_ = nullptr;
      }
    }
    if (synth_) fluid_synth_system_reset(synth_);
    return synth_;
  }
  fluid_settings_t* Settings() const { return settings_; }

 private:
  bool tried_ = false;
  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
};

// Renders a standard MIDI file with the General MIDI sound font into a sample: the whole song,
// then the release of the notes still sounding.
HRESULT RenderMidi(const std::vector<std::uint8_t>& midi, TMixSample& out) {
  double seconds = 0;
  std::string fault;
  std::vector<std::uint8_t> song;
  if (!MidiSongSeconds(midi.data(), midi.size(), seconds, fault, &song)) {
    std::fprintf(stderr, "Sound: a MIDI file is refused: %s\n", fault.c_str());
    return DMUS_E_UNSUPPORTED_STREAM;
  }
  if (seconds > MIDI_MAX_SECONDS) {
    std::fprintf(stderr, "Sound: a MIDI file whose events last %.1f minutes is refused (a MIDI sound lasts at most %.0f minutes)\n",
                 seconds / 60, MIDI_MAX_SECONDS / 60);
    return DMUS_E_UNSUPPORTED_STREAM;
  }
  const char* font = MidiSoundFontPath();
  if (!*font) {
    std::fprintf(stderr, "Sound: no General MIDI sound font installed\n");
    return DMUS_E_SYNTH_FAILED;
  }
  QuietFluidLog();
  static TMidiSynth midiSynth;
  fluid_synth_t* synth = midiSynth.Ready(font);
  if (!synth) return midiSynth.Settings() ? DMUS_E_SYNTH_FAILED : E_OUTOFMEMORY;
  HRESULT hr = DMUS_E_SYNTH_FAILED;
  fluid_player_t* player = new_fluid_player(synth);
  if (player && fluid_player_add_mem(player, song.data(), song.size()) == FLUID_OK &&
      fluid_player_play(player) == FLUID_OK) {
    constexpr int block = 512;
    std::int16_t buf[block * 2];
    std::vector<std::int16_t>& pcm = out.Frames;
    const std::size_t songFrames = static_cast<std::size_t>(std::ceil((seconds + MIDI_END_SLACK_SECONDS) * MIX_RATE));
    const std::size_t tailFrames = static_cast<std::size_t>(MIX_RATE) * MIDI_TAIL_SECONDS;
    pcm.clear();
    pcm.reserve((songFrames + tailFrames + 2 * block) * 2);
    while (fluid_player_get_status(player) == FLUID_PLAYER_PLAYING && pcm.size() / 2 < songFrames) {
      fluid_synth_write_s16(synth, block, buf, 0, 2, buf, 1, 2);
      pcm.insert(pcm.end(), buf, buf + block * 2);
    }
    fluid_player_stop(player);
    // The song is over: pedals up and every note off, so that what still sounds is released.
    for (int channel = 0; channel < fluid_synth_count_midi_channels(synth); ++channel) {
      fluid_synth_cc(synth, channel, MIDI_SUSTAIN, 0);
      fluid_synth_cc(synth, channel, MIDI_SOSTENUTO, 0);
    }
    fluid_synth_all_notes_off(synth, -1);
    // The release rings out until no voice sounds and a block is near silence.
    for (std::size_t done = 0; done < tailFrames; done += block) {
      fluid_synth_write_s16(synth, block, buf, 0, 2, buf, 1, 2);
      pcm.insert(pcm.end(), buf, buf + block * 2);
      if (fluid_synth_get_active_voice_count(synth) == 0 &&
          std::all_of(buf, buf + block * 2, [](std::int16_t v) { return std::abs(v) < 8; }))
        break;
    }
    // Trailing near-silence is cut; a file that sounds nothing fails.
    std::size_t end = pcm.size();
    while (end >= 2 && std::abs(pcm[end - 1]) < 8 && std::abs(pcm[end - 2]) < 8) end -= 2;
    pcm.resize(end);
    if (pcm.capacity() - pcm.size() > pcm.size()) pcm.shrink_to_fit();  // a short sound keeps no room for a tail
    hr = pcm.empty() ? DMUS_E_UNSUPPORTED_STREAM : S_OK;
  }
  if (player) delete_fluid_player(player);
  return hr;
}

class TPerformance;

class TAudioPath final : public TRefCounted<IDirectMusicAudioPath8> {
 public:
  explicit TAudioPath(IDirectSoundBuffer8* bus) : Bus(bus) {}
  ~TAudioPath() override {
    if (Bus) Bus->Release();
  }
  HRESULT GetObjectInPath(DWORD pchannel, DWORD stage, DWORD buffer, REFGUID guidObject, DWORD index, REFIID iid,
                          void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (stage != DMUS_PATH_BUFFER || buffer != 0 || index != 0 || !(guidObject == GUID_All_Objects))
      return DMUS_E_NOT_FOUND;
    if (!(iid == IID_IDirectSoundBuffer8)) return E_NOINTERFACE;
    Bus->AddRef();
    *object = Bus;
    return S_OK;
  }
  HRESULT Activate(BOOL activate) override {
    SetBusActive(Bus, activate != FALSE);
    return S_OK;
  }
  IDirectSoundBuffer8* Bus;
};

class TPerformance final : public TRefCounted<IDirectMusicPerformance8> {
 public:
  ~TPerformance() override { CloseDown(); }

  HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND, DWORD defaultPathType, DWORD pchannels,
                    DWORD, DMUS_AUDIOPARAMS*) override {
    if (inited_) return DMUS_E_ALREADY_INITED;
    if (music) return E_NOTIMPL;  // no DirectMusic object is offered
    IDirectSound8* ds = nullptr;
    if (sound && *sound) {
      ds = *sound;
      ds->AddRef();
    } else {
      HRESULT hr = DirectSoundCreate8(nullptr, &ds, nullptr);
      if (FAILED(hr)) return hr;
    }
    ds_ = ds;
    inited_ = true;
    if (defaultPathType != 0) {
      IDirectMusicAudioPath8* path = nullptr;
      HRESULT hr = CreateStandardAudioPath(defaultPathType, pchannels, TRUE, &path);
      if (FAILED(hr)) {
        CloseDown();
        return hr;
      }
      defaultPath_ = static_cast<TAudioPath*>(path);
    }
    if (sound) {
      ds_->AddRef();
      *sound = ds_;
    }
    return S_OK;
  }

  HRESULT PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown* transition, DWORD flags, REFERENCE_TIME, 
                        IDirectMusicSegmentState8** state, IUnknown*, IUnknown* audioPath) override;

  HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState8*, MUSIC_TIME, DWORD) override {
    if (!inited_) return DMUS_E_NOT_INIT;
    StopVoices(segment);
    if (segment == nullptr || segment == primary_) primary_ = nullptr;
    return S_OK;
  }

  HRESULT IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState8*) override {
    if (!inited_) return DMUS_E_NOT_INIT;
    if (!segment) return E_INVALIDARG;
    return VoicesPlaying(segment) ? S_OK : S_FALSE;
  }

  HRESULT CreateStandardAudioPath(DWORD type, DWORD, BOOL activate, IDirectMusicAudioPath8** path) override {
    if (!path) return E_INVALIDARG;
    *path = nullptr;
    if (!inited_) return DMUS_E_NOT_INIT;
    if (type != DMUS_APATH_DYNAMIC_STEREO) return E_INVALIDARG;
    IDirectSoundBuffer8* bus = CreateBusBuffer();
    if (!bus) return DSERR_NODRIVER;
    auto* p = new TAudioPath(bus);
    p->Activate(activate);
    *path = p;
    return S_OK;
  }

  HRESULT CloseDown() override {
    if (!inited_) return S_OK;
    StopVoices(nullptr);
    primary_ = nullptr;
    if (defaultPath_) defaultPath_->Release();
    defaultPath_ = nullptr;
    ds_->Release();
    ds_ = nullptr;
    inited_ = false;
    return S_OK;
  }

  bool Inited() const { return inited_; }

 private:
  bool inited_ = false;
  IDirectSound8* ds_ = nullptr;
  TAudioPath* defaultPath_ = nullptr;
  const void* primary_ = nullptr;
};

class TSegmentState final : public TRefCounted<IDirectMusicSegmentState8> {};

class TSegment final : public TRefCounted<IDirectMusicSegment8> {
 public:
  ~TSegment() override { StopVoices(static_cast<IDirectMusicSegment8*>(this)); }

  HRESULT SetParam(REFGUID type, DWORD, DWORD, MUSIC_TIME, void*) override {
    if (!(type == GUID_StandardMIDIFile)) return DMUS_E_TYPE_UNSUPPORTED;
    if (!Midi) return DMUS_E_TRACK_NOT_FOUND;  // only a MIDI segment has a MIDI track
    StandardMidi = true;
    return S_OK;
  }

  HRESULT SetRepeats(DWORD repeats) override {
    Repeats = repeats;
    return S_OK;
  }

  HRESULT Download(IUnknown* target) override {
    auto* perf = dynamic_cast<TPerformance*>(target);
    if (!perf && !dynamic_cast<TAudioPath*>(target)) return E_INVALIDARG;
    if (perf && !perf->Inited()) return DMUS_E_NOT_INIT;
    if (!Sample) {
      auto s = std::make_shared<TMixSample>();
      HRESULT hr = RenderMidi(MidiData, *s);
      if (FAILED(hr)) return hr;
      Sample = std::move(s);
    }
    ++Downloads;
    return S_OK;
  }

  HRESULT Unload(IUnknown* target) override {
    if (!dynamic_cast<TPerformance*>(target) && !dynamic_cast<TAudioPath*>(target)) return E_INVALIDARG;
    if (Downloads == 0) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
    if (--Downloads == 0) {
      StopVoices(static_cast<IDirectMusicSegment8*>(this));
      if (Midi) Sample.reset();  // rendered again by the next download
    }
    return S_OK;
  }

  bool Midi = false;
  bool StandardMidi = false;
  std::vector<std::uint8_t> MidiData;
  std::shared_ptr<const TMixSample> Sample;  // wave: decoded at load; MIDI: rendered at download
  DWORD Repeats = 0;
  int Downloads = 0;
};

HRESULT TPerformance::PlaySegmentEx(IUnknown* source, WCHAR*, IUnknown* transition, DWORD flags, REFERENCE_TIME,
                                    IDirectMusicSegmentState8** state, IUnknown*, IUnknown* audioPath) {
  if (state) *state = nullptr;
  if (!inited_) return DMUS_E_NOT_INIT;
  if (transition) return E_NOTIMPL;
  auto* seg = dynamic_cast<TSegment*>(source);
  if (!seg) return E_INVALIDARG;
  if (seg->Downloads == 0 || !seg->Sample) return DMUS_E_NOT_DOWNLOADED_TO_PORT;
  TAudioPath* path = audioPath ? dynamic_cast<TAudioPath*>(audioPath) : defaultPath_;
  if (!path) return DMUS_E_AUDIOPATHS_NOT_VALID;
  // A primary segment takes over from the primary one before it; secondary ones overlap.
  if (!(flags & DMUS_SEGF_SECONDARY)) {
    if (primary_) StopVoices(primary_);
    primary_ = static_cast<IDirectMusicSegment8*>(seg);
  }
  if (!StartVoice(seg->Sample, path->Bus, static_cast<IDirectMusicSegment8*>(seg), seg->Repeats))
    return DMUS_E_NOT_INIT;
  if (state) *state = new TSegmentState();
  return S_OK;
}

class TLoader final : public TRefCounted<IDirectMusicLoader8> {
 public:
  ~TLoader() override {
    for (Entry& e : cache_)
      if (e.Object) e.Object->Release();
  }

  HRESULT SetObject(DMUS_OBJECTDESC* desc) override {
    if (!desc || desc->dwSize != sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
    if (!(desc->dwValidData & DMUS_OBJ_MEMORY) || !desc->pbMemData || desc->llMemLength <= 0) return E_INVALIDARG;
    if ((desc->dwValidData & DMUS_OBJ_CLASS) && !(desc->guidClass == CLSID_DirectMusicSegment))
      return REGDB_E_CLASSNOTREG;
    if (!Find(desc->pbMemData, desc->llMemLength)) cache_.push_back({desc->pbMemData, desc->llMemLength, nullptr});
    return S_OK;
  }

  HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) override {
    if (!object) return E_INVALIDARG;
    *object = nullptr;
    if (!desc || desc->dwSize != sizeof(DMUS_OBJECTDESC)) return E_INVALIDARG;
    if (!(desc->dwValidData & DMUS_OBJ_MEMORY) || !desc->pbMemData || desc->llMemLength <= 0)
      return DMUS_E_LOADER_OBJECTNOTFOUND;
    if ((desc->dwValidData & DMUS_OBJ_CLASS) && !(desc->guidClass == CLSID_DirectMusicSegment))
      return REGDB_E_CLASSNOTREG;
    if (!(iid == IID_IDirectMusicSegment8)) return E_NOINTERFACE;
    Entry* e = Find(desc->pbMemData, desc->llMemLength);
    if (!e) {
      cache_.push_back({desc->pbMemData, desc->llMemLength, nullptr});
      e = &cache_.back();
    }
    if (!e->Object) {
      const std::uint8_t* d = e->Memory;
      std::size_t n = static_cast<std::size_t>(e->Length);
      auto* seg = new TSegment();
      bool ok = true;
      if (IsWave(d, n)) {
        auto s = std::make_shared<TMixSample>();
        ok = DecodeWave(d, n, *s);
        seg->Sample = std::move(s);
      } else if (IsMidi(d, n)) {
        seg->Midi = true;
        seg->MidiData.assign(d, d + n);
      } else {
        ok = false;
      }
      if (!ok) {
        // nothing is kept of memory that gave no object: its owner frees it
        seg->Release();
        cache_.erase(cache_.begin() + (e - cache_.data()));
        return DMUS_E_UNSUPPORTED_STREAM;
      }
      e->Object = seg;
    }
    e->Object->AddRef();
    *object = static_cast<IDirectMusicSegment8*>(e->Object);
    return S_OK;
  }

  HRESULT ReleaseObjectByUnknown(IUnknown* object) override {
    auto it = std::find_if(cache_.begin(), cache_.end(), [object](const Entry& e) {
      return object && e.Object && static_cast<IUnknown*>(e.Object) == object;
    });
    if (it == cache_.end()) return DMUS_E_LOADER_OBJECTNOTFOUND;
    it->Object->Release();
    cache_.erase(it);
    return S_OK;
  }

  HRESULT CollectGarbage() override {
    std::erase_if(cache_, [](Entry& e) {
      if (e.Object && e.Object->Refs() > 1) return false;
      if (e.Object) e.Object->Release();
      return true;
    });
    return S_OK;
  }

 private:
  struct Entry {
    const std::uint8_t* Memory;
    LONGLONG Length;
    TSegment* Object;
  };
  Entry* Find(const std::uint8_t* m, LONGLONG n) {
    for (Entry& e : cache_)
      if (e.Memory == m && e.Length == n) return &e;
    return nullptr;
  }
  std::vector<Entry> cache_;
};

}  // namespace

HRESULT CoInitialize(void*) { return ComUsers++ == 0 ? S_OK : S_FALSE; }

void CoUninitialize() {
  if (ComUsers > 0) --ComUsers;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (ComUsers == 0) return CO_E_NOTINITIALIZED;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (clsid == CLSID_DirectMusicLoader) {
    if (!(iid == IID_IDirectMusicLoader8)) return E_NOINTERFACE;
    *out = static_cast<IDirectMusicLoader8*>(new TLoader());
    return S_OK;
  }
  if (clsid == CLSID_DirectMusicPerformance) {
    if (!(iid == IID_IDirectMusicPerformance8)) return E_NOINTERFACE;
    *out = static_cast<IDirectMusicPerformance8*>(new TPerformance());
    return S_OK;
  }
  return REGDB_E_CLASSNOTREG;
}

const char* MidiSoundFontPath() {
  static const char* const candidates[] = {"/usr/share/sounds/sf2/TimGM6mb.sf2", "/usr/share/sounds/sf2/default-GM.sf2",
                                           "/usr/share/soundfonts/default.sf2"};
  for (const char* c : candidates)
    if (FILE* f = std::fopen(c, "rb")) {
      std::fclose(f);
      return c;
    }
  return "";
}
