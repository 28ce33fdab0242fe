// Sound buffers over one SDL2 audio device and a small mixer of our own.
//
// A buffer holds PCM in its own format; its play cursor is a byte offset into that data. The
// mixer pulls every playing buffer (and every voice of the sample player below) into one
// 16-bit stereo output at MIX_RATE, each scaled by its gain 10^(volume / 2000) with volumes in
// hundredths of a decibel (-10000 = silent). All state is changed under SDL_LockAudioDevice, so
// the device thread never sees a half-made change. MixSoundOutput pulls the output by hand:
// with a manual output (no device) that is the only way sound is made, which makes it
// deterministic for tests.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32/wintypes.h"


constexpr HRESULT DS_OK = 0;
constexpr HRESULT DSERR_ALLOCATED = static_cast<HRESULT>(0x8878000Au);
constexpr HRESULT DSERR_CONTROLUNAVAIL = static_cast<HRESULT>(0x8878001Eu);
constexpr HRESULT DSERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DSERR_INVALIDCALL = static_cast<HRESULT>(0x88780032u);
constexpr HRESULT DSERR_BADFORMAT = static_cast<HRESULT>(0x88780064u);
constexpr HRESULT DSERR_NODRIVER = static_cast<HRESULT>(0x88780078u);
constexpr HRESULT DSERR_BUFFERLOST = static_cast<HRESULT>(0x88780096u);
constexpr HRESULT DSERR_OUTOFMEMORY = E_OUTOFMEMORY;

constexpr WORD WAVE_FORMAT_PCM = 1;

struct WAVEFORMATEX {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
  WORD cbSize;
};

constexpr DWORD DSBCAPS_PRIMARYBUFFER = 0x00000001;
constexpr DWORD DSBCAPS_CTRLFREQUENCY = 0x00000020;
constexpr DWORD DSBCAPS_CTRLPAN = 0x00000040;
constexpr DWORD DSBCAPS_CTRLVOLUME = 0x00000080;
constexpr DWORD DSBCAPS_CTRLPOSITIONNOTIFY = 0x00000100;
constexpr DWORD DSBCAPS_GLOBALFOCUS = 0x00008000;
constexpr DWORD DSBCAPS_GETCURRENTPOSITION2 = 0x00010000;

constexpr DWORD DSBSIZE_MIN = 4;
constexpr DWORD DSBSIZE_MAX = 0x0FFFFFFF;

constexpr DWORD DSBPLAY_LOOPING = 0x00000001;
constexpr DWORD DSBSTATUS_PLAYING = 0x00000001;
constexpr DWORD DSBSTATUS_BUFFERLOST = 0x00000002;
constexpr DWORD DSBSTATUS_LOOPING = 0x00000004;
constexpr DWORD DSBLOCK_FROMWRITECURSOR = 0x00000001;
constexpr DWORD DSBLOCK_ENTIREBUFFER = 0x00000002;

constexpr LONG DSBVOLUME_MIN = -10000;
constexpr LONG DSBVOLUME_MAX = 0;

struct DSBUFFERDESC {
  DWORD dwSize;
  DWORD dwFlags;
  DWORD dwBufferBytes;
  DWORD dwReserved;
  WAVEFORMATEX* lpwfxFormat;
  GUID guid3DAlgorithm;
};

class IDirectSoundBuffer8 : public IUnknown {
 public:
  // Up to two regions: the second is used when the range runs past the end of the buffer. The
  // bytes written there reach the buffer at Unlock.
  virtual HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                       DWORD flags) = 0;
  virtual HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) = 0;
  virtual HRESULT Restore() = 0;
  // Plays from the play cursor; without DSBPLAY_LOOPING the buffer stops at its end.
  virtual HRESULT Play(DWORD reserved, DWORD priority, DWORD flags) = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT SetCurrentPosition(DWORD position) = 0;
  virtual HRESULT GetCurrentPosition(DWORD* play, DWORD* write) = 0;
  virtual HRESULT SetVolume(LONG volume) = 0;
  virtual HRESULT GetVolume(LONG* volume) = 0;
  virtual HRESULT GetStatus(DWORD* status) = 0;
};
using IDirectSoundBuffer = IDirectSoundBuffer8;
using LPDIRECTSOUNDBUFFER8 = IDirectSoundBuffer8*;

class IDirectSound8 : public IUnknown {
 public:
  virtual HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer8** buffer, IUnknown* outer) = 0;
};
using IDirectSound = IDirectSound8;

// The sound object on the one output; opens the SDL audio device when no output is open yet.
// DSERR_NODRIVER when there is no device.
HRESULT DirectSoundCreate8(const GUID* device, IDirectSound8** out, IUnknown* outer);

// ---- The mixer ----

constexpr int MIX_RATE = 44100;  // output frames per second; the output is 16-bit stereo

// Opens the output on the SDL audio device; counted, one device for all users. False when SDL
// has no audio device to give.
bool AcquireSoundOutput();
void ReleaseSoundOutput();
// From now on the output needs no device: nothing plays unless MixSoundOutput pulls it (or,
// with Manual false, the output is the SDL audio device again). Only while no output is open;
// true when the output is of the kind asked for.
bool UseManualSoundOutput(bool Manual = true);
// The next frames of the output (stereo 16-bit, interleaved), advancing every playing buffer
// and voice.
void MixSoundOutput(std::int16_t* out, int frames);

// A sample in the output's own format (stereo 16-bit at MIX_RATE), shared by its voices.
struct TMixSample {
  std::vector<std::int16_t> Frames;  // interleaved left, right
  std::size_t FrameCount() const { return Frames.size() / 2; }
};

constexpr DWORD MIX_REPEAT_INFINITE = 0xFFFFFFFF;

// A buffer that mixes nothing of its own: the voices routed to it take its volume. Lock, Play
// and the cursor calls are invalid on it.
IDirectSoundBuffer8* CreateBusBuffer();
// Mutes (false) or unmutes every voice routed to the bus.
void SetBusActive(IDirectSoundBuffer8* bus, bool active);
// A voice plays the sample through the bus Repeats + 1 times (MIX_REPEAT_INFINITE: for ever).
// Owner groups the voices for the two calls below; a null owner there means every voice.
bool StartVoice(std::shared_ptr<const TMixSample> sample, IDirectSoundBuffer8* bus, const void* owner,
                DWORD repeats);
void StopVoices(const void* owner);
bool VoicesPlaying(const void* owner);
