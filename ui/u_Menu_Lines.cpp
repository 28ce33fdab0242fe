/*
 * Detects fresh key presses and fills the shared MenuLines table from compact layout strings. A
 * screen is built by calling ClearItems, setting texts, offsets and spacing, and then running the
 * layout methods, which can only measure what is already in the line. Each of them hands its
 * string to ForEachToken, which finds the line and passes the token's tail to a small handler; a
 * handler returns an empty string on success or the reason for refusal. DefineItems supplies the
 * line type, without which DrawItems skips the line.
 */
#include "ui/u_Menu_internal.h"
#include "engine/u_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/u_Cursor.h"
#include "engine/u_SharedState.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "platform/vcl/vcl_app.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"


// ---- Key edges and the exit sequence ----

void TMenu::PollKeyEdges() {
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  if (!input) return;
  // The old state must be taken before Update, since a hit is a key that was up before and is down
  // after it. A held key therefore hits once, and an Escape pressed while an effect runs is not
  // made up for later.
  const bool escapeBefore = input->KeyDown(DIK_ESCAPE), spaceBefore = input->KeyDown(DIK_SPACE);
  input->Update();
  KeyHit[DIK_ESCAPE] = !escapeBefore && input->KeyDown(DIK_ESCAPE) && EffectType == 0;
  KeyHit[DIK_SPACE] = !spaceBefore && input->KeyDown(DIK_SPACE);
}

// ---- The line table and its layout strings ----

namespace {

// An empty string is refused, so a token without a line number is caught too.
bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Digit(char c) { return c >= '0' && c <= '9' ? c - '0' : -1; }

// Runs Handle(line, tail) for every token of a layout string. Each token ends with ","; the line
// number is the decimal text in front of a tail of TailLength characters. A token that names no
// line 1..25, or whose tail Handle refuses (it returns why), is reported and changes nothing.
template <typename Fn>
void ForEachToken(const char* parser, const std::string& Layout, std::size_t TailLength, Fn Handle) {
  auto report = [parser](const std::string& token, const std::string& why) {
    ReportError(std::string(parser) + ": layout token \"" + token + "\" ignored: " + why);
  };
  if (Layout.size() > 255) {
    report(Layout.substr(0, 40) + "...", "the layout string is longer than 255 characters");
    return;
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i < Layout.size(); ++i) {
    if (Layout[i] != ',') continue;
    const std::string token = Layout.substr(start, i - start);
    start = i + 1;
    // At least one digit must precede the tail; with a tail length of 0 this rejects the empty
    // token.
    if (token.size() <= TailLength) {
      report(token, "too short");
      continue;
    }
    // With a tail of 3, "07C21" splits into line "07" and tail "C21".
    const std::string number = token.substr(0, token.size() - TailLength);
    if (!AllDigits(number)) {
      report(token, "the line number is not a decimal number");
      continue;
    }
    const std::string digits = TrimLeadingZeros(number);
    if (digits.size() > 2 || std::atoi(digits.c_str()) < 1 || std::atoi(digits.c_str()) > 25) {
      report(token, "no line " + number + " (lines are 1..25)");
      continue;
    }
    const std::string why = Handle(MenuLines[std::atoi(digits.c_str())], token.substr(token.size() - TailLength));
    if (!why.empty()) report(token, why);
  }
}

}  // namespace

void TMenu::ClearItems() {
  for (int i = 1; i <= 25; ++i) {
    TLine& l = MenuLines[i];
    l.Text.clear();
    l.XOffset = l.Spacing = l.X = l.Y = l.Width = l.TextLength = 0;
    std::fill(std::begin(l.HitRect), std::end(l.HitRect), 0);
    l.BoxY = l.BoxX = 0;
    // Must run before the next line clears the two fields it tests. A line that had options or led
    // to another menu keeps its Option across the rebuild.
    if (l.OptionCount == 0 && l.TargetMenu == CurrentMenu) l.Option = 0;
    l.OptionCount = l.HoverSound = l.ClickSound = l.LeaveSound = l.TargetMenu = l.LineType = 0;
    l.ShowsHelp = l.SwapButtons = l.Wraps = false;
  }
  MenuTransition = TMenuTransition{3, 4, 250, 350};
  MenuLineCount = 25;
}

