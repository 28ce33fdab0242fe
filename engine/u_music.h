// The sound object: numbered sound slots holding segments (the sound effects) and numbered
// music slots holding Ogg Vorbis music streamed into looping sound buffers, refilled by a
// 200 ms window timer. Slots are numbered from 1: loading into slot 0 or one past the last slot
// appends, into an existing slot replaces it, anything else fails. Volumes run 0 to 100.
#pragma once
#include <vorbis/vorbisfile.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dmusic/dmusic.h"
#include "platform/dsound/dsound.h"
#include "platform/vcl/vcl_classes.h"
#include "platform/win32/wintypes.h"

constexpr std::int32_t OGG_CHUNK_SIZE = 88200;                // bytes of one decoded chunk
constexpr DWORD OGG_BUFFER_SIZE = 4 * OGG_CHUNK_SIZE;         // the streaming buffer: four chunks
constexpr UINT_PTR MUSIC_TIMER_ID = 1;
constexpr UINT MUSIC_TIMER_INTERVAL = 200;                    // milliseconds

// The buffer volume (hundredths of a decibel) for a volume of 0 to 100: below 1 silent
// (-10000), else 100 x Round(100 x ln(Volume) / 4.605 - 100). Volumes above 100 count as 100.
LONG SoundVolumeToBuffer(std::int32_t Volume);

// One sound effect: a segment with its own audio path, whose buffer carries its volume.
class TSoundSegment {
 public:
  IDirectMusicSegment8* Segment = nullptr;
  IDirectMusicLoader8* Loader = nullptr;
  IDirectMusicPerformance8* Performance = nullptr;
  IDirectMusicAudioPath8* AudioPath = nullptr;
  IDirectSoundBuffer8* Buffer = nullptr;
  bool Downloaded = false;
  // The file's bytes; the loader may read the segment from them as long as it exists.
  std::vector<std::uint8_t> Memory;

  TSoundSegment(IDirectMusicPerformance8* Performance, IDirectMusicLoader8* Loader, IDirectMusicSegment8* Segment);
  ~TSoundSegment();  // releases the segment from its loader, unloads it, drops the interfaces
  TSoundSegment(const TSoundSegment&) = delete;
  TSoundSegment& operator=(const TSoundSegment&) = delete;

  HRESULT Play(DWORD Flags, IDirectMusicAudioPath8* Path);
  HRESULT Download(IDirectMusicAudioPath8* Path);
  // S_OK while it plays, S_FALSE when not.
  HRESULT IsPlaying();
  HRESULT Stop(DWORD Flags);
  HRESULT SetRepeats(DWORD Repeats);
};

// One music slot: the deciphered file, its decoder and the looping buffer it streams into.
class TOggSegment {
 public:
  TMemoryStream* Stream = nullptr;  // owned by the decoder while it is open
  OggVorbis_File VorbisFile{};
  std::array<std::uint8_t, OGG_CHUNK_SIZE> PcmChunk{};
  IDirectSoundBuffer8* Buffer = nullptr;
  std::int32_t ChunkSize = 0;
  DWORD WritePos = 0;
  bool Playing = false;
  DWORD Loops = 0;  // restarts left at the end of the stream
  // The end of the stream is queued behind the buffer's end while the play cursor is still
  // before it: the buffer loops once more, and the timer lets it play out from EndCursor's wrap.
  bool Ending = false;
  DWORD EndCursor = 0;

  TOggSegment() = default;
  ~TOggSegment();  // Close
  TOggSegment(const TOggSegment&) = delete;
  TOggSegment& operator=(const TOggSegment&) = delete;

  HRESULT Play();
  HRESULT Stop();
  HRESULT Decode();
  HRESULT Upload();
  HRESULT WriteSilence(DWORD Offset, DWORD Length);
  // The final chunk is queued: the buffer plays on to the end of the music, then stops.
  HRESULT PlayOut();
  // While ending: called by the timer until the buffer plays out.
  void CheckEnding();
  void Close();
};

