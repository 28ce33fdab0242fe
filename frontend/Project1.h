// The program: start-up, the engine hooks, the frame dispatch by game state and the shutdown.
#pragma once
#include <cstdint>

#include "engine/vx_engine.h"

// The program's entry; ends the process.
[[noreturn]] void ProgramMain(int argc, char** argv);
void InitProgram();
void ScanLevelsets();
void GameRender();
// Installs the front-end routines that the game play reaches through the menu hooks.
void InstallMenuHooks();
void ShutdownGame();

// The twelve engine hooks.
void GameCreate();
void GameSceneDone();
void GameCreateDeviceObjects();
void GameKeyUp(std::uint16_t key, TShiftFlags shift);
void GameCloseQuery(bool& canClose);
void GameRestoreDeviceObjects();
void GameLoseDeviceObjects();
void GameMouseDown(std::uint8_t button, TShiftFlags shift, std::int32_t x, std::int32_t y);
void GameMouseMove(TShiftFlags shift, std::int32_t x, std::int32_t y);
void GameMouseUp(std::uint8_t button, TShiftFlags shift, std::int32_t x, std::int32_t y);
void GameKeyDown(std::uint16_t key, TShiftFlags shift);

// The text of the player line with the cursor mark, in the current language.
std::string PlayerLineText(bool cursor);
