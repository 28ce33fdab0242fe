// The variables the whole game shares: the loaded level (the record Level and the level
// variables beside it) and the language.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/u_SharedState.h"
#include "engine/u_texture.h"
#include "ui/u_Menu.h"
#include "platform/d3d8/d3d8.h"
#include "platform/d3dx8/d3dx8math.h"
#include "platform/vcl/vcl_classes.h"

// Highest number of stone kinds a level may have, and the length of the stone list.
constexpr int MAX_KINDS = 15;
constexpr int MAX_STONES = 255;

// The level record. Arrays indexed by kind run 1..15 (index 0 is unused).
struct TLevel {
  std::string Title;  // in the current language
  std::string TextureTheme;
  std::string StoneTexture;
  std::string SphereTexture;
  std::string AddOnSet;
  std::string SockleName;
  std::string GroundName;
  std::string SoundSet;
  std::string MusicName;
  std::string SkyPicture;
  std::string SkyBoxName;
  std::string ModelTexture;
  std::uint8_t AddOnCount = 0;  // add-on meshes the theme load found (0..3)
  std::uint8_t KindCount = 0;   // N, 1..15
  std::int16_t StartPoints = 0;
  std::int16_t NextStoneDelay = 0;  // ms after a drop before the next stone may come
  std::int16_t StoneLimit = 0;      // negative: shown as a count of remaining stones
  std::int8_t BigHint = 0;          // big-hint page before the level, 0 = none
  std::int8_t MouseSignX = 0;
  std::int8_t MouseSignY = 0;
  std::int8_t ModelOffset[3] = {0, 0, 0};
  float SkySpin[3] = {0, 0, 0};      // radians per second about X, Y, Z
  float SkyRotation[3] = {0, 0, 0};  // radians about X, Y, Z
  float Gravity = 0;
  float SpeedLimit = 0;
  float NextStoneCalmSpeed = 0;
  // The goals. A minimum goal is active when MinLeft < -0.5, MinRight > 0.5, MinHeight > 0.5.
  float MinLeft = 0;
  float MinRight = 0;
  float MinHeight = 0;
  float MaxLeft = 0;
  float MaxRight = 0;
  float MaxHeight = 0;
  float StableViewDistance = 0;
  std::string MeshLetters;  // character 1: stone mesh variant, 2: second mesh variant
  std::uint8_t KindRed[MAX_KINDS + 1] = {};
  std::uint8_t KindGreen[MAX_KINDS + 1] = {};
  std::uint8_t KindBlue[MAX_KINDS + 1] = {};
  std::int8_t DropPoints[MAX_KINDS + 1] = {};
  std::int8_t TiltPoints[MAX_KINDS + 1] = {};
  std::uint8_t KindShape[MAX_KINDS + 1] = {};  // names the kind's collision file and meshes
  std::uint8_t MaterialColor[3] = {0, 0, 0};
  std::uint8_t StoneCount = 0;  // entries of the stone list
  std::uint8_t RequiredStones = 0;
  bool ExchangeAllowed = false;
  bool UpsideDown = false;
  bool NoRepeat = false;
  bool IsTemplateLevel = false;
  float LightPosition[3] = {0, 0, 0};
  float LightTurnSpeed = 0;  // radians per second about Y
  // Kept with the level by the record code and the play state.
  std::int16_t Number = 0;  // the current level
  std::uint8_t LastNumber = 0;
  std::int8_t FirstNumber = 0;
  bool HasSilhouette = false;
  bool ShowModelTower = false;
  std::uint8_t ShapeRanks[MAX_KINDS + 1] = {};
};

struct TLevelLight {
  float Direction2[3] = {0, 0, 0};
  float Direction[3] = {0, 0, 0};
  float Ambient[4] = {0, 0, 0, 0};  // red, green, blue, alpha (the file sets no alpha)
  float Diffuse[4] = {0, 0, 0, 0};
};

