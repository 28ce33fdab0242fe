/*
 * Steps one global 32-bit state, RandSeed, and derives both kinds of draw from it, so Random and
 * RandomFloat share a single sequence.
 */
#include "platform/vcl/vcl_random.h"

#include <chrono>

std::uint32_t RandSeed = 0;

static std::uint32_t Step() {
  RandSeed = RandSeed * 134775813u + 1u;
  return RandSeed;
}

std::int32_t Random(std::int32_t range) {
  // The state advances even when range <= 0, so such a call still shifts later draws.
  std::uint32_t x = Step();
  if (range <= 0) return 0;
  return static_cast<std::int32_t>((static_cast<std::uint64_t>(x) * static_cast<std::uint32_t>(range)) >> 32);
}

double RandomFloat() { return static_cast<double>(Step()) / 4294967296.0; }

void Randomize() {
  auto now = std::chrono::system_clock::now().time_since_epoch();
  RandSeed = static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}
