/*
 * Plays two kinds of sound, both addressed by slots counted from 1: DirectMusic segments in Sounds
 * and streamed Ogg Vorbis music in Oggs. Files are read and deciphered into memory, then handed to
 * SetSegment or SetOgg, which append a slot or replace its content. Init must succeed before
 * loading, since it makes the loader, the performance and the DirectSound object. It also starts
 * the timer whose callback, MusicTimerProc, finds the engine through MusicEngineSelf and keeps
 * each playing stream's ring buffer filled by way of Decode and Upload.
 */
#include "engine/u_music.h"
#include "engine/u_error.h"

#include "platform/win32/win32.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/u_Encrypt.h"

TVXMusicEngine* MusicEngine = nullptr;
// A timer callback gets no pointer to the engine, so MusicTimerProc finds it here. The engine
// constructed last is the one served.
TVXMusicEngine* MusicEngineSelf = nullptr;

namespace {

constexpr HRESULT SOUND_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);
constexpr HRESULT OGG_NOT_VORBIS = static_cast<HRESULT>(0x80004005u);  // E_FAIL: not Ogg Vorbis data
// Limits the gaps skipped while one chunk is filled. The 65th OV_HOLE is negative like other
// errors and ends the stream.
constexpr int MAX_HOLES_PER_CHUNK = 64;

template <class T>
void DropInterface(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Reads and deciphers a whole data file; false (with a message) when it cannot be read.
bool ReadDataFile(const std::string& FileName, std::uint8_t Mode, std::int32_t Key, bool UseTable, bool DeriveKey,
                  TMemoryStream& Stream) {
  TEncrypt cipher;
  // The key passed in is then only an input to KeyFromName, together with the file name as the
  // caller wrote it; the result replaces it.
  if (DeriveKey) Key = cipher.KeyFromName(FileName, Key, false);
  try {
    Stream.LoadFromFile(FileName);
  } catch (const Exception& e) {
    ReportError("sound: " + e.Message());
    return false;
  }
  cipher.CryptKeyed(Stream, Mode, Key, UseTable);
  return true;
}

// ---- the decoder's data source: the segment's memory stream ----

size_t OggRead(void* ptr, size_t size, size_t nmemb, void* source) {
  auto* s = static_cast<TMemoryStream*>(source);
  // The size test avoids a division by zero below, and the position test keeps the unsigned
  // subtraction from wrapping. A result of 0 tells the decoder that the data has ended.
  if (size == 0 || s->Position >= s->Size()) return 0;
  size_t n = std::min(nmemb, (s->Size() - s->Position) / size);  // whole elements only
  std::memcpy(ptr, s->Data() + s->Position, n * size);
  s->Position += n * size;
  return n;
}

int OggSeek(void* source, ogg_int64_t offset, int whence) {
  auto* s = static_cast<TMemoryStream*>(source);
  ogg_int64_t base = whence == SEEK_SET ? 0
                     : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s->Position)
                     : whence == SEEK_END ? static_cast<ogg_int64_t>(s->Size())
                                          : -1;
  if (base < 0) return -1;
  ogg_int64_t pos = base + offset;
  // The position just past the last byte is allowed, because the decoder seeks to the end to learn
  // the length. A refused seek leaves the position as it was.
  if (pos < 0 || pos > static_cast<ogg_int64_t>(s->Size())) return -1;
  s->Position = static_cast<std::size_t>(pos);
  return 0;
}

int OggClose(void* source) {
  // Once opened, the decoder owns the stream; ov_clear ends up here.
  delete static_cast<TMemoryStream*>(source);
  return 0;
}

long OggTell(void* source) { return static_cast<long>(static_cast<TMemoryStream*>(source)->Position); }

const ov_callbacks OggCallbacks = {OggRead, OggSeek, OggClose, OggTell};

}  // namespace

