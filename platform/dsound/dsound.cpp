/*
 * Mixes sound buffers and one-shot or repeating voices into a single 16-bit stereo stream. SDL's
 * callback pulls that stream on the device thread, or in manual mode the program pulls it through
 * MixSoundOutput; both end in MixLocked. Buffers keep their own PCM data and are resampled as they
 * are mixed, while voices play shared samples and may go through a bus buffer that carries only
 * volume and an active state. All of this lives in one global mixer guarded by the SDL device
 * lock. Each device object and buffer holds a counted use of the output, so the last release
 * closes it.
 */
#include "platform/dsound/dsound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

class TBuffer;

// One playing instance of a sample. The shared pointer keeps the sample data alive until the voice
// is erased.
struct TVoice {
  std::shared_ptr<const TMixSample> Sample;
  // Not counted: the buffer's destructor erases the voices that point at it. Null means full gain
  // with no bus.
  TBuffer* Bus;
  // Only compared as a key, never dereferenced.
  const void* Owner;
  // Further passes after the current one, so 2 gives three passes in total.
  DWORD RepeatsLeft;
  std::size_t Frame;
};

// The one output and everything mixed into it. Changed only under Lock().
struct TMixer {
  // Zero while the output is closed or in manual mode, which also turns TMixLock into a no-op.
  SDL_AudioDeviceID Device = 0;
  bool Manual = false;
  // Counts the holders of the output: every TDirectSound and every TBuffer, bus buffers included.
  int Users = 0;
  std::vector<TBuffer*> Buffers;  // every live buffer with data of its own
  std::vector<TVoice> Voices;
  // Float accumulator kept between pulls so its memory is reused.
  std::vector<float> Acc;
};
TMixer Mixer;

// Holds the SDL device lock for a scope, which keeps the audio callback from running meanwhile.
struct TMixLock {
  TMixLock() {
    if (Mixer.Device) SDL_LockAudioDevice(Mixer.Device);
  }
  ~TMixLock() {
    if (Mixer.Device) SDL_UnlockAudioDevice(Mixer.Device);
  }
};

// Volume is in hundredths of a decibel: -2000 gives 10^-1 = 0.1, and 0 gives 1.0. The minimum is
// treated as true silence.
float GainOf(LONG volume) {
  if (volume <= DSBVOLUME_MIN) return 0.0f;
  return static_cast<float>(std::pow(10.0, volume / 2000.0));
}

