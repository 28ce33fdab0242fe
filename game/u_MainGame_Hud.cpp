// The head-up display: the panel layout file, the texts of the head-up lines, the in-game
// messages and their panel, the record firework and the slow-frame icon.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/u_Encrypt.h"
#include "engine/u_error.h"
#include "engine/u_helperfunctions.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "ui/u_Menu.h"

using namespace main_game_internal;

// LoadPanelLayout replaces this as a whole, after a file has been read without an error. Positions
// are design coordinates that are scaled when drawn; the left, top, right and bottom groups are
// cut-outs of PanelTexture.
TPanelLayout PanelLayout;
std::string PanelLayoutError;
// Set to 0 or 1 by ShowGameMessage; picks the set of text offsets and the text box in PanelLayout.
std::uint8_t MessageLayout = 0;
// 1 to 3 after a usable message, 0 when there is none; DrawPanel then gives the start panel no
// display time.
std::uint8_t MessageLineCount = 0;
std::string MessageTexts[4];

namespace {

// A full fade from 0 to 255 takes about 0.36 seconds.
constexpr float kPanelFadeSpeed = 700;  // alpha per second
constexpr std::size_t kMaxMessageText = 255;

bool German() { return Language == 1; }
const char* Preview() { return German() ? "VORSCHAU:" : "PREVIEW:"; }

// The clamp comes before the conversion, so a fade outside 0 to 255 cannot wrap round to a wrong
// alpha.
D3DCOLOR White(float alpha) {
  return D3DCOLOR_ARGB(static_cast<std::uint32_t>(RoundToInt(std::clamp(alpha, 0.0f, 255.0f))), 255, 255, 255);
}

// Scales a design coordinate to a screen pixel: 372 at a ScaleX of 1.5 gives 558. A negative
// result stops at 0 instead of wrapping round to a large 16-bit value.
std::uint16_t ScreenX(double designX) { return static_cast<std::uint16_t>(std::clamp(RoundToInt(designX * ScaleX), 0, 65535)); }
std::uint16_t ScreenY(double designY) { return static_cast<std::uint16_t>(std::clamp(RoundToInt(designY * ScaleY), 0, 65535)); }

// A design y as the three digits of a layout token (a row beyond 999 stops there).
std::string Row(int y) {
  // Zero padding keeps the token at a fixed width: 32 becomes "032".
  char buf[8];
  std::snprintf(buf, sizeof buf, "%03d", std::clamp(y, 0, 999));
  return buf;
}

void Layout(const std::string& x) {
  if (Menu) Menu->LayoutItemsX(x);
}

}  // namespace

// ---- the panel layout file ----

void TMainGame::LoadPanelLayout(const std::string& FileName) {
  // Reads into a local layout and copies it over at the very end, so after a failure the previous
  // panel layout stays in force and PanelLayoutError holds the reason.
  PanelLayoutError.clear();
  TStringList lines;
  try {
    // Thrown inside the try block so that a missing file takes the same reporting path as one that
    // cannot be loaded.
    if (!FileExists(FileName)) throw EFOpenError(FileName + ": the file is missing");
    Encrypt->LoadStringList(FileName, 1, lines, DataKeyBase, false, true);
  } catch (const Exception& e) {
    PanelLayoutError = e.what();
    ReportError(PanelLayoutError);
    return;
  }
  // Decimal, or hexadecimal after a "$"; the first bad line refuses the whole file.
  TIntegerLines in(lines, FileName);
  TPanelLayout p;
  // The results of the single reads are not looked at here; the reader remembers a failure until
  // Ok() is asked below.
  auto u16 = [&](int line, std::uint16_t& out) { in.ReadAs(line, 0, 65535, out); };
  auto s16 = [&](int line, std::int16_t& out) { in.ReadAs(line, -32768, 32767, out); };
  u16(1, p.PanelX);
  u16(2, p.PanelY);
  for (int c = 0; c < 4; ++c) {
    u16(4 + 4 * c, p.PanelLeft[c]);
    u16(5 + 4 * c, p.PanelTop[c]);
    u16(6 + 4 * c, p.PanelRight[c]);
    u16(7 + 4 * c, p.PanelBottom[c]);
  }
  for (int m = 0; m < 2; ++m)
    for (int k = 1; k <= 3; ++k) s16(20 + 3 * m + k, p.MessageX[m][k]);
  for (int k = 1; k <= 3; ++k) s16(27 + k, p.MessageY[k]);
  for (int m = 0; m < 2; ++m) {
    u16(32 + 4 * m, p.BoxLeft[m]);
    u16(33 + 4 * m, p.BoxTop[m]);
    u16(34 + 4 * m, p.BoxRight[m]);
    u16(35 + 4 * m, p.BoxBottom[m]);
    u16(41 + 2 * m, p.BoxX[m]);
    u16(42 + 2 * m, p.BoxY[m]);
  }
  if (!in.Ok()) {
    PanelLayoutError = in.Error();
    ReportError(PanelLayoutError);
    return;
  }
  PanelLayout = p;
}