class TVXMusicEngine {
 public:
  IDirectMusicLoader8* Loader = nullptr;
  IDirectMusicPerformance8* Performance = nullptr;
  IDirectSound8* DirectSound = nullptr;
  HWND Window = nullptr;
  std::int32_t SoundCount = 0;
  std::vector<TSoundSegment*> Sounds;  // slot n is element n - 1; empty after a failed load
  std::int32_t OggCount = 0;
  std::vector<TOggSegment*> Oggs;

  TVXMusicEngine();
  ~TVXMusicEngine();
  TVXMusicEngine(const TVXMusicEngine&) = delete;
  TVXMusicEngine& operator=(const TVXMusicEngine&) = delete;

  HRESULT Init(HWND Window, std::int32_t Channels, std::int32_t PathType);

  // ---- sound slots ----
  // Reads the whole file, deciphers it and loads it into the slot. A missing or unreadable
  // file is a failed load. Slot 0 or SoundCount + 1 appends a slot, which a failed load leaves
  // empty (silent); a slot 1..SoundCount is replaced.
  HRESULT LoadSegment(const std::string& FileName, std::int32_t Slot, std::uint8_t Mode, std::int32_t Key,
                      bool UseTable, bool DeriveKey);
  HRESULT SetSegment(const TMemoryStream& Stream, std::size_t Size, std::int32_t Slot, bool IsMidi);
  HRESULT LoadSegmentFromMemory(const TMemoryStream& Stream, std::size_t Size, TSoundSegment*& Element,
                                bool Download, bool IsMidi);
  HRESULT CreateSoundSegment(IDirectMusicSegment8* Segment, TSoundSegment*& Element, bool Download, bool IsMidi);
  HRESULT PlaySegment(DWORD Flags, std::int32_t Slot, IDirectMusicAudioPath8* AudioPath = nullptr);
  HRESULT StopSegment(std::int32_t Slot);
  bool IsSegmentPlaying(std::int32_t Slot);
  void SetSegmentVolume(std::int32_t Volume, std::int32_t Slot);
  void SetSegmentRepeats(std::int32_t Repeats, std::int32_t Slot);

  // ---- music slots ----
  HRESULT LoadOgg(const std::string& FileName, std::int32_t Slot, std::uint8_t Mode, std::int32_t Key,
                  bool UseTable, bool DeriveKey);
  HRESULT SetOgg(const TMemoryStream& Stream, std::size_t Size, std::int32_t Slot);
  HRESULT OpenOgg(TOggSegment*& Ogg, const TMemoryStream& Stream, std::size_t Size);
  HRESULT CreateOggBuffer(TOggSegment* Ogg);
  HRESULT PlayOgg(std::int32_t Slot);
  HRESULT StopOgg(std::int32_t Slot);
  bool IsOggPlaying(std::int32_t Slot);
  void SetOggVolume(std::int32_t Volume, std::int32_t Slot);
  void SetOggLoops(std::int32_t Loops, std::int32_t Slot);

 private:
  // The refill timer Init set; without a window it is a thread timer with an id of its own.
  UINT_PTR Timer = 0;
  TSoundSegment* SoundSlot(std::int32_t Slot) const;
  // Slot 0 and SoundCount + 1 append a sound slot; AppendSound adds it (Sound null: a slot
  // left empty by a failed load, so that the sounds appended after it keep their numbers).
  bool AppendsSoundSlot(std::int32_t Slot) const { return Slot == 0 || Slot == SoundCount + 1; }
  void AppendSound(TSoundSegment* Sound);
  TOggSegment* OggSlot(std::int32_t Slot) const;
};

// The program's one sound object, made by the start-up after the engine has started.
extern TVXMusicEngine* MusicEngine;

// The engine the timer procedure works on; set by the constructor.
extern TVXMusicEngine* MusicEngineSelf;

// The window timer procedure: tops up every playing music slot by at most one chunk when no
// more than one chunk is queued ahead of its play cursor.
void MusicTimerProc(HWND Wnd, UINT Msg, UINT_PTR Id, DWORD Time);
