// What the files of the menu object's front-end methods share.
#pragma once
#include "engine/u_helperfunctions.h"
#include "game/u_Variables.h"
#include "ui/u_Menu_internal.h"

// The settings file; its existence marks a program that was started before.
constexpr const char* SETTINGS_FILE = "FIRSTINT.CFG";

// Plays a sound slot with the flags every sound effect uses, while sound is on.
void PlaySound(std::int32_t Slot);

// Notes the screen being left in PreviousMenu, and with it what the engine's picture
// transitions show of it (the level preview over the background when it is the level menu).
// Every click, key and action that changes PreviousMenu goes through here.
void SetPreviousMenu(std::uint8_t Id);

// One step of the loading sequence, run in the frame in which LoadProgress becomes Progress.
struct TLoadingStep {
  std::uint8_t Progress;
  const char* Name;
  void (*Run)();
};
extern const TLoadingStep LoadingSteps[];
extern const int LoadingStepCount;

// The line is under the mouse: its text rectangle (less the font's letter spacing at the right)
// or its hit rectangle, bounds included.
bool LineUnderMouse(const TLine& Line, std::int32_t MX, std::int32_t MY);
// One click's option step: to the previous option or the next, with or without wrapping.
void StepOption(TLine& Line, bool Previous);
// Reads CURSOR.TXT's lines (hot spot x, y, tint); false with Error when a line is missing, not
// an integer or out of its range.
bool ReadCursorSettings(const TStringList& Lines, TMouseState& Out, std::string& Error);

// The setup applies the display mode, the anti-aliasing and (with two or more titles) the music
// choice only when it is left through MAIN MENU. OpenSetup notes the values in force as the main
// menu opens it; RestoreSetupValues gives them back when Escape leaves it, so that the screen
// and the settings file show what is in force (u_MenuText_Actions.cpp).
void OpenSetup();
void RestoreSetupValues();

// The name entry's own Escape (the window's key message, Project1.cpp) ended the entry: the
// menu's Escape of the same press ends nothing more and stays on the level screen
// (u_Menu_Frame.cpp reads it once and clears it).
extern bool NameEntryEscaped;
