// Full-screen pictures and the timed transitions between them: wipe, spin about a corner,
// cross-fade, and a fade of the current picture.
#pragma once
#include <cstdint>
#include <string>

#include "engine/u_texture.h"

class TEffects {
 public:
  std::uint8_t Sound = 0;  // the sound given with the last transition; the menus play it

  TEffects() = default;
  // Loads GRAPHICS\<Name> (GRAPHICS\DEFAULT.H4G when it is missing) as the next picture and
  // starts a transition of Type 1..3 to it; Type 0 changes the picture at once; Type 4 fades
  // the current picture. The picture already loaded is not loaded again unless Force.
  void StartTransition(const std::string& Name, std::uint8_t Type, std::uint32_t Duration, std::uint8_t Sound,
                       bool Force);
  // Draws this frame of the running transition.
  void Render(std::uint8_t Param1, bool Param2, bool Fade);
  void Finish();

 private:
  // Progress 0 .. EffectSpan over EffectDuration milliseconds since the first frame.
  std::uint32_t Progress() const;
  void RenderWipe();
  void RenderCrossFade();
  void RenderFade(std::uint8_t Limit, bool FadeOut);
  void RenderSpin(std::uint8_t Corner, bool TurnOut, bool Fade);
};

extern TEffects* Effects;
extern std::uint8_t EffectType;       // 0 none, 1 wipe, 2 spin, 3 cross-fade, 4 fade
extern std::uint32_t EffectStart;     // FrameTick of the transition's first frame
extern std::uint32_t EffectDuration;  // milliseconds
extern std::uint32_t EffectSpan;      // end of the progress count; 0 before the first frame
extern std::string BackgroundName;
extern TVXTexture BackgroundTexture;
extern TVXTexture NextBackgroundTexture;
// The level preview picture and its corner frame, drawn over the level menu's background.
extern TVXTexture TextureSlot1;
extern TVXTexture TextureSlot2;
// The ground texture of the loaded theme (TextureSlot1 and TextureSlot2, with the engine's
// pictures, hold its sockle and stone textures); the main menu's picture.
extern TVXTexture TextureSlot3;
// The transitions draw the level preview over the background: the menu sets it while the screen
// being left is the level and player menu.
extern bool TransitionShowsPreview;