LONG SoundVolumeToBuffer(std::int32_t Volume) {
  // The logarithm below needs a positive volume, so 0 and less mean silence.
  if (Volume < 1) return DSBVOLUME_MIN;
  Volume = std::min<std::int32_t>(Volume, 100);
  // 4.605 is about ln 100, which makes the scale logarithmic in hundredths of a decibel: volume
  // 100 gives 0, 50 gives -1500, 10 gives -5000 and 1 gives -10000, the minimum.
  return 100 * static_cast<LONG>(std::nearbyint(100.0 * std::log(static_cast<double>(Volume)) / 4.605 - 100.0));
}

// ---------------------------------------------------------------------------------------------
// TSoundSegment

TSoundSegment::TSoundSegment(IDirectMusicPerformance8* performance, IDirectMusicLoader8* loader,
                             IDirectMusicSegment8* segment)
    : Segment(segment), Loader(loader), Performance(performance) {
  // Takes references of its own, so the caller still has to release the ones it holds.
  if (Segment) Segment->AddRef();
  if (Loader) Loader->AddRef();
  if (Performance) Performance->AddRef();
}

TSoundSegment::~TSoundSegment() {
  // The loader must let go of the segment before its data goes: Memory, the block the segment was
  // loaded from, is destroyed only after this body.
  if (Segment && Loader) Loader->ReleaseObjectByUnknown(Segment);
  if (Downloaded && Segment) {
    if (AudioPath)
      Segment->Unload(AudioPath);
    else if (Performance)
      Segment->Unload(Performance);
  }
  DropInterface(Buffer);
  DropInterface(AudioPath);
  DropInterface(Segment);
  DropInterface(Performance);
  DropInterface(Loader);
}

HRESULT TSoundSegment::Play(DWORD Flags, IDirectMusicAudioPath8* Path) {
  if (!Segment || !Performance) return CO_E_NOTINITIALIZED;
  // A segment has to be downloaded before it is played, so that its instruments are available to
  // the performance.
  if (!Downloaded) return E_FAIL;
  IDirectMusicSegmentState8* state = nullptr;
  HRESULT hr = Performance->PlaySegmentEx(Segment, nullptr, nullptr, Flags, 0, &state, nullptr,
                                          Path ? Path : AudioPath);
  // The state object is not used, but PlaySegmentEx returns it with a reference that must be given
  // back.
  if (state) state->Release();
  return hr;
}

HRESULT TSoundSegment::Download(IDirectMusicAudioPath8* Path) {
  if (!Segment) return CO_E_NOTINITIALIZED;
  HRESULT hr;
  // The given path comes first, then the segment's own path, then the performance. While a sound
  // is being created it has no path yet, so the performance is used.
  if (Path)
    hr = Segment->Download(Path);
  else if (AudioPath)
    hr = Segment->Download(AudioPath);
  else if (Performance)
    hr = Segment->Download(Performance);
  else
    return CO_E_NOTINITIALIZED;
  if (SUCCEEDED(hr)) Downloaded = true;
  return hr;
}

HRESULT TSoundSegment::IsPlaying() {
  if (!Segment || !Performance) return CO_E_NOTINITIALIZED;
  // S_FALSE, for not playing, also counts as success, so callers must compare with S_OK rather
  // than use SUCCEEDED.
  return Performance->IsPlaying(Segment, nullptr);
}

HRESULT TSoundSegment::Stop(DWORD Flags) {
  if (!Segment || !Performance) return CO_E_NOTINITIALIZED;
  return Performance->Stop(Segment, nullptr, 0, Flags);
}

HRESULT TSoundSegment::SetRepeats(DWORD Repeats) {
  if (!Segment) return CO_E_NOTINITIALIZED;
  return Segment->SetRepeats(Repeats);
}

// ---------------------------------------------------------------------------------------------
// TVXMusicEngine: start, end and the sound slots

TVXMusicEngine::TVXMusicEngine() {
  MusicEngineSelf = this;
  // Balanced by CoUninitialize at the end of the destructor, after the COM interfaces have been
  // released.
  CoInitialize(nullptr);
}