// Two kinds share this class. A data buffer is mixed from its own bytes; a bus buffer has none,
// refuses the data and position calls, and only scales or stops the voices routed to it.
class TBuffer final : public IDirectSoundBuffer8 {
 public:
  // Bus buffers have no format and no data.
  TBuffer(DWORD flags, const WAVEFORMATEX* fmt, DWORD bytes) : flags_(flags), bus_(fmt == nullptr) {
    if (fmt) {
      fmt_ = *fmt;
      // Silence is 0x80 in unsigned 8-bit PCM but 0 in signed 16-bit.
      data_.assign(bytes, fmt_.wBitsPerSample == 8 ? 0x80 : 0);
      frames_ = bytes / fmt_.nBlockAlign;
      // Source frames to advance per output frame, in 32.32 fixed point. A buffer at half of
      // MIX_RATE gets 0x80000000, half a frame.
      step_ = (static_cast<std::uint64_t>(fmt_.nSamplesPerSec) << 32) / MIX_RATE;
    }
    TMixLock lock;
    // Registered only after data and step are set, because the callback may walk the list from
    // here on.
    if (!bus_) Mixer.Buffers.push_back(this);
  }
  // Removes every raw pointer the mixer has to this buffer, under the lock, before the memory
  // goes.
  ~TBuffer() override {
    TMixLock lock;
    Mixer.Buffers.erase(std::remove(Mixer.Buffers.begin(), Mixer.Buffers.end(), this), Mixer.Buffers.end());
    std::erase_if(Mixer.Voices, [this](const TVoice& v) { return v.Bus == this; });
  }

  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      // The delete comes first because the destructor locks the device, which ReleaseSoundOutput
      // may then close. The count was copied to r since refs_ no longer exists afterwards.
      delete this;
      ReleaseSoundOutput();
    }
    return r;
  }

  HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
               DWORD flags) override {
    if (bus_) return DSERR_INVALIDCALL;
    if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
    if (locked_) return DSERR_INVALIDCALL;
    DWORD size = static_cast<DWORD>(data_.size());
    if (flags & DSBLOCK_FROMWRITECURSOR) {
      DWORD play = 0;
      // The cursor replaces the caller's offset.
      GetCurrentPosition(&play, &offset);
    }
    if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // A range past the end wraps to the start: 300 bytes at offset 900 of a 1000-byte buffer split
    // into 100 and 200.
    DWORD first = std::min(bytes, size - offset);
    DWORD second = bytes - first;
    if (second > 0 && (!ptr2 || !bytes2)) return DSERR_INVALIDPARAM;
    // The caller writes into a staging copy; Unlock moves it into the buffer under the mixer
    // lock, so the device thread never reads bytes while they are written.
    stage_.resize(bytes);
    // The stage starts with the current contents, so bytes the caller leaves untouched are written
    // back unchanged.
    std::memcpy(stage_.data(), data_.data() + offset, first);
    if (second) std::memcpy(stage_.data() + first, data_.data(), second);
    lockOffset_ = offset;
    first_ = first;
    second_ = second;
    locked_ = true;
    *ptr1 = stage_.data();
    *bytes1 = first;
    if (ptr2) *ptr2 = second ? stage_.data() + first : nullptr;
    if (bytes2) *bytes2 = second;
    return DS_OK;
  }

  HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) override {
    if (bus_ || !locked_ || ptr1 != stage_.data()) return DSERR_INVALIDCALL;
    bytes1 = std::min(bytes1, first_);
    // The second part counts only if the pointer is the one Lock gave out; both sizes are capped
    // at what was locked.
    bytes2 = ptr2 == stage_.data() + first_ ? std::min(bytes2, second_) : 0;
    {
      TMixLock lock;
      std::memcpy(data_.data() + lockOffset_, stage_.data(), bytes1);
      if (bytes2) std::memcpy(data_.data(), stage_.data() + first_, bytes2);
    }
    locked_ = false;
    return DS_OK;
  }

  HRESULT Restore() override { return DS_OK; }  // our buffers are never lost

  HRESULT Play(DWORD, DWORD, DWORD flags) override {
    if (bus_) return DSERR_INVALIDCALL;
    TMixLock lock;
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
  }

  // A data buffer keeps its position, so a later Play resumes there. On a bus the voices are
  // erased and cannot be resumed.
  HRESULT Stop() override {
    TMixLock lock;
    if (bus_) {
      std::erase_if(Mixer.Voices, [this](const TVoice& v) { return v.Bus == this; });
      return DS_OK;
    }
    playing_ = false;
    return DS_OK;
  }

  HRESULT SetCurrentPosition(DWORD position) override {
    if (bus_) return DSERR_INVALIDCALL;
    if (position >= data_.size()) return DSERR_INVALIDPARAM;
    TMixLock lock;
    // Rounds down to a whole frame: byte 10 with 4-byte frames becomes frame 2, with no fraction.
    pos_ = static_cast<std::uint64_t>(position / fmt_.nBlockAlign) << 32;
    return DS_OK;
  }

  HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
    if (bus_) return DSERR_INVALIDCALL;
    TMixLock lock;
    // Converts back to a byte offset at a frame boundary. Play and write cursors are reported as
    // the same place.
    DWORD p = frames_ == 0 ? 0 : static_cast<DWORD>(((pos_ >> 32) % frames_) * fmt_.nBlockAlign);
    if (play) *play = p;
    if (write) *write = p;
    return DS_OK;
  }

  HRESULT SetVolume(LONG volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    TMixLock lock;
    volume_ = volume;
    // The power is computed once here rather than for each mixed frame.
    gain_ = GainOf(volume);
    return DS_OK;
  }

  HRESULT GetVolume(LONG* volume) override {
    if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (!volume) return DSERR_INVALIDPARAM;
    *volume = volume_;
    return DS_OK;
  }

  HRESULT GetStatus(DWORD* status) override {
    if (!status) return DSERR_INVALIDPARAM;
    TMixLock lock;
    // A bus has no play state of its own; it counts as playing while any voice is routed to it.
    if (bus_) {
      *status = std::any_of(Mixer.Voices.begin(), Mixer.Voices.end(), [this](const TVoice& v) { return v.Bus == this; })
                    ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING
                    : 0;
      return DS_OK;
    }
    *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
    return DS_OK;
  }

  // An inactive bus silences its voices, but they still advance and run out in the mix.
  float Gain() const { return active_ ? gain_ : 0.0f; }
  void SetActive(bool a) {
    TMixLock lock;
    active_ = a;
  }

  // Adds this buffer's next frames into acc (stereo floats). Called under the mixer lock.
  void MixInto(float* acc, int frames) {
    if (!playing_ || frames_ == 0) return;
    float g = gain_;
    for (int i = 0; i < frames; ++i) {
      std::uint64_t idx = pos_ >> 32;
      if (idx >= frames_) {
        if (looping_) {
          pos_ -= static_cast<std::uint64_t>(frames_) << 32;
          idx = pos_ >> 32;
        } else {
          playing_ = false;
          pos_ = 0;
          return;
        }
      }
      float frac = static_cast<float>(pos_ & 0xFFFFFFFFu) / 4294967296.0f;
      // The last frame blends towards the first when looping, which avoids a jump at the seam;
      // otherwise it blends with itself so nothing past the end is read.
      std::uint64_t next = idx + 1 < frames_ ? idx + 1 : (looping_ ? 0 : idx);
      float l0, r0, l1, r1;
      FrameAt(idx, l0, r0);
      FrameAt(next, l1, r1);
      // Linear interpolation: halfway between samples 100 and 200 gives 150, then the gain
      // applies.
      acc[2 * i] += g * (l0 + (l1 - l0) * frac);
      acc[2 * i + 1] += g * (r0 + (r1 - r0) * frac);
      pos_ += step_;
      // A position is always inside the buffer: a pull that ends at the buffer's end leaves a
      // looping buffer at its start and a one-shot buffer stopped, not at the size itself.
      if ((pos_ >> 32) >= frames_) {
        if (looping_) {
          // Subtracting the length instead of zeroing keeps the fraction: 100.25 in a 100-frame
          // buffer becomes 0.25, so the pitch stays even across loops.
          pos_ -= static_cast<std::uint64_t>(frames_) << 32;
        } else {
          playing_ = false;
          pos_ = 0;
          return;
        }
      }
    }
  }

 private:
  // The index must be below frames_. Output is on the 16-bit scale whatever the source format.
  void FrameAt(std::uint64_t idx, float& l, float& r) const {
    const std::uint8_t* p = data_.data() + idx * fmt_.nBlockAlign;
    auto sample = [this](const std::uint8_t* s) -> float {
      // Centres unsigned 8-bit on zero and widens it: 0 becomes -32768 and 255 becomes 32512.
      if (fmt_.wBitsPerSample == 8) return (static_cast<int>(s[0]) - 128) * 256.0f;
      return static_cast<float>(static_cast<std::int16_t>(s[0] | (s[1] << 8)));
    };
    l = sample(p);
    r = fmt_.nChannels == 2 ? sample(p + fmt_.wBitsPerSample / 8) : l;
  }

  std::atomic<ULONG> refs_{1};
  DWORD flags_;
  bool bus_;
  WAVEFORMATEX fmt_{};
  std::vector<std::uint8_t> data_;
  std::uint64_t frames_ = 0;
  std::uint64_t step_ = 0;
  std::uint64_t pos_ = 0;  // frame position, 32.32 fixed point
  bool playing_ = false;
  bool looping_ = false;
  bool active_ = true;
  LONG volume_ = 0;
  float gain_ = 1.0f;
  std::vector<std::uint8_t> stage_;
  DWORD lockOffset_ = 0, first_ = 0, second_ = 0;
  bool locked_ = false;
};

