// The start-up resolution dialog (adapter, device and mode choice).
#pragma once
#include "engine/u_resolution.h"

// Shows the dialog and returns when it is closed; true unless it was cancelled.
bool ResolutionDialog(TGraphicSystem& graphicSystem);
