#include "engine/u_SkyBox.h"

TSkyBox* SkyBox = nullptr;