// The caller must hold the mixer lock, since this advances positions and erases finished voices.
void MixLocked(std::int16_t* out, int frames) {
  Mixer.Acc.assign(static_cast<std::size_t>(frames) * 2, 0.0f);
  float* acc = Mixer.Acc.data();
  for (TBuffer* b : Mixer.Buffers) b->MixInto(acc, frames);
  // No increment here: erasing a voice moves the next one into the same index.
  for (std::size_t v = 0; v < Mixer.Voices.size();) {
    TVoice& voice = Mixer.Voices[v];
    float g = voice.Bus ? voice.Bus->Gain() : 1.0f;
    const std::int16_t* s = voice.Sample->Frames.data();
    std::size_t count = voice.Sample->FrameCount();
    // An empty sample ends at once, so no frame of it is read.
    bool done = count == 0;
    for (int i = 0; i < frames && !done; ++i) {
      if (voice.Frame >= count) {
        if (voice.RepeatsLeft == 0) {
          done = true;
          break;
        }
        if (voice.RepeatsLeft != MIX_REPEAT_INFINITE) --voice.RepeatsLeft;
        voice.Frame = 0;
      }
      acc[2 * i] += g * s[2 * voice.Frame];
      acc[2 * i + 1] += g * s[2 * voice.Frame + 1];
      ++voice.Frame;
    }
    // Drops a voice that finished exactly at the end of this pull, so VoicesPlaying doesn't report
    // it until the next one.
    if (!done && voice.Frame >= count && voice.RepeatsLeft == 0) done = true;
    if (done)
      Mixer.Voices.erase(Mixer.Voices.begin() + static_cast<std::ptrdiff_t>(v));
    else
      ++v;
  }
  // Clamping happens only after everything is summed: 30000 + 10000 comes out as 32767 instead of
  // wrapping negative.
  for (int i = 0; i < frames * 2; ++i)
    out[i] = static_cast<std::int16_t>(std::clamp(std::lrint(acc[i]), -32768L, 32767L));
}