// ---- the head-up texts ----

void TMainGame::UpdateHudTexts(std::uint8_t Mode) {
  // A nonzero Mode writes the fixed lines of a level start, 0 refreshes the changing ones. The
  // message step at the end runs in both cases.
  const bool de = German();
  if (Mode != 0) {
    // 1-3: the fixed lines of a level start.
    MenuLines[1].Text = Preview();
    MenuLines[2].Text = Level.IsTemplateLevel && Level.HasSilhouette
                            ? ""
                            : std::string(de ? "REKORD: " : "RECORD: ") + std::to_string(BestScores[Level.Number]);
    for (int i : {3, 4, 5, 7}) MenuLines[i].Text.clear();
    MenuLines[6].Text = Level.Number < 1 ? "TUTORIAL: " + Level.Title : "LEVEL " + std::to_string(Level.Number);
    for (int i : {1, 2, 3, 4, 6}) MenuLines[i].XOffset = 6;
    for (int i : {1, 2, 3, 6}) MenuLines[i].Spacing = -3;
    MenuLines[4].Spacing = de ? -4 : -3;
    MenuLines[5].Spacing = de ? -3 : -4;
    for (int i : {7, 8, 9}) MenuLines[i].Spacing = -5;
    const int p = PreviewCount;
    if (Menu) {
      Menu->LayoutItemsX("1A30,2A30,3A30,4A30,5-30,6A30,");
      Menu->LayoutItemsY("1012,2" + Row(68 * p + 32) + ",3" + Row(68 * p + 62) + ",4" + Row(68 * p + 92) +
                         (de ? ",5540,6570," : ",5550,6570,"));
      Menu->DefineItems("013-A0000,023-A0000,033-A0000,043-A0000,053-A0000,063-A0000,");
    }
    for (int i = 1; i <= 6; ++i) MenuLines[i].Color = HudColors[1];
    // 4: the key hints of a tutorial.
    if (Tutorial.Active) {
      const char* en[3] = {"<RETURN> - NEXT SENTENCE", "HOLD <RETURN> - WAIT", "<BACKSPACE> - PREVIOUS SENTENCE."};
      // The octal escape ends after three digits. A hexadecimal escape would take the following
      // "C" as a further digit.
      const char* ge[3] = {"<RETURN> - N\304CHSTER SATZ", "HOLD <RETURN> - WARTEN", "<BACKSPACE> - VORHERIGER SATZ"};
      for (int i = 0; i < 3; ++i) {
        TLine& l = MenuLines[10 + i];
        l.XOffset = 0;
        l.Spacing = -4;
        l.Text = de ? ge[i] : en[i];
      }
      if (Menu) {
        Menu->LayoutItemsX("10b20,11b20,12b20,");
        Menu->LayoutItemsY("10010,11025,12040,");
        Menu->DefineItems("103-A0000,113-A0000,123-A0000,");
      }
      for (int i = 10; i <= 12; ++i) MenuLines[i].Color = HudColors[1];
    }
  } else {
    // 1: the stones left, on levels that show their count.
    const int left = std::abs(static_cast<int>(Level.StoneLimit)) - PlacedCount;
    if (Level.StoneLimit < 0) {
      if (Level.RequiredStones > 0)
        MenuLines[1].Text = Level.RequiredStones - PlacedCount >= 1
                                ? std::string(de ? "ZU VERWENDENDE STEINE: " : "STONES TO USE: ") + std::to_string(left)
                                : Preview();
      else
        MenuLines[1].Text = left >= 1
                                ? std::string(de ? "VERBLEIBENDE STEINE: " : "REMAINING STONES: ") + std::to_string(left)
                                : Preview();
      Layout("1A30,");
    }
    // 2: points and height.
    if (!Level.IsTemplateLevel) {
      // Rounded once and used in both lines, so the points always contain exactly the height
      // shown: 12.6 counts as 13, and with 40 points and a tilt bonus of 5 the sum is 58.
      const std::int64_t height = RoundToInt(TowerHeight);
      MenuLines[3].Text = std::string(de ? "PUNKTE: " : "POINTS: ") + std::to_string(height + Points + TiltBonus);
      MenuLines[4].Text = std::string(de ? "H\xD6HE: " : "HEIGHT: ") + std::to_string(height);
      Layout("3A30,4A30,");
    }
    // 3: the countdown of the stability test.
    if (StableTime > 0.5f && LevelEndTime == 0) {
      // Counts down from 5: a StableTime of 0.6 gives 5.3 and shows 5, a StableTime of 5.0 gives
      // 0.9 and shows 1.
      const std::string n = std::to_string(RoundToInt(5.9 - StableTime));
      MenuLines[5].Text = de ? "TURM MUSS STABIL SEIN F\xDCR " + n + " SEK." : "TOWER MUST BE STABLE FOR " + n + " SEC.";
      Layout("5-30,");
      MenuLines[5].X = RoundToInt((de ? 195 : 212) * static_cast<double>(ScaleX));
    }
  }
  // The message step: a new message when one is due.
  if (MessageDue == 255) {
    // A MessageDue of 255 is the request. ShowGameMessage sets it back to 0, so a message is
    // chosen once; when no case below holds, the request stays open for the next call.
    int kind = 0, color = 0;
    // The order is the priority: a failed stone beats a solved level, and both beat the start
    // message.
    if (FailedStone != 0) {
      kind = 3;
      color = HudColors[4];
    } else if (LevelSolved) {
      kind = 2;
      color = HudColors[3];
    } else if (PlacedCount == 0 || Tutorial.Active) {
      kind = 1;
      color = HudColors[2];
    }
    if (kind != 0) {
      // Must run before LayoutMessageLines, which places the lines by the MessageLayout and
      // MessageLineCount set here.
      ShowGameMessage(static_cast<std::uint8_t>(kind));
      for (int i = 7; i <= 9; ++i) MenuLines[i].Color = color;
      LayoutMessageLines();
      Layout("7-20,8-20,9-20,");
    }
  }
  // Hands the panel's alpha to the message lines so that text and panel fade together.
  if (PanelFade > 0.001f)
    for (int i = 7; i <= 9; ++i) MenuLines[i].StyleValue = PanelFade;
}

