// The game object and its unit-level state: reading level files into the level parameters.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <memory>
#include <vector>

#include "engine/u_texture.h"
#include "game/u_Variables.h"
#include "platform/dinput8/dinput8.h"
#include "physics/u_krBody.h"
#include "physics/u_krMaterial.h"
#include "physics/u_krWorld.h"
#include "physics/u_wkEvent.h"
#include "physics/u_zxEvents.h"
#include "engine/u_texture.h"
#include "engine/u_vxmodel.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_classes.h"

class TVXModel;
class TShadowVolume;

// The outline grid of a silhouette level, columns -15..15 and rows -2..50.
constexpr int GRID_MIN_COLUMN = -15, GRID_MAX_COLUMN = 15, GRID_MIN_ROW = -2, GRID_MAX_ROW = 50;
constexpr int GRID_COLUMNS = GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1, GRID_ROWS = GRID_MAX_ROW - GRID_MIN_ROW + 1;
// Event modes of an add-on.
constexpr std::uint8_t ADDON_LOOP = 0;     // the animation loops
constexpr std::uint8_t ADDON_EVENT = 1;    // the animation plays once per event, with a pause between
constexpr std::uint8_t ADDON_STILL = 255;  // no animation

// One animated add-on object of the theme (AddOns[1..3]).
struct TAddOn {
  bool HasPicture = false;
  bool CastsShadow = false;
  TShadowVolume* ShadowVolume = nullptr;
  TVXModel* Model = nullptr;
  std::int32_t StrengthBase = 0;
  std::int32_t StrengthRange = 0;
  std::int32_t PauseBase = 0;
  std::int32_t PauseRange = 0;
  std::uint8_t EventMode = 255;  // 255 no animation, 0 loops, 1 once per event
  float Strength = 0;            // frames per second
  float Phase = 0;               // animation frame, 0..100
  std::uint64_t NextEventTick = 0;
};

struct TTutorialState {
  bool Active = false;
  bool HasScript = false;
  bool BackspaceHeld = false;
  std::uint8_t PlacedAtStep = 0;
  std::uint8_t MessageIndex = 0;
  TStringList Script;
  std::int32_t WaitCode = 0;
  std::int8_t Step = 0;
  std::int8_t ResumeStep = 0;
  std::uint64_t StepStartTick = 0;
};

extern TAddOn AddOns[4];  // 1..3
extern TTutorialState Tutorial;
// Why the last tutorial step could not be read; the tutorial then ends.
extern std::string TutorialError;

// Wait codes of a tutorial step that are not a time in milliseconds (other negative codes wait
// for Enter or Backspace only).
constexpr std::int32_t TUTORIAL_WAIT_READING = 999;  // a time: the reading time of the step's message
constexpr std::int32_t TUTORIAL_WAIT_TILTED = 0;     // the held stone was turned tilted
constexpr std::int32_t TUTORIAL_WAIT_TAB = -9;       // while TAB is down
constexpr std::int32_t TUTORIAL_WAIT_SPACE = -32;    // while Space is down
constexpr std::int32_t TUTORIAL_WAIT_CONTACT = -256; // the held stone touched the tower or the sockle
constexpr std::int32_t TUTORIAL_WAIT_DROP = -257;    // one more stone was placed

// A level file that does not have the expected form. Line is the 0-based index of the
// offending line (the message names it as a 1-based line number, as an editor shows it).
class ELevelFormatError : public EReadError {
 public:
  ELevelFormatError(const std::string& fileName, std::int64_t line, const std::string& problem);
  std::string FileName;
  std::int64_t Line;
};

// What the parse needs to know besides the file: the level's number, the language whose
// title is read, the level's best score (a level with a best score skips its big hint) and
// the stone count of its record tower (an ascending level's list grows past it).
struct TLevelLoadContext {
  std::int16_t Number = 0;
  std::uint8_t Language = 0;
  std::uint16_t BestScore = 0;
  std::uint8_t BestStoneCount = 0;
};

// The typed readers of level lines besides the integers (the run-time's TryStrToInt64 on the
// line as it stands). Floats: "." as the decimal separator whatever the locale, no infinities
// or NaN, within the 32-bit range. Booleans: "True" or "False" in any case, or a number (0
// False, anything else True). No blanks are allowed; the line reader trims blanks and tabs
// around floats and booleans.
bool ReadLevelFloat(const std::string& text, float& value);
bool ReadLevelBool(const std::string& text, bool& value);