// Four bytes make one frame, two channels of 16 bits, so 4096 bytes ask for 1024 frames.
void SDLCALL AudioCallback(void*, Uint8* stream, int len) {
  // SDL holds the device lock while it calls us.
  MixLocked(reinterpret_cast<std::int16_t*>(stream), len / 4);
}

class TDirectSound final : public IDirectSound8 {
 public:
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    ULONG r = --refs_;
    if (r == 0) {
      delete this;
      ReleaseSoundOutput();
    }
    return r;
  }

  HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer8** buffer, IUnknown* outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_INVALIDPARAM;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) return DSERR_INVALIDCALL;  // only secondary buffers
    const WAVEFORMATEX* f = desc->lpwfxFormat;
    if (!f || desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // The block size must match the format exactly, because the buffer divides by it and steps
    // through the data with it. 16-bit stereo needs 2 * 16 / 8 = 4.
    if (f->wFormatTag != WAVE_FORMAT_PCM || (f->nChannels != 1 && f->nChannels != 2) ||
        (f->wBitsPerSample != 8 && f->wBitsPerSample != 16) || f->nSamplesPerSec < 100 ||
        f->nSamplesPerSec > 200000 || f->nBlockAlign != f->nChannels * f->wBitsPerSample / 8)
      return DSERR_BADFORMAT;
    // The buffer takes its own use of the output, so it can outlive the object that created it.
    // TBuffer::Release gives it back.
    if (!AcquireSoundOutput()) return DSERR_NODRIVER;
    *buffer = new TBuffer(desc->dwFlags, f, desc->dwBufferBytes);
    return DS_OK;
  }

 private:
  std::atomic<ULONG> refs_{1};
};

}  // namespace

