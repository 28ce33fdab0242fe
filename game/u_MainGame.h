// The game object and its unit-level state: reading level files into the level parameters.
#pragma once
#include <cstdint>
#include <string>

#include "game/u_Variables.h"
#include "platform/vcl/vcl_classes.h"

class TVXModel;
class TShadowVolume;

// One animated add-on object of the theme (AddOns[1..3]).
struct TAddOn {
  bool HasPicture = false;
  bool CastsShadow = false;
  TShadowVolume* ShadowVolume = nullptr;
  TVXModel* Model = nullptr;
  std::int32_t StrengthBase = 0;
  std::int32_t StrengthRange = 0;
  std::int32_t PauseBase = 0;
  std::int32_t PauseRange = 0;
  std::uint8_t EventMode = 255;  // 255 no animation, 0 loops, 1 once per event
  float Strength = 0;            // frames per second
  float Phase = 0;               // animation frame, 0..100
  std::uint64_t NextEventTick = 0;
};

struct TTutorialState {
  bool Active = false;
  bool HasScript = false;
  bool BackspaceHeld = false;
  std::uint8_t PlacedAtStep = 0;
  std::uint8_t MessageIndex = 0;
  TStringList Script;
  std::int32_t WaitCode = 0;
  std::int8_t Step = 0;
  std::int8_t ResumeStep = 0;
  std::uint64_t StepStartTick = 0;
};

extern TAddOn AddOns[4];  // 1..3
extern TTutorialState Tutorial;

// A level file that does not have the expected form. Line is the 0-based index of the
// offending line (the message names it as a 1-based line number, as an editor shows it).
class ELevelFormatError : public EReadError {
 public:
  ELevelFormatError(const std::string& fileName, std::int64_t line, const std::string& problem);
  std::string FileName;
  std::int64_t Line;
};

// What the parse needs to know besides the file: the level's number, the language whose
// title is read, the level's best score (a level with a best score skips its big hint) and
// the stone count of its record tower (an ascending level's list grows past it).
struct TLevelLoadContext {
  std::int16_t Number = 0;
  std::uint8_t Language = 0;
  std::uint16_t BestScore = 0;
  std::uint8_t BestStoneCount = 0;
};

// The typed readers of level lines. Integers: optional sign and decimal digits. Floats: "."
// as the decimal separator whatever the locale, no infinities or NaN, within the 32-bit range.
// Booleans: "True" or "False" in any case, or a number (0 False, anything else True). No
// blanks are allowed; the line reader trims blanks and tabs around numbers and booleans.
bool ReadLevelInt(const std::string& text, std::int64_t& value);
bool ReadLevelFloat(const std::string& text, float& value);
bool ReadLevelBool(const std::string& text, bool& value);
// A name that goes into a file path: no path separator and no "..".
bool IsSafeLevelName(const std::string& name);

// Parses the lines of a level file into Params, which holds the current level on entry, so
// that every parameter the file does not set keeps its value. Raises ELevelFormatError; Params
// is then partly written and must be thrown away.
void ParseLevelLines(const TStringList& Lines, const std::string& FileName, const TLevelLoadContext& Context,
                     TLevelParams& Params);

class TMainGame {
 public:
  // Reads the level file (a logical path such as "LEVELS\STANDARD\3.LVL") through the cipher
  // into a copy of the level parameters and, when the whole file parsed, makes it the loaded
  // level: LevelParams, the add-ons' event values and the tutorial's resume step. On any error
  // (EFOpenError, ELevelFormatError) the loaded level stays exactly as it was.
  // The engine side (fog, clear colour, light, camera up vector, sky box reset, add-on event
  // rolls) and the physics side are applied by the caller from LevelParams.File afterwards.
  void ReadLevelFile(const std::string& FileName, const TLevelLoadContext& Context);

  // Frames of the playing states.
  void FramePlay();
  void FrameBigHint();
  void FrameLevelChange();
  void FrameEnterGame();
  void FrameLeaveGame();
  // Writes the player settings file at shutdown.
  void Finish();
};

extern TMainGame* MainGame;
