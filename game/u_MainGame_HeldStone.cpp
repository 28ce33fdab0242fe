#include "game/u_MainGame.h"

#include <algorithm>
#include <cmath>

#include "engine/u_helperfunctions.h"
#include "engine/u_input.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"

using namespace main_game_internal;

// =============================================================================================
// The held stone's swing, and the drawing helpers it shares with the tower's rules.

namespace main_game_internal {

bool CanDraw() { return Engine && Engine->Device; }

// A stone turned between 20 and 70 degrees away from an axis.
bool IsTilted(const TD3DXMatrix& m) {
  const float x = std::fabs(m.m[0][0]);
  return x >= 0.342f && x <= 0.9396926208f;
}

// The stone's visible mesh of kind k, when the theme has one.
TVXModel* StoneModel(int k) { return k >= 1 && k <= MAX_KINDS ? StoneModels[k] : nullptr; }

TD3DXMatrix Wobble(int position, const TD3DXMatrix& m) {
  if (position < 1 || position > MAX_STONES) return m;
  TD3DXMatrix r;
  MatrixMultiply(WobbleMatrices[position], m, r);
  return r;
}

// The matrix a stone at sequence position i is drawn with.
TD3DXMatrix WobbledMatrix(int position, const TD3DXMatrix& m) { return WobblePlaced ? Wobble(position, m) : m; }

void BeginSphereMap() {
  Engine->SetTexture(1, SphereMapTexture);
  Engine->EnableSphereMap(1, Identity(), 1);
}

}  // namespace main_game_internal

namespace {

std::uint8_t ColorByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f));
}

// Moves a turned angle back into one turn; the same sine as the unwrapped angle.
float WrapDegrees(float angle) { return angle > 360.0f || angle < -360.0f ? std::fmod(angle, 360.0f) : angle; }

}  // namespace

// ---- Moving and turning the held stone ----

void TMainGame::UpdateHeldStone() {
  const int k = KindAt(PlacedCount + 1);
  if (SteadyTower || !NextStoneAllowed || k < 1 || k > MAX_KINDS) return;
  const float dt = FrameTime();
  const bool heldOnEntry = NextStoneFade >= 255;
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  TD3DXMatrix& T = HeldStoneTarget;

  // The hand: mouse, height limit above the tower, swing.
  if (GameState == GS_PLAY && heldOnEntry) {
    const float s = CameraDistance / 80;
    if (!LevelSolved && MoveEnabled && !CameraIntro && input) {
      T.m[3][0] += input->MouseDX() * s * 0.05f * Level.MouseSignX;
      T.m[3][1] -= input->MouseDY() * s * 0.05f * Level.MouseSignY;
    }
    if (T.m[3][1] > TowerHeight + 10) T.m[3][1] = TowerHeight + 10;
    SwingAngleX = WrapDegrees(SwingAngleX + SwingSpeedX * dt);
    SwingAngleY = WrapDegrees(SwingAngleY + SwingSpeedY * dt);
    constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
    SwingOffsetX = std::sin(SwingAngleX * kRadiansPerDegree) * SwingAmplitude;
    SwingOffsetY = std::sin(SwingAngleY * kRadiansPerDegree) * SwingAmplitude;
    T.m[3][0] += SwingOffsetX;
    T.m[3][1] += SwingOffsetY;
  }

  // The held stone's extent at its target, for the goal markers.
  HeldMinX = HeldMaxX = HeldTopY = 0;
  if (NextStoneFade >= 255) {
    for (const TD3DXVector3& v : StoneBounds[k].Vertices) {
      TD3DXVector3 p;
      D3DXVec3TransformCoord(&p, &v, &T);
      HeldMinX = std::min(HeldMinX, p.x);
      HeldMaxX = std::max(HeldMaxX, p.x);
      HeldTopY = std::max(HeldTopY, p.y);
    }
  }

  T.m[3][0] = std::clamp(T.m[3][0], -15.0f, 15.0f);

  // Turning about the stone's own axis through its origin, one radian per second.
  if (TurnLock) {
    if (!input || (!input->MouseButton(0) && !input->MouseButton(1))) TurnLock = false;
  } else if (TurnEnabled && input) {
    for (int button = 0; button <= 1; ++button) {
      if (!input->MouseButton(static_cast<DWORD>(button))) continue;
      const float angle = button == 0 ? dt : -dt;
      TD3DXMatrix r;
      if (AscendingMode)
        MatrixRotationY(r, angle);
      else
        MatrixRotationZ(r, angle);
      MatrixMultiply(r, T, T);
      if (!AscendingMode) TurnedTilted = IsTilted(T);
    }
  }

  // The next stone fades in and becomes a body; the fading or held stone is drawn.
  const bool draw = CanDraw();
  bool sphereMap = false;
  auto drawStone = [&](const TD3DXMatrix& at, std::uint8_t alpha, bool blend) {
    TVXModel* model = StoneModel(k);
    if (!draw || !model) return;
    if (SphereMapStones) {
      BeginSphereMap();
      sphereMap = true;
    }
    model->SetMatrix(WobbledMatrix(PlacedCount + 1, at));
    SetMaterialColor(Level.KindRed[k], Level.KindGreen[k], Level.KindBlue[k], alpha);
    model->Render(false, false, blend);
  };
  if (!heldOnEntry) {
    if (MaxStoneSpeed < Level.NextStoneCalmSpeed || NextStoneFade > 0 || FrameTick > NextStoneTime) {
      const float f = NextStoneFade + dt * 800;
      if (SoundOn && NextStoneFade < 0 && 0 <= f) PlaySound(SOUND_NEXT_STONE);
      NextStoneFade = f;
    } else {
      NextStoneFade = -100;  // the next stone waits for a calm tower or the delay after the drop
    }
    if (NextStoneFade >= 255) {
      NextStoneFade = 255.3f;
      CreateHeldStone();
    }
    if (NextStoneFade > 0) drawStone(HeldStoneMatrix, ColorByte(NextStoneFade), true);
  } else {
    if (HeldStoneFollower) HeldStoneFollower->SetTarget(T);
    if (HeldStoneBody) {
      HeldStoneMatrix = HeldStoneBody->GetMatrix();
      drawStone(HeldStoneMatrix, 255, false);
    }
  }
  if (SphereMapStones && draw && sphereMap) Engine->DisableSphereMap(1);
}