TVXMusicEngine::~TVXMusicEngine() {
  // Sounds go first, because their destructors still use the loader and the performance. Slots can
  // be empty after a failed load.
  for (TSoundSegment*& s : Sounds) {
    if (!s) continue;
    s->Stop(0);
    delete s;
    s = nullptr;
  }
  Sounds.clear();
  SoundCount = 0;
  DropInterface(Loader);
  if (Performance) {
    Performance->Stop(nullptr, nullptr, 0, 0);
    // CloseDown has to come before the last release of an initialised performance.
    Performance->CloseDown();
    DropInterface(Performance);
  }
  for (TOggSegment*& o : Oggs) {
    if (!o) continue;
    o->Stop();
    delete o;  // closes it
    o = nullptr;
  }
  Oggs.clear();
  OggCount = 0;
  DropInterface(DirectSound);
  // The refill timer goes with the engine.
  if (Timer) KillTimer(Window, Timer);
  // Another engine may have taken the pointer over in the meantime; it then stays.
  if (MusicEngineSelf == this) MusicEngineSelf = nullptr;
  CoUninitialize();
}

HRESULT TVXMusicEngine::Init(HWND window, std::int32_t Channels, std::int32_t PathType) {
  Window = window;
  HRESULT hr = CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC, IID_IDirectMusicLoader8,
                                reinterpret_cast<void**>(&Loader));
  // Interfaces made before a failure are kept and released by the destructor.
  if (FAILED(hr)) return hr;
  hr = CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC, IID_IDirectMusicPerformance8,
                        reinterpret_cast<void**>(&Performance));
  if (FAILED(hr)) return hr;
  // InitAudio also hands back the DirectSound object, from which CreateOggBuffer makes the music
  // buffers.
  hr = Performance->InitAudio(nullptr, &DirectSound, Window, static_cast<DWORD>(PathType),
                              static_cast<DWORD>(Channels), DMUS_AUDIOF_ALL, nullptr);
  if (FAILED(hr)) return hr;
  Timer = SetTimer(Window, MUSIC_TIMER_ID, MUSIC_TIMER_INTERVAL, MusicTimerProc);
  return hr;
}

TSoundSegment* TVXMusicEngine::SoundSlot(std::int32_t Slot) const {
  // Gives null for a slot out of range and also for an empty one, so callers need only one test.
  if (Slot < 1 || Slot > SoundCount) return nullptr;
  return Sounds[static_cast<std::size_t>(Slot - 1)];
}

HRESULT TVXMusicEngine::LoadSegment(const std::string& FileName, std::int32_t Slot, std::uint8_t Mode,
                                    std::int32_t Key, bool UseTable, bool DeriveKey) {
  TMemoryStream stream;
  if (!ReadDataFile(FileName, Mode, Key, UseTable, DeriveKey, stream)) {
    // An unreadable sound still takes the slot it would have appended; a slot it would have
    // replaced keeps its sound.
    if (AppendsSoundSlot(Slot)) AppendSound(nullptr);
    return SOUND_FILE_NOT_FOUND;
  }
  // The size test keeps the subtraction from wrapping on names under four characters. The match is
  // case-sensitive.
  bool isMidi = FileName.size() >= 4 && FileName.compare(FileName.size() - 4, 4, ".mid") == 0;
  HRESULT hr = SetSegment(stream, stream.Size(), Slot, isMidi);
  if (FAILED(hr)) ReportError("sound: " + FileName + " could not be loaded into slot " + std::to_string(Slot));
  return hr;
}

void TVXMusicEngine::AppendSound(TSoundSegment* Sound) {
  Sounds.push_back(Sound);
  // SoundCount has to equal the size of Sounds, since SoundSlot checks its range against it.
  ++SoundCount;
}

HRESULT TVXMusicEngine::SetSegment(const TMemoryStream& Stream, std::size_t Size, std::int32_t Slot, bool IsMidi) {
  if (AppendsSoundSlot(Slot)) {
    TSoundSegment* element = nullptr;
    HRESULT hr = LoadSegmentFromMemory(Stream, Size, element, true, IsMidi);
    AppendSound(element);  // empty when the load failed
    return hr;
  }
  if (Slot >= 1 && Slot <= SoundCount) {
    TSoundSegment*& element = Sounds[static_cast<std::size_t>(Slot - 1)];
    if (element) {
      // The old sound goes before the new one is loaded, so a failed load leaves the slot empty.
      element->Stop(0);
      delete element;
      element = nullptr;
    }
    // Lets the loader drop what it still caches of objects no longer in use.
    if (Loader) Loader->CollectGarbage();
    return LoadSegmentFromMemory(Stream, Size, element, true, IsMidi);
  }
  return E_FAIL;
}

