// The tutorial runner: one script line per step, each with its message, its goals (absolute or
// relative to the tower), what the held stone may do and the condition that ends the step.
#include <algorithm>
#include <climits>
#include <cstdlib>

#include "engine/u_error.h"
#include "engine/u_input.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame_internal.h"
#include "ui/u_Menu.h"

using namespace main_game_internal;

std::string TutorialError;

namespace {

constexpr int kFields = 9;           // fields of a step line, each ended by ";"
constexpr int kMaxSeparators = 15;   // ";" a step line may hold in all

bool KeyDown(std::uint32_t key) { return Engine && Engine->Input && Engine->Input->KeyDown(key); }

// The nine fields of a step line; false with Problem set when the line has another form.
bool SplitStep(const std::string& line, std::int64_t (&fields)[kFields], std::string& problem) {
  int separators = 0;
  for (char c : line) separators += c == ';';
  if (separators > kMaxSeparators) {
    problem = "more than " + std::to_string(kMaxSeparators) + " \";\"";
    return false;
  }
  std::size_t start = 0;
  for (int f = 0; f < kFields; ++f) {
    const std::size_t end = line.find(';', start);
    if (end == std::string::npos) {
      problem = "fewer than " + std::to_string(kFields) + " fields ended by \";\"";
      return false;
    }
    // Fields are written without blanks; one in a field makes it no number.
    const std::string text = line.substr(start, end - start);
    if (text.find(' ') != std::string::npos || !TryStrToInt64(text, fields[f])) {
      problem = "field " + std::to_string(f + 1) + " is not an integer";
      return false;
    }
    start = end + 1;
  }
  const std::int64_t limits[kFields][2] = {{0, 255},           {INT32_MIN, INT32_MAX}, {-100000, 100000},
                                           {-100000, 100000}, {-100000, 100000},      {-100000, 100000},
                                           {-100000, 100000}, {-100000, 100000},      {0, 255}};
  for (int f = 0; f < kFields; ++f)
    if (fields[f] < limits[f][0] || fields[f] > limits[f][1]) {
      problem = "field " + std::to_string(f + 1) + " is out of range";
      return false;
    }
  return true;
}

void EndTutorial() {
  Tutorial.Active = false;
  MessageDue = 1;
}

}  // namespace

void TMainGame::LoadTutorialStep(std::int8_t Step) {
  if (Step < 0 || Step >= Tutorial.Script.Count()) {
    EndTutorial();
    return;
  }
  std::int64_t f[kFields];
  std::string problem;
  if (!SplitStep(Tutorial.Script[Step], f, problem)) {
    // A step that cannot be read ends the tutorial; the level goes on with its last goals.
    TutorialError = "LEVELS\\" + LevelsetName() + "\\" + std::to_string(Level.Number) + ".TUT, line " +
                    std::to_string(Step + 1) + ": " + problem;
    ReportError(TutorialError);
    EndTutorial();
    return;
  }
  Tutorial.MessageIndex = static_cast<std::uint8_t>(f[0]);
  Tutorial.WaitCode = static_cast<std::int32_t>(f[1]);
  Level.MinLeft = static_cast<float>(f[2]);
  Level.MinRight = static_cast<float>(f[3]);
  Level.MinHeight = static_cast<float>(f[4]);
  Level.MaxLeft = static_cast<float>(f[5]);
  Level.MaxRight = static_cast<float>(f[6]);
  Level.MaxHeight = static_cast<float>(f[7]);
  // Goals relative to the tower's extents (TowerLeft is 0 or negative).
  if (Level.MinLeft < -0.5f) Level.MinLeft -= TowerLeft;
  if (Level.MinRight > 0.5f) Level.MinRight += TowerRight;
  if (Level.MinHeight > 0.5f) Level.MinHeight += TowerHeight;
  if (Level.MaxLeft < -0.5f) Level.MaxLeft -= TowerLeft;
  if (Level.MaxRight > 0.5f) Level.MaxRight += TowerRight;
  if (Level.MaxHeight > 0.5f) Level.MaxHeight += TowerHeight;
  const int mode = static_cast<int>(f[8]);
  MoveEnabled = mode != 2;
  TurnEnabled = mode != 1;
  Tutorial.StepStartTick = FrameTick;
}

void TMainGame::UpdateTutorial() {
  if (FailedStone > 0 || LevelSolved) return;
  bool advance = false;
  // Backspace goes back one step (two when the previous line begins with "0"), once per press.
  const bool back = KeyDown(DIK_BACK);
  if (back && !Tutorial.BackspaceHeld && Tutorial.Step > 1) {
    Tutorial.BackspaceHeld = true;
    advance = true;
    Tutorial.Step = static_cast<std::int8_t>(Tutorial.Step - 2);
    const int previous = Tutorial.Step + 1;
    if (previous < Tutorial.Script.Count() && !Tutorial.Script[previous].empty() && Tutorial.Script[previous][0] == '0')
      Tutorial.Step = static_cast<std::int8_t>(Tutorial.Step - 1);
  }
  // Enter: the step ends in the first frame after Enter is released.
  if (KeyDown(DIK_RETURN)) {
    Tutorial.WaitCode = 1;
    Tutorial.StepStartTick = FrameTick;
  }
  Tutorial.BackspaceHeld = back;

  const std::int32_t wait = Tutorial.WaitCode;
  if (wait > 0)
    advance = advance || FrameTick > Tutorial.StepStartTick + static_cast<std::uint64_t>(wait);
  else if (wait == TUTORIAL_WAIT_TILTED)
    advance = advance || TurnedTilted;
  else if (wait == TUTORIAL_WAIT_TAB)
    advance = advance || KeyDown(DIK_TAB);
  else if (wait == TUTORIAL_WAIT_SPACE)
    advance = advance || KeyDown(DIK_SPACE);
  else if (wait == TUTORIAL_WAIT_CONTACT)
    advance = advance || (StoneContactEvent && StoneContactEvent->HasTouched());
  else if (wait == TUTORIAL_WAIT_DROP)
    advance = advance || PlacedCount > Tutorial.PlacedAtStep;

  if (!advance) return;
  Tutorial.PlacedAtStep = static_cast<std::uint8_t>(std::min(PlacedCount, 255));
  // A script longer than a step number can count ends at its last countable step.
  if (Tutorial.Step >= 127) {
    EndTutorial();
    return;
  }
  Tutorial.Step = static_cast<std::int8_t>(Tutorial.Step + 1);
  LoadTutorialStep(Tutorial.Step);
  if (!Tutorial.Active) return;
  ShowGameMessage(1);
  LayoutMessageLines();
  if (Menu) Menu->LayoutItemsX("7-20,8-20,9-20,");
  if (SoundOn && MenuLines[7].Text != " ") PlaySound(SOUND_MESSAGE);
}
