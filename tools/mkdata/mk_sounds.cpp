// The sound effects (synthesized WAV) and the music (Ogg Vorbis loops) of the sample data.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"
#include "tools/mkdata/sound_synth.h"

namespace {

constexpr int kEffectRate = 22050;  // effects: mono
constexpr int kMusicRate = 44100;   // music: stereo
constexpr double kPi = 3.14159265358979323846;

using TSignal = std::vector<double>;  // -1 .. 1

TSignal Silence(double seconds, int rate) { return TSignal(static_cast<std::size_t>(seconds * rate), 0.0); }

// A tone gliding from f0 to f1 with an exponential decay and a short attack.
void AddTone(TSignal& s, int rate, double at, double seconds, double f0, double f1, double amp, double decay) {
  std::size_t start = static_cast<std::size_t>(at * rate);
  std::size_t n = static_cast<std::size_t>(seconds * rate);
  if (s.size() < start + n) s.resize(start + n, 0.0);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double t = static_cast<double>(i) / rate;
    double f = f0 + (f1 - f0) * t / seconds;
    phase += 2 * kPi * f / rate;
    double env = std::min(1.0, t / 0.004) * std::exp(-decay * t) * std::min(1.0, (seconds - t) / 0.01);
    s[start + i] += amp * env * std::sin(phase);
  }
}

// A bell: a few inharmonic partials.
void AddChime(TSignal& s, int rate, double at, double seconds, double f, double amp) {
  static const double ratio[] = {1.0, 2.76, 5.40, 8.93};
  static const double level[] = {1.0, 0.5, 0.25, 0.12};
  for (int k = 0; k < 4; ++k) AddTone(s, rate, at, seconds, f * ratio[k], f * ratio[k], amp * level[k], 3.0 + 2 * k);
}

// A short burst of filtered noise.
void AddClick(TSignal& s, int rate, double at, double seconds, double amp, std::uint32_t seed) {
  std::size_t start = static_cast<std::size_t>(at * rate);
  std::size_t n = static_cast<std::size_t>(seconds * rate);
  if (s.size() < start + n) s.resize(start + n, 0.0);
  double y = 0;
  for (std::size_t i = 0; i < n; ++i) {
    seed = seed * 1664525u + 1013904223u;
    double white = (static_cast<double>(seed >> 8) / 8388608.0) - 1.0;
    y = 0.6 * y + 0.4 * white;
    double t = static_cast<double>(i) / rate;
    s[start + i] += amp * y * std::exp(-t * 60.0);
  }
}

std::vector<std::int16_t> ToPcm(const TSignal& s) {
  std::vector<std::int16_t> pcm(s.size());
  for (std::size_t i = 0; i < s.size(); ++i)
    pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(s[i], -1.0, 1.0) * 32000.0));
  return pcm;
}

// The loudest an effect may be, of full scale: with a level loop (at most 0.25) and the music at
// its highest volume (at most 0.34) under it, the mix stays below full scale and never clips.
constexpr double kEffectPeak = 0.38;
// The music's level: its loudest chords reach about a third of full scale.
constexpr double kMusicLevel = 0.7;

TBytes Effect(const std::function<void(TSignal&)>& make) {
  TSignal s;
  make(s);
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  if (peak > kEffectPeak)
    for (double& v : s) v *= kEffectPeak / peak;
  return soundsynth::MakeWav16(ToPcm(s), kEffectRate, 1);
}

// A seamless stereo loop: arpeggiated notes that each end before the loop does.
TBytes MusicLoop(const std::vector<double>& roots, double beat, int notesPerChord, double bassLevel) {
  const int r = kMusicRate;
  double length = beat * notesPerChord * static_cast<double>(roots.size());
  TSignal left = Silence(length, r), right = Silence(length, r);
  static const double steps[] = {1.0, 1.25, 1.5, 2.0, 1.5, 1.25};
  double at = 0;
  for (double root : roots) {
    AddTone(left, r, at, beat * notesPerChord * 0.98, root / 2, root / 2, bassLevel, 0.8);
    AddTone(right, r, at, beat * notesPerChord * 0.98, root / 2, root / 2, bassLevel, 0.8);
    for (int k = 0; k < notesPerChord; ++k) {
      double f = root * steps[k % 6];
      TSignal& side = k % 2 ? right : left;
      TSignal& other = k % 2 ? left : right;
      AddTone(side, r, at + k * beat, beat * 0.95, f, f, 0.30, 4.0);
      AddTone(other, r, at + k * beat, beat * 0.95, f, f, 0.12, 4.0);
    }
    at += beat * notesPerChord;
  }
  left.resize(static_cast<std::size_t>(length * r));
  right.resize(left.size());
  for (TSignal* side : {&left, &right})
    for (double& v : *side) v *= kMusicLevel;
  std::vector<std::int16_t> pcm(left.size() * 2);
  std::vector<std::int16_t> l = ToPcm(left), rr = ToPcm(right);
  for (std::size_t i = 0; i < l.size(); ++i) {
    pcm[2 * i] = l[i];
    pcm[2 * i + 1] = rr[i];
  }
  return soundsynth::EncodeOggVorbis(pcm, r, 2, 0.1f);
}

}  // namespace

