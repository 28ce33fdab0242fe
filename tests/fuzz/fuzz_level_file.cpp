// Level files from arbitrary bytes: the parse either succeeds or raises a format error.
#include <cstddef>
#include <cstdint>

#include "game/u_MainGame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TStringList lines;
  lines.Strings = SplitLines(data, size);
  TLevelParams params;
  TLevelLoadContext context;
  context.Number = size % 2 ? -1 : 1;
  context.BestStoneCount = size > 0 ? data[0] : 0;
  try {
    ParseLevelLines(lines, "FUZZ.LVL", context, params);
  } catch (const ELevelFormatError&) {
  }
  return 0;
}