// One add-on's event line as the level file gives it.
struct TAddOnEvent {
  std::int32_t StrengthBase = 0;
  std::int32_t StrengthRange = 0;
  std::int32_t PauseBase = 0;
  std::int32_t PauseRange = 0;
  bool CastsShadow = false;
  std::uint8_t EventMode = 255;  // 255 no events, 0 looping, 1 once per event
};

// Values of the level file that the loader hands on to the physics, the engine and the
// tutorial rather than keeping them as level parameters.
struct TLevelFileValues {
  // Static friction, kinetic friction, elasticity, softness of the pairs stone-stone,
  // ground-stone and sockle-stone, in file order.
  float MaterialPairs[12] = {};
  float SockleMass = 0;
  float FogStart = 0;
  float FogEnd = 0;
  std::uint32_t ClearColor = 0;  // frame clear colour and fog colour, 0x00RRGGBB
  std::int8_t ResumeStep = 0;    // the tutorial step a restart after a failure resumes
  TAddOnEvent AddOnEvents[4];    // 1..3
  std::uint8_t AddOnEventLines = 0;  // event lines the file holds (at most 3 are read)
};

// Everything one level file sets. The game keeps exactly one, LevelParams; the names below
// refer into it. A load parses into a copy and replaces LevelParams only when the whole file
// has been read.
struct TLevelParams {
  TLevel Level;
  float KindMass[MAX_KINDS + 1] = {};  // also the kind's three moments of inertia
  std::uint8_t KindSymmetry[MAX_KINDS + 1] = {};
  std::int8_t KindPreviewAngle[MAX_KINDS + 1] = {};
  std::int8_t StoneSequence[MAX_STONES + 1] = {};  // kinds 1..N, 0 ends the list
  std::int8_t StoneSequenceCopy[MAX_STONES + 1] = {};
  std::uint8_t StoneListMarker = 0;  // ascending levels: position of the repeated stone, 0 none
  float SwingAmplitude = 0;
  std::int32_t SwingSpeedX = 0;  // degrees per second
  std::int32_t SwingSpeedY = 0;
  bool SphereMapStones = false;
  std::uint8_t DistortionDepth = 0;
  float DistortionStrength = 0;
  float DistortionCameraZ = 0;
  bool DistortSky = false;
  bool DistortGround = false;
  bool DistortAddOns = false;
  bool DistortSockle = false;
  bool DistortionOn = false;
  bool RandomFailureMessage = false;
  std::uint8_t ShadowAlpha = 0;
  float ShadowAlphaFactor = 0;
  std::uint8_t PreviewPicture = 0;
  bool LevelFog = false;
  bool SkyBoxOn = false;
  bool SkyPictureOn = false;
  bool AscendingMode = false;
  bool ComixMode = false;
  TStringList LevelMessages;  // start, then solved, then failure messages
  std::uint8_t MessageCounts[3] = {0, 0, 0};
  std::uint8_t PreviewColor[3] = {0, 0, 0};
  std::uint8_t PreviewCount = 0;
  std::int32_t HudColors[5] = {};  // 1..4, 0x00RRGGBB
  TLevelLight LevelLight;
  std::uint8_t ModelColor[3] = {0, 0, 0};
  std::uint8_t ModelAlpha = 0;
  bool ModelTextured = false;
  bool ModelOneColor = false;
  bool ModelExtraLight = false;
  bool ModelShowFlag = false;
  bool SilhouetteExtraLight = false;
  bool SilhouetteAlways = false;
  bool SilhouetteFlatModel = false;
  bool SilhouetteMarkValue = false;
  float SilhouetteCellScale = 0;
  bool RecordGhost = false;
  bool ModelMatchCheck = false;
  std::uint16_t ModelMatchFactor = 0;
  std::uint8_t SwapPercent = 0;
  float WobbleParams[9] = {};  // 1..8
  bool WobblePlaced = false;
  bool WobbleModel = false;
  float CameraDistance = 0;
  float CameraSavedDistance = 0;
  TD3DXVector3 CameraFocus{0, 0, 0};
  TD3DXVector3 CameraFocusTarget{0, 0, 0};
  std::uint16_t OverlayPulseSpeed = 0;
  bool OverlayOn = false;
  bool MusicChanged = false;  // the level's music differs from the last level's
  TLevelFileValues File;
};

