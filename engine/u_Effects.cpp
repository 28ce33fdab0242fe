/*
 * Swaps the background picture, at once or by a timed wipe, spin or cross-fade, and fades the
 * current picture in or out. StartTransition loads the incoming picture and records type and
 * duration, then Render, called once per frame, runs the chosen effect. The first such call sets
 * EffectSpan and EffectStart, and later ones turn FrameTick into progress. When a picture change
 * reaches its span, Finish makes the incoming texture the current one. All this state is global,
 * so one transition runs at a time.
 */
#include "engine/u_Effects.h"

#include <algorithm>
#include <cmath>

#include "engine/u_Encrypt.h"
#include "engine/vx_engine.h"
#include "engine/u_SharedState.h"
#include "platform/vcl/vcl_files.h"

TEffects* Effects = nullptr;
std::uint8_t EffectType = 0;
std::uint32_t EffectStart = 0;
std::uint32_t EffectDuration = 1;
// Progress value at which the effect ends; 0 means it is set up but not yet drawn, so the clock
// starts at the first rendered frame.
std::uint32_t EffectSpan = 0;
// Changes as soon as a transition is set up, so while one runs it names the incoming picture, not
// BackgroundTexture.
std::string BackgroundName;
TVXTexture BackgroundTexture;
TVXTexture NextBackgroundTexture;
TVXTexture TextureSlot1;
TVXTexture TextureSlot2;
TVXTexture TextureSlot3;
bool TransitionShowsPreview = false;

namespace {

std::int32_t N(double x) { return static_cast<std::int32_t>(std::nearbyint(x)); }
// Clamps before narrowing, so 70000 gives 65535 instead of wrapping.
std::uint16_t U(double x) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(N(x), 0, 65535)); }

constexpr D3DCOLOR kOpaque = 0xFFFFFFFFu;
D3DCOLOR White(std::uint32_t alpha) { return ((alpha & 0xFFu) << 24) | 0x00FFFFFFu; }

TVXSpriteEngine* Sprites() { return Engine ? Engine->Sprites : nullptr; }

void FullScreen(const TVXTexture& t, D3DCOLOR color) {
  if (auto* s = Sprites())
    s->DrawScaled(0, 0, static_cast<float>(Engine->Width), static_cast<float>(Engine->Height), t, false, color);
}

// The level preview and its corner frame over the level menu's background.
void Preview(D3DCOLOR color) {
  // Both textures are cut with the rectangle taken from TextureSlot1.
  auto* s = Sprites();
  if (!s || !TransitionShowsPreview) return;
  RECT src{0, 0, TextureSlot1.Width - 1, TextureSlot1.Height - 1};
  for (const TVXTexture* t : {&TextureSlot1, &TextureSlot2})
    s->DrawRectScaled(U(250 * ScaleX), U(104 * ScaleY), static_cast<float>(N(300 * ScaleX)),
                      static_cast<float>(N(225 * ScaleY)), src, *t, false, color);
}

std::string Upper(const std::string& s) { return UpperCaseAscii(s); }

}  // namespace

void TEffects::StartTransition(const std::string& Name, std::uint8_t Type, std::uint32_t Duration,
                               std::uint8_t SoundNumber, bool Force) {
  Sound = SoundNumber;
  // A fade works on the current picture: Name and Force are ignored and nothing is loaded.
  if (Type == 4) {
    EffectType = 4;
    // Progress divides by the duration, so 0 is raised to 1.
    EffectDuration = std::max<std::uint32_t>(Duration, 1);
    EffectSpan = 0;
    return;
  }
  if (Upper(Name) == Upper(BackgroundName) && !Force) return;
  const std::string file = "GRAPHICS\\" + Name;
  if (!Name.empty() && FileExists(file)) {
    LoadTextureOrReport(file, 1, NextBackgroundTexture, AssetKeyBase);
    BackgroundName = Name;
  } else {
    if (Upper(BackgroundName) == "DEFAULT.H4G") return;
    // The start-up file check covers the default picture; without it the old one stays.
    LoadTextureOrReport("GRAPHICS\\DEFAULT.H4G", 1, NextBackgroundTexture, AssetKeyBase);
    BackgroundName = "DEFAULT.H4G";
  }
  if (Type != 0) {
    EffectType = Type;
    EffectDuration = std::max<std::uint32_t>(Duration, 1);
    EffectSpan = 0;
  } else {
    // Any non-zero type lets Finish do the swap; it resets the type to 0 before returning.
    EffectType = 255;
    Finish();
  }
}

void TEffects::Finish() {
  if (EffectType != 0 && BackgroundTexture.Texture != NextBackgroundTexture.Texture) {
    // Both records refer to the same texture afterwards, each holding its reference.
    if (BackgroundTexture.Texture) BackgroundTexture.Texture->Release();
    BackgroundTexture.Texture = NextBackgroundTexture.Texture;
    if (BackgroundTexture.Texture) BackgroundTexture.Texture->AddRef();
  }
  if (EffectType != 0) {
    BackgroundTexture.Width = NextBackgroundTexture.Width;
    BackgroundTexture.Height = NextBackgroundTexture.Height;
  }
  EffectType = 0;
}

