#include "game/u_MainGame.h"

#include <algorithm>

#include "engine/u_input.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"

using namespace main_game_internal;

// =============================================================================================
// Game physics: the world, the held stone, dropping, settling and the exchange.

namespace {

bool KeyHeld(std::uint32_t key) { return Engine && Engine->Input && Engine->Input->KeyDown(key); }

// A kind the stone rules can make a body of: one of the level's kinds, with its shape read.
bool IsPlayableKind(int k) { return k >= 1 && k <= Level.KindCount && KindCollisions[k] != nullptr; }

}  // namespace

void TMainGame::CreatePhysicsWorld() {
  FreePhysicsWorld();
  PhysicsWorld = std::make_unique<TKRWorld>();
  GravityEvent = std::make_unique<TZXBodyEvent>();
  GravityEvent->SetGravityDirection(0, -1, 0);
  GravityEvent->SetGravity(Level.Gravity);
  PhysicsWorld->SetWorldSize({-300, -50, -300}, {300, 300, 300});
  PhysicsWorld->FSubStep = true;
  GroundMaterial = PhysicsWorld->CreateMaterial();
  SockleMaterial = PhysicsWorld->CreateMaterial();
  StoneMaterial = PhysicsWorld->CreateMaterial();
  StoneContactEvent = std::make_unique<TWKEvent>();
  GroundContactEvent = std::make_unique<TWKEvent>();
}

void TMainGame::FreePhysicsWorld() {
  HeldStoneBody.reset();
  GroundBody.reset();
  SockleBody.reset();
  for (auto& b : StoneBodies) b.reset();
  HeldStoneFollower.reset();
  for (auto& c : KindCollisions) c.reset();
  // The pairs keep pointers to the contact watchers: the world goes before them.
  PhysicsWorld.reset();
  StoneContactEvent.reset();
  GroundContactEvent.reset();
  GroundMaterial.reset();
  SockleMaterial.reset();
  StoneMaterial.reset();
  GravityEvent.reset();
}

namespace {

// A body of kind k as every stone is made: gravity, mass matrix (m, m, m, m), the matrix given,
// auto-freeze off, in the stone group.
std::unique_ptr<TKRBody> NewStoneBody(int k, const TD3DXMatrix& Matrix) {
  auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), KindCollisions[k]->GetCollision());
  body->SetEvent(GravityEvent.get());
  const float m = KindMass[k];
  body->SetMassMatrix(m, m, m, m);
  body->SetMatrix(Matrix);
  body->SetAutoFreeze(false);
  body->SetMaterialGroupID(StoneMaterial->GetGroupID());
  return body;
}

}  // namespace

void TMainGame::CreateHeldStone() {
  if (PlacedCount >= MAX_STONES) return;
  const int k = StoneSequence[PlacedCount + 1];
  if (k == 0 || !PhysicsWorld) return;
  if (!IsPlayableKind(k)) return;  // a kind without a shape is never handed out
  FreeHeldBody();
  HeldStoneBody = NewStoneBody(k, HeldStoneMatrix);
  StoneContactEvent->WatchBody(HeldStoneBody.get());
  HeldStoneTarget = HeldStoneMatrix;
  HeldStoneFollower = std::make_unique<TZXFollowTarget>(TKRVector(0, 0, 0));
  HeldStoneFollower->SetTarget(HeldStoneMatrix);
  HeldStoneBody->SetEvent(HeldStoneFollower.get());
}

void TMainGame::DropStone() {
  if (!DropArmed || !HeldStoneBody) return;  // nothing is held: nothing can be dropped
  const bool touched = StoneContactEvent->HasTouched();
  if (!touched && !KeyHeld(DIK_SPACE)) return;
  const int k = KindAt(PlacedCount + 1);
  if (!IsPlayableKind(k)) return;

  TurnedTilted = false;
  NextStoneTime = FrameTick + static_cast<std::uint64_t>(std::max<std::int16_t>(Level.NextStoneDelay, 0));
  ++PlacedCount;
  Points = static_cast<std::int16_t>(std::max(1, Points + Level.DropPoints[k]));

  StoneBodies[PlacedCount] = NewStoneBody(k, HeldStoneMatrix);
  StoneBodies[PlacedCount]->SetOmega(ZeroVector);
  StoneBodies[PlacedCount]->SetVelocity(HeldStoneBody->GetVelocity());

  if (SoundOn) PlaySound(touched ? SOUND_TOUCH_DROP : SOUND_DROP);

  DropArmed = false;
  NextStoneAllowed = false;
  FreeHeldBody();
  StableTime = 0;
  LevelEndTime = 0;
  NextStoneFade = -100;
}

void TMainGame::WaitStoneSettled() {
  if (NextStoneAllowed || FailedStone != 0) return;
  if (PlacedCount < 1 || !StoneBodies[PlacedCount]) return;
  const TKRVector v = StoneBodies[PlacedCount]->GetVelocity();
  if (v.y > -0.5f && v.y < 1.0f)
    SettleTime += FrameTime();
  else
    SettleTime = 0;
  if (SettleTime > 0.3f) {
    NextStoneAllowed = true;
    TurnedTilted = false;
    SettleTime = 0;
    ComputeNextSpawn(false);
  }
}

void TMainGame::ExchangeStone() {
  if (ExchangeLatch || NextStoneFade < 255.25f) return;
  // Only while the attempt runs with a stone in the hand.
  if (!HeldStoneBody || FailedStone != 0) return;
  if (KindAt(PlacedCount + 2) == 0 || KindAt(PlacedCount + 1) == 0) return;
  if (!IsPlayableKind(KindAt(PlacedCount + 2))) return;  // the next stone could not be held
  ExchangeLatch = true;
  std::swap(StoneSequence[PlacedCount + 1], StoneSequence[PlacedCount + 2]);
  FreeHeldBody();
  ComputeNextSpawn(true);
  CreateHeldStone();
  if (SoundOn) PlaySound(SOUND_EXCHANGE);
}
