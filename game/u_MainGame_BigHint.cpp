// Big hint pages: a picture with four lines of text shown over the level scene before play
// starts, until the player clicks.
#include <algorithm>

#include "engine/u_Cursor.h"
#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_input.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"
#include "ui/u_Menu.h"

using namespace main_game_internal;

TVXTexture BigHintTexture;

namespace {

// The page now in BigHintTexture and lines 1 to 4 (level set, number, language); a page is
// read once while it is shown.
struct TShownPage {
  std::string Set;
  int Number = 0;
  int Language = -1;
  bool operator==(const TShownPage&) const = default;
};
TShownPage ShownPage;

}  // namespace

void main_game_internal::BeginBigHintPage() { ShownPage = TShownPage{}; }

void TMainGame::LoadBigHint() {
  const int n = Level.BigHint;
  const TShownPage page{LevelsetName(), n, Language};
  if (page == ShownPage) return;
  const std::string own = "LEVELS\\" + page.Set + "\\BIGHINTS\\", common = "INFOS\\BIGHINTS\\";
  const std::string name = std::to_string(n);
  std::string folder;
  if (FileExists(own + name + ".TXT"))
    folder = own;
  else if (FileExists(common + name + ".TXT"))
    folder = common;
  if (folder.empty()) {
    Level.BigHint = -1;  // no page: play starts in this frame
    return;
  }
  TStringList text;
  try {
    Encrypt->LoadStringList(folder + name + ".TXT", 1, text, DataKeyBase, false, true);
  } catch (const Exception& e) {
    ReportError(e.what());
    Level.BigHint = -1;
    return;
  }
  // Without its picture the page shows its text alone.
  const std::string localized = folder + name + "-" + std::to_string(Language) + ".H4G";
  LoadPicture(FileExists(localized) ? localized : folder + name + ".H4G", BigHintTexture);
  // Lines of the player's language; a language block the file lacks shows the first block.
  for (int i = 1; i <= 4; ++i) {
    TLine& l = MenuLines[i];
    l.XOffset = 0;
    l.Spacing = -4;
    const int own_line = Language * 4 + i - 1;
    l.Text = own_line < text.Count() ? text[own_line] : i - 1 < text.Count() ? text[i - 1] : "";
  }
  MenuLineCount = 4;
  if (Menu) {
    Menu->LayoutItemsX("1-20,2-20,3-20,4-20,");
    Menu->LayoutItemsY("1348,2365,3382,4420,");
    Menu->DefineItems("013-A0000,023-A0000,033-A0000,043-A0000,");
  }
  ShownPage = page;
}

void TMainGame::FrameBigHint() {
  if (Cursor) Cursor->KeepInWindow();
  if (WobblePlaced || WobbleModel) UpdateStoneWobble();
  if (Level.BigHint > 0) LoadBigHint();
  if (Level.LightTurnSpeed != 0) RotateLight();
  DrawScene(1);
  TVXSpriteEngine* s = Engine && Engine->Device ? Engine->Sprites : nullptr;
  if (s) {
    s->BeginDraw();
    if (BigHintTexture.Texture)
      s->DrawScaled(static_cast<std::uint16_t>(RoundToInt(250 * static_cast<double>(ScaleX))),
                    static_cast<std::uint16_t>(RoundToInt(100 * static_cast<double>(ScaleY))),
                    static_cast<float>(RoundToInt(300 * static_cast<double>(ScaleX))),
                    static_cast<float>(RoundToInt(350 * static_cast<double>(ScaleY))), BigHintTexture, false,
                    0xFFFFFFFFu);
    if (Menu) Menu->DrawItems();
    if (Cursor) Cursor->Draw(Mouse.HotSpotX, Mouse.HotSpotY, ScaleX, Mouse.Tint);
    s->EndDraw();
  }
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  if (input) input->Update();
  const bool click = input && (input->MouseButton(0) || input->MouseButton(1));
  if (click || Level.BigHint < 0) {
    TurnLock = true;
    Level.BigHint = 0;
    ShownPage = TShownPage{};
    GameState = GS_PLAY;
    PanelDeadline = MessageLineCount > 0 ? FrameTick + 5000 : FrameTick - 1;
    NextStoneTime = 0;
    MenuLineCount = PlayLineCount();  // a tutorial's key-help lines show from its first frame of play
    MessageDue = 255;
    UpdateHudTexts(1);
  }
}
