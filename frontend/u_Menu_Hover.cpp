// Hover and click: the button under the mouse, its style animation and sounds, the help fade,
// option stepping, the line's action and its target menu.
#include <algorithm>
#include <cmath>

#include "engine/u_Effects.h"
#include "engine/vx_engine.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_Menu_internal.h"

// The mouse hits a line in its text box or in its extra rectangle, stored as left, right, top,
// bottom; edges count as inside. The spacing after the last letter is not part of the box: x 100,
// width 203 and spacing 3 accept 100 to 300.
bool LineUnderMouse(const TLine& Line, std::int32_t MX, std::int32_t MY) {
  const std::int64_t sp = Line.Font <= 3 ? Fonts[Line.Font].LetterSpacing : 0;
  const std::int64_t x = Line.X, y = Line.Y;
  const bool inText = y <= MY && MY <= y + Line.Height && x <= MX && MX <= x + Line.Width - sp;
  const bool inRect =
      Line.HitRect[0] <= MX && MX <= Line.HitRect[1] && Line.HitRect[2] <= MY && MY <= Line.HitRect[3];
  return inText || inRect;
}

namespace {

// One line becomes the hovered one: every other flag is cleared, its help shown.
void BecomeHovered(int i, bool withSound) {
  TLine& line = MenuLines[i];
  // One hovered line at a time: HandleClick acts on every line whose flag is set.
  for (int k = 1; k <= MenuLineCount && k <= 25; ++k) MenuLines[k].Hovered = false;
  // Sound numbers start at 1 with 0 for none, and slots lie one higher: sound 1 plays slot 2,
  // which LoadSounds fills from S0.H4V.
  if (withSound && line.HoverSound > 0) PlaySound(line.HoverSound + 1);
  line.Hovered = true;
  if (line.ShowsHelp) {
    Menu->ResetHelpLines();
    MenuText->UpdateHelpText();
    HelpLines.SourceLine = static_cast<std::uint8_t>(i);
  }
}

// The rise is scaled by the frame time and capped at the hover value, so a slow frame cannot
// overshoot it.
void RaiseHelp(const TTextStyle& h, float dt) {
  if (HelpLines.Visibility < h.HoverValue)
    HelpLines.Visibility = std::min<float>(HelpLines.Visibility + h.RiseSpeed * dt, h.HoverValue);
}

// A style number above 5 falls back to style 0 and so stays inside the table.
const TTextStyle& StyleOf(std::uint8_t s) { return TextStyles[s <= 5 ? s : 0]; }

}  // namespace

