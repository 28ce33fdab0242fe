/*
 * Turns a level text file into the game's level parameters, purely by line position.
 * ParseLevelLines walks through blocks whose starts depend on counts read earlier, so a wrong
 * count or offset shifts everything behind it. TLevelLines supplies the checked reads and raises
 * an ELevelFormatError that names the line. ReadLevelFile parses into a copy of the current
 * parameters and takes it over only after the whole file has passed, then sets up the add-ons and
 * the tutorial's resume step from it.
 */
#include "game/u_MainGame.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <limits>

#include "engine/u_Encrypt.h"

namespace {

// Keeps error messages short when a line is long.
std::string Excerpt(const std::string& text) {
  std::string s = text.size() > 40 ? text.substr(0, 40) + "..." : text;
  return "\"" + s + "\"";
}

bool EqualsNoCase(const std::string& a, const char* b) { return SameTextAscii(a, b); }

std::string Number(float v) { return std::to_string(static_cast<long long>(v)); }

// The heaviest stone or sockle a level may give (0 is a body that does not move), and the
// strongest gravity either way: beyond these the physics only turns into infinities.
constexpr float MAX_LEVEL_MASS = 1.0e6f;
constexpr float MAX_LEVEL_GRAVITY = 1000.0f;

}  // namespace

// Line keeps the index counted from 0, while the message shows it counted from 1, as a text editor
// does.
ELevelFormatError::ELevelFormatError(const std::string& fileName, std::int64_t line, const std::string& problem)
    : EReadError(fileName + ", line " + std::to_string(line + 1) + ": " + problem), FileName(fileName), Line(line) {}

// Accepts a number only when the whole text belongs to it, whatever the system's locale: "1.5"
// passes, "1,5" and "1.5 " fail. On failure value is left as it was.
bool ReadLevelFloat(const std::string& text, float& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  // The sign is taken off here because std::from_chars does not accept a leading plus.
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Digits or a point must come first: this keeps out "inf", "nan" and a second sign.
  if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
  float v = 0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  // The error code also catches numbers too large for a float, such as "1e60"; the pointer test
  // catches trailing text.
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = negative ? -v : v;
  return true;
}

// Tries the words first, then an integer, then a decimal number, where anything but zero is true:
// "2" and "0.5" both give true. On failure value is left unchanged.
bool ReadLevelBool(const std::string& text, bool& value) {
  if (EqualsNoCase(text, "true")) {
    value = true;
    return true;
  }
  if (EqualsNoCase(text, "false")) {
    value = false;
    return true;
  }
  std::int64_t i = 0;
  if (TryStrToInt64(text, i)) {
    value = i != 0;
    return true;
  }
  float f = 0;
  if (ReadLevelFloat(text, f)) {
    value = f != 0;
    return true;
  }
  return false;
}

namespace {

// Typed access to the lines of one level file; every failure names the line.
class TLevelLines {
 public:
  TLevelLines(const TStringList& lines, const std::string& fileName)
      : lines_(lines), fileName_(fileName), ints_(lines, fileName) {}

  [[noreturn]] void Fail(std::int64_t k, const std::string& problem) const {
    throw ELevelFormatError(fileName_, k, problem);
  }

  // Has is asked first because it leaves the text for Problem; k counts from 0.
  const std::string& Text(std::int64_t k) const {
    if (!ints_.Has(k)) Fail(k, ints_.Problem());
    return lines_[static_cast<int>(k)];
  }