// Element is set only when the segment was made in full; a failed load leaves it empty.
HRESULT TVXMusicEngine::LoadSegmentFromMemory(const TMemoryStream& Stream, std::size_t Size,
                                              TSoundSegment*& Element, bool Download, bool IsMidi) {
  Element = nullptr;
  if (!Loader) return CO_E_NOTINITIALIZED;
  Size = std::min(Size, Stream.Size());
  if (Size == 0) return E_FAIL;
  // A private copy, because the segment may read its data after the caller's stream is gone.
  std::vector<std::uint8_t> block(Stream.Data(), Stream.Data() + Size);
  DMUS_OBJECTDESC desc{};
  desc.dwSize = sizeof(DMUS_OBJECTDESC);
  desc.dwValidData = DMUS_OBJ_CLASS | DMUS_OBJ_MEMORY;
  desc.guidClass = CLSID_DirectMusicSegment;
  desc.llMemLength = static_cast<LONGLONG>(Size);
  desc.pbMemData = block.data();
  // SetObject tells the loader where the data lies; GetObject then builds the segment from the
  // same description.
  HRESULT hr = Loader->SetObject(&desc);
  if (FAILED(hr)) return hr;
  IDirectMusicSegment8* segment = nullptr;
  hr = Loader->GetObject(&desc, IID_IDirectMusicSegment8, reinterpret_cast<void**>(&segment));
  if (FAILED(hr)) return hr;
  TSoundSegment* made = nullptr;
  hr = CreateSoundSegment(segment, made, Download, IsMidi);
  segment->Release();  // the sound segment holds its own reference
  // Moving the vector keeps its heap block, so the address given to the loader in pbMemData stays
  // valid. The pointer made is set even when the creation failed.
  made->Memory = std::move(block);
  if (FAILED(hr)) {
    delete made;  // releases the segment from the loader too
    return hr;
  }
  Element = made;
  return hr;
}

HRESULT TVXMusicEngine::CreateSoundSegment(IDirectMusicSegment8* Segment, TSoundSegment*& Element, bool Download,
                                           bool IsMidi) {
  // Set before any step that can fail, so the caller has to delete Element on an error as well.
  Element = new TSoundSegment(Performance, Loader, Segment);
  HRESULT hr;
  if (IsMidi) {
    // Must come before the download, because it decides how the segment's instruments are chosen.
    hr = Segment->SetParam(GUID_StandardMIDIFile, 0xFFFFFFFF, 0, 0, nullptr);
    if (FAILED(hr)) return hr;
  }
  if (Download) {
    hr = Element->Download(nullptr);
    if (FAILED(hr)) return hr;
  }
  if (!Performance) return CO_E_NOTINITIALIZED;
  Performance->CreateStandardAudioPath(DMUS_APATH_DYNAMIC_STEREO, 128, TRUE, &Element->AudioPath);
  // The path itself is tested instead of the call's result; without it there is no buffer to
  // fetch.
  if (!Element->AudioPath) return E_FAIL;
  // SetSegmentVolume works on this buffer. If it cannot be fetched, the whole load fails.
  return Element->AudioPath->GetObjectInPath(DMUS_PCHANNEL_ALL, DMUS_PATH_BUFFER, 0, GUID_All_Objects, 0,
                                             IID_IDirectSoundBuffer8, reinterpret_cast<void**>(&Element->Buffer));
}

HRESULT TVXMusicEngine::PlaySegment(DWORD Flags, std::int32_t Slot, IDirectMusicAudioPath8* AudioPath) {
  TSoundSegment* s = SoundSlot(Slot);
  if (!s) return E_FAIL;
  return s->Play(Flags, AudioPath);
}

