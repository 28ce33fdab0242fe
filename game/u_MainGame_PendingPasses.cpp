// Temporary: the environment and stone drawing passes are built on another branch; until it is
// merged they draw nothing. This file goes when they arrive.
#include "game/u_MainGame.h"

void TMainGame::DrawSkyBox() {}
void TMainGame::RenderDistortionTexture() {}
void TMainGame::DrawEnvironment() {}
void TMainGame::BeginDistortedGround() {}
void TMainGame::EndDistortedGround() {}
void TMainGame::RollLevelEvent(std::uint8_t, bool) {}
void TMainGame::DrawStonePreview() {}
void TMainGame::DrawTemplateTower() {}
void TMainGame::DrawSilhouette() {}
void TMainGame::DrawComixOutlines() {}
void TMainGame::DrawShadows() {}
