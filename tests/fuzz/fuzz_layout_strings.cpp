// Fuzz target: the four layout-string parsers on arbitrary strings (they come from code and from
// the in-game layout file). They must never write outside the line table or crash.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ui/u_Menu.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TMenu menu;
  const std::string layout(reinterpret_cast<const char*>(data), size);
  MenuLines[0] = TLine{};
  for (int i = 1; i <= 25; ++i) MenuLines[i].Text = std::string(static_cast<std::size_t>(i * 7 % 40), 'A');
  menu.LayoutItemsX(layout);
  menu.LayoutItemsY(layout);
  menu.DefineItems(layout);
  menu.SetWrapItems(layout);
  for (int i = 1; i <= 25; ++i) {
    const TLine& l = MenuLines[i];
    if (l.Font > 3 || l.Style > 5 || l.X < 0) std::abort();
    menu.ItemStyleColor(static_cast<std::uint8_t>(i));
  }
  if (MenuLines[0].LineType != 0 || MenuLines[0].Wraps || MenuLines[0].Y != 0) std::abort();
  return 0;
}
