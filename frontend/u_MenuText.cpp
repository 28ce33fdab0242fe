#include "frontend/u_MenuText.h"

TMenuText* MenuText = nullptr;

// The screens are built by the menu-screen code; until it exists no line is written.
void TMenuText::BuildMenu(bool) {}
