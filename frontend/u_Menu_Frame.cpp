#include "frontend/u_Menu_internal.h"

// ---- Frames and layout of the menu system; their bodies come with the menu screens ----

void TMenu::RunLoadingFrame() {}
void TMenu::RunMenuFrame() {}
