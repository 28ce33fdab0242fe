// The tutorials of the sample levelset: level 0 gets a one-step script, and level -1 walks the
// player through the kinds of step ending (Enter, TAB, a tilted turn, Space, a touch, a drop,
// the reading time, and Enter after building), with goals relative to the tower. Its welcome
// waits for Enter: the level opens with a big hint page, and a timed first step would run out
// while the player reads it.
#include <string>
#include <vector>

#include "tools/mkdata/level_patch.h"
#include "tools/mkdata/mkdata.h"

namespace {

// One step line: message; wait; min left; min right; min height; max left; max right; max
// height; mode; then a note for the script's author.
std::string Step(int message, int wait, int minHeight, int mode, const std::string& note) {
  return std::to_string(message) + ";" + std::to_string(wait) + ";0;0;" + std::to_string(minHeight) + ";0;0;0;" +
         std::to_string(mode) + ";" + note;
}

}  // namespace

std::vector<std::string> TutorialScript() {
  return {
      Step(0, -1, 0, 0, "welcome, then RETURN"),
      Step(1, -9, 0, 0, "hold TAB"),
      Step(2, 0, 0, 2, "turn until tilted (turning only)"),
      Step(3, -32, 0, 1, "move, then Space (moving only)"),
      Step(4, -256, 0, 0, "touch the tower"),
      Step(5, -257, 0, 0, "one more stone"),
      Step(6, 999, 0, 0, "a pause: the reading time"),
      Step(7, -1, 1, 0, "higher than now, then RETURN"),
  };
}

void WriteTutorials(TDataWriter& w) {
  using namespace level_label;
  const std::vector<std::string> en = {
      "Welcome to the tutorial!;Read the lines at the top,;then press RETURN.;0",
      "Hold TAB to swap;the stone with the next one.;;0",
      "Turn the stone with;the mouse buttons;until it lies at a slant.;0",
      "Move the stone with the mouse;and let it go with Space.;;0",
      "Let the next stone;touch the tower.;;0",
      "Drop one more stone.;;;0",
      "Well done. Take a breath...;;;0",
      "Build one unit higher;and press RETURN.;;1",
  };
  const std::vector<std::string> de = {
      "Willkommen zum Tutorial!;Lies die Zeilen oben,;dann dr\xFC" "cke RETURN.;0",
      "Halte TAB, um den Stein;mit dem n\xE4" "chsten;zu tauschen.;0",
      "Drehe den Stein mit den Maustasten,;bis er schr\xE4g liegt.;;0",
      "Bewege den Stein mit der Maus;und lass ihn mit der Leertaste los.;;0",
      "Lass den n\xE4" "chsten Stein;den Turm ber\xFChren.;;0",
      "Lass noch einen Stein fallen.;;;0",
      "Gut gemacht. Kurz durchatmen...;;;0",
      "Baue eine Einheit h\xF6her;und dr\xFC" "cke RETURN.;;1",
  };
  std::vector<std::string> messages = en;
  messages.insert(messages.end(), de.begin(), de.end());
  TLevelPatch level = TLevelPatch::Of("LEVELS\\STANDARD\\1.LVL");
  level.Set(Title, 1, Capitals("Every Key"))
      .Set(Title, 2, Capitals("Jede Taste"))
      .Set(Theme, 5, "CALM")
      .Set(Goals, 1, "0")
      .Set(NextStone, 4, "-8")
      .Set(Exchange, 1, "True")
      .Set(Required, 5, "5")
      .Set(Options, 6, "1")   // the common big hint page 1
      // The file holds the resume step negated: the tutorial starts at step 0, and after a failure
      // it resumes at step 3, the lesson on moving and dropping.
      .Set(Options, 7, "3")
      .Set(Sockle, 2, "1")    // a level below 0 names its preview picture: the set's first
      .List(StoneList, {"1", "1", "2", "1"})
      .List(StartMessages, Capitals(messages));
  w.WriteLines("LEVELS\\STANDARD\\-1.LVL", level.Lines);
  w.WriteLines("LEVELS\\STANDARD\\-1.TUT", TutorialScript());
  // Level 0: the reading time of its one message, with a height goal three above the tower.
  w.WriteLines("LEVELS\\STANDARD\\0.TUT", {Step(0, 999, 2, 0, "read, then build three high")});
}