// Parses the lines of a level file into Params, which holds the current level on entry, so
// that every parameter the file does not set keeps its value. Raises ELevelFormatError; Params
// is then partly written and must be thrown away.
void ParseLevelLines(const TStringList& Lines, const std::string& FileName, const TLevelLoadContext& Context,
                     TLevelParams& Params);

// ---------------------------------------------------------------------------------------------
// What the play rules need of a mesh: the vertices of its first sub-object, each transformed by
// that sub-object's world matrix at the identity model matrix. The theme load fills them from
// the bounds mesh of every kind and from the sockle mesh; moving the mesh by a model matrix M
// moves every such vertex by M.
struct TMeshBounds {
  std::vector<TD3DXVector3> Vertices;

  // The lowest / highest y of the vertices moved by Matrix, starting from Start.
  float LowestY(const TD3DXMatrix& Matrix, float Start = 50000.0f) const;
  float HighestY(const TD3DXMatrix& Matrix, float Start = -50000.0f) const;
};

extern TMeshBounds StoneBounds[MAX_KINDS + 1];  // 1..KindCount, by kind
extern TMeshBounds SockleBounds;

// ---------------------------------------------------------------------------------------------
// The play state: one attempt at the level. StartLevel resets it.

// Sequence and counters.
extern std::int32_t PlacedCount;  // stones dropped; the held (or next) stone is StoneSequence[PlacedCount + 1]
extern std::int16_t Points;
extern std::int16_t TiltBonus;
extern std::uint8_t TopStoneIndex;  // placed stone holding the highest vertex, 0 none; kept across attempts
extern float TowerHeight, TowerLeft, TowerRight;
extern float MaxStoneSpeed;

// Bodies and matrices.
extern std::unique_ptr<TKRBody> StoneBodies[MAX_STONES + 1];  // 1..255, the dropped stones
extern TD3DXMatrix StoneMatrices[MAX_STONES + 1];
extern std::unique_ptr<TZXFollowTarget> HeldStoneFollower;
extern std::unique_ptr<TKRBody> HeldStoneBody;
extern TD3DXMatrix HeldStoneTarget;  // where the held stone is pulled to
extern TD3DXMatrix HeldStoneMatrix;  // spawn matrix of the next stone; the held body's matrix of the last frame
extern float HeldMinX, HeldMaxX, HeldTopY;

// Flow of stones.
extern float NextStoneFade;  // -100 after a drop, rising by 800 per second; a stone is held from 255 on
extern std::uint64_t NextStoneTime;  // tick of the last drop + the level's next-stone delay
extern bool NextStoneAllowed;        // the last dropped stone has settled
extern bool DropArmed;               // a drop may happen
extern float SettleTime;             // seconds the last dropped stone has moved slowly
extern bool ExchangeLatch;           // an exchange was made during the current press of TAB
extern bool TurnedTilted;
extern bool TurnLock;
extern bool MoveEnabled, TurnEnabled;

// Rules and outcome.
extern bool TowerCandidate, SteadyTower;
extern float CandidateTime, StableTime, OutOfStonesTime;
extern bool MinGoalMissing, MaxGoalViolated;
extern float MaxGoalViolationTime, GoalMarkerY;
extern bool LevelSolved, NewRecord;
extern std::uint8_t FailedStone;  // 0 while the attempt runs; the stone that failed it, 255 none
extern std::uint8_t FailReason;   // 255 chosen by the message; 0 ground; 9 sank; 10 order or outline
extern std::uint64_t FailTime;
extern std::uint64_t LevelEndTime;  // 0 = no end delay

// Silhouette and model tower.
extern bool ShowSilhouette;
extern bool StoneOutsideSilhouette;
extern float ModelMatchScore;
extern bool ModelStoneFree[MAX_STONES + 1];
extern float ModelMatchOffsetX, ModelMatchOffsetZ;

// The model tower of a template level (read with the level's record).
extern std::uint8_t ModelStoneCount;
extern std::int8_t ModelStoneKinds[MAX_STONES + 1];
extern TD3DXMatrix ModelStoneMatrices[MAX_STONES + 1];
extern TD3DXMatrix ModelSockleMatrix;

// Set by the level start for the camera, the head-up display and the level's end.
extern bool FireworkOn, LevelsetSolved, ReplayRequested, ReplayNewRecord, FailZoomOut, CameraIntro;
extern std::uint64_t ShakeDeadline, PanelDeadline;
extern float ShakeX, ShakeY, CameraSpeedX, CameraSpeedY, FireworkRadius, PanelFade;
extern float CameraPitch, CameraYaw;
extern std::uint8_t MessageDue;
// The level's sound set brings its own level loop (sound slot 14).
extern bool OwnLoopSound;

