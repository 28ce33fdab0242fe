#include "game/u_Variables.h"

TLevelParams LevelParams;
std::uint8_t Language = 0;
