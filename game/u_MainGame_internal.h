// What the units of TMainGame share among themselves and nobody else uses.
#pragma once
#include <cstdint>
#include <string>

#include "game/u_MainGame.h"

class TVXModel;
class TVXSpriteEngine;
struct TVXTexture;

namespace main_game_internal {

// The engine's frame time and sound slots (u_MainGame.cpp).
float FrameTime();
void PlaySound(std::int32_t slot);
void StopSound(std::int32_t slot);
void RepeatSound(std::int32_t slot);
bool SoundPlaying(std::int32_t slot);
void StopIfPlaying(std::int32_t slot);

// The sprite engine when there is a device to draw on, else nullptr (u_MainGame.cpp).
TVXSpriteEngine* Sprites();
// The name of the chosen levelset; empty when there is none (u_MainGame.cpp).
std::string LevelsetName();
// A picture made into a texture; a missing or broken one is reported and leaves the texture
// empty (u_MainGame.cpp).
void LoadPicture(const std::string& name, TVXTexture& texture);

// Matrices and the stone sequence (u_MainGame.cpp).
TD3DXMatrix Identity();
TD3DXMatrix Translation(float x, float y, float z);
int KindAt(int position);
void FreeHeldBody();

// Every cell of CoverageGrid inside the silhouette grid's bounds uncovered
// (u_MainGame_Silhouette.cpp).
void ClearCoverageGrid();

// The head-up lines of play: 9, and 12 with the key-help lines while a tutorial runs
// (u_MainGame_LevelStart.cpp).
std::uint8_t PlayLineCount();

// Drawing the held and the placed stones (u_MainGame_HeldStone.cpp).
bool CanDraw();
bool IsTilted(const TD3DXMatrix& m);
TVXModel* StoneModel(int k);
// m with the wobble of sequence position `position` (m itself outside the sequence).
TD3DXMatrix Wobble(int position, const TD3DXMatrix& m);
// The same while the placed stones wobble.
TD3DXMatrix WobbledMatrix(int position, const TD3DXMatrix& m);
void BeginSphereMap();

// Names from a level file that become part of a theme path (u_MainGame_LevelLoad.cpp).
bool UsableName(const std::string& name);
std::string Themed(const std::string& Before, const std::string& Name, const std::string& After,
                   const std::string& Fallback);

// The environment passes (u_MainGame_Environment.cpp).
// Directional light 0 with the level light's colours along direction.
void SetLevelLight0(const float direction[3]);
// The stone light: light 0 along the level light's second direction.
void SetStoneLight();
// Texture matrix of the glass look's stage 1: a camera-space position at depth `depth` onto the
// render target where it lies on the screen, for the projection P.
TD3DXMatrix GlassTextureMatrix(const TD3DXMatrix& P, float depth);
// The model (when there is one) at `at`, rendered.
void RenderAt(TVXModel* model, const TD3DXMatrix& at, bool useTexture, bool useMaterial, bool alpha);
// The physical sockle's matrix (identity without a body).
TD3DXMatrix SockleMatrix();

// A big hint page begins to show: it is read anew in its first frame (u_MainGame_BigHint.cpp).
void BeginBigHintPage();

}  // namespace main_game_internal
