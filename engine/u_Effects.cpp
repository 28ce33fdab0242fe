#include "engine/u_Effects.h"

TEffects* Effects = nullptr;
