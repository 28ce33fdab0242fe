// Joints between bodies. The game joins no bodies: the unit carries no types it uses, and the
// wrapper offers no joint operations.
#pragma once
#include "physics/u_krMath.h"
