// The program: start-up, the engine hooks, the frame dispatch by game state and the shutdown.
#pragma once
#include <cstdint>
#include <string>

#include "engine/vx_engine.h"

// The program's entry; ends the process.
[[noreturn]] void ProgramMain(int argc, char** argv);
void InitProgram();
void ScanLevelsets();
void GameRender();
// Installs the front-end routines that the game play reaches through the menu hooks.
void InstallMenuHooks();
void ShutdownGame();

// A start-up step that cannot go on: a message box names what failed (the window may not show
// anything yet, and nothing else tells a player who started the game from a desktop), then the
// program ends with the status StartupFailedStatus. Before the engine runs it ends at once;
// inside a frame (the loading sequence) it ends at the end of that frame, through the shutdown,
// which writes no settings file before the loading has finished.
void StartupFailed(const std::string& what);
constexpr int StartupFailedStatus = 1;
// The status the program ends with at the end of a frame: 0, or StartupFailedStatus.
extern int ProgramExitStatus;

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