  // The narrower readers below check their range here before the cast, so 256 read as a byte
  // raises an error instead of becoming 0.
  std::int64_t Integer(std::int64_t k, std::int64_t lo, std::int64_t hi) const {
    std::int64_t v = 0;
    if (!ints_.Read(k, lo, hi, v)) Fail(k, ints_.Problem());
    return v;
  }
  std::uint8_t Byte(std::int64_t k) const { return static_cast<std::uint8_t>(Integer(k, 0, 255)); }
  std::int8_t SByte(std::int64_t k) const { return static_cast<std::int8_t>(Integer(k, -128, 127)); }
  std::int16_t Int16(std::int64_t k) const { return static_cast<std::int16_t>(Integer(k, -32768, 32767)); }
  std::uint16_t Word(std::int64_t k) const { return static_cast<std::uint16_t>(Integer(k, 0, 65535)); }
  std::int32_t Int32(std::int64_t k) const {
    return static_cast<std::int32_t>(
        Integer(k, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
  }

  float Float(std::int64_t k) const {
    const std::string& t = Text(k);
    float v = 0;
    if (!ReadLevelFloat(Trim(t), v)) Fail(k, Excerpt(t) + " is not a number (the decimal separator is \".\")");
    return v;
  }
  // A number within lo to hi.
  float FloatIn(std::int64_t k, float lo, float hi) const {
    const float v = Float(k);
    // Written as a negated range test so that a value that compares false with everything would be
    // refused too.
    if (!(v >= lo && v <= hi))
      Fail(k, Excerpt(Text(k)) + " is outside the range " + Number(lo) + " to " + Number(hi));
    return v;
  }

  bool Bool(std::int64_t k) const {
    const std::string& t = Text(k);
    bool v = false;
    if (!ReadLevelBool(Trim(t), v)) Fail(k, Excerpt(t) + " is not True, False or a number");
    return v;
  }
  // Unreadable text gives the fallback, but a line that does not exist still raises an error.
  bool BoolOr(std::int64_t k, bool fallback) const {
    bool v = false;
    return ReadLevelBool(Trim(Text(k)), v) ? v : fallback;
  }

  std::string Name(std::int64_t k) const { return Text(k).substr(0, 255); }
  // A name that becomes part of a file path.
  std::string PathName(std::int64_t k) const {
    std::string n = Name(k);
    if (!IsSafeLevelName(n)) Fail(k, "the name " + Excerpt(n) + " may not contain a path separator or \"..\"");
    return n;
  }
  // The four theme names that stand for the folder "XX" when empty.
  std::string ThemeName(std::int64_t k) const {
    // The name is checked before the default replaces an empty one.
    std::string n = PathName(k);
    return n.empty() ? "XX" : n;
  }

  int Count() const { return lines_.Count(); }

 private:
  // References, not copies: the list and the file name must outlive this reader.
  const TStringList& lines_;
  const std::string& fileName_;
  // Every failure raises at once, so the reader never holds one from an earlier line.
  mutable TIntegerLines ints_;
};

// One event line: up to five fields, each ended by ";".
void ReadEventLine(const TLevelLines& r, std::int64_t k, TAddOnEvent& e) {
  // Text behind the last ";" is ignored, and fields that are not given keep the values e came
  // with.
  const std::string& line = r.Text(k);
  int field = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ';') continue;
    ++field;
    std::string text = line.substr(start, i - start);
    start = i + 1;
    // Further fields are ignored.
    if (field > 5) break;
    if (field == 5) {
      if (!ReadLevelBool(text, e.CastsShadow))
        r.Fail(k, "event field 5 " + Excerpt(text) + " is not True, False or a number");
    } else {
      std::int64_t v = 0;
      // A field is converted as it stands: a blank anywhere in it makes it no number.
      if (text.find(' ') != std::string::npos || !TryStrToInt64(text, v) ||
          v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max())
        r.Fail(k, "event field " + std::to_string(field) + " " + Excerpt(text) + " is not a 32-bit integer");
      std::int32_t* slot[4] = {&e.StrengthBase, &e.StrengthRange, &e.PauseBase, &e.PauseRange};
      *slot[field - 1] = static_cast<std::int32_t>(v);
    }
    // Worked out again after each field because the pauses come later: "10;5;0;300;" has mode 0 up
    // to the third field and mode 1 after the fourth.
    if (e.StrengthBase > 0) e.EventMode = (e.PauseBase > 0 || e.PauseRange > 0) ? 1 : 0;
  }
}

// Grows an ascending level's list behind its marker so that the next attempt is one stone
// longer than the record tower; the added stones repeat the marked kind. The list holds at
// most 255 stones: a record of 255 stones leaves it at 255.
void GrowAscendingList(TLevelParams& p, int recordCount) {
  // With 5 stones, the marker at 3 and a record of 7, extra is 3: stones 4 and 5 move to 7 and 8,
  // places 4 to 6 repeat stone 3, and the count becomes 8.
  int n = p.Level.StoneCount;
  int m = p.StoneListMarker;
  // Without a marker, or with a list already longer than the record, nothing changes.
  if (m == 0 || n == 0 || recordCount < n) return;
  int extra = recordCount - n + 1;
  // Runs from the top down so that no stone is overwritten before it has been moved. Starting at
  // MAX_STONES - extra keeps the target inside the array; stones beyond that drop off the end.
  for (int j = MAX_STONES - extra; j >= m + 1; --j) p.StoneSequence[j + extra] = p.StoneSequence[j];
  for (int j = m + 1; j <= std::min(m + extra, MAX_STONES); ++j) p.StoneSequence[j] = p.StoneSequence[m];
  p.Level.StoneCount = static_cast<std::uint8_t>(std::min(n + extra, MAX_STONES));
}

}  // namespace