// ---------------------------------------------------------------------------------------------
// The level flow (u_MainGame_Flow.cpp).
extern float ScreenFade;  // alpha 0..255 of the black overlay of states 30 to 70
extern bool RestartRequested;   // R while playing: the same level again, without a theme load
extern bool ManualBeforeStart;  // the manual is shown before the game starts (the menu's start action)
extern bool ShowFps;            // Shift+I: the frame rate is shown

// Camera, light and scene motion (u_MainGame_Camera.cpp). The level file's camera values
// (CameraDistance, CameraSavedDistance, CameraFocus, CameraFocusTarget) live with the level.
extern TD3DXMatrix CameraMatrix;  // its translation row is the eye
extern float OverlayBlend;        // -255..255, the overlay's alpha is its absolute value

// Silhouette and model-tower checks (u_MainGame_Silhouette.cpp).
struct TSilhouetteShape {
  std::uint8_t CellCount = 0;  // cells per orientation, 0..30
  float HalfX[4] = {}, HalfY[4] = {};
  std::int8_t CellX[4][31] = {}, CellY[4][31] = {};  // [orientation][1..CellCount]
};
constexpr int MAX_SILHOUETTE_CELLS = 30;
extern TSilhouetteShape SilhouetteStones[MAX_KINDS + 1];  // by shape id 1..15
extern bool CoverageGrid[GRID_COLUMNS][GRID_ROWS];     // the cells the tower covers
inline bool& CoverageCell(int x, int y) { return CoverageGrid[x - GRID_MIN_COLUMN][y - GRID_MIN_ROW]; }
extern float OrientationCos, OrientationSin;  // cos and sin of 45 degrees
extern float ModelDistanceTolerance, ModelAngleTolerance;
// Why the last StSil.txt read failed; empty when it went through.
extern std::string SilhouetteLoadError;

// Head-up display and in-game messages (u_MainGame_Hud.cpp).
struct TPanelLayout {
  std::uint16_t PanelX = 0, PanelY = 0;
  std::uint16_t PanelLeft[4] = {}, PanelTop[4] = {}, PanelRight[4] = {}, PanelBottom[4] = {};
  std::int16_t MessageY[4] = {};      // 1..3
  std::int16_t MessageX[2][4] = {};   // [layout][1..3]
  std::uint16_t BoxLeft[2] = {}, BoxTop[2] = {}, BoxRight[2] = {}, BoxBottom[2] = {};
  std::uint16_t BoxX[2] = {}, BoxY[2] = {};
};
extern TPanelLayout PanelLayout;
// Why the last panel layout read failed (the layout then stays as it was); empty after a good one.
extern std::string PanelLayoutError;
extern std::uint8_t MessageLayout;     // 0 or 1
extern std::uint8_t MessageLineCount;  // 0..3
extern std::string MessageTexts[4];    // 1..3

// Big hint pages (u_MainGame_BigHint.cpp).
extern TVXTexture BigHintTexture;

// ---------------------------------------------------------------------------------------------
// The held stone's swing, the tower's rules and the tables they read.

// Swing of the held stone: angles in degrees and the offsets they give; kept across levels.
extern float SwingAngleX, SwingAngleY, SwingOffsetX, SwingOffsetY;

// The highest level the player may choose.
extern std::uint8_t HighestUnlockedLevel;
// A model tower matches while its rating stays at or below this.
extern std::uint16_t ModelMatchLimit;
// Per stone position: the wobble transform put before the stone's matrix while WobblePlaced.
extern TD3DXMatrix WobbleMatrices[MAX_STONES + 1];

// The theme's models and textures the stones and goal markers are drawn with (nil: not drawn)
// are declared with the theme below.

// ---------------------------------------------------------------------------------------------
// Game physics.
extern std::unique_ptr<TKRWorld> PhysicsWorld;
extern std::unique_ptr<TZXBodyEvent> GravityEvent;
extern std::unique_ptr<TKRMaterial> GroundMaterial, SockleMaterial, StoneMaterial;
extern std::unique_ptr<TWKEvent> StoneContactEvent, GroundContactEvent;
extern std::unique_ptr<TKRCollision> KindCollisions[MAX_KINDS + 1];  // 1..15
extern std::unique_ptr<TKRBody> SockleBody, GroundBody;
extern TKRVector ZeroVector;