void TMenu::SetWrapItems(const std::string& Layout) {
  ForEachToken("SetWrapItems", Layout, 0, [](TLine& line, const std::string&) {
    line.Wraps = true;
    return std::string();
  });
}

void TMenu::LayoutItemsX(const std::string& Layout) {
  const double W = Engine ? Engine->Width : ScreenSettings.Width;
  ForEachToken("LayoutItemsX", Layout, 3, [this, W](TLine& line, const std::string& tail) {
    const unsigned char a = static_cast<unsigned char>(tail[0]);
    const int f = Digit(tail[1]);
    if (f < 0 || f > 3) return std::string("the font is not 0..3");
    line.Font = static_cast<std::uint8_t>(f);
    line.ShowsHelp = tail[2] == '1';
    const std::int64_t L = static_cast<std::int64_t>(line.Text.size());
    line.TextLength = ClampToInt(L);
    const double sx = ScaleX;
    // TextWidth leaves out the base spacing and the font's adjustment, so they are corrected here
    // for the gaps between characters.
    const std::int64_t cut = (BaseLetterSpacing - FontSpacingAdjust[f]) * (L - 1);
    const std::int32_t width = ClampToInt(static_cast<std::int64_t>(TextWidth(line.Text, line.Font)) -
                                          RoundToInt(static_cast<double>(cut) * FontScaleX));
    line.Width = width;
    line.Height = RoundToInt(Fonts[f].Height * static_cast<double>(FontScaleY));
    // Extra spacing applies to the L - 1 gaps, in design units that are scaled where used.
    const double spread = static_cast<double>(line.Spacing) * static_cast<double>(L - 1);
    std::int32_t x;
    if (a >= 'A' && a <= 'Z') {
      x = RoundToInt(W / 26 * (a - 'A') + line.XOffset * sx);
    } else if (a >= 'a' && a <= 'z') {
      // The right end including the spread stays at the chosen step: on 1040 with b, a width of
      // 200 and a spread of 20, x is 1040 - 60 - 200 = 780 and the text ends at 1000.
      x = ClampToInt(static_cast<std::int64_t>(W) - RoundToInt(W / 26 * (a - 'a') - (line.XOffset - spread) * sx) -
                     width);
    } else {
      x = RoundToInt((W - width) / 2 + (line.XOffset - spread / 2) * sx);
    }
    line.X = std::max(x, 0);
    // An empty text is left out because its gap count would be -1.
    if (L > 0) line.Width = RoundToInt(width + spread * sx);
    return std::string();
  });
}

void TMenu::LayoutItemsY(const std::string& Layout) {
  ForEachToken("LayoutItemsY", Layout, 3, [](TLine& line, const std::string& tail) {
    if (!AllDigits(tail)) return std::string("the height is not three digits");
    line.Y = RoundToInt(std::atoi(tail.c_str()) * static_cast<double>(ScaleY));
    return std::string();
  });
}

void TMenu::DefineItems(const std::string& Layout) {
  ForEachToken("DefineItems", Layout, 7, [](TLine& line, const std::string& tail) {
    const int type = Digit(tail[0]);
    if (type < 0) return std::string("the line type is not a digit");
    const int style = tail[1] == '-' ? type : Digit(tail[1]);
    if (style < 0 || style > 5) return std::string("the style is not 0..5 (or \"-\" with a type of 0..5)");
    if (!AllDigits(tail.substr(3, 4))) return std::string("the option count and target menu are not two digits each");
    if (tail[2] < 'A' || tail[2] > 'Z') return std::string("the speed is not a letter A..Z");
    line.LineType = static_cast<std::uint8_t>(type);
    line.Style = static_cast<std::uint8_t>(style);
    // -1 makes DrawItems take the colour from the style instead of the line.
    line.Color = -1;
    line.Speed = static_cast<float>((static_cast<unsigned char>(tail[2]) - 65) * 30);
    line.OptionCount = static_cast<std::uint8_t>(Digit(tail[3]) * 10 + Digit(tail[4]));
    line.TargetMenu = static_cast<std::uint8_t>(Digit(tail[5]) * 10 + Digit(tail[6]));
    // Starting at the rest value shows the line unhovered at first.
    line.StyleValue = TextStyles[style].RestValue;
    return std::string();
  });
}