// ---- the in-game messages ----

void TMainGame::ShowGameMessage(std::uint8_t Kind) {
  const int kind = std::clamp<int>(Kind, 1, 3);
  // Keeps the division below from dividing by zero.
  const int languages = std::max<int>(LanguageCount, 1);
  // A group holds one block of b messages per language. With counts 4, 6 and 2, two languages,
  // Language 1 and kind 2, b is 3 and base is 3 + 4 = 7, so the candidates are messages 7 to 9.
  const int b = MessageCounts[kind - 1] / languages;
  int base = Language * b;
  for (int j = 0; j < kind - 1; ++j) base += MessageCounts[j];

  // Which line: the tutorial step's, the failure reason's, or a random one of the block.
  int offset = 0;
  if (kind == 1 && Tutorial.Active) {
    offset = Tutorial.MessageIndex;
  } else if (kind == 3 && !RandomFailureMessage) {
    // 255 means that the reason has not been worked out yet. The result is kept in FailReason, so
    // a repeated message names the same reason.
    if (FailReason == 255) {
      std::uint8_t reason = 8;
      bool any = false;
      // A later test that holds overwrites an earlier one, so the last has the highest priority: a
      // tower that is too high and also out of stones reports 3.
      auto test = [&](bool holds, std::uint8_t r) {
        if (holds) {
          reason = r;
          any = true;
        }
      };
      // Limits within 0.5 of zero count as not set in these tests.
      test(Level.MinLeft < -0.5f && Level.MinLeft < TowerLeft, 4);
      test(Level.MinRight > 0.5f && TowerRight < Level.MinRight, 5);
      test(Level.MinHeight > 0.5f && TowerHeight < Level.MinHeight, 6);
      test(KindAt(PlacedCount + 1) == 0, Level.HasSilhouette ? 10 : 7);
      test(Level.MaxLeft < -0.5f && TowerLeft < Level.MaxLeft, 1);
      test(Level.MaxRight > 0.5f && TowerRight > Level.MaxRight, 2);
      test(Level.MaxHeight > 0.5f && TowerHeight > Level.MaxHeight, 3);
      FailReason = any ? reason : 8;
    }
    offset = FailReason;
  } else {
    // An empty block skips the draw; the offset 0 then fails the check below and is reported.
    offset = b > 0 ? Random(b) : 0;
  }

  std::string line;
  const int index = base + offset;
  // The first test keeps an offset, such as a tutorial's index, from running into the next
  // language or group; the others guard the list itself.
  const bool found = offset < b && index >= 0 && index < LevelMessages.Count();
  if (found) line = LevelMessages[index];
  else
    ReportError("level " + std::to_string(Level.Number) + ": no message " + std::to_string(offset) + " in message group " +
                std::to_string(kind));

  // text 1 ";" text 2 ";" text 3 ";" layout digit. The last character is not searched.
  MessageLayout = !line.empty() && line.back() == '1' ? 1 : 0;
  std::size_t sep[3];
  int found_seps = 0;
  // "Hello;World;;1" has separators at 5, 11 and 12, which gives "Hello", "World" and an empty
  // third text, in layout 1.
  for (std::size_t i = 0; i + 1 < line.size() && found_seps < 3; ++i)
    if (line[i] == ';') sep[found_seps++] = i;
  std::string texts[3];
  if (found_seps == 0) {
    texts[0] = line;  // no separators: the whole line is one text
  } else {
    std::size_t start = 0;
    // With one separator, "A;BC1" gives "A" here and "BC" from the remainder below, without the
    // digit.
    for (int k = 0; k < found_seps; ++k) {
      texts[k] = line.substr(start, sep[k] - start);
      start = sep[k] + 1;
    }
    // Too few separators: what follows the last one, up to the layout digit's place, is the
    // next text.
    if (found_seps < 3 && start + 1 < line.size()) texts[found_seps] = line.substr(start, line.size() - 1 - start);
  }
  // This is reported but not refused; the texts found are still shown.
  if (found && found_seps < 3)
    ReportError("level " + std::to_string(Level.Number) + ": the message \"" + line + "\" has fewer than three \";\"");
  for (int k = 0; k < 3; ++k) {
    if (texts[k].size() > kMaxMessageText) texts[k].resize(kMaxMessageText);
    MessageTexts[k + 1] = texts[k];
    MenuLines[7 + k].Text = texts[k];
  }
  const bool t1 = !texts[0].empty(), t2 = !texts[1].empty(), t3 = !texts[2].empty();
  for (int i = 7; i <= 9; ++i) MenuLines[i].LineType = 0;
  if (Menu) {
    if (t1 && !t2 && !t3)
      Menu->DefineItems("073-A0000,");
    else if (t1 && t2 && !t3)
      Menu->DefineItems("073-A0000,083-A0000,");
    else
      Menu->DefineItems("073-A0000,083-A0000,093-A0000,");
  }
  // Gaps count as three lines, so a message with texts 1 and 3 keeps its third text in the third
  // row.
  MessageLineCount = t1 && !t2 && !t3 ? 1 : t1 && t2 && !t3 ? 2 : 3;
  MessageDue = 0;
  // Replaces the reading code by a wait that grows with the message: a line of 50 characters,
  // separators and digit included, with two texts gives 4400. It needs the line count before that
  // may be cleared below.
  if (Tutorial.WaitCode == TUTORIAL_WAIT_READING)
    Tutorial.WaitCode = static_cast<std::int32_t>(80 * line.size() + 200 * MessageLineCount);
  // A single text shorter than two characters is no message: no start panel.
  if (!found || (MessageLineCount == 1 && texts[0].size() < 2)) {
    MessageLineCount = 0;
    // A deadline already past stops the start panel from showing.
    PanelDeadline = FrameTick - 1;
  }
}

