// The stone passes: the preview column, the model tower, the silhouette, the comic outlines and
// the stencil shadows.
#include "game/u_MainGame.h"

#include <algorithm>
#include <cmath>

#include "engine/u_helperfunctions.h"
#include "engine/u_shadowvolumes.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"

using namespace main_game_internal;

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

TVXModel* KindModel(TVXModel* const (&models)[MAX_KINDS + 1], int kind) {
  return kind >= 1 && kind <= MAX_KINDS ? models[kind] : nullptr;
}

void KindColor(int kind) { SetMaterialColor(Level.KindRed[kind], Level.KindGreen[kind], Level.KindBlue[kind], 255); }

// The matrix of the model tower's stone i, with the wobble when WobbleModel is on.
TD3DXMatrix ModelWobbled(int i, const TD3DXMatrix& m) { return WobbleModel ? Wobble(i, m) : m; }

// The flat light of the model and silhouette passes: the stones evenly lit.
void SetFlatLight() {
  const D3DCOLORVALUE diffuse{0, 0, 0, LevelLight.Diffuse[3]};
  const D3DCOLORVALUE ambient{1, 1, 1, LevelLight.Ambient[3]};
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  Engine->SetDirectionalLight(diffuse, ambient, zero, D3DVECTOR{0, 20, 100}, 0, 0);
}

// The held stone is drawn (and casts its shadow) while it fades in or is held.
bool HeldStoneShown() {
  return NextStoneFade > 0 && KindAt(PlacedCount + 1) > 0 && NextStoneAllowed && !SteadyTower &&
         (FailedStone == 0 || GameState == GS_LEVEL_FADE_IN);
}

// The model tower moved back onto the real tower, lowered and pushed away from the viewer.
TD3DXMatrix OntoTower() {
  return Translation(-ModelMatchOffsetX, -static_cast<float>(Level.ModelOffset[1]) - 0.08f, -ModelMatchOffsetZ + 1.15f);
}

std::uint8_t Alpha(float value) { return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f)); }

}  // namespace

// ---- The next stones beside the view ----

void TMainGame::DrawStonePreview() {
  if (!CanDraw() || !Camera) return;
  TD3DXMatrix V;
  if (!D3DXMatrixInverse(&V, nullptr, &Camera->View)) return;
  if (SphereMapStones) BeginSphereMap();
  if (LevelFog) Engine->FogOff();
  for (int k = 2; k <= PreviewCount + 1; ++k) {
    const int kind = KindAt(PlacedCount + k);
    if (kind <= 0 || kind > MAX_KINDS) continue;
    TD3DXMatrix T, M;
    BuildTransform(T, -20, 23 - 4.3f * static_cast<float>(k), 45, KindPreviewAngle[kind] * kRadiansPerDegree,
                   std::sin(Engine->TotalTime), 1.5707f);
    MatrixMultiply(T, V, M);
    if (ComixMode) {
      SetMaterialColor(PreviewColor[0], PreviewColor[1], PreviewColor[2], 255);
      RenderAt(StoneOutlineModels[kind], M, false, false, false);
    }
    KindColor(kind);
    RenderAt(StoneModels[kind], M, false, false, false);
  }
  if (SphereMapStones) Engine->DisableSphereMap(1);
  if (LevelFog) Engine->FogOn();
}

// ---- The model tower: a guide, or a record tower ----

void TMainGame::DrawTemplateTower() {
  if (!CanDraw() || !Level.ShowModelTower) return;
  SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  bool sphereMap = SphereMapStones;
  if (sphereMap) BeginSphereMap();
  if (Level.IsTemplateLevel && BestScores[Level.Number] == 0) {
    if (ModelTextured) {
      Engine->SetTexture(0, ModelStoneTexture);
      if (sphereMap) Engine->DisableSphereMap(1);
      sphereMap = false;
    }
    if (ModelOneColor) {
      SetMaterialColor(ModelColor[0], ModelColor[1], ModelColor[2], 255);
      if (sphereMap) Engine->DisableSphereMap(1);
      sphereMap = false;
    }
    if (ModelExtraLight) SetFlatLight();
    for (int i = 1; i <= ModelStoneCount; ++i) {
      const int kind = ModelStoneKinds[i];
      if (kind < 1 || kind > MAX_KINDS) continue;
      if (!ModelOneColor) KindColor(kind);
      RenderAt(ModelShowFlag ? StoneBoundsModels[kind] : StoneModels[kind], ModelStoneMatrices[i], false, false, false);
    }
    // With the extra light alone the flat light stays for the rest of the frame.
    if (ModelExtraLight && ModelOneColor) SetStoneLight();
  } else {
    for (int i = 1; i <= ModelStoneCount; ++i) {
      const int kind = ModelStoneKinds[i];
      if (kind < 1 || kind > MAX_KINDS) continue;
      KindColor(kind);
      RenderAt(StoneModels[kind], ModelWobbled(i, ModelStoneMatrices[i]), false, false, false);
    }
  }
  if (SphereMapStones) Engine->DisableSphereMap(1);
}

// ---- The outline still to fill ----