// Sound slots the play uses.
constexpr std::int32_t SOUND_SOLVED = 5, SOUND_DROP = 6, SOUND_GROUND_FAIL = 7, SOUND_STABILITY_LOOP = 8,
                       SOUND_TOUCH_DROP = 9, SOUND_NEW_RECORD = 10, SOUND_LEVEL_START = 11, SOUND_NEXT_STONE = 12,
                       SOUND_WARNING = 13, SOUND_LEVEL_LOOP = 14, SOUND_EXCHANGE = 15, SOUND_MESSAGE = 15, SOUND_EXCHANGE_REFUSED = 16,
                       SOUND_FAIL = 17;


class TMainGame {
 public:
  // ---- level start and the stone sequence ----
  // Resets the play state for a new attempt, builds the stone sequence, spawns and creates the
  // first held stone and starts the level sounds.
  void StartLevel();
  // The sequence of stones of this attempt (StoneSequence), from the listed stones, the model
  // tower of a template level or random kinds.
  void BuildStoneSequence();
  // HeldStoneMatrix for the first stone of an attempt.
  void InitSpawnPosition();
  // HeldStoneMatrix for the stone at PlacedCount + 1; KeepPosition keeps the current x and z.
  void ComputeNextSpawn(bool KeepPosition);

  // ---- game physics ----
  // Once at start-up: the world, gravity, the three material groups, the contact watchers.
  void CreatePhysicsWorld();
  // At shutdown: every body, shape, event and material, then the world.
  void FreePhysicsWorld();
  void CreateHeldStone();
  void DropStone();
  void WaitStoneSettled();
  void ExchangeStone();

  // ---- moving and turning the held stone ----
  // Once a scene frame while the attempt runs: the held stone's target follows the mouse
  // within the play area and the swing, turns with the buttons; its extent is measured; the
  // next stone fades in and becomes a body; the fading or held stone is drawn.
  void UpdateHeldStone();

  // ---- tower measurement, goals and failures ----
  // Measures the placed stones (height, left, right, top stone, tilt bonus), fails the attempt
  // on a ground contact, a sunk stone, a long calm violation or a broken ascending order, and
  // draws the stones.
  void DrawPlacedStones();
  // Which minimum goals are missed and maximum goals exceeded; the markers; the violation timer.
  void DrawGoalMarkers();
  // Fails the attempt; Stone is the stone that caused it, or 255.
  void SetGameOver(std::uint8_t Stone);
  void ClearContactMarker();

  // ---- stability, success and score ----
  // Once a playing frame after the goal markers while the attempt runs.
  void UpdateStability();
  // Copies the placed stones into the model tower.
  void StoreTowerAsTemplate();
  // The outline and model-tower tests of template levels, built with their own unit.
  void CheckSilhouetteCoverage();
  void RateModelMatch();

  // ---- the rest of the level start, built with their own units ----
  void SetOverlayStage(bool On);
  void StartLevelMusic();
  void UpdateUnlockedLevel();
  void LoadTutorialStep(std::int8_t Step);
  void UpdateHudTexts(std::uint8_t Mode);

  // Reads the level file (a logical path such as "LEVELS\STANDARD\3.LVL") through the cipher
  // into a copy of the level parameters and, when the whole file parsed, makes it the loaded
  // level: LevelParams, the add-ons' event values and the tutorial's resume step. On any error
  // (EFOpenError, ELevelFormatError) the loaded level stays exactly as it was.
  // The engine side (fog, clear colour, light, camera up vector, sky box reset, add-on event
  // rolls) and the physics side are applied by the caller from LevelParams.File afterwards.
  void ReadLevelFile(const std::string& FileName, const TLevelLoadContext& Context);

  // ---- records, level range and player settings ----
  void SaveRecord();
  void LoadBests();
  void LoadRecordTower();
  void ScanLevels();
  std::int16_t StepLevelNumber(bool Forward);
  // A levelset without a level is never the current one. After ScanLevels: whether the current
  // set holds a level, and the level it starts at (level 1 when it has one, else its lowest).
  bool CurrentSetHasLevels();
  std::int16_t FirstLevelOfSet();
  // Makes the first levelset that holds a level the current one, scanned, at its first level;
  // false (the first set scanned, the level number unchanged) when no set holds a level.
  bool SelectFirstLevelset();
  void LoadSettings();
  void SaveSettings();