extern TLevelParams LevelParams;

inline TLevel& Level = LevelParams.Level;
inline auto& KindMass = LevelParams.KindMass;
inline auto& KindSymmetry = LevelParams.KindSymmetry;
inline auto& KindPreviewAngle = LevelParams.KindPreviewAngle;
inline auto& StoneSequence = LevelParams.StoneSequence;
inline auto& StoneSequenceCopy = LevelParams.StoneSequenceCopy;
inline auto& StoneListMarker = LevelParams.StoneListMarker;
inline auto& SwingAmplitude = LevelParams.SwingAmplitude;
inline auto& SwingSpeedX = LevelParams.SwingSpeedX;
inline auto& SwingSpeedY = LevelParams.SwingSpeedY;
inline auto& SphereMapStones = LevelParams.SphereMapStones;
inline auto& DistortionDepth = LevelParams.DistortionDepth;
inline auto& DistortionStrength = LevelParams.DistortionStrength;
inline auto& DistortionCameraZ = LevelParams.DistortionCameraZ;
inline auto& DistortSky = LevelParams.DistortSky;
inline auto& DistortGround = LevelParams.DistortGround;
inline auto& DistortAddOns = LevelParams.DistortAddOns;
inline auto& DistortSockle = LevelParams.DistortSockle;
inline auto& DistortionOn = LevelParams.DistortionOn;
inline auto& RandomFailureMessage = LevelParams.RandomFailureMessage;
inline auto& ShadowAlpha = LevelParams.ShadowAlpha;
inline auto& ShadowAlphaFactor = LevelParams.ShadowAlphaFactor;
inline auto& PreviewPicture = LevelParams.PreviewPicture;
inline auto& LevelFog = LevelParams.LevelFog;
inline auto& SkyBoxOn = LevelParams.SkyBoxOn;
inline auto& SkyPictureOn = LevelParams.SkyPictureOn;
inline auto& AscendingMode = LevelParams.AscendingMode;
inline auto& ComixMode = LevelParams.ComixMode;
inline auto& LevelMessages = LevelParams.LevelMessages;
inline auto& MessageCounts = LevelParams.MessageCounts;
inline auto& PreviewColor = LevelParams.PreviewColor;
inline auto& PreviewCount = LevelParams.PreviewCount;
inline auto& HudColors = LevelParams.HudColors;
inline auto& LevelLight = LevelParams.LevelLight;
inline auto& ModelColor = LevelParams.ModelColor;
inline auto& ModelAlpha = LevelParams.ModelAlpha;
inline auto& ModelTextured = LevelParams.ModelTextured;
inline auto& ModelOneColor = LevelParams.ModelOneColor;
inline auto& ModelExtraLight = LevelParams.ModelExtraLight;
inline auto& ModelShowFlag = LevelParams.ModelShowFlag;
inline auto& SilhouetteExtraLight = LevelParams.SilhouetteExtraLight;
inline auto& SilhouetteAlways = LevelParams.SilhouetteAlways;
inline auto& SilhouetteFlatModel = LevelParams.SilhouetteFlatModel;
inline auto& SilhouetteMarkValue = LevelParams.SilhouetteMarkValue;
inline auto& SilhouetteCellScale = LevelParams.SilhouetteCellScale;
inline auto& RecordGhost = LevelParams.RecordGhost;
inline auto& ModelMatchCheck = LevelParams.ModelMatchCheck;
inline auto& ModelMatchFactor = LevelParams.ModelMatchFactor;
inline auto& SwapPercent = LevelParams.SwapPercent;
inline auto& WobbleParams = LevelParams.WobbleParams;
inline auto& WobblePlaced = LevelParams.WobblePlaced;
inline auto& WobbleModel = LevelParams.WobbleModel;
inline auto& CameraDistance = LevelParams.CameraDistance;
inline auto& CameraSavedDistance = LevelParams.CameraSavedDistance;
inline auto& CameraFocus = LevelParams.CameraFocus;
inline auto& CameraFocusTarget = LevelParams.CameraFocusTarget;
inline auto& OverlayPulseSpeed = LevelParams.OverlayPulseSpeed;
inline auto& OverlayOn = LevelParams.OverlayOn;
inline auto& MusicChanged = LevelParams.MusicChanged;