std::uint32_t TEffects::Progress() const {
  // Unsigned 32-bit subtraction keeps the elapsed time right when the tick counter wraps past
  // zero.
  double elapsed = static_cast<double>(static_cast<std::uint32_t>(FrameTick - EffectStart));
  // With span 900, duration 450 and 100 ticks elapsed, this gives 900 / 450 * 100 = 200.
  double p = std::nearbyint(static_cast<double>(EffectSpan) / EffectDuration * elapsed);
  return static_cast<std::uint32_t>(std::clamp(p, 0.0, 65535.0));
}

void TEffects::Render(std::uint8_t Param1, bool Param2, bool Fade) {
  switch (EffectType) {
    case 1:
      RenderWipe();
      break;
    case 2:
      RenderSpin(Param1, Param2, Fade);
      break;
    case 3:
      RenderCrossFade();
      break;
    case 4:
      RenderFade(Param1, Param2);
      break;
    default:
      break;
  }
}

void TEffects::RenderWipe() {
  if (EffectSpan == 0) {
    EffectSpan = ScreenSettings.DesignHeight;
    EffectStart = FrameTick;
    return;
  }
  std::uint32_t p = Progress();
  if (p >= EffectSpan) {
    Finish();
    return;
  }
  auto* s = Sprites();
  if (!s) return;
  FullScreen(NextBackgroundTexture, kOpaque);
  const std::int32_t H = NextBackgroundTexture.Height;
  // The wipe uncovers the new picture from the bottom up, with one of its rows stretched over the
  // part still hidden. For a picture 512 high, a design height of 600 and p = 150, row is 512 -
  // 128 = 384, and the strip covers the top 450 design units.
  const std::int32_t row = H - N(static_cast<double>(H) * p / ScreenSettings.DesignHeight);
  RECT src{0, row - 1, NextBackgroundTexture.Width, row};
  s->DrawRectScaled(0, 0, static_cast<float>(N(ScreenSettings.DesignWidth * ScaleX)),
                    static_cast<float>(N((static_cast<double>(ScreenSettings.DesignHeight) - p) * ScaleY)), src,
                    NextBackgroundTexture, false, kOpaque);
}

void TEffects::RenderCrossFade() {
  if (EffectSpan == 0) {
    EffectSpan = 255;
    EffectStart = FrameTick;
    FullScreen(BackgroundTexture, kOpaque);
    Preview(kOpaque);
    return;
  }
  std::uint32_t p = Progress();
  if (p >= EffectSpan) {
    Finish();
    return;
  }
  FullScreen(NextBackgroundTexture, kOpaque);
  // The old picture thins out over the opaque new one; p is below 255 here, so the alpha cannot
  // underflow.
  FullScreen(BackgroundTexture, White(255 - p));
  Preview(White(255 - p));
}

void TEffects::RenderFade(std::uint8_t Limit, bool FadeOut) {
  if (EffectSpan == 0) {
    EffectSpan = 255;
    EffectStart = FrameTick;
    if (FadeOut) FullScreen(BackgroundTexture, kOpaque);
    return;
  }
  std::uint32_t p = Progress();
  if (p > Limit) {
    // Ends without Finish, since a fade has no incoming texture to take over.
    EffectType = 0;
    if (!FadeOut) FullScreen(BackgroundTexture, White(p));
    return;
  }
  FullScreen(BackgroundTexture, White(FadeOut ? 255 - p : p));
}

void TEffects::RenderSpin(std::uint8_t Corner, bool TurnOut, bool Fade) {
  if (EffectSpan == 0) {
    // Tenths of a degree for a quarter turn: p / 10 gives whole degrees from 0 to 89.
    EffectSpan = 900;
    EffectStart = FrameTick;
    FullScreen(BackgroundTexture, kOpaque);
    return;
  }
  std::uint32_t p = Progress();
  if (p >= EffectSpan) {
    Finish();
    return;
  }
  auto* s = Sprites();
  if (!s) return;
  const auto w = static_cast<std::uint16_t>(std::min<std::uint32_t>(Engine->Width, 65535));
  const auto h = static_cast<std::uint16_t>(std::min<std::uint32_t>(Engine->Height, 65535));
  std::uint16_t cx = 0, cy = 0;
  switch (Corner) {
    case 0: break;
    case 1: cy = h; break;
    case 2: cx = w; break;
    default: cx = w, cy = h; break;
  }
  // The factor maps 0..900 to 0..255, so p = 450 gives 127. Without Fade, a is 0 or 255 so that
  // the turning picture is opaque in both directions, because the TurnOut branch draws with 255 -
  // a.
  std::uint32_t a = Fade ? std::min<std::uint32_t>(255, static_cast<std::uint32_t>(N(p * 0.28333333))) : (TurnOut ? 0 : 255);
  if (TurnOut) {
    FullScreen(NextBackgroundTexture, kOpaque);
    RECT src{0, 0, BackgroundTexture.Width, BackgroundTexture.Height};
    s->DrawRectRotatedScaled(0, 0, w, h, src, BackgroundTexture, static_cast<float>(p / 10), cx, cy, 1, 0, false,
                             White(255 - a));
  } else {
    FullScreen(BackgroundTexture, kOpaque);
    RECT src{0, 0, NextBackgroundTexture.Width, NextBackgroundTexture.Height};
    // The new picture turns in over the old one, its angle falling from 90 to 1; Finish then puts
    // it in place.
    s->DrawRectRotatedScaled(0, 0, w, h, src, NextBackgroundTexture, static_cast<float>(90 - p / 10), cx, cy, 1, 0,
                             false, White(a));
  }
}