void WriteSounds(TDataWriter& w) {
  const int R = kEffectRate;
  // Sound slot n + 2 plays S<n>; what each one marks is noted beside it.
  const std::vector<std::function<void(TSignal&)>> effects = {
      [&](TSignal& s) { AddClick(s, R, 0, 0.03, 0.5, 11); },                              // S0 hover
      [&](TSignal& s) { AddClick(s, R, 0, 0.05, 0.8, 12); AddTone(s, R, 0, 0.06, 1800, 1200, 0.3, 40); },  // S1 click
      [&](TSignal& s) { AddTone(s, R, 0, 0.12, 220, 180, 0.5, 20); },                     // S2 greyed line
      [&](TSignal& s) { AddChime(s, R, 0, 0.6, 660, 0.4); AddChime(s, R, 0.15, 0.8, 990, 0.35); },  // S3 solved
      [&](TSignal& s) { AddTone(s, R, 0, 0.15, 160, 60, 0.9, 18); AddClick(s, R, 0, 0.04, 0.4, 13); },  // S4 drop
      [&](TSignal& s) { AddTone(s, R, 0, 0.5, 300, 80, 0.7, 5); },                        // S5 ground contact
      [&](TSignal& s) { AddTone(s, R, 0, 0.05, 1000, 1000, 0.4, 30); s.resize(R / 2, 0.0); },  // S6 countdown tick
      [&](TSignal& s) { AddTone(s, R, 0, 0.12, 120, 70, 0.8, 25); },                      // S7 touch drop
      [&](TSignal& s) {                                                                    // S8 new record
        AddChime(s, R, 0.0, 0.5, 523, 0.35);
        AddChime(s, R, 0.12, 0.5, 659, 0.35);
        AddChime(s, R, 0.24, 0.9, 784, 0.35);
      },
      [&](TSignal& s) { AddTone(s, R, 0, 0.4, 440, 880, 0.4, 4); },                       // S9 level start
      [&](TSignal& s) { AddChime(s, R, 0, 0.3, 1200, 0.3); },                             // S10 next stone
      [&](TSignal& s) { AddTone(s, R, 0, 0.15, 900, 900, 0.4, 2); AddTone(s, R, 0.2, 0.15, 700, 700, 0.4, 2); },  // S11 warning
      [&](TSignal& s) { AddTone(s, R, 0, 2.0, 110, 110, 0.15, 0.1); AddTone(s, R, 0, 2.0, 165, 165, 0.1, 0.1); },  // S12 level loop
      [&](TSignal& s) { AddTone(s, R, 0, 0.2, 600, 900, 0.35, 10); },                     // S13 exchange / message
      [&](TSignal& s) { AddTone(s, R, 0, 0.25, 200, 200, 0.4, 6); AddClick(s, R, 0.1, 0.03, 0.3, 14); },  // S14 refused
      [&](TSignal& s) { AddTone(s, R, 0, 0.7, 400, 100, 0.6, 3); AddTone(s, R, 0, 0.7, 404, 101, 0.3, 3); },  // S15 failed
  };
  for (std::size_t n = 0; n < effects.size(); ++n)
    w.WriteAsset("SOUNDS\\S" + std::to_string(n) + ".H4V", Effect(effects[n]));
  // The level loop of the sound set DUNE, its only file: every other slot keeps the default.
  w.WriteAsset("SOUNDS\\DUNE\\S12.H4V", Effect([&](TSignal& s) {
    AddTone(s, R, 0, 2.0, 98, 98, 0.15, 0.1);
    AddTone(s, R, 0, 2.0, 147, 147, 0.1, 0.1);
  }));
  w.WriteAsset("SOUNDS\\X.H4V", Effect([&](TSignal& s) { AddClick(s, R, 0, 0.02, 0.3, 15); }));
  w.WriteAsset("SOUNDS\\WIN.H4V", Effect([&](TSignal& s) {
                 const double notes[] = {523, 659, 784, 1047};
                 for (int k = 0; k < 4; ++k) AddChime(s, R, 0.15 * k, 1.2, notes[k], 0.3);
               }));

  // Music: short loops. MENU for the menus, DEFAULT for levels whose own music is missing,
  // CALM as a level's own music.
  w.WriteAsset("MUSIC\\MENU.OGG", MusicLoop({220.0, 174.6, 261.6, 196.0}, 0.25, 4, 0.2));
  w.WriteAsset("MUSIC\\DEFAULT.OGG", MusicLoop({196.0, 246.9, 220.0, 164.8}, 0.2, 6, 0.18));
  w.WriteAsset("MUSIC\\CALM.OGG", MusicLoop({130.8, 110.0, 146.8, 98.0}, 0.4, 3, 0.25));
  // Music titles: one block per language (English, German).
  w.WriteLines("MUSIC.TXT", {"TOWER THEME", "CALM STONES", "TURM-THEMA", "RUHIGE STEINE"});
}
