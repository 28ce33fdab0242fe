// What the files of the menu screens, value texts, actions and help texts share.
#pragma once
#include <string>

#include "frontend/u_MenuText.h"

// The text of the current language: English (0), German (1); other languages show none.
std::string InLanguage(const char* English, const char* German);
// The name of the current levelset; empty when there is none.
std::string CurrentLevelsetName();
// The number of levelsets (at most 255).
int LevelsetCount();
// The preview picture of the current level: the set's own, the common one, else NA.H4G.
std::string LevelPreviewName();
// The current display-mode string; empty when the list holds no such entry.
std::string CurrentDisplayMode();
// A display-mode string of a window ("99" in its first two characters).
bool IsWindowedMode(const std::string& Mode);
// Brings the pending multisample type into line with the current mode's support and returns it.
std::uint8_t NormalisePendingMultiSample();
// The text of the player line with the cursor mark (program unit).
std::string PlayerLineText(bool cursor);
// Greys a line: shown, but not a button.
void Grey(int line);