HRESULT TVXMusicEngine::StopSegment(std::int32_t Slot) {
  // Slot 0 stops every sound. An unknown or empty slot is ignored, and the result is S_OK either
  // way.
  if (Slot == 0) {
    for (TSoundSegment* s : Sounds)
      if (s) s->Stop(0);
  } else if (TSoundSegment* s = SoundSlot(Slot)) {
    s->Stop(0);
  }
  return S_OK;
}

bool TVXMusicEngine::IsSegmentPlaying(std::int32_t Slot) {
  TSoundSegment* s = SoundSlot(Slot);
  return s && s->IsPlaying() == S_OK;
}

void TVXMusicEngine::SetSegmentVolume(std::int32_t Volume, std::int32_t Slot) {
  TSoundSegment* s = SoundSlot(Slot);
  if (s && s->Buffer) s->Buffer->SetVolume(SoundVolumeToBuffer(Volume));
}

void TVXMusicEngine::SetSegmentRepeats(std::int32_t Repeats, std::int32_t Slot) {
  // Repeats are plays after the first, so 0 plays once; -1 becomes 0xFFFFFFFF, DirectMusic's value
  // for endless repetition.
  if (TSoundSegment* s = SoundSlot(Slot)) s->SetRepeats(static_cast<DWORD>(Repeats));
}

// ---------------------------------------------------------------------------------------------
// TOggSegment

TOggSegment::~TOggSegment() { Close(); }

void TOggSegment::Close() {
  // Stream is set only while the decoder is open, so it tells whether there is anything to clear.
  // It must not be deleted here as well.
  if (Stream) ov_clear(&VorbisFile);  // frees the stream through the close callback
  Stream = nullptr;
  DropInterface(Buffer);
  ChunkSize = 0;
  WritePos = 0;
  Playing = false;
  Ending = false;
}

HRESULT TOggSegment::Play() {
  // A stream already playing goes on where it is and does not start over.
  if (Playing) return S_OK;
  if (!Buffer || !Stream || ChunkSize == 0) return CO_E_NOTINITIALIZED;
  ov_time_seek(&VorbisFile, 0.0);
  Buffer->SetCurrentPosition(0);
  WritePos = 0;
  Ending = false;
  // Two chunks are queued before the buffer starts. A stream that ends within them has queued
  // its end and is already playing once to the end of the buffer.
  Playing = true;
  // Decode clears Playing when it reaches the end for good; it has then uploaded the last chunk
  // itself, and a further Upload would repeat it.
  for (int i = 0; i < 2 && Playing; ++i) {
    Decode();
    if (Playing) Upload();
  }
  if (!Playing) return S_OK;
  HRESULT hr = Buffer->Play(0, 0, DSBPLAY_LOOPING);
  Playing = SUCCEEDED(hr);
  return hr;
}

HRESULT TOggSegment::Stop() {
  if (Buffer) Buffer->Stop();
  // WritePos and the decoder stay where they are; Play rewinds both.
  Playing = false;
  Ending = false;
  return S_OK;
}

// Fills PcmChunk with one full chunk for the caller to upload. If the stream ends with no loops
// left, it instead uploads the rest padded with silence, clears Playing and starts the play-out.
// Callers must therefore test Playing before they upload.
HRESULT TOggSegment::Decode() {
  if (!Stream || ChunkSize <= 0) return CO_E_NOTINITIALIZED;
  bool rewound = false;
  for (;;) {
    std::int32_t p = 0;
    int holes = 0;
    bool ended = false;
    while (p < ChunkSize) {
      // Asks for signed 16-bit little-endian samples. ov_read may return fewer bytes than asked
      // for, so the loop goes on until the chunk is full.
      long r = ov_read(&VorbisFile, reinterpret_cast<char*>(PcmChunk.data() + p), ChunkSize - p, 0, 2, 1, nullptr);
      if (r == OV_HOLE && ++holes <= MAX_HOLES_PER_CHUNK) continue;  // a gap in the data: go on after it
      if (r <= 0) {  // end of the stream, or damage that ends it
        ended = true;
        break;
      }
      p += static_cast<std::int32_t>(r);
    }
    if (!ended) return S_OK;
    // A stream that gives nothing right after a rewind would loop without end: it ends here.
    bool empty = rewound && p == 0;
    if (Loops == 0 || empty || ov_time_seek(&VorbisFile, 0.0) != 0) {
      std::memset(PcmChunk.data() + p, 0, static_cast<std::size_t>(ChunkSize - p));
      Upload();
      Playing = false;
      return PlayOut();
    }
    --Loops;
    DWORD before = WritePos;
    Upload();  // the whole chunk; its stale tail is overwritten by the next one
    // Only p bytes of the chunk are new. With a chunk of 1000, a buffer of 4000, WritePos 2000 and
    // p 300, Upload moves WritePos to 3000 and this sets it to 2300, where the restarted music
    // joins on without a gap.
    WritePos = (before + static_cast<DWORD>(p)) % OGG_BUFFER_SIZE;
    rewound = true;
  }
}