void TMenu::UpdateHover() {
  const float dt = Engine ? Engine->ElapsedTime : 0.0f;
  const TTextStyle& h = StyleOf(HelpLines.Style);
  const int count = std::min<int>(MenuLineCount, 25);
  for (int i = 1; i <= count; ++i) {
    TLine& line = MenuLines[i];
    if (line.LineType != 1) continue;
    const TTextStyle& s = StyleOf(line.Style);
    const bool under = LineUnderMouse(line, Mouse.X, Mouse.Y);
    // A line with a speed pulses whether hovered or not. Its value climbs from -PulseMax, jumps
    // over the gap between -PulseMin and PulseMin, and restarts at -PulseMax once past the top.
    // With 100 and 255 it runs from -255 to -100, then from 100 to 255, so its size sinks and
    // swells. Hovering it makes no sound.
    if (line.Speed > 0) {
      line.StyleValue += line.Speed * dt;
      if (std::fabs(line.StyleValue) > s.PulseMax) line.StyleValue = static_cast<float>(-s.PulseMax);
      if (std::fabs(line.StyleValue) < s.PulseMin) line.StyleValue = static_cast<float>(s.PulseMin);
      if (under) {
        if (!line.Hovered) BecomeHovered(i, false);
        if (line.ShowsHelp) RaiseHelp(h, dt);
      } else {
        line.Hovered = false;
      }
      continue;
    }
    if (under) {
      if (!line.Hovered) BecomeHovered(i, true);
      if (line.ShowsHelp) {
        if (!h.Fades)
          HelpLines.Visibility = 255999.0f;
        else
          RaiseHelp(h, dt);
      }
      // Without a speed the value rises to HoverValue under the mouse and falls back to RestValue
      // after it leaves, each at its own rate.
      if (line.StyleValue < s.HoverValue)
        line.StyleValue = std::min<float>(line.StyleValue + s.RiseSpeed * dt, s.HoverValue);
    } else {
      if (line.Hovered && line.LeaveSound > 0) PlaySound(line.LeaveSound + 1);
      line.Hovered = false;
      if (line.StyleValue > s.RestValue)
        line.StyleValue = std::max<float>(line.StyleValue - s.FallSpeed * dt, s.RestValue);
    }
  }
  // This waits until the loop has settled the flags: the help fades only when the line it belongs
  // to is no longer hovered.
  const std::uint8_t src = HelpLines.SourceLine;
  if (src > 0 && src <= 25 && !MenuLines[src].Hovered) {
    if (!h.Fades)
      HelpLines.Visibility = 0;
    else if (HelpLines.Visibility > h.RestValue)
      HelpLines.Visibility = std::max<float>(HelpLines.Visibility - h.FallSpeed * dt, h.RestValue);
  }
  HoveredLine = 0;
  // Counting down leaves the lowest hovered line only if no higher one is hovered; 0 means none.
  for (int i = count; i >= 1; --i)
    if (MenuLines[i].Hovered) {
      HoveredLine = static_cast<std::uint8_t>(i);
      break;
    }
}

// Steps one option and stops at the ends unless the line wraps: with 4 options, stepping back from
// 1 gives 4 when wrapping and stays at 1 otherwise.
void StepOption(TLine& Line, bool Previous) {
  if (Previous) {
    if (Line.Wraps && Line.Option == 1)
      Line.Option = Line.OptionCount;
    else if (Line.Option > 1)
      --Line.Option;
  } else {
    if (Line.Wraps && Line.Option == Line.OptionCount)
      Line.Option = 1;
    else if (Line.Option < Line.OptionCount)
      ++Line.Option;
  }
  // These two lines bring an option that was out of range before the step back into 1 to
  // OptionCount: stepping back from 9 of 4 gives 8 and then 1.
  if (Line.Option > Line.OptionCount) Line.Option = 1;
  if (Line.Option < 1) Line.Option = Line.OptionCount;
}

void TMenu::HandleClick() {
  if (!Mouse.LeftClicked && !Mouse.RightClicked) return;
  const int n = std::min<int>(MenuLineCount, 25);
  for (int i = 1; i <= n; ++i) {
    TLine& line = MenuLines[i];
    if (!line.Hovered) continue;
    if (line.ClickSound > 0) PlaySound(line.ClickSound + 1);
    if (line.OptionCount > 0 && line.LineType == 1) {
      // A left click steps back unless the buttons are swapped; both at once step back.
      const bool previous = line.SwapButtons ? Mouse.RightClicked : Mouse.LeftClicked;
      StepOption(line, previous);
      // The action runs after the step, so it finds the new option in the line.
      MenuText->DoItemAction(static_cast<std::uint8_t>(i));
    }
    // RunMenuFrame calls this only with no effect running, so a positive EffectType here comes
    // from what the click has set off.
    if (EffectType > 0 && Effects->Sound > 0) PlaySound(Effects->Sound + 1);
    if (line.TargetMenu > 0 && line.LineType == 1) {
      const bool changed = line.TargetMenu != CurrentMenu;
      // The old menu and the line's font are noted before BuildMenu, because it sets up the lines
      // anew and "line" refers to one of them.
      SetPreviousMenu(CurrentMenu);
      ClickedLineFont = line.Font;
      CurrentMenu = line.TargetMenu;
      MenuText->BuildMenu(changed);
    }
  }
  // Both flags are cleared even when no line was hit, so a click on empty space does not act on a
  // line hovered later.
  Mouse.LeftClicked = false;
  Mouse.RightClicked = false;
}
