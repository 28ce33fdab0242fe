#include "platform/dmusic/midi_song.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t HEADER_BYTES = 14;      // "MThd", its length, format, tracks, division
constexpr std::size_t CHUNK_HEADER_BYTES = 8;  // tag and length
constexpr std::uint32_t DEFAULT_TEMPO = 500000;  // microseconds a quarter note: 120 beats a minute
constexpr std::uint8_t META = 0xFF, SYSEX = 0xF0, SYSEX_CONTINUED = 0xF7;
constexpr std::uint8_t META_TEMPO = 0x51, META_END_OF_TRACK = 0x2F;
constexpr int MAX_VARLEN_BYTES = 4;

std::uint32_t BigEndian(const std::uint8_t* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  return v;
}

struct TTempoChange {
  std::uint64_t Tick;
  std::uint32_t MicrosPerQuarter;
};

// One track's events, read until its end-of-track event, its end, or the first event that cannot
// be read whole.
class TTrackReader {
 public:
  TTrackReader(const std::uint8_t* data, std::size_t size) : p_(data), n_(size) {}

  // The tick of the track's last whole event; its tempo changes are added to `tempos`.
  std::uint64_t Read(std::vector<TTempoChange>& tempos) {
    std::uint64_t tick = 0;
    std::uint8_t running = 0;  // the status that data bytes without one of their own take
    while (at_ < n_) {
      std::uint32_t delta = 0;
      if (!VarLen(delta) || at_ >= n_) break;
      std::uint8_t status = p_[at_];
      if (status & 0x80) ++at_;
      else if (running) status = running;
      else break;
      if (status == META) {
        std::uint32_t length = 0;
        if (at_ >= n_) break;
        const std::uint8_t type = p_[at_++];
        if (!VarLen(length) || length > n_ - at_) break;
        tick += delta;
        if (type == META_TEMPO && length == 3) {
          // A tempo of 0 is no tempo; the player keeps the one before.
          const std::uint32_t tempo = BigEndian(p_ + at_, 3);
          if (tempo > 0) tempos.push_back({tick, tempo});
        }
        at_ += length;
        whole_ = at_;
        if (type == META_END_OF_TRACK) {
        ended_ = true;
        break;
      }
        continue;
      }
      if (status == SYSEX || status == SYSEX_CONTINUED) {
        std::uint32_t length = 0;
        if (!VarLen(length) || length > n_ - at_) break;
        at_ += length;
        whole_ = at_;
        tick += delta;
        continue;
      }
      if (status > SYSEX) break;  // other system messages have no place in a file
      running = status;
      const std::uint8_t kind = status & 0xF0;
      const std::size_t dataBytes = kind == 0xC0 || kind == 0xD0 ? 1 : 2;  // program, channel pressure
      if (n_ - at_ < dataBytes) break;
      at_ += dataBytes;
      whole_ = at_;
      tick += delta;
    }
    return tick;
  }
  // The bytes of the track's whole events, and whether the last of them ends the track.
  std::size_t WholeBytes() const { return whole_; }
  bool Ended() const { return ended_; }

 private:
  bool VarLen(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < MAX_VARLEN_BYTES; ++i) {
      if (at_ >= n_) return false;
      const std::uint8_t b = p_[at_++];
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  }

  const std::uint8_t* p_;
  std::size_t n_, at_ = 0, whole_ = 0;
  bool ended_ = false;
};

void PutBigEndian(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

bool MidiSongSeconds(const std::uint8_t* data, std::size_t size, double& seconds, std::string& fault,
                     std::vector<std::uint8_t>* song) {
  seconds = 0;
  if (song) song->clear();
  if (size < HEADER_BYTES || std::memcmp(data, "MThd", 4) != 0) {
    fault = "it has no MIDI header";
    return false;
  }
  const std::uint32_t headerLength = BigEndian(data + 4, 4);
  const std::uint32_t tracks = BigEndian(data + 10, 2), division = BigEndian(data + 12, 2);
  if (division & 0x8000) {
    fault = "its time is counted in SMPTE frames";
    return false;
  }
  if (division == 0) {
    fault = "its time division is 0";
    return false;
  }
  std::vector<TTempoChange> tempos;
  std::uint64_t end = 0;
  std::uint32_t kept = 0;
  if (song) {
    const std::uint8_t header[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    song->assign(header, header + sizeof header);
    song->insert(song->end(), data + 8, data + 10);  // the format
    PutBigEndian(*song, 0, 2);                       // the track count, once they are known
    PutBigEndian(*song, division, 2);
  }
  std::size_t at = 8 + std::min<std::size_t>(std::max<std::uint32_t>(headerLength, 6), size - 8);
  for (std::uint32_t read = 0; read < tracks && size - at >= CHUNK_HEADER_BYTES;) {
    const std::uint8_t* chunk = data + at;
    at += CHUNK_HEADER_BYTES;
    const std::size_t length = std::min<std::size_t>(BigEndian(chunk + 4, 4), size - at);
    if (std::memcmp(chunk, "MTrk", 4) == 0) {
      ++read;
      TTrackReader track(data + at, length);
      end = std::max(end, track.Read(tempos));
      if (song && kept < 0xFFFF) {
        const std::uint8_t endOfTrack[] = {0, META, META_END_OF_TRACK, 0};
        const std::size_t bytes = track.WholeBytes() + (track.Ended() ? 0 : sizeof endOfTrack);
        song->insert(song->end(), {'M', 'T', 'r', 'k'});
        PutBigEndian(*song, static_cast<std::uint32_t>(bytes), 4);
        song->insert(song->end(), data + at, data + at + track.WholeBytes());
        if (!track.Ended()) song->insert(song->end(), endOfTrack, endOfTrack + sizeof endOfTrack);
        ++kept;
      }
    }
    at += length;  // other chunks are skipped
  }
  if (song) {
    (*song)[10] = static_cast<std::uint8_t>(kept >> 8);
    (*song)[11] = static_cast<std::uint8_t>(kept);
  }
  // Tempo changes of every track apply from their tick on; at one tick, the last track's wins.
  std::stable_sort(tempos.begin(), tempos.end(),
                   [](const TTempoChange& a, const TTempoChange& b) { return a.Tick < b.Tick; });
  double micros = 0;
  std::uint64_t tick = 0;
  std::uint32_t tempo = DEFAULT_TEMPO;
  for (const TTempoChange& c : tempos) {
    if (c.Tick >= end) break;
    micros += static_cast<double>(c.Tick - tick) * tempo;
    tick = c.Tick;
    tempo = c.MicrosPerQuarter;
  }
  micros += static_cast<double>(end - tick) * tempo;
  seconds = micros / division / 1e6;
  return true;
}
