// Building sound files from code: 16-bit PCM WAV, Ogg Vorbis (libvorbisenc) and small standard
// MIDI files. Used by the sample-data maker and by the sound tests.
#pragma once
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace soundsynth {

using TBytes = std::vector<std::uint8_t>;

// Appends the low bytes of v, lowest first, so 0x1234 in 2 bytes becomes 34 12. Higher bits are
// dropped silently; bytes must stay within 1 to 4, because a shift by 32 or more is undefined.
inline void PutLE(TBytes& b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// The same with the highest byte first, as MIDI wants it: 480 in 2 bytes becomes 01 E0.
inline void PutBE(TBytes& b, std::uint32_t v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// A MIDI variable-length quantity: seven bits a byte, the highest first, every byte but the last
// with its top bit set.
inline void PutVarLen(TBytes& b, std::uint32_t v) {
  // Five groups of seven bits make 35, enough for any 32-bit value.
  std::uint8_t tmp[5];
  int n = 0;
  // The test comes last so that 0 still yields one byte; a delta time may not be empty.
  do {
    tmp[n++] = static_cast<std::uint8_t>(v & 0x7F);
    v >>= 7;
  } while (v);
  // The groups were collected lowest first, so they are written backwards. 480 gives the groups 60
  // and 3 (hex) and is written as 83 60.
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(tmp[i] | (i ? 0x80 : 0)));
}
// Reads exactly four characters and writes no terminator, so a shorter tag would be read past its
// end.
inline void PutTag(TBytes& b, const char* tag) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

// A RIFF WAVE file of interleaved 16-bit samples.
inline TBytes MakeWav16(const std::vector<std::int16_t>& samples, int rate, int channels) {
  TBytes b;
  std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
  b.reserve(44 + data);
  PutTag(b, "RIFF");
  // The size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
  // chunk's head, then the samples.
  PutLE(b, 36 + data, 4);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  PutLE(b, 16, 4);
  PutLE(b, 1, 2);  // PCM
  PutLE(b, static_cast<std::uint32_t>(channels), 2);
  PutLE(b, static_cast<std::uint32_t>(rate), 4);
  // Bytes per second; 44100 Hz in stereo gives 176400.
  PutLE(b, static_cast<std::uint32_t>(rate * channels * 2), 4);
  PutLE(b, static_cast<std::uint32_t>(channels * 2), 2);
  PutLE(b, 16, 2);
  PutTag(b, "data");
  PutLE(b, data, 4);
  for (std::int16_t s : samples) PutLE(b, static_cast<std::uint16_t>(s), 2);
  return b;
}

// Ogg Vorbis (variable bit rate, quality -0.1 .. 1) of interleaved 16-bit samples.
inline TBytes EncodeOggVorbis(const std::vector<std::int16_t>& samples, int rate, int channels, float quality) {
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, channels, rate, quality) != 0) {
    vorbis_info_clear(&vi);
    throw std::runtime_error("vorbis encoder refuses the format");
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_dsp_state vd;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block vb;
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  // The stream's serial number is fixed, not random, so it does not vary between runs.
  ogg_stream_init(&os, 0x5EED);
  TBytes out;
  ogg_page og;
  // A page only points into the stream's own buffers, so its bytes are copied before the next
  // libogg call.
  auto putPage = [&out](const ogg_page& p) {
    out.insert(out.end(), p.header, p.header + p.header_len);
    out.insert(out.end(), p.body, p.body + p.body_len);
  };
  ogg_packet h, hc, hcode;
  vorbis_analysis_headerout(&vd, &vc, &h, &hc, &hcode);
  // The three header packets must come first and in this order. The flush after them ends their
  // page, since Vorbis audio has to begin on a fresh one.
  ogg_stream_packetin(&os, &h);
  ogg_stream_packetin(&os, &hc);
  ogg_stream_packetin(&os, &hcode);
  while (ogg_stream_flush(&os, &og)) putPage(og);
  // Takes every block the encoder has ready through analysis and bitrate management into packets,
  // and writes only the pages that are full. It runs after each submission.
  auto drain = [&] {
    ogg_packet op;
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (ogg_stream_pageout(&os, &og)) putPage(og);
      }
    }
  };
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  // Feeds at most 1024 frames at a time: 2500 frames go in as 1024, 1024 and 452.
  for (std::size_t start = 0; start < frames; start += 1024) {
    int n = static_cast<int>(std::min<std::size_t>(1024, frames - start));
    float** buf = vorbis_analysis_buffer(&vd, n);
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        buf[c][i] = samples[(start + static_cast<std::size_t>(i)) * static_cast<std::size_t>(channels) +
                            static_cast<std::size_t>(c)] /
                    32768.0f;
    vorbis_analysis_wrote(&vd, n);
    drain();
  }
  // Zero frames mark the end of the input; the drain after it fetches the remaining packets, the
  // last one flagged as end of stream.
  vorbis_analysis_wrote(&vd, 0);
  drain();
  while (ogg_stream_flush(&os, &og)) putPage(og);
  ogg_stream_clear(&os);
  // The block and the analysis state go before vi, which the analysis state refers to.
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  return out;
}

struct TMidiNote {
  std::uint32_t Start;     // ticks (480 a quarter note, 120 beats a minute)
  std::uint32_t Length;    // ticks
  std::uint8_t Key;        // 60 = middle C
  std::uint8_t Velocity;
};

// A format-0 standard MIDI file: one track, one General MIDI program on channel 1.
inline TBytes MakeMidiFile(const std::vector<TMidiNote>& notes, std::uint8_t program) {
  struct Ev {
    std::uint32_t Tick;
    std::uint8_t Status, A, B;
  };
  std::vector<Ev> evs;
  for (const TMidiNote& n : notes) {
    evs.push_back({n.Start, 0x90, n.Key, n.Velocity});
    evs.push_back({n.Start + n.Length, 0x80, n.Key, 0});
  }
  // Being stable, the sort keeps the insertion order at equal ticks. When a note ends at 480 and a
  // later-listed one on the same key starts at 480, the release stays ahead of the new strike.
  std::stable_sort(evs.begin(), evs.end(), [](const Ev& a, const Ev& b) { return a.Tick < b.Tick; });
  TBytes trk;
  auto varLen = [&trk](std::uint32_t v) { PutVarLen(trk, v); };
  varLen(0);
  trk.insert(trk.end(), {0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // 500000 us a quarter note
  varLen(0);
  trk.insert(trk.end(), {0xC0, program});
  std::uint32_t now = 0;
  for (const Ev& e : evs) {
    // MIDI stores the distance from the previous event; the sort keeps this subtraction from going
    // below zero.
    varLen(e.Tick - now);
    now = e.Tick;
    trk.insert(trk.end(), {e.Status, e.A, e.B});
  }
  varLen(0);
  trk.insert(trk.end(), {0xFF, 0x2F, 0x00});
  TBytes b;
  b.reserve(22 + trk.size());
  PutTag(b, "MThd");
  PutBE(b, 6, 4);
  PutBE(b, 0, 2);
  PutBE(b, 1, 2);
  // Ticks per quarter note, the unit of TMidiNote; with the tempo above, 960 ticks last one
  // second.
  PutBE(b, 480, 2);
  PutTag(b, "MTrk");
  PutBE(b, static_cast<std::uint32_t>(trk.size()), 4);
  b.insert(b.end(), trk.begin(), trk.end());
  return b;
}

}  // namespace soundsynth
