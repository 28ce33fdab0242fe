// What the files of the menu-line layer share.
#pragma once
#include "engine/u_helperfunctions.h"
#include "ui/u_Menu.h"

// A decimal integer with an optional "+"; nothing else (no blanks, no fraction) counts as one.
bool ParseInt(const std::string& s, long& value);
// The digits without their leading zeros ("0" for none).
std::string TrimLeadingZeros(const std::string& s);
