// Program-wide state that the engine's drawing reads (picture transitions, the software cursor)
// and the front end writes: the frame tick, the mouse, the chosen display mode with the design
// resolution of the 2-D layout, and the scale from design pixels to screen pixels.
#pragma once
#include <cstdint>

// The display mode chosen before the engine exists, and the design resolution of the 2-D layout.
struct TScreenSettings {
  std::uint16_t DesignWidth = 800;
  std::uint16_t DesignHeight = 600;
  std::uint16_t Width = 640;
  std::uint16_t Height = 480;
  std::uint8_t BitsPerPixel = 16;
  std::uint8_t Fullscreen = 1;
};

// Mouse position in client pixels, press edges and held flags of the three buttons, the cursor's
// hot spot and tint.
struct TMouseState {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::int8_t HotSpotX = 0;
  std::int8_t HotSpotY = 0;
  bool LeftClicked = false;
  bool MiddleClicked = false;
  bool RightClicked = false;
  bool LeftDown = false;
  bool MiddleDown = false;
  bool RightDown = false;
  std::uint32_t Tint = 0xFFFFFFFFu;
};

extern std::uint32_t FrameTick;  // ms tick taken once at the start of every frame
extern TScreenSettings ScreenSettings;
extern TMouseState Mouse;
extern float ScaleX;  // screen pixels per design pixel
extern float ScaleY;