  // ---- playing states and level flow ----
  // The menu's start of a game: the first full load of the chosen level, then state 50.
  void StartGame();
  // Ends the attempt after the end delay or on R: state 30 or 60.
  void EndLevel();
  // The in-game keys of states 20, 30 to 40 and 50, each frame.
  void HandleGameKeys();
  // The background transition to the in-between picture (the menu background loader, states
  // 50 to 70).
  void SetBackPicture();
  // One-time defaults of the game play (the loading sequence).
  void Init();
  // Frames of the playing states.
  void FramePlay();
  void FrameBigHint();
  void FrameLevelChange();
  void FrameEnterGame();
  void FrameLeaveGame();
  // Writes the player settings file at shutdown.
  void Finish();

  // ---- level loading ----
  // Loads level Level.Number of the levelset Levelsets[LevelsetIndex]. A missing level file
  // changes nothing. A preview load reads the file (with its tutorial script) and applies fog,
  // light, camera up vector and, with OnlyDefaultGraphics, the default look; a full load also
  // rebuilds the material pairs, the ground and sockle bodies, the stone shapes, the gravity and
  // the level's sounds. When the file does not parse, or a stone shape or a default ground,
  // sockle or sound file is missing or unreadable, the loaded level stays exactly as it was
  // (parameters, number, bodies, shapes and sounds) and LevelLoadError says why; it is empty
  // after a load that went through.
  void LoadLevel(bool PreviewOnly);
  // The fixed default look in place of the level's own.
  void ApplyDefaultGraphics();
  // The number of the level whose file this game read last: a failed load goes back to it.
  std::optional<std::int16_t> LoadedLevelNumber;
  // Set by a full load, cleared by the level start: the first attempt at a loaded level spawns
  // its first stone over the sockle, also on an ascending level, whose later attempts keep the
  // spawn point of the attempt before.
  bool SpawnPointDue = false;

  // ---- theme loading ----
  // The look of the loaded level: the mesh part (Meshes) and the texture part (Textures), each
  // with its fixed assets when Fixed is set. The mesh part must run before the texture part of
  // the same level. A missing default file or a file that cannot be read raises EFOpenError or
  // EReadError naming it.
  void LoadTheme(bool Textures, bool Meshes, bool Fixed);

  // ---- environment passes ----
  void DrawSkyBox();
  // Renders the chosen parts of the environment into the distortion target and restores the
  // back buffer.
  void RenderDistortionTexture();
  // Sky picture, light, add-on objects, model sockle, sockle, ground.
  void DrawEnvironment();
  // Set up and take down the texture stages of the glass look around the stones.
  void BeginDistortedGround();
  void EndDistortedGround();
  // A new strength (and in event mode 1 the next event) for add-on Index.
  void RollLevelEvent(std::uint8_t Index, bool First);

  // ---- stone passes ----
  void DrawStonePreview();
  void DrawTemplateTower();
  void DrawSilhouette();
  void DrawComixOutlines();
  void DrawShadows();

  // ---- head-up display and in-game messages ----
  // Reads the panel layout file into PanelLayout. A missing file, a file with fewer than 45
  // lines or a value that is not an integer in its range leaves PanelLayout as it was and sets
  // PanelLayoutError.
  void LoadPanelLayout(const std::string& FileName);
  // Kind 1 start, 2 solved, 3 failed: chooses the message line, splits it into MessageTexts and
  // lines 7 to 9.
  void ShowGameMessage(std::uint8_t Kind);
  void LayoutMessageLines();
  void DrawPanel();
  void DrawRecordFirework();
  void DrawSlowFrameIcon();

  // ---- camera, light and scene motion ----
  void UpdateCamera();
  void RotateLight();
  void UpdateCameraShake();
  void UpdateStoneWobble();
  void PulseOverlay();

  // ---- tutorial ----
  // Once at the end of every playing frame while the tutorial runs.
  void UpdateTutorial();

  // ---- silhouette ----
  // Reads StSil.txt into SilhouetteStones; on an error the tables stay as they were and
  // SilhouetteLoadError says why.
  void LoadSilhouetteStones();

  // ---- big hint pages ----
  void LoadBigHint();