HRESULT TOggSegment::PlayOut() {
  DWORD cursor = 0;
  // With a buffer of 4000, WritePos 1000 and the cursor at 3000, the music left is 3000 to 3999
  // and then 0 to 999, so the buffer must wrap once more. When Play gets here the cursor is at the
  // start, and the branch below is taken.
  if (WritePos != 0 && SUCCEEDED(Buffer->GetCurrentPosition(&cursor, nullptr)) && cursor > WritePos) {
    // The music still to be heard runs from the cursor over the buffer's end to WritePos:
    // silence only what lies behind the cursor, and loop once more.
    if (cursor - WritePos >= 4) WriteSilence(WritePos, (cursor - WritePos) & ~3u);
    Ending = true;
    EndCursor = cursor;
    return S_OK;
  }
  if (WritePos != 0) WriteSilence(WritePos, OGG_BUFFER_SIZE - WritePos);
  // On a buffer that is already playing, this call only takes away the looping flag.
  return Buffer->Play(0, 0, 0);  // plays on to the end of the buffer, then stops
}

void TOggSegment::CheckEnding() {
  if (!Ending || !Buffer) return;
  DWORD cursor = 0;
  // A cursor below EndCursor shows that the buffer has wrapped. The timer must look at least once
  // in that lap, before the cursor passes EndCursor again.
  if (FAILED(Buffer->GetCurrentPosition(&cursor, nullptr)) || cursor >= EndCursor) return;  // not wrapped yet
  Ending = false;
  if (cursor < WritePos) {  // in the last part: play it out once
    WriteSilence(WritePos, OGG_BUFFER_SIZE - WritePos);
    Buffer->Play(0, 0, 0);
  } else {  // already past the end of the music
    Buffer->Stop();
  }
}

HRESULT TOggSegment::Upload() {
  if (!Buffer) return CO_E_NOTINITIALIZED;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  // A range that crosses the buffer's end comes back in two parts: at 3500 of 4000, a chunk of
  // 1000 gives 500 bytes at the end and 500 at the start, and WritePos becomes 500.
  HRESULT hr = Buffer->Lock(WritePos, static_cast<DWORD>(ChunkSize), &p1, &n1, &p2, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    // Restore brings back the memory but not its content; the lock is tried just once more.
    Buffer->Restore();
    hr = Buffer->Lock(WritePos, static_cast<DWORD>(ChunkSize), &p1, &n1, &p2, &n2, 0);
  }
  // WritePos has not moved yet, so the next upload aims at the same place.
  if (FAILED(hr)) return hr;
  std::memcpy(p1, PcmChunk.data(), n1);
  if (p2 && n2) std::memcpy(p2, PcmChunk.data() + n1, n2);
  Buffer->Unlock(p1, n1, p2, n2);
  WritePos = (WritePos + static_cast<DWORD>(ChunkSize)) % (4 * static_cast<DWORD>(ChunkSize));
  return S_OK;
}

