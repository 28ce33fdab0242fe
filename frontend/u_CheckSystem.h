// The checks start-up runs before and right after the engine starts, the list of usable display
// modes, the render target of the distortion pass and the camera aspect.
#pragma once
#include <cstdint>
#include <string>

#include "game/u_Variables.h"
#include "platform/d3d8/d3d8.h"
#include "platform/vcl/vcl_classes.h"

// Anti-aliasing types the device supports, indexed by the multisample type (1: any of 2..16).
struct TMultiSampleInfo {
  bool Fullscreen[17] = {};
  bool Windowed[17] = {};
  std::uint8_t Chosen = 0;   // in use; settings line 12
  std::uint8_t Pending = 0;  // being chosen on the setup screen
};

class TCheckSystem {
 public:
  TCheckSystem() = default;
  bool IsAlreadyRunning();
  void CheckDirectXVersion();
  bool HasSoundDevice();
  void BuildDisplayModeList(std::int32_t MinWidth, std::int32_t MinHeight, std::int32_t MaxWidth,
                            std::int32_t MaxHeight, std::int32_t MinBitsPerPixel, std::int32_t MaxBitsPerPixel,
                            bool FourToThreeOnly);
  bool CheckFileList(const std::string& FileName);
  void CheckMultiSampleTypes();
  void CreateRenderTarget(std::uint16_t Size);
  bool UpdateCameraAspect();
};

// A mode of the device's table as the list builder sees it.
struct TListedMode {
  std::uint32_t Width, Height;
  D3DFORMAT Format;
};

// The display-mode strings of a mode table: full-screen entries "BBWWWWHHHH<mode number>" in
// table order, each size and depth once, inside the limits; windowed entries "99WWWWHHHH" first,
// for the full-screen entries of the desktop's depth smaller than the screen.
void BuildModeStrings(const TListedMode* modes, int count, std::int32_t MinWidth, std::int32_t MinHeight,
                      std::int32_t MaxWidth, std::int32_t MaxHeight, std::int32_t MinBitsPerPixel,
                      std::int32_t MaxBitsPerPixel, bool FourToThreeOnly, std::uint16_t desktopBits,
                      std::uint32_t screenWidth, std::uint32_t screenHeight, TStringList& out);

extern TCheckSystem* CheckSystem;
extern TMultiSampleInfo MultiSample;
extern bool SoundAvailable;
extern TStringList* DisplayModes;
extern std::uint16_t DisplayModeIndex;
extern std::uint16_t DesktopBitsPerPixel;
extern bool UseDesktopAspect;
// The render target itself (RenderTargetTexture, RenderTargetSurface, RenderTargetDepth,
// RenderTargetReady) is one of the shared variables (game/u_Variables.h): the distortion pass
// draws into it.
