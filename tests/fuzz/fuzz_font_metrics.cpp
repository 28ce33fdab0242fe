// Fuzz target: a font set's metrics file on arbitrary bytes (the first two bytes give the texture
// width). It must never crash or read outside the data, and a refused file always says why.
//
// With SKELVANE_FUZZ_SEEDS naming a folder, the sample font set's metrics are written there first.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "ui/u_Menu.h"
#include "tools/mkdata/mkdata.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS");
  if (!dir) return 0;
  TSampleFontSet set = BuildSampleFontSet();
  std::string text(2, '\0');
  text[1] = 2;  // 512 wide
  for (const std::string& l : set.metrics) text += l + "\r\n";
  std::ofstream(std::string(dir) + "/seed0.ofs", std::ios::binary).write(text.data(), std::streamsize(text.size()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::int32_t width = data[0] | data[1] << 8;
  TStringList lines;
  std::string line;
  for (std::size_t i = 2; i < size; ++i) {
    if (data[i] == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.Add(line);
      line.clear();
    } else {
      line += static_cast<char>(data[i]);
    }
  }
  lines.Add(line);
  std::string error;
  TMenu menu;
  if (ApplyFontMetrics(lines, width, error, "TEST3.OFS")) {
    for (int f = 0; f < 4; ++f)
      for (int g = 0; g < 58; ++g) {
        TGlyphRect r = menu.GlyphSourceRect(static_cast<std::uint8_t>(f), static_cast<std::uint8_t>(g));
        if (r.Bottom - r.Top != Fonts[f].Height) std::abort();
      }
    menu.TextWidth(std::string(255, 'W'), 3);
  } else if (error.empty()) {
    std::abort();  // a refused file always says why
  }
  return 0;
}