HRESULT TOggSegment::WriteSilence(DWORD Offset, DWORD Length) {
  if (!Buffer) return CO_E_NOTINITIALIZED;
  void* p1 = nullptr;
  void* p2 = nullptr;
  DWORD n1 = 0, n2 = 0;
  HRESULT hr = Buffer->Lock(Offset, Length, &p1, &n1, &p2, &n2, 0);
  if (hr == DSERR_BUFFERLOST) {
    Buffer->Restore();
    hr = Buffer->Lock(Offset, Length, &p1, &n1, &p2, &n2, 0);
  }
  if (FAILED(hr)) return hr;
  // Zero is silence in signed 16-bit samples.
  std::memset(p1, 0, n1);
  if (p2 && n2) std::memset(p2, 0, n2);
  Buffer->Unlock(p1, n1, p2, n2);
  WritePos = (WritePos + Length) % (4 * static_cast<DWORD>(ChunkSize));
  return S_OK;
}

// ---------------------------------------------------------------------------------------------
// TVXMusicEngine: the music slots

TOggSegment* TVXMusicEngine::OggSlot(std::int32_t Slot) const {
  if (Slot < 1 || Slot > OggCount) return nullptr;
  return Oggs[static_cast<std::size_t>(Slot - 1)];
}

HRESULT TVXMusicEngine::LoadOgg(const std::string& FileName, std::int32_t Slot, std::uint8_t Mode,
                                std::int32_t Key, bool UseTable, bool DeriveKey) {
  TMemoryStream stream;
  // An unreadable file takes no music slot, unlike in LoadSegment.
  if (!ReadDataFile(FileName, Mode, Key, UseTable, DeriveKey, stream)) return SOUND_FILE_NOT_FOUND;
  HRESULT hr = SetOgg(stream, stream.Size(), Slot);
  if (FAILED(hr)) ReportError("music: " + FileName + " could not be loaded into music slot " + std::to_string(Slot));
  return hr;
}

HRESULT TVXMusicEngine::SetOgg(const TMemoryStream& Stream, std::size_t Size, std::int32_t Slot) {
  if (Slot == 0 || Slot == OggCount + 1) {
    TOggSegment* ogg = nullptr;
    HRESULT hr = OpenOgg(ogg, Stream, Size);
    if (SUCCEEDED(hr)) {
      // Appended only on success, so a failed load leaves the number of the next free slot
      // unchanged.
      Oggs.push_back(ogg);
      ++OggCount;
    }
    return hr;
  }
  if (Slot >= 1 && Slot <= OggCount) {
    TOggSegment*& element = Oggs[static_cast<std::size_t>(Slot - 1)];
    if (element) {
      element->Stop();
      delete element;
      element = nullptr;
    }
    // The old music is already gone, so a failed open leaves this slot empty while OggCount stays
    // the same.
    return OpenOgg(element, Stream, Size);
  }
  return E_FAIL;
}

// Ogg is set only when the decoder is open and the buffer made; a failed open leaves it empty.
HRESULT TVXMusicEngine::OpenOgg(TOggSegment*& Ogg, const TMemoryStream& Stream, std::size_t Size) {
  Ogg = nullptr;
  auto* made = new TOggSegment();
  auto* copy = new TMemoryStream();
  Size = std::min(Size, Stream.Size());
  // The decoder reads from this copy during playback, long after the caller's stream has gone.
  copy->Memory.assign(Stream.Data(), Stream.Data() + Size);
  if (ov_open_callbacks(copy, &made->VorbisFile, nullptr, 0, OggCallbacks) != 0) {
    delete copy;  // a failed open leaves the data source to us
    delete made;
    return OGG_NOT_VORBIS;
  }
  // From here on made owns the decoder and the copy; deleting it closes both.
  made->Stream = copy;
  HRESULT hr = CreateOggBuffer(made);
  if (FAILED(hr)) {
    delete made;
    return hr;
  }
  Ogg = made;
  return hr;
}

