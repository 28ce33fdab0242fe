// What the files of the menu-line layer share.
#pragma once
#include "engine/u_helperfunctions.h"
#include "ui/u_Menu.h"

// The digits without their leading zeros ("0" for none).
std::string TrimLeadingZeros(const std::string& s);