  // ---- the frame order of the scene states (u_MainGame_Flow.cpp) ----
  // The scene passes of states 20, 25, 30, 40 and 60 from pass First (1 or 2) on; the physics
  // step of state 20 is PlayRules' first half, so FramePlay runs them itself.
  void DrawScene(int First);
  // The black overlay at alpha ScreenFade (or Alpha), inside the sprite batch, which it ends.
  void DrawBlackOverlay(float Alpha);
  // The menu frame of states 50 and 70.
  void DrawMenuFrame(bool PicturesLast);
  // State 35: the level (re)load, the theme and the new attempt.
  void ChangeLevel();
  // State 65: the end menu, its picture, sound and music.
  void ChooseEndMenu();
};

// ---------------------------------------------------------------------------------------------
// Why the last level load stopped; empty when it went through.
extern std::string LevelLoadError;

// ---------------------------------------------------------------------------------------------
// The theme: models, shadow volumes and textures of the loaded level (owned here; a new theme
// load destroys each before making it again). Kinds index the per-kind arrays 1..15.
extern TVXModel* TangramStoneModel;
extern TVXModel *GoalTopModel, *GoalLeftModel, *GoalRightModel;
extern TVXModel *SockleModel, *GroundModel, *SockleOutlineModel, *GroundOutlineModel;
extern TShadowVolume* SockleShadowVolume;
extern TVXModel* StoneModels[MAX_KINDS + 1];
extern TVXModel* StoneBoundsModels[MAX_KINDS + 1];
extern TVXModel* StoneOutlineModels[MAX_KINDS + 1];
extern TShadowVolume* StoneShadowVolumes[MAX_KINDS + 1];
// Destroys every model and shadow volume of the theme (and the add-ons'); all are null after.
void FreeThemeMeshes();
extern TVXTexture BlackTexture, ParticleTexture;
extern TVXTexture AddOnTextures[4];  // 1..3
extern TVXTexture ModelStoneTexture, MinGoalTexture, MaxGoalTexture, SphereMapTexture, DistortionTexture;
extern TVXTexture PanelTexture;
// Releases every texture the theme load fills (the sky picture and the three texture slots
// included; the sky box faces are the sky box's own); all are empty after.
void FreeThemeTextures();
extern bool GroundPicture;  // the ground texture is a picture with alpha (".H4P")

// The sky box faces the theme load chose: Base + face letter + Ext, or Base + Ext on every face.
struct TSkyBoxChoice {
  std::string Base;
  std::string Ext;
  bool OneTexture = false;
};
// The file layer is asked only for what the level names: an empty name asks nothing.
TSkyBoxChoice ChooseSkyBox(const std::string& SkyBoxName);

extern TMainGame* MainGame;

// ---- Records, level range and player settings ----

// A table over the level numbers -5..200. Numbers outside it read as a default element and
// writes to them are dropped (a levelset numbers its levels -5..200).
template <typename T>
struct TLevelTable {
  static constexpr int First = -5, Last = 200;
  T Items[Last - First + 1] = {};
  T Outside = {};
  static bool Has(int n) { return n >= First && n <= Last; }
  T& operator[](int n) {
    if (!Has(n)) {
      Outside = T{};
      return Outside;
    }
    return Items[n - First];
  }
};

extern TLevelTable<std::uint16_t> BestScores;
extern TLevelTable<float> BestHeights;
extern TLevelTable<std::uint8_t> BestStoneCounts;
extern TLevelTable<std::string> RecordHolders;

// The outline grid of a silhouette level, columns -15..15 and rows -2..50.
extern bool SilhouetteGrid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1];
inline bool& GridCell(int x, int y) { return SilhouetteGrid[x - GRID_MIN_COLUMN][y - GRID_MIN_ROW]; }
extern std::int8_t GridMinX, GridMaxX, GridMinY, GridMaxY, GridWidth, GridHeight;
extern std::uint16_t GridCellCount;

// Player settings.
extern std::uint8_t LevelsetIndex;
extern bool ShowManualFirst;
extern bool OnlyDefaultGraphics;

// A float as the record files hold it: "." and up to 15 significant digits.
std::string RecordFloatText(float value);
// The record file of a level of the current levelset: LEVELS\<set>\HISCORE\<n>.REC.
std::string RecordFileName(int level);

// A record, template or settings file read whole; false when it is missing or cannot be read.
// A file that is there but cannot be read is reported, once, and kept: SaveDataLines of this
// run leaves it as it is, so that what it holds is not lost.
bool ReadDataLines(const std::string& name, TStringList& lines);
// Writes a record or settings file as ReadDataLines reads it (replacing the old one only when
// it is written whole); raises EFCreateError for a file this run could not read.
void SaveDataLines(const std::string& name, const TStringList& lines);
