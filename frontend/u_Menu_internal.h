// What the files of the menu object's front-end methods share.
#pragma once
#include "engine/u_helperfunctions.h"
#include "game/u_Variables.h"
#include "ui/u_Menu_internal.h"
