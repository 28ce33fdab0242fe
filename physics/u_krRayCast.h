// Ray casts into the physics world. The game casts no rays: the unit carries no types it uses,
// and the wrapper offers no ray-cast operation.
#pragma once
#include "physics/u_krMath.h"