void ParseLevelLines(const TStringList& Lines, const std::string& FileName, const TLevelLoadContext& Context,
                     TLevelParams& p) {
  // p arrives filled with the previous level's values, so whatever is not assigned here carries
  // over. That is why the lists below are cleared first.
  TLevelLines r(Lines, FileName);
  TLevel& lv = p.Level;
  lv.IsTemplateLevel = false;
  std::fill(std::begin(p.StoneSequence), std::end(p.StoneSequence), 0);
  std::fill(std::begin(lv.KindShape), std::end(lv.KindShape), 0);

  // Head: titles, material pairs, kinds and their tables, the symmetry table.
  lv.Title = r.Name(Context.Language == 1 ? 2 : 1);
  for (int i = 0; i < 12; ++i) p.File.MaterialPairs[i] = r.Float(4 + i);
  // N also sets the length of the tables that follow. With 3 kinds and 10 symmetry rows, shapes
  // are at 18 to 20, masses at 22 to 24, the row count at 32, the rows at 33 to 42, and B5 is 44.
  const int N = r.Byte(17);
  if (N < 1 || N > MAX_KINDS) r.Fail(17, "the number of stone kinds must lie in 1 to 15, not " + std::to_string(N));
  lv.KindCount = static_cast<std::uint8_t>(N);
  for (int k = 1; k <= N; ++k) {
    lv.KindShape[k] = r.Byte(17 + k);
    if (lv.KindShape[k] == 0) r.Fail(17 + k, "shape id 0 is not a shape");
  }
  for (int k = 1; k <= N; ++k) p.KindMass[k] = r.FloatIn(18 + N + k, 0, MAX_LEVEL_MASS);
  for (int k = 1; k <= N; ++k) lv.DropPoints[k] = r.SByte(19 + 2 * N + k);
  for (int k = 1; k <= N; ++k) lv.TiltPoints[k] = r.SByte(19 + 3 * N + k);
  const int S = r.Word(20 + 4 * N);
  for (int k = 1; k <= N; ++k) {
    // Without this check a shape id beyond the table would read its symmetry from the lines of the
    // next block.
    if (lv.KindShape[k] > S)
      r.Fail(17 + k, "shape id " + std::to_string(lv.KindShape[k]) + " has no row in the symmetry table of " +
                         std::to_string(S) + " rows");
    p.KindSymmetry[k] = r.Byte(20 + 4 * N + lv.KindShape[k]);
  }

  // B5: theme names, sky, gravity, swing, material colour.
  const std::int64_t B5 = 22 + 4 * N + S;
  lv.GroundName = r.ThemeName(B5);
  lv.AddOnSet = r.ThemeName(B5 + 1);
  lv.TextureTheme = r.ThemeName(B5 + 2);
  lv.SoundSet = r.ThemeName(B5 + 3);
  std::string music = r.PathName(B5 + 4);
  // Must be compared before MusicName is overwritten, since it still holds the previous level's
  // music. Case and outer blanks do not count as a change.
  p.MusicChanged = UpperCaseAscii(Trim(lv.MusicName)) != UpperCaseAscii(Trim(music));
  lv.MusicName = music;
  for (int i = 0; i < 3; ++i) lv.SkySpin[i] = r.Float(B5 + 5 + i);
  for (int i = 0; i < 3; ++i) lv.SkyRotation[i] = r.Float(B5 + 8 + i);
  lv.Gravity = r.FloatIn(B5 + 12, -MAX_LEVEL_GRAVITY, MAX_LEVEL_GRAVITY);
  p.SwingAmplitude = r.Float(B5 + 14);
  p.SwingSpeedX = r.Int32(B5 + 15);
  p.SwingSpeedY = r.Int32(B5 + 16);
  for (int i = 0; i < 3; ++i) lv.MaterialColor[i] = r.Byte(B5 + 18 + i);

  // B6: kind colours.
  const std::int64_t B6 = B5 + 22;
  // Three lines per kind: kind 2 has its red, green and blue at B6 + 3 to B6 + 5.
  for (int k = 1; k <= N; ++k) {
    lv.KindRed[k] = r.Byte(B6 + 3 * (k - 1));
    lv.KindGreen[k] = r.Byte(B6 + 3 * (k - 1) + 1);
    lv.KindBlue[k] = r.Byte(B6 + 3 * (k - 1) + 2);
  }

  // B7: goals, light position, distortion, limits, ascending flag.
  const std::int64_t B7 = B6 + 3 * N + 1;
  lv.SpeedLimit = r.Float(B7);
  // A goal of 10 is stored as 9.52, a height that the head-up display already rounds to 10. The
  // maximum below is shifted in the same way.
  lv.MinHeight = static_cast<float>(static_cast<double>(r.Float(B7 + 2)) - 0.48);
  lv.MinLeft = r.Float(B7 + 3);
  lv.MinRight = r.Float(B7 + 4);
  lv.MaxHeight = static_cast<float>(static_cast<double>(r.Float(B7 + 5)) - 0.48);
  lv.MaxLeft = r.Float(B7 + 6);
  lv.MaxRight = r.Float(B7 + 7);
  r.Byte(B7 + 9);  // read and not used
  for (int i = 0; i < 3; ++i) lv.LightPosition[i] = r.Float(B7 + 11 + i);
  lv.LightTurnSpeed = r.Float(B7 + 14);
  p.SphereMapStones = r.BoolOr(B7 + 15, false);
  p.DistortionDepth = r.Byte(B7 + 16);
  p.DistortionStrength = r.Float(B7 + 17);
  const std::string& distort = r.Text(B7 + 18);
  // Checked before the four characters are indexed.
  if (distort.size() < 4) r.Fail(B7 + 18, "the distortion line " + Excerpt(distort) + " needs four characters");
  p.DistortSky = distort[0] == '1';
  p.DistortGround = distort[1] == '1';
  p.DistortAddOns = distort[2] == '1';
  p.DistortSockle = distort[3] == '1';
  p.DistortionOn = p.DistortSky || p.DistortGround || p.DistortAddOns || p.DistortSockle;
  lv.NextStoneCalmSpeed = r.Float(B7 + 20);
  lv.NextStoneDelay = r.Int16(B7 + 21);
  lv.MeshLetters = r.PathName(B7 + 22);
  lv.StoneLimit = r.Int16(B7 + 23);
  // 0 becomes a positive limit, so the head-up display does not count the stones down.
  if (lv.StoneLimit == 0) lv.StoneLimit = 250;
  // Needed before the stone list is read, because it decides whether a negative kind sets the
  // marker.
  p.AscendingMode = r.BoolOr(B7 + 25, false);
  p.DistortionCameraZ = r.Float(B7 + 26);
  // The line is inverted: True asks for the message that matches the failure reason, False for a
  // random one.
  p.RandomFailureMessage = !r.Bool(B7 + 27);

  // B8: preview angles.
  const std::int64_t B8 = B7 + 27;
  // B8 is the line of the flag just read, so the first angle is two lines further on.
  for (int k = 1; k <= N; ++k) p.KindPreviewAngle[k] = r.SByte(B8 + 1 + k);

  // B9: sockle mass, preview, shadows, fog, sky, exchange, light.
  const std::int64_t B9 = B8 + N + 3;
  p.File.SockleMass = r.FloatIn(B9, 0, MAX_LEVEL_MASS);
  int preview = r.Byte(B9 + 1);
  if (preview == 0) {
    // The level number is checked only when it stands in for the picture, since it must then fit
    // into a byte.
    if (Context.Number < 0 || Context.Number > 255)
      r.Fail(B9 + 1, "preview picture 0 stands for the level number, which must then lie in 0 to 255");
    preview = Context.Number;
  }
  p.PreviewPicture = static_cast<std::uint8_t>(preview);
  p.ShadowAlpha = r.Byte(B9 + 2);
  p.ShadowAlphaFactor = p.ShadowAlpha / 255.0f;
  p.File.FogStart = r.Float(B9 + 4);
  p.File.FogEnd = r.Float(B9 + 5);
  p.File.ClearColor = static_cast<std::uint32_t>(r.Integer(B9 + 6, 0, std::numeric_limits<std::int32_t>::max()));
  // A start beyond the end switches the fog off: 100 and 50 give no fog, while equal values leave
  // it on.
  p.LevelFog = !(p.File.FogStart > p.File.FogEnd);
  // Compared as text: anything other than exactly "0", even an empty line, switches the sky box
  // on.
  p.SkyBoxOn = r.Text(B9 + 7) != "0";
  lv.SkyPicture = r.PathName(B9 + 8);
  p.SkyPictureOn = !lv.SkyPicture.empty();
  lv.ExchangeAllowed = r.BoolOr(B9 + 10, true);
  lv.StableViewDistance = static_cast<float>(r.Int32(B9 + 11));
  lv.StartPoints = r.Int16(B9 + 12);
  for (int i = 0; i < 3; ++i) p.LevelLight.Direction[i] = r.Float(B9 + 14 + i);
  for (int i = 0; i < 3; ++i) p.LevelLight.Direction2[i] = r.Float(B9 + 17 + i);
  for (int i = 0; i < 3; ++i) p.LevelLight.Diffuse[i] = r.Float(B9 + 20 + i);
  for (int i = 0; i < 3; ++i) p.LevelLight.Ambient[i] = r.Float(B9 + 23 + i);

  // B10: the stone list.
  const std::int64_t B10 = B9 + 27;
  // n stays the count given in the file. The next block is found with it, because
  // GrowAscendingList may raise StoneCount beyond the lines that exist.
  const int n = r.Byte(B10);
  lv.StoneCount = static_cast<std::uint8_t>(n);
  p.StoneListMarker = 0;
  for (int w = 1; w <= n; ++w) {
    int v = r.SByte(B10 + w);
    if (v == -128) r.Fail(B10 + w, "-128 is not a stone kind");
    // In ascending mode -3 means kind 3 and puts the marker at this stone; with several negative
    // entries the last one wins. In other modes the sign is dropped.
    if (p.AscendingMode && v < 0) p.StoneListMarker = static_cast<std::uint8_t>(w);
    v = std::abs(v);
    if (v > N) r.Fail(B10 + w, "stone kind " + std::to_string(v) + " is not one of the level's " + std::to_string(N) + " kinds");
    p.StoneSequence[w] = static_cast<std::int8_t>(v);
  }
  // Runs before the copy below so that the copy contains the added stones.
  if (p.AscendingMode) GrowAscendingList(p, Context.BestStoneCount);
  for (int w = 1; w <= lv.StoneCount; ++w) p.StoneSequenceCopy[w] = p.StoneSequence[w];

  // B11: comix flag.
  const std::int64_t B11 = B10 + n + 2;
  p.ComixMode = r.Bool(B11);

  // B12: start, solved and failure messages.
  const std::int64_t B12 = B11 + 2;
  // The list still holds the previous level's messages, and ShowGameMessage finds its lines by
  // counting from the start.
  p.LevelMessages.Clear();
  std::int64_t pos = B12;
  // A group is its count, that many messages and one more line. Counts of 4, 6 and 2 put the
  // groups at B12, B12 + 6 and B12 + 14, and B13 at B12 + 18.
  for (int group = 0; group < 3; ++group) {
    int c = r.Byte(pos);
    p.MessageCounts[group] = static_cast<std::uint8_t>(c);
    for (int i = 1; i <= c; ++i) p.LevelMessages.Add(r.Text(pos + i));
    pos += c + 2;
  }

  // B13: preview colour, HUD colours, up vector, mouse factors.
  const std::int64_t B13 = pos;  // B12 + c1 + c2 + c3 + 6
  for (int i = 0; i < 3; ++i) p.PreviewColor[i] = r.Byte(B13 + i);
  for (int i = 1; i <= 4; ++i) p.HudColors[i] = r.Int32(B13 + 2 + i);
  r.Bool(B13 + 8);  // read and not used
  lv.UpsideDown = r.Bool(B13 + 9);
  lv.MouseSignX = r.SByte(B13 + 10);
  lv.MouseSignY = r.SByte(B13 + 11);

  // B14: add-on event lines.
  const std::int64_t B14 = B13 + 13;
  // More than three events may be listed. Only the first three are read, but the next block is
  // found with the full count, in 64 bits so that a huge one cannot overflow.
  const std::int64_t events = r.Integer(B14, 0, std::numeric_limits<std::int32_t>::max());
  // Clears the previous level's events, which would otherwise remain where this level has fewer
  // lines.
  for (int i = 1; i <= 3; ++i) p.File.AddOnEvents[i] = TAddOnEvent{};
  for (int i = 1; i <= std::min<std::int64_t>(events, 3); ++i) ReadEventLine(r, B14 + i, p.File.AddOnEvents[i]);
  p.File.AddOnEventLines = static_cast<std::uint8_t>(std::min<std::int64_t>(events, 3));

  // B15: model offset, options, model tower and silhouette.
  const std::int64_t B15 = B14 + events + 2;
  for (int i = 0; i < 3; ++i) lv.ModelOffset[i] = r.SByte(B15 + i);
  lv.NoRepeat = r.Bool(B15 + 3);
  lv.RequiredStones = r.Byte(B15 + 4);
  lv.ModelTexture = r.PathName(B15 + 6);
  for (int i = 0; i < 3; ++i) {
    // The sign is dropped, so -200 gives 200. Widening first lets even the smallest 32-bit number
    // be negated without overflow.
    std::int64_t v = std::abs(static_cast<std::int64_t>(r.Int32(B15 + 7 + i)));
    if (v > 255) r.Fail(B15 + 7 + i, "a model colour must lie in -255 to 255");
    p.ModelColor[i] = static_cast<std::uint8_t>(v);
  }
  p.ModelOneColor = r.Bool(B15 + 10);
  p.SilhouetteAlways = r.Bool(B15 + 11);
  p.ModelTextured = r.Bool(B15 + 12);
  p.SilhouetteExtraLight = r.Bool(B15 + 13);
  lv.StoneTexture = r.PathName(B15 + 14);
  p.SilhouetteFlatModel = r.Bool(B15 + 15);
  p.ModelShowFlag = r.Bool(B15 + 16);
  p.ModelExtraLight = r.Bool(B15 + 18);
  p.ModelMatchCheck = r.Bool(B15 + 19);
  p.RecordGhost = r.Bool(B15 + 20);
  p.SilhouetteMarkValue = r.Bool(B15 + 21);
  p.ModelMatchFactor = r.Word(B15 + 22);
  p.ModelAlpha = r.Byte(B15 + 23);

  // B16: sphere texture, sky box, sockle, wobble, camera, overlay.
  const std::int64_t B16 = B15 + 25;
  lv.SphereTexture = r.PathName(B16);
  p.SwapPercent = r.Byte(B16 + 1);
  p.SilhouetteCellScale = r.Float(B16 + 2);
  p.PreviewCount = r.Byte(B16 + 3);
  lv.SkyBoxName = r.PathName(B16 + 4);
  // The hint is taken over only while the level has no best score.
  lv.BigHint = Context.BestScore == 0 ? r.SByte(B16 + 5) : 0;
  // Stored with the opposite sign: -5 in the file is step 5. That is why the file's range is -127
  // to 128 and not the reverse.
  std::int64_t resume = -static_cast<std::int64_t>(r.Int32(B16 + 6));
  if (resume < -128 || resume > 127) r.Fail(B16 + 6, "the tutorial resume step must lie in -127 to 128");
  p.File.ResumeStep = static_cast<std::int8_t>(resume);
  lv.SockleName = r.PathName(B16 + 7);
  for (int i = 1; i <= 5; ++i) p.WobbleParams[i] = r.Float(B16 + 8 + i);
  p.WobbleParams[7] = r.Float(B16 + 14);
  p.WobbleParams[6] = r.Float(B16 + 15);
  p.WobbleParams[8] = r.Float(B16 + 16);
  p.WobblePlaced = r.Bool(B16 + 17);
  p.WobbleModel = r.Bool(B16 + 18);
  // The current and the saved distance are set together, as are the focus and its target below, so
  // no old difference is left between them.
  p.CameraDistance = p.CameraSavedDistance = r.Float(B16 + 19);
  p.CameraFocus.y = p.CameraFocusTarget.y = r.Float(B16 + 20);
  p.OverlayPulseSpeed = r.Word(B16 + 21);
  // A pulse speed of 0 means no overlay.
  p.OverlayOn = p.OverlayPulseSpeed > 0;
}