HRESULT TVXMusicEngine::CreateOggBuffer(TOggSegment* Ogg) {
  Ogg->ChunkSize = OGG_CHUNK_SIZE;
  if (!DirectSound) return CO_E_NOTINITIALIZED;
  vorbis_info* info = ov_info(&Ogg->VorbisFile, -1);
  if (!info) return OGG_NOT_VORBIS;
  WAVEFORMATEX fmt{};
  fmt.wFormatTag = WAVE_FORMAT_PCM;
  fmt.nChannels = static_cast<WORD>(info->channels);
  fmt.nSamplesPerSec = static_cast<DWORD>(info->rate);
  fmt.wBitsPerSample = 16;
  // Bytes per frame: stereo gives 4, and at 44100 frames a second the line below gives 176400
  // bytes a second.
  fmt.nBlockAlign = static_cast<WORD>(2 * info->channels);
  fmt.nAvgBytesPerSec = fmt.nBlockAlign * fmt.nSamplesPerSec;
  DSBUFFERDESC desc{};
  desc.dwSize = sizeof(DSBUFFERDESC);
  // SetOggVolume needs the volume flag, and the global focus flag keeps the music audible when
  // another window is active.
  desc.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRLPOSITIONNOTIFY |
                 DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN | DSBCAPS_CTRLFREQUENCY;
  // Four chunks, which must equal OGG_BUFFER_SIZE: Upload wraps by the one, Decode and
  // MusicTimerProc by the other.
  desc.dwBufferBytes = 4 * static_cast<DWORD>(Ogg->ChunkSize);
  desc.lpwfxFormat = &fmt;
  return DirectSound->CreateSoundBuffer(&desc, &Ogg->Buffer, nullptr);
}

HRESULT TVXMusicEngine::PlayOgg(std::int32_t Slot) {
  TOggSegment* o = OggSlot(Slot);
  if (!o) return E_FAIL;
  return o->Play();
}

HRESULT TVXMusicEngine::StopOgg(std::int32_t Slot) {
  if (Slot == 0) {
    for (TOggSegment* o : Oggs)
      if (o) o->Stop();
  } else if (TOggSegment* o = OggSlot(Slot)) {
    o->Stop();
  }
  return S_OK;
}

bool TVXMusicEngine::IsOggPlaying(std::int32_t Slot) {
  TOggSegment* o = OggSlot(Slot);
  // Turns false once the last chunk is queued, while the end of the music can still be heard.
  return o && o->Playing;
}

void TVXMusicEngine::SetOggVolume(std::int32_t Volume, std::int32_t Slot) {
  TOggSegment* o = OggSlot(Slot);
  if (o && o->Buffer) o->Buffer->SetVolume(SoundVolumeToBuffer(Volume));
}

void TVXMusicEngine::SetOggLoops(std::int32_t Loops, std::int32_t Slot) {
  // Counts rewinds, so 0 plays once, and the cast turns -1 into 4294967295. Decode counts it down
  // and Play does not restore it.
  if (TOggSegment* o = OggSlot(Slot)) o->Loops = static_cast<DWORD>(Loops);
}

void MusicTimerProc(HWND, UINT, UINT_PTR, DWORD) {
  TVXMusicEngine* engine = MusicEngineSelf;
  if (!engine) return;
  for (std::int32_t i = 0; i < engine->OggCount; ++i) {
    TOggSegment* o = engine->Oggs[static_cast<std::size_t>(i)];
    // Tested before Playing, which is already false while a stream plays out.
    if (o && o->Ending) o->CheckEnding();
    if (!o || !o->Playing || !o->Buffer) continue;
    DWORD play = 0, write = 0;
    if (FAILED(o->Buffer->GetCurrentPosition(&play, &write))) continue;
    // The bytes still to be heard, in 64 bits because the difference can be negative. With a chunk
    // of 1000, a buffer of 4000, WritePos 500 and play 3800, it is -3300 + 4000 = 700, so a refill
    // is due.
    std::int64_t queued = static_cast<std::int64_t>(o->WritePos) - play;
    if (play > o->WritePos) queued += OGG_BUFFER_SIZE;
    // A stream is refilled at most once per tick, so the timer interval has to stay shorter than
    // the playing time of a chunk.
    if (queued <= o->ChunkSize) {
      o->Decode();
      if (o->Playing) o->Upload();
    }
  }
}