// 0 English, 1 German.
extern std::uint8_t Language;

// ---- Program-wide state shared by the front end and the game play ----

class TVariables {};

extern TVariables* Variables;
extern std::uint8_t GameState;        // what the frame dispatch runs (GS_ values)

// The game states of the frame dispatch.
constexpr std::uint8_t GS_LOAD_START = 0;      // the loading sequence, first frame
constexpr std::uint8_t GS_LOADING = 1;         // the loading sequence
constexpr std::uint8_t GS_MENU = 10;           // the menus
constexpr std::uint8_t GS_PLAY = 20;           // a level is played
constexpr std::uint8_t GS_BIG_HINT = 25;       // a big hint page before the level
constexpr std::uint8_t GS_LEVEL_FADE_OUT = 30; // level change: the old level fades out
constexpr std::uint8_t GS_LEVEL_LOAD = 35;     // level change: the next level loads and starts
constexpr std::uint8_t GS_LEVEL_FADE_IN = 40;  // level change: the new level fades in
constexpr std::uint8_t GS_ENTER_GAME = 50;     // the menu fades to black before a game
constexpr std::uint8_t GS_LEAVE_FADE_OUT = 60; // leaving the game: the level fades out
constexpr std::uint8_t GS_LEAVE_MENU = 65;     // leaving the game: the end menu is chosen
constexpr std::uint8_t GS_LEAVE_FADE_IN = 70;  // leaving the game: the end menu fades in
constexpr std::uint8_t GS_EXIT = 250;          // the exit sequence
extern bool SlowFrame;                // the smoothed frame time is above SlowFrameTime
extern float SlowFrameTime;
extern std::uint8_t QuitRequested;    // 1 ends the program at the end of the frame
extern bool ClosedByWindow;           // the exit sequence began with the window's close request
extern std::uint32_t ScreenDeadline;  // end of the current timed screen
extern std::string ProgramTitle;      // "SKELVANE": names the player-settings file
extern std::uint16_t DesktopWidth;
extern std::uint16_t DesktopHeight;
extern TStringList* Levelsets;        // upper-case names of the folders under DATAS\LEVELS
extern bool ShadowsSupported;
extern bool ShadowsOn;
// The longest player name the name entry takes; a name read from a file is cut to it.
constexpr std::size_t MAX_PLAYER_NAME = 15;
extern std::string PlayerName;        // at most MAX_PLAYER_NAME characters (Windows-1252)
extern std::string PlayerNameBackup;
extern bool NameEntryActive;
extern std::uint8_t PreviousMenu;
extern bool SoundOn;
extern std::uint8_t MusicChoice;
extern std::uint8_t ActiveMusicChoice;  // the music actually playing, 0 none
extern std::int8_t BrightnessStep;

// The off-screen target of the distortion pass exists (made by the start-up checks after every
// reset, released before every reset with the targets the pass saved).
extern bool RenderTargetReady;
extern IDirect3DTexture8* RenderTargetTexture;
extern IDirect3DSurface8* RenderTargetSurface;  // level 0 of RenderTargetTexture
extern IDirect3DSurface8* RenderTargetDepth;    // its depth-stencil surface, 512 x 512
extern IDirect3DSurface8* SavedRenderTarget;    // the targets the distortion pass returns to
extern IDirect3DSurface8* SavedDepthSurface;
// Sound-effect files found at start-up: S0 .. S(SoundCount - 1) are in sound slots 2 ..
// SoundCount + 1.
extern std::uint8_t SoundCount;
