// Level files from arbitrary bytes: the parse either succeeds or raises a format error.
// With SKELVANE_FUZZ_SEEDS naming a folder, the sample levels are written there first as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "game/u_MainGame.h"
#include "tools/mkdata/mkdata.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS");
  if (!dir) return 0;
  int n = 0;
  for (const auto& [path, lines] : SampleLevelFiles()) {
    std::ofstream f(std::string(dir) + "/seed" + std::to_string(n++) + ".lvl", std::ios::binary);
    for (const std::string& l : lines) f << l << "\r\n";
  }
  return 0;
}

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