void TMainGame::DrawSilhouette() {
  if (!CanDraw()) return;
  Engine->SetTexture(0, ModelStoneTexture);
  SetMaterialColor(ModelColor[0], ModelColor[1], ModelColor[2], ModelAlpha);
  if (Level.HasSilhouette) {
    if (SilhouetteExtraLight) SetFlatLight();
    // Cells outside the grid's own bounds are never drawn, whatever the bounds say.
    const int x0 = std::max<int>(GridMinX, GRID_MIN_COLUMN), x1 = std::min<int>(GridMaxX, GRID_MAX_COLUMN);
    const int y0 = std::max<int>(GridMinY, GRID_MIN_ROW), y1 = std::min<int>(GridMaxY, GRID_MAX_ROW);
    for (int x = x0; x <= x1; ++x)
      for (int y = y0; y <= y1; ++y)
        if (GridCell(x, y) && !CoverageCell(x, y))
          RenderAt(TangramStoneModel, Translation(static_cast<float>(x), static_cast<float>(y), SilhouetteCellScale),
                   false, false, true);
    SetStoneLight();
  } else {
    const bool flat = SilhouetteFlatModel;
    if (flat && SilhouetteExtraLight) SetFlatLight();
    TD3DXMatrix squeeze;
    MatrixScaling(squeeze, flat ? 1.01f : 1.0f, flat ? 1.01f : 1.0f, 0.2f);
    const TD3DXMatrix onto = OntoTower();
    for (int i = 1; i <= ModelStoneCount; ++i) {
      const int kind = ModelStoneKinds[i];
      if (kind < 1 || kind > MAX_KINDS || !(ModelStoneFree[i] || SilhouetteMarkValue)) continue;
      TD3DXMatrix M;
      if (flat) {  // each stone flattened in its own frame
        MatrixMultiply(squeeze, ModelStoneMatrices[i], M);
        MatrixMultiply(M, onto, M);
      } else {  // the whole stone squeezed towards the plane z = 0
        MatrixMultiply(ModelStoneMatrices[i], onto, M);
        MatrixMultiply(M, squeeze, M);
      }
      RenderAt(flat ? StoneBoundsModels[kind] : StoneModels[kind], M, false, false, true);
    }
    if (flat) SetStoneLight();
  }
  SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
}

// ---- Comic outlines ----

void TMainGame::DrawComixOutlines() {
  if (!CanDraw()) return;
  SetMaterialColor(PreviewColor[0], PreviewColor[1], PreviewColor[2], 255);
  RenderAt(GroundOutlineModel, Identity(), true, false, GroundPicture);
  for (int i = 1; i <= Level.AddOnCount && i <= 3; ++i) RenderAt(AddOns[i].Model, Identity(), true, false, false);
  RenderAt(SockleOutlineModel, SockleMatrix(), true, false, false);
  if (Level.ShowModelTower) {
    RenderAt(SockleOutlineModel, ModelSockleMatrix, true, false, false);
    for (int i = 1; i <= ModelStoneCount; ++i)
      RenderAt(KindModel(StoneOutlineModels, ModelStoneKinds[i]), ModelWobbled(i, ModelStoneMatrices[i]), true, false,
               false);
  }
  for (int i = 1; i <= PlacedCount && i <= MAX_STONES; ++i)
    RenderAt(KindModel(StoneOutlineModels, KindAt(i)), WobbledMatrix(i, StoneMatrices[i]), true, false, false);
  if (HeldStoneShown()) {
    TVXModel* outline = KindModel(StoneOutlineModels, KindAt(PlacedCount + 1));
    const TD3DXMatrix at = WobbledMatrix(PlacedCount + 1, HeldStoneMatrix);
    if (NextStoneFade <= 254.5f) {
      SetMaterialColor(0, 0, 0, Alpha(NextStoneFade));
      RenderAt(outline, at, true, false, true);
    } else {
      RenderAt(outline, at, true, false, false);
    }
  }
}

// ---- Shadows ----

void TMainGame::DrawShadows() {
  if (!CanDraw()) return;
  const D3DXVECTOR3 L(Level.LightPosition[0], Level.LightPosition[1], Level.LightPosition[2]);
  auto cast = [&L](TShadowVolume* volume) {
    if (!volume) return;
    volume->Build(L);
    volume->Render();
  };
  if (SockleModel) SockleModel->SetMatrix(SockleMatrix());
  cast(SockleModel ? SockleShadowVolume : nullptr);
  for (int i = 1; i <= Level.AddOnCount && i <= 3; ++i)
    if (AddOns[i].CastsShadow && AddOns[i].Model) cast(AddOns[i].ShadowVolume);
  for (int i = 1; i <= PlacedCount && i <= MAX_STONES; ++i) {
    const int kind = KindAt(i);
    TVXModel* outline = KindModel(StoneOutlineModels, kind);
    if (!outline) continue;
    outline->SetMatrix(WobbledMatrix(i, StoneMatrices[i]));
    cast(StoneShadowVolumes[kind]);
  }
  if (Level.ShowModelTower && SockleModel) {  // the model stones cast no shadow
    SockleModel->SetMatrix(ModelSockleMatrix);
    cast(SockleShadowVolume);
  }
  bool darkened = false;
  if (HeldStoneShown()) {
    const int kind = KindAt(PlacedCount + 1);
    TVXModel* outline = KindModel(StoneOutlineModels, kind);
    if (outline) {
      outline->SetMatrix(WobbledMatrix(PlacedCount + 1, HeldStoneMatrix));
      if (NextStoneFade <= 254.5f) {
        // The shadow of a stone fading in fades with it; the others keep their strength.
        DrawShadowQuad(ShadowAlpha);
        Engine->Device->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
        cast(StoneShadowVolumes[kind]);
        DrawShadowQuad(Alpha(NextStoneFade * ShadowAlphaFactor));
        darkened = true;
      } else {
        cast(StoneShadowVolumes[kind]);
      }
    }
  }
  if (!darkened) DrawShadowQuad(ShadowAlpha);
}
