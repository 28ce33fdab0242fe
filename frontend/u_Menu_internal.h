// What the files of the menu object's front-end methods share.
#pragma once
#include "engine/u_helperfunctions.h"
#include "game/u_Variables.h"
#include "ui/u_Menu_internal.h"

// The settings file; its existence marks a program that was started before.
constexpr const char* SETTINGS_FILE = "FIRSTINT.CFG";

// Sound slots, filled by the loading sequence from SOUNDS\S<n>.H4V (slot n + 2) and X.H4V
// (slot 1); a level set may replace slots 5 and up. Who plays what:
//   1  nothing (stopped with the others)      2  the mouse comes onto a menu button
//   3  a menu button is clicked; exit pictures 1 and 2
//   4  a greyed menu line is clicked          5  level solved without record; language choice
//   6  stone dropped   7  failed by ground contact   8  stability countdown (loops)
//   9  stone dropped by a touch   10 level solved with a new record   11 a level starts
//   12 the next stone comes   13 a maximum goal is violated   14 the level loop
//   15 stone exchanged; tutorial message   16 exchange refused   17 any other failure
// Plays a sound slot with the flags every sound effect uses, while sound is on.
void PlaySound(std::int32_t Slot);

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
