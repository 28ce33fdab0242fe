/*
 * Defines the shared frame, mouse and display state with its start values.
 */
#include "engine/u_SharedState.h"

std::uint32_t FrameTick = 0;
TScreenSettings ScreenSettings;
TMouseState Mouse;
float ScaleX = 1.0f;
float ScaleY = 1.0f;
