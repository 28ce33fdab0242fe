/*
 * Defines the program-wide variables with their starting values; the header's level names refer
 * into LevelParams, so assigning to it changes them all.
 */
#include "game/u_Variables.h"

TLevelParams LevelParams;
std::uint8_t Language = 0;

TVariables* Variables = nullptr;
// Equals GS_LOAD_START, so dispatch starts with the loading sequence.
std::uint8_t GameState = 0;
bool SlowFrame = false;
// Seconds, about 66.7 ms: slow means under 15 frames per second.
float SlowFrameTime = 1.0f / 15.0f;
std::uint8_t QuitRequested = 0;
bool ClosedByWindow = false;
std::uint32_t ScreenDeadline = 0;
std::string ProgramTitle = "SKELVANE";
std::uint16_t DesktopWidth = 0;
std::uint16_t DesktopHeight = 0;
TStringList* Levelsets = nullptr;
bool ShadowsSupported = true;
bool ShadowsOn = true;
std::string PlayerName;
std::string PlayerNameBackup;
bool NameEntryActive = false;
std::uint8_t PreviousMenu = 0;
bool SoundOn = false;
std::uint8_t MusicChoice = 0;
std::uint8_t ActiveMusicChoice = 0;
std::int8_t BrightnessStep = 0;
// False while the surfaces below are still null at start.
bool RenderTargetReady = false;
IDirect3DTexture8* RenderTargetTexture = nullptr;
IDirect3DSurface8* RenderTargetSurface = nullptr;
IDirect3DSurface8* RenderTargetDepth = nullptr;
IDirect3DSurface8* SavedRenderTarget = nullptr;
IDirect3DSurface8* SavedDepthSurface = nullptr;
std::uint8_t SoundCount = 0;
