#include "game/u_MainGame.h"

#include <algorithm>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/u_input.h"
#include "engine/u_music.h"
#include "engine/u_texture.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "ui/u_Menu.h"

TAddOn AddOns[4];
TTutorialState Tutorial;

// =============================================================================================
// What the play takes from the engine that every unit of the game uses: the frame time and the
// sound slots.

namespace main_game_internal {

float FrameTime() { return Engine ? Engine->ElapsedTime : 0.0f; }

// Every sound plays over those still playing (default plus secondary segment).
constexpr DWORD kPlayFlags = 0x4080;

void PlaySound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->PlaySegment(kPlayFlags, slot);
}
void StopSound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->StopSegment(slot);
}
void RepeatSound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->SetSegmentRepeats(static_cast<std::int32_t>(DMUS_SEG_REPEAT_INFINITE), slot);
}
bool SoundPlaying(std::int32_t slot) { return MusicEngine && MusicEngine->IsSegmentPlaying(slot); }
void StopIfPlaying(std::int32_t slot) {
  if (SoundPlaying(slot)) StopSound(slot);
}

TVXSpriteEngine* Sprites() { return Engine && Engine->Device ? Engine->Sprites : nullptr; }

std::string LevelsetName() {
  if (!Levelsets || LevelsetIndex >= Levelsets->Count()) return "";
  return (*Levelsets)[LevelsetIndex];
}

void LoadPicture(const std::string& name, TVXTexture& texture) {
  if (!Engine || !Engine->Device) return;
  LoadTextureOrReport(name, 1, texture, AssetKeyBase);
}

}  // namespace main_game_internal

// =============================================================================================
// The play state.

TMeshBounds StoneBounds[MAX_KINDS + 1];
TMeshBounds SockleBounds;

std::int32_t PlacedCount = 0;
std::int16_t Points = 0;
std::int16_t TiltBonus = 0;
std::uint8_t TopStoneIndex = 0;
float TowerHeight = 0, TowerLeft = 0, TowerRight = 0;
float MaxStoneSpeed = 0;

TD3DXMatrix StoneMatrices[MAX_STONES + 1];
TD3DXMatrix HeldStoneTarget;
TD3DXMatrix HeldStoneMatrix;
float HeldMinX = 0, HeldMaxX = 0, HeldTopY = 0;

float NextStoneFade = 0;
std::uint64_t NextStoneTime = 0;
bool NextStoneAllowed = false;
bool DropArmed = false;
float SettleTime = 0;
bool ExchangeLatch = false;
bool TurnedTilted = false;
bool TurnLock = false;
bool MoveEnabled = true, TurnEnabled = true;

bool TowerCandidate = false, SteadyTower = false;
float CandidateTime = 0, StableTime = 0, OutOfStonesTime = 0;
bool MinGoalMissing = false, MaxGoalViolated = false;
float MaxGoalViolationTime = 0, GoalMarkerY = 0;
bool LevelSolved = false, NewRecord = false;
std::uint8_t FailedStone = 0;
std::uint8_t FailReason = 255;
std::uint64_t FailTime = 0;
std::uint64_t LevelEndTime = 0;

bool ShowSilhouette = false;
bool StoneOutsideSilhouette = false;
float ModelMatchScore = 0;
bool ModelStoneFree[MAX_STONES + 1] = {};
float ModelMatchOffsetX = 0, ModelMatchOffsetZ = 0;

std::uint8_t ModelStoneCount = 0;
std::int8_t ModelStoneKinds[MAX_STONES + 1] = {};
TD3DXMatrix ModelStoneMatrices[MAX_STONES + 1];
TD3DXMatrix ModelSockleMatrix;

bool FireworkOn = false, LevelsetSolved = false, ReplayRequested = false, ReplayNewRecord = false,
     FailZoomOut = false, CameraIntro = false;
std::uint64_t ShakeDeadline = 0, PanelDeadline = 0;
float ShakeX = 0, ShakeY = 0, CameraSpeedX = 0, CameraSpeedY = 0, FireworkRadius = 0, PanelFade = 0;
float CameraPitch = 60, CameraYaw = 180;
std::uint8_t MessageDue = 255;
bool OwnLoopSound = false;

// The physics objects, in the order they must be freed last to first: the bodies before the
// events they call and the shapes they use, everything before the world.
std::unique_ptr<TKRWorld> PhysicsWorld;
std::unique_ptr<TZXBodyEvent> GravityEvent;
std::unique_ptr<TKRMaterial> GroundMaterial, SockleMaterial, StoneMaterial;
std::unique_ptr<TWKEvent> StoneContactEvent, GroundContactEvent;
std::unique_ptr<TKRCollision> KindCollisions[MAX_KINDS + 1];
std::unique_ptr<TZXFollowTarget> HeldStoneFollower;
std::unique_ptr<TKRBody> StoneBodies[MAX_STONES + 1];
std::unique_ptr<TKRBody> SockleBody, GroundBody;
std::unique_ptr<TKRBody> HeldStoneBody;
TKRVector ZeroVector{0, 0, 0};

namespace {

// The lowest (Highest false) or highest height of the vertices placed by Matrix, from Start.
float ExtremeY(const std::vector<TD3DXVector3>& vertices, const TD3DXMatrix& matrix, float start, bool highest) {
  float y = start;
  for (const TD3DXVector3& v : vertices) {
    TD3DXVector3 p;
    D3DXVec3TransformCoord(&p, &v, &matrix);
    y = highest ? std::max(y, p.y) : std::min(y, p.y);
  }
  return y;
}

}  // namespace

float TMeshBounds::LowestY(const TD3DXMatrix& Matrix, float Start) const {
  return ExtremeY(Vertices, Matrix, Start, false);
}

float TMeshBounds::HighestY(const TD3DXMatrix& Matrix, float Start) const {
  return ExtremeY(Vertices, Matrix, Start, true);
}

namespace main_game_internal {

TD3DXMatrix Identity() {
  TD3DXMatrix m;
  D3DXMatrixIdentity(&m);
  return m;
}

TD3DXMatrix Translation(float x, float y, float z) {
  TD3DXMatrix m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// The stone at a position of the sequence; 0 past its end.
int KindAt(int position) { return position >= 1 && position <= MAX_STONES ? StoneSequence[position] : 0; }

// The held body goes; the contact watcher forgets it but keeps a touch it noticed, which the
// tutorial reads later in the frame of a drop by touch.
void FreeHeldBody() {
  if (StoneContactEvent && HeldStoneBody) StoneContactEvent->StopWatching();
  HeldStoneBody.reset();
}

}  // namespace main_game_internal

TMainGame* MainGame = nullptr;

void TMainGame::Finish() { SaveSettings(); }

// =============================================================================================
// The held stone's swing, the tower's rules and the tables they read.

float SwingAngleX = 0, SwingAngleY = 0, SwingOffsetX = 0, SwingOffsetY = 0;
std::uint8_t HighestUnlockedLevel = 3;
std::uint16_t ModelMatchLimit = 1000;
TD3DXMatrix WobbleMatrices[MAX_STONES + 1];
