#include "engine/u_Cursor.h"

TCursor* Cursor = nullptr;
