// The program's one shared random generator: x := 134775813 * x + 1 (mod 2^32).
#pragma once
#include <cstdint>

extern std::uint32_t RandSeed;

// A draw in 0 .. range-1 (0 when range <= 0): steps the generator once and takes the high part
// of the product of the new state and range.
std::int32_t Random(std::int32_t range);
// A draw in [0, 1).
double RandomFloat();
// Seeds the generator from the clock.
void Randomize();
