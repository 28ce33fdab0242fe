// Level files made from a sample level by replacing some of its values: each value is found by
// the label line the writer puts before its block and its distance from that label.
#pragma once
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/mkdata/mkdata.h"

// A text for the game's bitmap fonts, which have capitals only (with the capital umlauts of
// Windows-1252).
inline std::string Capitals(std::string s) {
  for (char& c : s) {
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || u == 0xE4 || u == 0xF6 || u == 0xFC) c = static_cast<char>(u - 32);
  }
  return s;
}
inline std::vector<std::string> Capitals(std::vector<std::string> lines) {
  for (std::string& l : lines) l = Capitals(l);
  return lines;
}

class TLevelPatch {
 public:
  explicit TLevelPatch(std::vector<std::string> lines) : Lines(std::move(lines)) {}

  // The sample level file LEVELS\<set>\<n>.LVL as the level writer makes it.
  static TLevelPatch Of(const std::string& path) {
    for (const auto& [p, lines] : SampleLevelFiles())
      if (p == path) return TLevelPatch(lines);
    throw std::runtime_error("no sample level " + path);
  }

  // The line Offset lines after the label.
  TLevelPatch& Set(const std::string& label, int offset, const std::string& value) {
    Lines.at(Label(label) + offset) = value;
    return *this;
  }
  // A counted list right after the label: the count line, then the items.
  TLevelPatch& List(const std::string& label, const std::vector<std::string>& items) {
    const std::size_t at = Label(label) + 1;
    const std::size_t old = std::stoul(Lines.at(at));
    Lines.erase(Lines.begin() + static_cast<std::ptrdiff_t>(at), Lines.begin() + static_cast<std::ptrdiff_t>(at + 1 + old));
    std::vector<std::string> block{std::to_string(items.size())};
    block.insert(block.end(), items.begin(), items.end());
    Lines.insert(Lines.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    return *this;
  }

  std::vector<std::string> Lines;

 private:
  std::size_t Label(const std::string& label) const {
    auto it = std::find(Lines.begin(), Lines.end(), label);
    if (it == Lines.end()) throw std::runtime_error("sample level without the label " + label);
    return static_cast<std::size_t>(it - Lines.begin());
  }
};

// Labels of the sample level files.
namespace level_label {
inline const char* const Title = "Title (English, German)";
inline const char* const Theme = "Ground, add-ons, texture theme, sound set, music, sky spin, sky rotation";
inline const char* const Goals = "Goals: min height, min left, min right, max height, max left, max right";
inline const char* const NextStone = "Next stone: calm speed, delay, mesh letters, stone limit";
inline const char* const Exchange = "Exchange, stable view distance, start points";
inline const char* const Sockle = "Sockle mass, preview picture, shadow alpha";
inline const char* const StoneList = "Stone list";
inline const char* const StartMessages = "Start messages";
inline const char* const SolvedMessages = "Solved messages";
inline const char* const Required = "Model offset, no repeat, required stones";
inline const char* const ModelOptions = "Model light, match check, record ghost, mark value, match factor, alpha";
inline const char* const Options =
    "Sphere texture, swap percent, cell scale, preview count, sky box, big hint, resume step, sockle";
}  // namespace level_label
