// Segments, the performance that plays them, audio paths and the loader, over the mixer of
// platform/dsound.
//
// A segment is one sample: a WAV file (any format SDL reads, converted to the mixer's format)
// or a standard MIDI file, rendered with FluidSynth and the General MIDI sound font when it is
// downloaded. Playing a segment starts a voice; a segment may have any number of voices at once.
// IsPlaying is true while any of its voices plays; Stop ends all of them. Voices play through an
// audio path, whose buffer volume applies to them while they run.
#pragma once
#include <cstdint>

#include "platform/dsound/dsound.h"
#include "platform/win32/wintypes.h"

using MUSIC_TIME = std::int32_t;
using REFERENCE_TIME = std::int64_t;

// ---- COM entry points ----
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0u);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT CLASS_E_NOAGGREGATION = static_cast<HRESULT>(0x80040110u);
constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr DWORD CLSCTX_INPROC = 0x3;

// S_OK the first time, S_FALSE when already initialised; counted.
HRESULT CoInitialize(void* reserved);
void CoUninitialize();
// Makes the loader or the performance (CO_E_NOTINITIALIZED before CoInitialize).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

extern const GUID CLSID_DirectMusicLoader;
extern const GUID CLSID_DirectMusicPerformance;
extern const GUID CLSID_DirectMusicSegment;
extern const GUID IID_IDirectMusicLoader8;
extern const GUID IID_IDirectMusicPerformance8;
extern const GUID IID_IDirectMusicSegment8;
extern const GUID IID_IDirectMusicAudioPath8;
extern const GUID IID_IDirectSoundBuffer8;
extern const GUID GUID_StandardMIDIFile;
extern const GUID GUID_All_Objects;

// ---- Result codes ----
constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781181u);
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x88781182u);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = static_cast<HRESULT>(0x88781183u);
constexpr HRESULT DMUS_E_TRACK_NOT_FOUND = static_cast<HRESULT>(0x88781184u);
constexpr HRESULT DMUS_E_NOT_FOUND = static_cast<HRESULT>(0x88781185u);
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781186u);
constexpr HRESULT DMUS_E_LOADER_OBJECTNOTFOUND = static_cast<HRESULT>(0x88781187u);
constexpr HRESULT DMUS_E_AUDIOPATHS_NOT_VALID = static_cast<HRESULT>(0x88781188u);
constexpr HRESULT DMUS_E_SYNTH_FAILED = static_cast<HRESULT>(0x88781189u);
constexpr HRESULT DMUS_E_TYPE_UNSUPPORTED = static_cast<HRESULT>(0x8878118Au);

// ---- Flags and values ----
constexpr DWORD DMUS_SEGF_SECONDARY = 0x80;
constexpr DWORD DMUS_SEGF_DEFAULT = 0x4000;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
constexpr DWORD DMUS_PCHANNEL_ALL = 0xFFFFFFFB;
constexpr DWORD DMUS_PATH_BUFFER = 0x6000;
constexpr DWORD DMUS_OBJ_CLASS = 0x2;
constexpr DWORD DMUS_OBJ_MEMORY = 0x400;

struct DMUS_VERSION {
  DWORD dwVersionMS, dwVersionLS;
};
struct FILETIME {
  DWORD dwLowDateTime, dwHighDateTime;
};
constexpr int DMUS_MAX_NAME = 64;
constexpr int DMUS_MAX_CATEGORY = 64;
constexpr int DMUS_MAX_FILENAME = 260;

struct DMUS_OBJECTDESC {
  DWORD dwSize;
  DWORD dwValidData;
  GUID guidObject;
  GUID guidClass;
  FILETIME ftDate;
  DMUS_VERSION vVersion;
  WCHAR wszName[DMUS_MAX_NAME];
  WCHAR wszCategory[DMUS_MAX_CATEGORY];
  WCHAR wszFileName[DMUS_MAX_FILENAME];
  LONGLONG llMemLength;
  BYTE* pbMemData;
  void* pStream;
};

struct DMUS_AUDIOPARAMS;  // not used: InitAudio takes no parameters
class IDirectMusic;       // not offered: InitAudio gives no DirectMusic object

class IDirectMusicSegmentState8 : public IUnknown {};

class IDirectMusicSegment8 : public IUnknown {
 public:
  // GUID_StandardMIDIFile on a MIDI segment: play it with the General MIDI instruments.
  virtual HRESULT SetParam(REFGUID type, DWORD group, DWORD index, MUSIC_TIME time, void* param) = 0;
  // The segment plays Repeats + 1 times; DMUS_SEG_REPEAT_INFINITE repeats it until stopped.
  virtual HRESULT SetRepeats(DWORD repeats) = 0;
  // To a performance or an audio path: makes the segment playable (renders MIDI).
  virtual HRESULT Download(IUnknown* target) = 0;
  virtual HRESULT Unload(IUnknown* target) = 0;
};

class IDirectMusicAudioPath8 : public IUnknown {
 public:
  virtual HRESULT GetObjectInPath(DWORD pchannel, DWORD stage, DWORD buffer, REFGUID guidObject, DWORD index,
                                  REFIID iid, void** object) = 0;
  virtual HRESULT Activate(BOOL activate) = 0;
};

class IDirectMusicPerformance8 : public IUnknown {
 public:
  virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD defaultPathType,
                            DWORD pchannels, DWORD flags, DMUS_AUDIOPARAMS* params) = 0;
  virtual HRESULT PlaySegmentEx(IUnknown* source, WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                REFERENCE_TIME startTime, IDirectMusicSegmentState8** state, IUnknown* from,
                                IUnknown* audioPath) = 0;
  // A null segment stops everything.
  virtual HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState8* state, MUSIC_TIME time,
                       DWORD flags) = 0;
  // S_OK while the segment plays, S_FALSE when not.
  virtual HRESULT IsPlaying(IDirectMusicSegment8* segment, IDirectMusicSegmentState8* state) = 0;
  virtual HRESULT CreateStandardAudioPath(DWORD type, DWORD pchannels, BOOL activate,
                                          IDirectMusicAudioPath8** path) = 0;
  virtual HRESULT CloseDown() = 0;
};

class IDirectMusicLoader8 : public IUnknown {
 public:
  virtual HRESULT SetObject(DMUS_OBJECTDESC* desc) = 0;
  // A segment from the memory the description names; the memory must stay as long as the
  // segment. The same memory gives the same object until it is released from the loader.
  virtual HRESULT GetObject(DMUS_OBJECTDESC* desc, REFIID iid, void** object) = 0;
  virtual HRESULT ReleaseObjectByUnknown(IUnknown* object) = 0;
  // Releases the objects that nothing but the loader holds any more.
  virtual HRESULT CollectGarbage() = 0;
};

// The General MIDI sound font MIDI segments are rendered with ("" when none is installed).
const char* MidiSoundFontPath();