void TMainGame::LayoutMessageLines() {
  const int m = MessageLayout > 1 ? 0 : MessageLayout;
  const std::int16_t* Y = PanelLayout.MessageY;
  // Three texts use the three rows, two stand midway between neighbouring rows, and a single one
  // takes the middle row. With rows 100, 130 and 160, two texts land on 115 and 145 before
  // scaling.
  if (MessageLineCount == 3) {
    for (int k = 1; k <= 3; ++k) {
      MenuLines[6 + k].XOffset = PanelLayout.MessageX[m][k];
      MenuLines[6 + k].Y = RoundToInt(Y[k] * static_cast<double>(ScaleY));
    }
  } else if (MessageLineCount == 2) {
    for (int k = 1; k <= 2; ++k) {
      MenuLines[6 + k].XOffset = PanelLayout.MessageX[m][k];
      MenuLines[6 + k].Y = RoundToInt((Y[k] + (Y[k + 1] - Y[k]) / 2) * static_cast<double>(ScaleY));
    }
  } else {
    MenuLines[7].XOffset = PanelLayout.MessageX[m][1];
    MenuLines[7].Y = RoundToInt(Y[2] * static_cast<double>(ScaleY));
  }
}

// ---- the panel ----

void TMainGame::DrawPanel() {
  const float step = kPanelFadeSpeed * FrameTime();
  // In a tutorial this step offsets the one taken off below when show is false, so the panel holds
  // its alpha instead of fading out.
  if (Tutorial.Active)
    PanelFade = std::min(255.0f, PanelFade + step);
  else if (CameraIntro)
    PanelDeadline = MessageLineCount > 0 ? FrameTick + 5000 : FrameTick - 1;
  // During the camera intro the deadline is renewed on each call, so the 5000 ticks effectively
  // run from the intro's end. The first stone placed ends the start panel early.
  const bool show = (FrameTick < PanelDeadline && PlacedCount == 0 && FailedStone == 0) || FailedStone != 0 || LevelSolved;
  if (show) {
    PanelFade = std::min(255.0f, PanelFade + step);
  } else {
    PanelFade -= step;
    // The texts are cleared only after the fade has run out, so they stay readable while the panel
    // disappears.
    if (PanelFade < 0) {
      PanelFade = 0;
      for (int i = 7; i <= 9; ++i) MenuLines[i].Text.clear();
      Layout("7-20,8-20,9-20,");
    }
  }
  TVXSpriteEngine* s = Sprites();
  if (PanelFade <= 0.0001f || !s) return;
  // Picture 0 is the start panel, 1 the solved one and 2 the failure.
  const int c = LevelSolved ? 1 : FailedStone != 0 ? 2 : 0;
  const TPanelLayout& p = PanelLayout;
  const RECT panel{p.PanelLeft[c], p.PanelTop[c], p.PanelRight[c], p.PanelBottom[c]};
  s->DrawRectRotated(ScreenX(p.PanelX), ScreenY(p.PanelY), ScaleX, ScaleY, panel, PanelTexture, 0, 0, 0, true,
                     White(PanelFade));
  // A tutorial step whose first text is a single blank shows the panel without its text box.
  if (Tutorial.Active && MessageTexts[1] == " ") return;
  const int m = MessageLayout > 1 ? 0 : MessageLayout;
  const RECT box{p.BoxLeft[m], p.BoxTop[m], p.BoxRight[m], p.BoxBottom[m]};
  s->DrawRectRotated(ScreenX(p.BoxX[m]), ScreenY(p.BoxY[m]), ScaleX, ScaleY, box, PanelTexture, 0, 0, 0, true,
                     White(PanelFade));
}