// An exception from loading or parsing leaves LevelParams, the add-ons and the tutorial as they
// were, because nothing is written to them before the parse has finished.
void TMainGame::ReadLevelFile(const std::string& FileName, const TLevelLoadContext& Context) {
  TStringList lines;
  TEncrypt().LoadStringList(FileName, 1, lines, DataKeyBase, false, true);
  // A copy rather than an empty object: ParseLevelLines compares the new music name with the old
  // one.
  TLevelParams staged = LevelParams;
  ParseLevelLines(lines, FileName, Context, staged);
  LevelParams = std::move(staged);
  for (int i = 1; i <= 3; ++i) {
    const TAddOnEvent& e = LevelParams.File.AddOnEvents[i];
    AddOns[i].StrengthBase = e.StrengthBase;
    AddOns[i].StrengthRange = e.StrengthRange;
    AddOns[i].PauseBase = e.PauseBase;
    AddOns[i].PauseRange = e.PauseRange;
    AddOns[i].CastsShadow = e.CastsShadow;
    AddOns[i].EventMode = e.EventMode;
    // The phase and the tick are cleared before RollLevelEvent runs, so its first draw does not
    // start from the previous level's state. Add-ons without an event line get default values and
    // no draw.
    AddOns[i].Phase = 0;
    AddOns[i].NextEventTick = 0;
    // Each event line read draws the add-on's first strength (and first event).
    if (i <= LevelParams.File.AddOnEventLines) RollLevelEvent(static_cast<std::uint8_t>(i), true);
  }
  Tutorial.ResumeStep = LevelParams.File.ResumeStep;
}