// Only the first user opens the device; a failure leaves the count at zero, so a later call tries
// again. Each success needs one ReleaseSoundOutput.
bool AcquireSoundOutput() {
  if (Mixer.Users > 0) {
    ++Mixer.Users;
    return true;
  }
  if (!Mixer.Manual) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "Sound: no audio (%s)\n", SDL_GetError());
      return false;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = MIX_RATE;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = AudioCallback;
    // The final 0 allows no format changes, so SDL converts if the hardware differs and the
    // callback can rely on 16-bit stereo at MIX_RATE.
    SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (dev == 0) {
      std::fprintf(stderr, "Sound: no audio device (%s)\n", SDL_GetError());
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return false;
    }
    Mixer.Device = dev;
    // SDL opens devices paused; this starts the callbacks.
    SDL_PauseAudioDevice(dev, 0);
  }
  Mixer.Users = 1;
  return true;
}

void ReleaseSoundOutput() {
  if (Mixer.Users == 0 || --Mixer.Users > 0) return;
  // Closing the device ends the callbacks, so the voices can then be cleared without a lock.
  if (Mixer.Device) {
    SDL_CloseAudioDevice(Mixer.Device);
    Mixer.Device = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  Mixer.Voices.clear();
}

// The mode can change only while nobody uses the output. After that, the result just tells whether
// the requested mode is already the current one.
bool UseManualSoundOutput(bool Manual) {
  if (Mixer.Users > 0) return Mixer.Manual == Manual;
  Mixer.Manual = Manual;
  return true;
}

void MixSoundOutput(std::int16_t* out, int frames) {
  if (!out || frames <= 0) return;
  TMixLock lock;
  MixLocked(out, frames);
}

HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer) {
  if (!out) return DSERR_INVALIDPARAM;
  *out = nullptr;
  if (outer || device) return DSERR_INVALIDPARAM;  // the default device only
  if (!AcquireSoundOutput()) return DSERR_NODRIVER;
  *out = new TDirectSound();
  return DS_OK;
}

// The null format makes a bus, and the volume flag lets SetVolume accept it. The caller owns the
// one reference, and gets null if the output can't open.
IDirectSoundBuffer8* CreateBusBuffer() {
  if (!AcquireSoundOutput()) return nullptr;
  return new TBuffer(DSBCAPS_CTRLVOLUME, nullptr, 0);
}

void SetBusActive(IDirectSoundBuffer8* bus, bool active) {
  if (bus) static_cast<TBuffer*>(bus)->SetActive(active);
}

// Refuses when the output has no user. The bus may be null; it is not counted here, and releasing
// its last reference ends the voice.
bool StartVoice(std::shared_ptr<const TMixSample> sample, IDirectSoundBuffer8* bus, const void* owner,
                DWORD repeats) {
  if (!sample || Mixer.Users == 0) return false;
  TMixLock lock;
  Mixer.Voices.push_back(TVoice{std::move(sample), static_cast<TBuffer*>(bus), owner, repeats, 0});
  return true;
}

// A null owner matches every voice, here and in VoicesPlaying.
void StopVoices(const void* owner) {
  TMixLock lock;
  std::erase_if(Mixer.Voices, [owner](const TVoice& v) { return owner == nullptr || v.Owner == owner; });
}

bool VoicesPlaying(const void* owner) {
  TMixLock lock;
  return std::any_of(Mixer.Voices.begin(), Mixer.Voices.end(),
                     [owner](const TVoice& v) { return owner == nullptr || v.Owner == owner; });
}