void TMainGame::DrawRecordFirework() {
  // The ring grows by 190 a second, so it ends after about 1.5 seconds. It switches itself off and
  // resets its radius for the next record.
  FireworkRadius += 190 * FrameTime();
  if (FireworkRadius < 10) return;
  if (FireworkRadius >= 280) {
    FireworkOn = false;
    FireworkRadius = 0;
    return;
  }
  TVXSpriteEngine* s = Sprites();
  if (!s) return;
  const float r = FireworkRadius;
  // The alpha falls from 246 at radius 10 to about 0 at 280. The size follows it up and down: 10
  // at the start, 128 near radius 140, then small again.
  const int a = 255 - RoundToInt(0.91 * r);
  const int size = 128 - std::abs(128 - a);
  const float drawn = static_cast<float>(RoundToInt(size * static_cast<double>(ScaleX)));
  IDirect3DDevice8* device = Engine->Device;
  // Additive blending makes the particles glow. The state is put back after the loop, so a return
  // added in between would leave later sprites additive.
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  const std::uint8_t colors[3][3] = {{255, 0, 0}, {0, 255, 0}, {50, 50, 255}};
  for (int i = 0; i < 30; ++i) {
    // Thirty particles stand 12 degrees apart around the design point 400, 300, and the ring turns
    // as the radius grows.
    const double theta = 2 * 3.14159265358979 * i / 30 + r / 100;
    const double x = std::max(0.0, 400 + r * std::sin(theta) - size / 2);
    const double y = std::max(0.0, 300 + r * std::cos(theta) - size / 2);
    const std::uint8_t* col = colors[i % 3];
    s->DrawScaled(ScreenX(x), ScreenY(y), drawn, drawn, ParticleTexture, false,
                  D3DCOLOR_ARGB(static_cast<std::uint32_t>(std::clamp(a, 0, 255)), col[0], col[1], col[2]));
  }
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
}

void TMainGame::DrawSlowFrameIcon() {
  TVXSpriteEngine* s = Sprites();
  if (!s) return;
  // The cut-out is 55 wide, so drawing it at 372 centres it near the design column 400.
  const RECT icon{0, 456, 55, 511};
  s->DrawRectRotated(ScreenX(372), ScreenY(10), ScaleX, ScaleY, icon, FontTexture, 0, 0, 0, true, White(150));
}
