// The menu screens: their lines, texts in both languages and layout strings.
#pragma once

class TMenuText {
 public:
  TMenuText() = default;
  // Rebuilds the lines of CurrentMenu; the help lines are reset when ResetHints.
  void BuildMenu(bool ResetHints);
};

extern TMenuText* MenuText;
