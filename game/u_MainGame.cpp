#include "game/u_MainGame.h"

#include <algorithm>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <climits>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>

#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_camera.h"
#include "engine/u_shadowvolumes.h"
#include "engine/u_texture.h"
#include "engine/u_vxmodel.h"
#include "engine/u_helperfunctions.h"
#include "engine/u_input.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "frontend/u_Menu.h"
#include "platform/vcl/vcl_files.h"
#include "platform/vcl/vcl_random.h"
#include "platform/win32/win32.h"

TAddOn AddOns[4];
TTutorialState Tutorial;

namespace {

std::string Excerpt(const std::string& text) {
  std::string s = text.size() > 40 ? text.substr(0, 40) + "..." : text;
  return "\"" + s + "\"";
}

std::string TrimBlanks(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

bool EqualsNoCase(const std::string& a, const char* b) { return SameTextAscii(a, b); }

}  // namespace

ELevelFormatError::ELevelFormatError(const std::string& fileName, std::int64_t line, const std::string& problem)
    : EReadError(fileName + ", line " + std::to_string(line + 1) + ": " + problem), FileName(fileName), Line(line) {}

bool ReadLevelInt(const std::string& text, std::int64_t& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  if (p == end || *p < '0' || *p > '9') return false;
  std::uint64_t magnitude = 0;
  auto r = std::from_chars(p, end, magnitude);
  if (r.ec != std::errc() || r.ptr != end) return false;
  constexpr std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (magnitude > limit) return false;
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  return true;
}

bool ReadLevelFloat(const std::string& text, float& value) {
  const char* p = text.data();
  const char* end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    ++p;
  }
  // Digits or a point must come first: this keeps out "inf", "nan" and a second sign.
  if (p == end || !((*p >= '0' && *p <= '9') || *p == '.')) return false;
  float v = 0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != end) return false;
  value = negative ? -v : v;
  return true;
}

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
  if (ReadLevelInt(text, i)) {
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

bool IsSafeLevelName(const std::string& name) {
  return name.find('\\') == std::string::npos && name.find('/') == std::string::npos &&
         name.find("..") == std::string::npos;
}

namespace {

// Typed access to the lines of one level file; every failure names the line.
class TLevelLines {
 public:
  TLevelLines(const TStringList& lines, const std::string& fileName) : lines_(lines), fileName_(fileName) {}

  [[noreturn]] void Fail(std::int64_t k, const std::string& problem) const {
    throw ELevelFormatError(fileName_, k, problem);
  }

  const std::string& Text(std::int64_t k) const {
    if (k < 0 || k >= lines_.Count()) Fail(k, "the file ends before this line");
    return lines_[static_cast<int>(k)];
  }

  std::int64_t Integer(std::int64_t k, std::int64_t lo, std::int64_t hi) const {
    const std::string& t = Text(k);
    std::int64_t v = 0;
    if (!ReadLevelInt(TrimBlanks(t), v)) Fail(k, Excerpt(t) + " is not an integer");
    if (v < lo || v > hi)
      Fail(k, Excerpt(t) + " is outside the range " + std::to_string(lo) + " to " + std::to_string(hi));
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
    if (!ReadLevelFloat(TrimBlanks(t), v)) Fail(k, Excerpt(t) + " is not a number (the decimal separator is \".\")");
    return v;
  }

  bool Bool(std::int64_t k) const {
    const std::string& t = Text(k);
    bool v = false;
    if (!ReadLevelBool(TrimBlanks(t), v)) Fail(k, Excerpt(t) + " is not True, False or a number");
    return v;
  }
  bool BoolOr(std::int64_t k, bool fallback) const {
    bool v = false;
    return ReadLevelBool(TrimBlanks(Text(k)), v) ? v : fallback;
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
    std::string n = PathName(k);
    return n.empty() ? "XX" : n;
  }

  int Count() const { return lines_.Count(); }

 private:
  const TStringList& lines_;
  const std::string& fileName_;
};

// One event line: up to five fields, each ended by ";".
void ReadEventLine(const TLevelLines& r, std::int64_t k, TAddOnEvent& e) {
  const std::string& line = r.Text(k);
  int field = 0;
  size_t start = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] != ';') continue;
    ++field;
    std::string text = line.substr(start, i - start);
    start = i + 1;
    if (field > 5) break;
    if (field == 5) {
      if (!ReadLevelBool(text, e.CastsShadow))
        r.Fail(k, "event field 5 " + Excerpt(text) + " is not True, False or a number");
    } else {
      std::int64_t v = 0;
      if (!ReadLevelInt(text, v) || v < std::numeric_limits<std::int32_t>::min() ||
          v > std::numeric_limits<std::int32_t>::max())
        r.Fail(k, "event field " + std::to_string(field) + " " + Excerpt(text) + " is not a 32-bit integer");
      std::int32_t* slot[4] = {&e.StrengthBase, &e.StrengthRange, &e.PauseBase, &e.PauseRange};
      *slot[field - 1] = static_cast<std::int32_t>(v);
    }
    if (e.StrengthBase > 0) e.EventMode = (e.PauseBase > 0 || e.PauseRange > 0) ? 1 : 0;
  }
}

// Grows an ascending level's list behind its marker so that the next attempt is one stone
// longer than the record tower; the added stones repeat the marked kind. The list holds at
// most 255 stones: a record of 255 stones leaves it at 255.
void GrowAscendingList(TLevelParams& p, int recordCount) {
  int n = p.Level.StoneCount;
  int m = p.StoneListMarker;
  if (m == 0 || n == 0 || recordCount < n) return;
  int extra = recordCount - n + 1;
  for (int j = MAX_STONES - extra; j >= m + 1; --j) p.StoneSequence[j + extra] = p.StoneSequence[j];
  for (int j = m + 1; j <= std::min(m + extra, MAX_STONES); ++j) p.StoneSequence[j] = p.StoneSequence[m];
  p.Level.StoneCount = static_cast<std::uint8_t>(std::min(n + extra, MAX_STONES));
}

}  // namespace

void ParseLevelLines(const TStringList& Lines, const std::string& FileName, const TLevelLoadContext& Context,
                     TLevelParams& p) {
  TLevelLines r(Lines, FileName);
  TLevel& lv = p.Level;
  lv.IsTemplateLevel = false;
  std::fill(std::begin(p.StoneSequence), std::end(p.StoneSequence), 0);
  std::fill(std::begin(lv.KindShape), std::end(lv.KindShape), 0);

  // Head: titles, material pairs, kinds and their tables, the symmetry table.
  lv.Title = r.Name(Context.Language == 1 ? 2 : 1);
  for (int i = 0; i < 12; ++i) p.File.MaterialPairs[i] = r.Float(4 + i);
  const int N = r.Byte(17);
  if (N < 1 || N > MAX_KINDS) r.Fail(17, "the number of stone kinds must lie in 1 to 15, not " + std::to_string(N));
  lv.KindCount = static_cast<std::uint8_t>(N);
  for (int k = 1; k <= N; ++k) {
    lv.KindShape[k] = r.Byte(17 + k);
    if (lv.KindShape[k] == 0) r.Fail(17 + k, "shape id 0 is not a shape");
  }
  for (int k = 1; k <= N; ++k) p.KindMass[k] = r.Float(18 + N + k);
  for (int k = 1; k <= N; ++k) lv.DropPoints[k] = r.SByte(19 + 2 * N + k);
  for (int k = 1; k <= N; ++k) lv.TiltPoints[k] = r.SByte(19 + 3 * N + k);
  const int S = r.Word(20 + 4 * N);
  for (int k = 1; k <= N; ++k) {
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
  p.MusicChanged = UpperCaseAscii(TrimBlanks(lv.MusicName)) != UpperCaseAscii(TrimBlanks(music));
  lv.MusicName = music;
  for (int i = 0; i < 3; ++i) lv.SkySpin[i] = r.Float(B5 + 5 + i);
  for (int i = 0; i < 3; ++i) lv.SkyRotation[i] = r.Float(B5 + 8 + i);
  lv.Gravity = r.Float(B5 + 12);
  p.SwingAmplitude = r.Float(B5 + 14);
  p.SwingSpeedX = r.Int32(B5 + 15);
  p.SwingSpeedY = r.Int32(B5 + 16);
  for (int i = 0; i < 3; ++i) lv.MaterialColor[i] = r.Byte(B5 + 18 + i);

  // B6: kind colours.
  const std::int64_t B6 = B5 + 22;
  for (int k = 1; k <= N; ++k) {
    lv.KindRed[k] = r.Byte(B6 + 3 * (k - 1));
    lv.KindGreen[k] = r.Byte(B6 + 3 * (k - 1) + 1);
    lv.KindBlue[k] = r.Byte(B6 + 3 * (k - 1) + 2);
  }

  // B7: goals, light position, distortion, limits, ascending flag.
  const std::int64_t B7 = B6 + 3 * N + 1;
  lv.SpeedLimit = r.Float(B7);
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
  if (lv.StoneLimit == 0) lv.StoneLimit = 250;
  p.AscendingMode = r.BoolOr(B7 + 25, false);
  p.DistortionCameraZ = r.Float(B7 + 26);
  p.RandomFailureMessage = !r.Bool(B7 + 27);

  // B8: preview angles.
  const std::int64_t B8 = B7 + 27;
  for (int k = 1; k <= N; ++k) p.KindPreviewAngle[k] = r.SByte(B8 + 1 + k);

  // B9: sockle mass, preview, shadows, fog, sky, exchange, light.
  const std::int64_t B9 = B8 + N + 3;
  p.File.SockleMass = r.Float(B9);
  int preview = r.Byte(B9 + 1);
  if (preview == 0) {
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
  p.LevelFog = !(p.File.FogStart > p.File.FogEnd);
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
  const int n = r.Byte(B10);
  lv.StoneCount = static_cast<std::uint8_t>(n);
  p.StoneListMarker = 0;
  for (int w = 1; w <= n; ++w) {
    int v = r.SByte(B10 + w);
    if (v == -128) r.Fail(B10 + w, "-128 is not a stone kind");
    if (p.AscendingMode && v < 0) p.StoneListMarker = static_cast<std::uint8_t>(w);
    v = std::abs(v);
    if (v > N) r.Fail(B10 + w, "stone kind " + std::to_string(v) + " is not one of the level's " + std::to_string(N) + " kinds");
    p.StoneSequence[w] = static_cast<std::int8_t>(v);
  }
  if (p.AscendingMode) GrowAscendingList(p, Context.BestStoneCount);
  for (int w = 1; w <= lv.StoneCount; ++w) p.StoneSequenceCopy[w] = p.StoneSequence[w];

  // B11: comix flag.
  const std::int64_t B11 = B10 + n + 2;
  p.ComixMode = r.Bool(B11);

  // B12: start, solved and failure messages.
  const std::int64_t B12 = B11 + 2;
  p.LevelMessages.Clear();
  std::int64_t pos = B12;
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
  const std::int64_t events = r.Integer(B14, 0, std::numeric_limits<std::int32_t>::max());
  for (int i = 1; i <= 3; ++i) p.File.AddOnEvents[i] = TAddOnEvent{};
  for (int i = 1; i <= std::min<std::int64_t>(events, 3); ++i) ReadEventLine(r, B14 + i, p.File.AddOnEvents[i]);

  // B15: model offset, options, model tower and silhouette.
  const std::int64_t B15 = B14 + events + 2;
  for (int i = 0; i < 3; ++i) lv.ModelOffset[i] = r.SByte(B15 + i);
  lv.NoRepeat = r.Bool(B15 + 3);
  lv.RequiredStones = r.Byte(B15 + 4);
  lv.ModelTexture = r.PathName(B15 + 6);
  for (int i = 0; i < 3; ++i) {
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
  lv.BigHint = Context.BestScore == 0 ? r.SByte(B16 + 5) : 0;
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
  p.CameraDistance = p.CameraSavedDistance = r.Float(B16 + 19);
  p.CameraFocus.y = p.CameraFocusTarget.y = r.Float(B16 + 20);
  p.OverlayPulseSpeed = r.Word(B16 + 21);
  p.OverlayOn = p.OverlayPulseSpeed > 0;
}

void TMainGame::ReadLevelFile(const std::string& FileName, const TLevelLoadContext& Context) {
  TStringList lines;
  TEncrypt().LoadStringList(FileName, 1, lines, DataKeyBase, false, true);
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
    AddOns[i].Phase = 0;
    AddOns[i].NextEventTick = 0;
  }
  Tutorial.ResumeStep = LevelParams.File.ResumeStep;
}

// =============================================================================================
// What the play takes from the engine: the frame time, the polled keys, the sound and music
// slots and the level light.

namespace {

float FrameTime() { return Engine ? Engine->ElapsedTime : 0.0f; }

bool KeyHeld(std::uint32_t key) { return Engine && Engine->Input && Engine->Input->KeyDown(key); }

// Every sound plays over those still playing (default plus secondary segment).
constexpr DWORD kPlayFlags = 0x4080;

void PlaySound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->PlaySegment(kPlayFlags, slot);
}
void StopSound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->StopSegment(slot);
}
void RepeatSound(std::int32_t slot) {
  if (MusicEngine) MusicEngine->SetSegmentRepeats(static_cast<std::int32_t>(DMUS_SEG_REPEAT_INFINITE), slot);
}

// Starts music slot 1 and waits at most 5 s for it to play; false when it never does.
bool StartMusicSlot1() {
  if (!MusicEngine) return false;
  if (FAILED(MusicEngine->PlayOgg(1))) return false;  // no music slot: it will never play
  const DWORD start = GetTickCount();
  while (!MusicEngine->IsOggPlaying(1)) {
    if (GetTickCount() - start >= 5000) return false;
    Sleep(1);
  }
  return true;
}

// The level's point light, coloured by the level's ambient colour; lighting on.
void SetLevelPointLight() {
  if (!Engine || !Engine->Device) return;
  const D3DCOLORVALUE ambient{LevelLight.Ambient[0], LevelLight.Ambient[1], LevelLight.Ambient[2], 0};
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  const D3DVECTOR position{Level.LightPosition[0], Level.LightPosition[1], Level.LightPosition[2]};
  Engine->SetPointLight(ambient, ambient, zero, position, 100000, 0);
  Engine->SetLighting(true);
}

}  // namespace

// =============================================================================================
// The play state, the level start and the stone sequence.

TMeshBounds StoneBounds[MAX_KINDS + 1];
TMeshBounds SockleBounds;

std::int32_t PlacedCount = 0;
std::int16_t Points = 0;
std::int16_t TiltBonus = 0;
std::uint8_t TopStoneIndex = 0;
float TowerHeight = 0, TowerLeft = 0, TowerRight = 0;
float MaxStoneSpeed = 0;

TD3DXMatrix StoneMatrices[MAX_STONES + 1];
TD3DXMatrix HeldStoneTarget;
TD3DXMatrix HeldStoneMatrix;
float HeldMinX = 0, HeldMaxX = 0, HeldTopY = 0;

float NextStoneFade = 0;
std::uint64_t NextStoneTime = 0;
bool NextStoneAllowed = false;
bool DropArmed = false;
float SettleTime = 0;
bool ExchangeLatch = false;
bool TurnedTilted = false;
bool TurnLock = false;
bool MoveEnabled = true, TurnEnabled = true;

bool TowerCandidate = false, SteadyTower = false;
float CandidateTime = 0, StableTime = 0, OutOfStonesTime = 0;
bool MinGoalMissing = false, MaxGoalViolated = false;
float MaxGoalViolationTime = 0, GoalMarkerY = 0;
bool LevelSolved = false, NewRecord = false;
std::uint8_t FailedStone = 0;
std::uint8_t FailReason = 255;
std::uint64_t FailTime = 0;
std::uint64_t LevelEndTime = 0;

bool ShowSilhouette = false;
bool StoneOutsideSilhouette = false;
float ModelMatchScore = 0;
bool ModelStoneFree[MAX_STONES + 1] = {};
float ModelMatchOffsetX = 0, ModelMatchOffsetZ = 0;

std::uint8_t ModelStoneCount = 0;
std::int8_t ModelStoneKinds[MAX_STONES + 1] = {};
TD3DXMatrix ModelStoneMatrices[MAX_STONES + 1];
TD3DXMatrix ModelSockleMatrix;

bool FireworkOn = false, LevelsetSolved = false, ReplayRequested = false, ReplayNewRecord = false,
     FailZoomOut = false, CameraIntro = false;
std::uint64_t ShakeDeadline = 0, PanelDeadline = 0;
float ShakeX = 0, ShakeY = 0, CameraSpeedX = 0, CameraSpeedY = 0, FireworkRadius = 0, PanelFade = 0;
float CameraPitch = 60, CameraYaw = 180;
std::uint8_t MessageDue = 255;
bool OwnLoopSound = false;

// The physics objects, in the order they must be freed last to first: the bodies before the
// events they call and the shapes they use, everything before the world.
std::unique_ptr<TKRWorld> PhysicsWorld;
std::unique_ptr<TZXBodyEvent> GravityEvent;
std::unique_ptr<TKRMaterial> GroundMaterial, SockleMaterial, StoneMaterial;
std::unique_ptr<TWKEvent> StoneContactEvent, GroundContactEvent;
std::unique_ptr<TKRCollision> KindCollisions[MAX_KINDS + 1];
std::unique_ptr<TZXFollowTarget> HeldStoneFollower;
std::unique_ptr<TKRBody> StoneBodies[MAX_STONES + 1];
std::unique_ptr<TKRBody> SockleBody, GroundBody;
std::unique_ptr<TKRBody> HeldStoneBody;
TKRVector ZeroVector{0, 0, 0};

namespace {

// The lowest (Highest false) or highest height of the vertices placed by Matrix, from Start.
float ExtremeY(const std::vector<TD3DXVector3>& vertices, const TD3DXMatrix& matrix, float start, bool highest) {
  float y = start;
  for (const TD3DXVector3& v : vertices) {
    TD3DXVector3 p;
    D3DXVec3TransformCoord(&p, &v, &matrix);
    y = highest ? std::max(y, p.y) : std::min(y, p.y);
  }
  return y;
}

}  // namespace

float TMeshBounds::LowestY(const TD3DXMatrix& Matrix, float Start) const {
  return ExtremeY(Vertices, Matrix, Start, false);
}

float TMeshBounds::HighestY(const TD3DXMatrix& Matrix, float Start) const {
  return ExtremeY(Vertices, Matrix, Start, true);
}

namespace {

TD3DXMatrix Identity() {
  TD3DXMatrix m;
  D3DXMatrixIdentity(&m);
  return m;
}

TD3DXMatrix Translation(float x, float y, float z) {
  TD3DXMatrix m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// A kind the stone rules can make a body of: one of the level's kinds, with its shape read.
bool IsPlayableKind(int k) { return k >= 1 && k <= Level.KindCount && KindCollisions[k] != nullptr; }

// The stone at a position of the sequence; 0 past its end.
int KindAt(int position) { return position >= 1 && position <= MAX_STONES ? StoneSequence[position] : 0; }

// The held body goes; the contact watcher forgets it.
void FreeHeldBody() {
  if (StoneContactEvent && HeldStoneBody) StoneContactEvent->WatchBody(nullptr);
  HeldStoneBody.reset();
}

}  // namespace

void TMainGame::BuildStoneSequence() {
  int n = Level.StoneCount;
  const int limit = std::abs(static_cast<int>(Level.StoneLimit));
  if (limit < n) {
    n = limit;
    Level.StoneCount = static_cast<std::uint8_t>(n);
  }
  for (int i = 1; i <= n; ++i) StoneSequence[i] = StoneSequenceCopy[i];

  if (Level.IsTemplateLevel) {
    // The model tower's stones follow the listed ones; a template never names more stones
    // than the list holds, nor a kind the level does not have.
    const int L = std::min<int>(ModelStoneCount, MAX_STONES);
    Level.StoneLimit = static_cast<std::int16_t>(L);
    Level.RequiredStones = static_cast<std::uint8_t>(L);
    if (L != n)
      for (int i = 1; i <= L; ++i) {
        const int k = ModelStoneKinds[i];
        StoneSequence[i] = static_cast<std::int8_t>(k >= 1 && k <= Level.KindCount ? k : 0);
      }
    for (int i = L + 1; i <= MAX_STONES; ++i) StoneSequence[i] = 0;
    if (Level.ExchangeAllowed && n + 2 <= L)
      for (int pos = L; pos >= n + 2; --pos)
        if (Random(100) < SwapPercent) std::swap(StoneSequence[pos], StoneSequence[pos - 1]);
    return;
  }

  const int N = std::max<int>(Level.KindCount, 1);
  for (int k = n + 1; k <= MAX_STONES; ++k) {
    if (Level.StoneLimit != 0 && k > limit) {
      StoneSequence[k] = 0;
      continue;
    }
    int kind = Random(N) + 1;
    if (Level.NoRepeat && k > 1 && kind == StoneSequence[k - 1]) {
      kind = Random(N) + 1;
      if (kind == StoneSequence[k - 1]) kind = kind % N + 1;
    }
    StoneSequence[k] = static_cast<std::int8_t>(kind);
  }
}

void TMainGame::InitSpawnPosition() {
  const int k = StoneSequence[1];
  if (k < 1 || k > MAX_KINDS) return;  // no first stone: the spawn point stays
  const TMeshBounds& b = StoneBounds[k];
  const TD3DXMatrix id = Identity();
  const float h = b.Vertices.empty() ? 0.0f : (b.HighestY(id) - b.LowestY(id)) / 2;
  float top = 0;
  if (!SockleBounds.Vertices.empty()) top = SockleBounds.HighestY(SockleBody ? SockleBody->GetMatrix() : id);
  HeldStoneMatrix = Translation(0, top + h + 2, 0);
}

void TMainGame::ComputeNextSpawn(bool KeepPosition) {
  if (PlacedCount >= MAX_STONES) return;
  const int k = StoneSequence[PlacedCount + 1];
  if (k < 1 || k > MAX_KINDS) return;
  const TMeshBounds& b = StoneBounds[k];
  const float low = b.Vertices.empty() ? 0.0f : b.LowestY(Identity());
  const float y = std::fabs(low) + TowerHeight + 2;
  // The exchange keeps the stone where the player holds it, tower or not.
  if (TopStoneIndex == 0) {
    HeldStoneMatrix = KeepPosition ? Translation(HeldStoneMatrix.m[3][0], y, HeldStoneMatrix.m[3][2])
                                   : Translation(0, y, 0);
    return;
  }
  const int j = Random(11) - 5;
  if (KeepPosition) {
    HeldStoneMatrix = Translation(HeldStoneMatrix.m[3][0], y, HeldStoneMatrix.m[3][2]);
  } else {
    const TD3DXMatrix& top = StoneMatrices[TopStoneIndex];
    HeldStoneMatrix = Translation(top.m[3][0] + j / 10.0f, y, top.m[3][2]);
  }
}

void TMainGame::StartLevel() {
  // 1-3: overlay, music, unlocked levels, head-up lines.
  SetOverlayStage(OverlayOn);
  if (MusicChanged) StartLevelMusic();
  if (MusicChoice != 0 && !StartMusicSlot1()) {
    MusicChoice = 0;
    ActiveMusicChoice = 0;
  }
  UpdateUnlockedLevel();
  SteadyTower = false;
  MenuLineCount = Tutorial.Active ? 12 : 9;

  // 4-6: flags, tutorial, timers.
  FireworkOn = LevelSolved = LevelsetSolved = ReplayRequested = ReplayNewRecord = NewRecord = false;
  MaxGoalViolated = ExchangeLatch = TurnLock = false;
  NextStoneAllowed = MinGoalMissing = MoveEnabled = TurnEnabled = true;
  ShakeDeadline = 0;
  ShakeX = ShakeY = 0;
  Tutorial.Active = Tutorial.HasScript;
  if (Tutorial.Active) {
    Tutorial.Step = Tutorial.ResumeStep < 0 ? 0 : Tutorial.ResumeStep;
    LoadTutorialStep(Tutorial.Step);
  }
  TurnedTilted = false;
  PanelDeadline = FrameTick + 5000;
  MaxStoneSpeed = 0;
  ModelMatchScore = 0;
  NextStoneTime = 0;

  // 7: the sockle back at rest.
  if (SockleBody) {
    SockleBody->SetMatrix(Identity());
    SockleBody->SetVelocity(ZeroVector);
    SockleBody->SetOmega(ZeroVector);
  }

  // 8: markers, camera motion, messages, the first stone present and armed.
  if (GroundContactEvent) GroundContactEvent->FContactMarker2 = 0;
  CameraSpeedX = CameraSpeedY = 0;
  FailZoomOut = false;
  FireworkRadius = 0;
  FailReason = 255;
  MessageDue = 255;
  PanelFade = 0;
  NextStoneFade = 255.3f;
  DropArmed = true;
  LevelEndTime = 0;
  StableTime = SettleTime = CandidateTime = 0;

  // 9: camera.
  if (!CameraIntro) {
    CameraDistance = CameraSavedDistance;
    CameraFocus.y = CameraFocusTarget.y = 2;
  }
  CameraPitch = 60;
  CameraYaw = 180;
  CameraFocus.x = CameraFocus.z = 0;

  // 10: no stone bodies are left.
  for (auto& b : StoneBodies) b.reset();
  FreeHeldBody();
  HeldStoneFollower.reset();

  // 11-13: counters and measures.
  FailTime = 0;
  FailedStone = 0;
  TowerHeight = TowerLeft = TowerRight = 0;
  PlacedCount = 0;
  Points = Level.StartPoints;
  GoalMarkerY = 0;
  if (Level.IsTemplateLevel) {
    ModelMatchOffsetX = ModelSockleMatrix.m[3][0];
    ModelMatchOffsetZ = ModelSockleMatrix.m[3][2];
    for (int i = 1; i <= ModelStoneCount; ++i) ModelStoneFree[i] = true;
    ShowSilhouette = SilhouetteAlways || Level.HasSilhouette;
  } else {
    ShowSilhouette = false;
  }
  HeldMinX = HeldMaxX = HeldTopY = 0;
  MaxGoalViolationTime = OutOfStonesTime = 0;

  // 14-15: the sequence, the first spawn point and the first held stone. An ascending level
  // keeps the sequence and the spawn point of the previous attempt.
  if (!AscendingMode) {
    BuildStoneSequence();
    InitSpawnPosition();
  }
  UpdateHudTexts(1);
  CreateHeldStone();

  // 16: the level's point light.
  SetLevelPointLight();

  // 17: level sounds.
  if (SoundOn) {
    PlaySound(SOUND_LEVEL_START);
    if (OwnLoopSound) {
      StopSound(SOUND_LEVEL_LOOP);
      RepeatSound(SOUND_LEVEL_LOOP);
      PlaySound(SOUND_LEVEL_LOOP);
    }
  }
}

// =============================================================================================
// Game physics: the world, the held stone, dropping, settling and the exchange.

void TMainGame::CreatePhysicsWorld() {
  FreePhysicsWorld();
  PhysicsWorld = std::make_unique<TKRWorld>();
  GravityEvent = std::make_unique<TZXBodyEvent>();
  GravityEvent->SetGravityDirection(0, -1, 0);
  GravityEvent->SetGravity(Level.Gravity);
  PhysicsWorld->SetWorldSize({-300, -50, -300}, {300, 300, 300});
  PhysicsWorld->FSubStep = true;
  GroundMaterial = PhysicsWorld->CreateMaterial();
  SockleMaterial = PhysicsWorld->CreateMaterial();
  StoneMaterial = PhysicsWorld->CreateMaterial();
  StoneContactEvent = std::make_unique<TWKEvent>();
  GroundContactEvent = std::make_unique<TWKEvent>();
}

void TMainGame::FreePhysicsWorld() {
  HeldStoneBody.reset();
  GroundBody.reset();
  SockleBody.reset();
  for (auto& b : StoneBodies) b.reset();
  HeldStoneFollower.reset();
  for (auto& c : KindCollisions) c.reset();
  // The pairs keep pointers to the contact watchers: the world goes before them.
  PhysicsWorld.reset();
  StoneContactEvent.reset();
  GroundContactEvent.reset();
  GroundMaterial.reset();
  SockleMaterial.reset();
  StoneMaterial.reset();
  GravityEvent.reset();
}

namespace {

// A body of kind k as every stone is made: gravity, mass matrix (m, m, m, m), the matrix given,
// auto-freeze off, in the stone group.
std::unique_ptr<TKRBody> NewStoneBody(int k, const TD3DXMatrix& Matrix) {
  auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), KindCollisions[k]->GetCollision());
  body->SetEvent(GravityEvent.get());
  const float m = KindMass[k];
  body->SetMassMatrix(m, m, m, m);
  body->SetMatrix(Matrix);
  body->SetAutoFreeze(false);
  body->SetMaterialGroupID(StoneMaterial->GetGroupID());
  return body;
}

}  // namespace

void TMainGame::CreateHeldStone() {
  if (PlacedCount >= MAX_STONES) return;
  const int k = StoneSequence[PlacedCount + 1];
  if (k == 0 || !PhysicsWorld) return;
  if (!IsPlayableKind(k)) return;  // a kind without a shape is never handed out
  FreeHeldBody();
  HeldStoneBody = NewStoneBody(k, HeldStoneMatrix);
  StoneContactEvent->WatchBody(HeldStoneBody.get());
  HeldStoneTarget = HeldStoneMatrix;
  HeldStoneFollower = std::make_unique<TZXFollowTarget>(TKRVector(0, 0, 0));
  HeldStoneFollower->SetTarget(HeldStoneMatrix);
  HeldStoneBody->SetEvent(HeldStoneFollower.get());
}

void TMainGame::DropStone() {
  if (!DropArmed || !HeldStoneBody) return;  // nothing is held: nothing can be dropped
  const bool touched = StoneContactEvent->HasTouched();
  if (!touched && !KeyHeld(KEY_SPACE)) return;
  const int k = KindAt(PlacedCount + 1);
  if (!IsPlayableKind(k)) return;

  TurnedTilted = false;
  NextStoneTime = FrameTick + static_cast<std::uint64_t>(std::max<std::int16_t>(Level.NextStoneDelay, 0));
  ++PlacedCount;
  Points = static_cast<std::int16_t>(std::max(1, Points + Level.DropPoints[k]));

  StoneBodies[PlacedCount] = NewStoneBody(k, HeldStoneMatrix);
  StoneBodies[PlacedCount]->SetOmega(ZeroVector);
  StoneBodies[PlacedCount]->SetVelocity(HeldStoneBody->GetVelocity());

  if (SoundOn) PlaySound(touched ? SOUND_TOUCH_DROP : SOUND_DROP);

  DropArmed = false;
  NextStoneAllowed = false;
  FreeHeldBody();
  StableTime = 0;
  LevelEndTime = 0;
  NextStoneFade = -100;
}

void TMainGame::WaitStoneSettled() {
  if (NextStoneAllowed || FailedStone != 0) return;
  if (PlacedCount < 1 || !StoneBodies[PlacedCount]) return;
  const TKRVector v = StoneBodies[PlacedCount]->GetVelocity();
  if (v.y > -0.5f && v.y < 1.0f)
    SettleTime += FrameTime();
  else
    SettleTime = 0;
  if (SettleTime > 0.3f) {
    NextStoneAllowed = true;
    TurnedTilted = false;
    SettleTime = 0;
    ComputeNextSpawn(false);
  }
}

void TMainGame::ExchangeStone() {
  if (ExchangeLatch || NextStoneFade < 255.25f) return;
  // Only while the attempt runs with a stone in the hand.
  if (!HeldStoneBody || FailedStone != 0) return;
  if (KindAt(PlacedCount + 2) == 0 || KindAt(PlacedCount + 1) == 0) return;
  if (!IsPlayableKind(KindAt(PlacedCount + 2))) return;  // the next stone could not be held
  ExchangeLatch = true;
  std::swap(StoneSequence[PlacedCount + 1], StoneSequence[PlacedCount + 2]);
  FreeHeldBody();
  ComputeNextSpawn(true);
  CreateHeldStone();
  if (SoundOn) PlaySound(SOUND_EXCHANGE);
}

// ---- later parts of the level start ----
void TMainGame::SetOverlayStage(bool On) {}
void TMainGame::StartLevelMusic() {}
void TMainGame::LoadTutorialStep(std::int8_t Step) {}
void TMainGame::UpdateHudTexts(std::uint8_t Mode) {}

TMainGame* MainGame = nullptr;

// ---- The playing states and the player settings; their bodies come with the level flow ----

void TMainGame::FramePlay() {}
void TMainGame::FrameBigHint() {}
void TMainGame::FrameLevelChange() {}
void TMainGame::FrameEnterGame() {}
void TMainGame::FrameLeaveGame() {}
void TMainGame::Finish() { SaveSettings(); }

// ---- Records, level range and player settings ----

TLevelTable<std::uint16_t> BestScores;
TLevelTable<float> BestHeights;
TLevelTable<std::uint8_t> BestStoneCounts;
TLevelTable<std::string> RecordHolders;
bool SilhouetteGrid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1] = {};
std::int8_t GridMinX = 0, GridMaxX = 0, GridMinY = 0, GridMaxY = 0, GridWidth = 0, GridHeight = 0;
std::uint16_t GridCellCount = 0;
std::uint8_t LevelsetIndex = 0;
bool ShowManualFirst = false;
bool OnlyDefaultGraphics = false;

namespace {

const char* const kDefaultHolder = "JOHN DOE";

std::string LevelsetName() {
  if (!Levelsets || LevelsetIndex >= Levelsets->Count()) return "";
  return (*Levelsets)[LevelsetIndex];
}

std::string LevelFileName(int level) { return "LEVELS\\" + LevelsetName() + "\\" + std::to_string(level) + ".LVL"; }
std::string TemplateFileName(int level) {
  return "LEVELS\\" + LevelsetName() + "\\TGR\\" + std::to_string(level) + ".RTG";
}

// A record, template or settings file read whole; nullopt when it is missing or unreadable.
bool ReadDataLines(const std::string& name, TStringList& lines) {
  if (!FileExists(name)) return false;
  try {
    Encrypt->LoadStringList(name, 1, lines, DataKeyBase, false, true);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

// Line readers that fail the whole file (a record or template file with fewer lines than its
// counts promise, or a value that is not a number in its range, is ignored).
struct TLineReader {
  const TStringList& Lines;
  bool Ok = true;
  const std::string* Line(int i) {
    if (i < 0 || i >= Lines.Count()) {
      Ok = false;
      return nullptr;
    }
    return &Lines[i];
  }
  std::int64_t Int(int i, std::int64_t lo, std::int64_t hi) {
    const std::string* s = Line(i);
    std::int64_t v = 0;
    if (!s || !ReadLevelInt(*s, v) || v < lo || v > hi) {
      Ok = false;
      return lo;
    }
    return v;
  }
  float Float(int i) {
    const std::string* s = Line(i);
    float v = 0;
    if (!s || !ReadLevelFloat(*s, v)) {
      Ok = false;
      return 0;
    }
    return v;
  }
  TD3DXMatrix Matrix(int first) {
    TD3DXMatrix m;
    for (int k = 0; k < 16; ++k) (&m.m[0][0])[k] = Float(first + k);
    return m;
  }
};

}  // namespace

std::string RecordFloatText(float value) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, static_cast<double>(value), std::chars_format::general, 15);
  return std::string(buf, r.ptr);
}

std::string RecordFileName(int level) {
  return "LEVELS\\" + LevelsetName() + "\\HISCORE\\" + std::to_string(level) + ".REC";
}

void TMainGame::SaveRecord() {
  const int L = Level.Number;
  const int N = std::clamp(PlacedCount, 0, MAX_STONES);
  BestHeights[L] = TowerHeight;
  BestStoneCounts[L] = static_cast<std::uint8_t>(N);
  RecordHolders[L] = PlayerName;
  NewRecord = false;
  const std::string file = RecordFileName(L);
  if (FileExists(file)) DeleteFile(file);

  TD3DXMatrix sockle;
  D3DXMatrixIdentity(&sockle);
  if (SockleBody) sockle = SockleBody->GetMatrix();
  const float refX = sockle._41, refZ = sockle._43;
  TStringList lines;
  lines.Add(RecordFloatText(BestHeights[L]));
  lines.Add(std::to_string(BestStoneCounts[L]));
  lines.Add(std::to_string(BestScores[L]));
  lines.Add(RecordHolders[L]);
  lines.Add(std::to_string(N));
  for (int i = 1; i <= N; ++i) lines.Add(std::to_string(StoneSequence[i]));
  auto addMatrix = [&](TD3DXMatrix m) {
    m._41 -= refX;
    m._43 -= refZ;
    for (int k = 0; k < 16; ++k) lines.Add(RecordFloatText((&m.m[0][0])[k]));
  };
  for (int i = 1; i <= N; ++i) {
    TD3DXMatrix m;
    D3DXMatrixIdentity(&m);
    if (StoneBodies[i]) m = StoneBodies[i]->GetMatrix();
    addMatrix(m);
  }
  addMatrix(sockle);
  // The record stands in the tables for the rest of the run even when the file cannot be
  // written; a levelset without its HISCORE folder gets one.
  try {
    ForceDirectories(ExtractFilePath(file));
    Encrypt->SaveStringList(file, 0, lines, DataKeyBase, false, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "Skelvane: the record was not saved: %s\n", e.what());
  }
}

void TMainGame::LoadBests() {
  for (int n = 1; n <= TLevelTable<int>::Last; ++n) {
    BestHeights[n] = 0;
    BestStoneCounts[n] = 0;
    BestScores[n] = 0;
    RecordHolders[n] = kDefaultHolder;
    TStringList lines;
    if (!ReadDataLines(RecordFileName(n), lines)) continue;
    TLineReader r{lines};
    float height = r.Float(0);
    auto count = static_cast<std::uint8_t>(r.Int(1, 0, 255));
    auto score = static_cast<std::uint16_t>(r.Int(2, 0, 65535));
    const std::string* holder = r.Line(3);
    if (!r.Ok) continue;  // a damaged record keeps the reset values
    BestHeights[n] = height;
    BestStoneCounts[n] = count;
    BestScores[n] = score;
    RecordHolders[n] = *holder;
  }
  UpdateUnlockedLevel();
}

void TMainGame::LoadRecordTower() {
  const int L = Level.Number;
  Level.ShowModelTower = false;
  const std::string recordFile = RecordFileName(L), templateFile = TemplateFileName(L);
  const bool haveRecord = FileExists(recordFile), haveTemplate = FileExists(templateFile);
  if (!haveRecord && !haveTemplate) return;

  TStringList lines;
  if (!ReadDataLines(haveTemplate ? templateFile : recordFile, lines)) return;
  TLineReader r{lines};
  const int N = static_cast<int>(r.Int(4, 0, MAX_STONES));
  if (!r.Ok) return;

  // Everything is read into a staging copy first: a damaged file leaves the model tower and
  // the grid as the caller set them.
  std::int8_t kinds[MAX_STONES + 1] = {};
  std::uint8_t ranks[MAX_KINDS + 1] = {};
  bool grid[GRID_MAX_COLUMN - GRID_MIN_COLUMN + 1][GRID_MAX_ROW - GRID_MIN_ROW + 1];
  std::memcpy(grid, SilhouetteGrid, sizeof grid);
  std::int8_t minX = 0, maxX = 0, minY = 0, maxY = 0;
  std::uint16_t cells = 0;
  bool showModel = false;

  if (haveTemplate) {
    // Ranks of the level's shape ids in ascending order; each template shape id becomes the
    // rank it has, which is the kind of that model stone.
    bool present[MAX_KINDS + 1] = {};
    for (int k = 1; k <= Level.KindCount && k <= MAX_KINDS; ++k)
      if (Level.KindShape[k] >= 1 && Level.KindShape[k] <= MAX_KINDS) present[Level.KindShape[k]] = true;
    std::uint8_t rank = 0, rankOf[MAX_KINDS + 1] = {};
    for (int id = 1; id <= MAX_KINDS; ++id)
      if (present[id]) {
        ranks[++rank] = static_cast<std::uint8_t>(id);
        rankOf[id] = rank;
      }
    for (int i = 1; i <= N; ++i) {
      int id = static_cast<int>(r.Int(4 + i, 1, MAX_KINDS));
      if (!r.Ok || rankOf[id] == 0) return;  // a shape none of the level's kinds has
      kinds[i] = static_cast<std::int8_t>(rankOf[id]);
    }
    const int g = 22 + 17 * N;
    minX = static_cast<std::int8_t>(r.Int(g, 1, 31) - 16);
    maxX = static_cast<std::int8_t>(r.Int(g + 1, 1, 31) - 16);
    maxY = static_cast<std::int8_t>(r.Int(g + 2, GRID_MIN_ROW, GRID_MAX_ROW));
    minY = static_cast<std::int8_t>(r.Int(g + 3, GRID_MIN_ROW, GRID_MAX_ROW));
    if (!r.Ok) return;
    int line = g + 5;
    for (int x = minX; x <= maxX; ++x)
      for (int y = minY; y <= maxY; ++y) {
        bool set = r.Int(line++, INT32_MIN, INT32_MAX) != 0;
        grid[x - GRID_MIN_COLUMN][y - GRID_MIN_ROW] = set;
        if (set) ++cells;
      }
    if (!r.Ok) return;
  }

  // A template level with a record shows the record tower; its grid stays the template's.
  TStringList recordLines;
  const TStringList* tower = &lines;
  int towerCount = N;
  if (haveTemplate) {
    if (haveRecord && ReadDataLines(recordFile, recordLines)) {
      TLineReader rr{recordLines};
      towerCount = static_cast<int>(rr.Int(4, 0, MAX_STONES));
      for (int i = 1; i <= towerCount; ++i) kinds[i] = static_cast<std::int8_t>(rr.Int(4 + i, -128, 127));
      if (!rr.Ok) return;
      tower = &recordLines;
      showModel = true;
    } else {
      showModel = RecordGhost;
    }
  } else {
    for (int i = 1; i <= N; ++i) kinds[i] = static_cast<std::int8_t>(r.Int(4 + i, -128, 127));
    showModel = true;
  }

  TLineReader t{*tower};
  TD3DXMatrix matrices[MAX_STONES + 1];
  const float s = Level.UpsideDown ? -1.0f : 1.0f;
  auto offset = [&](TD3DXMatrix m) {
    m._41 += Level.ModelOffset[0] * s;
    m._42 += Level.ModelOffset[1];
    m._43 += Level.ModelOffset[2];
    return m;
  };
  for (int i = 1; i <= towerCount; ++i) matrices[i] = offset(t.Matrix(5 + towerCount + 16 * (i - 1)));
  TD3DXMatrix sockle = offset(t.Matrix(5 + 17 * towerCount));
  if (!t.Ok || !r.Ok) return;

  // The whole file read: make it the model tower.
  Level.IsTemplateLevel = haveTemplate;
  Level.HasSilhouette = haveTemplate;
  Level.ShowModelTower = showModel;
  if (haveTemplate) {
    std::memcpy(Level.ShapeRanks, ranks, sizeof ranks);
    std::memcpy(SilhouetteGrid, grid, sizeof grid);
    GridMinX = minX;
    GridMaxX = maxX;
    GridMinY = minY;
    GridMaxY = maxY;
    GridWidth = static_cast<std::int8_t>(maxX - minX + 1);
    GridHeight = static_cast<std::int8_t>(maxY - minY + 1);
    GridCellCount = cells;
  }
  ModelStoneCount = static_cast<std::uint8_t>(towerCount);
  for (int i = 1; i <= towerCount; ++i) {
    ModelStoneKinds[i] = kinds[i];
    ModelStoneMatrices[i] = matrices[i];
  }
  ModelSockleMatrix = sockle;
  if (Level.IsTemplateLevel) {
    Level.RequiredStones = ModelStoneCount;
    Level.StoneLimit = static_cast<std::int16_t>(-ModelStoneCount);
    Level.MinLeft = Level.MinRight = Level.MinHeight = 0;
    Level.MaxLeft = Level.MaxRight = Level.MaxHeight = 0;
  }
}

void TMainGame::ScanLevels() {
  Level.FirstNumber = 100;
  for (int n = -5; n <= 255; ++n) {
    if (!FileExists(LevelFileName(n))) continue;
    if (n < Level.FirstNumber) Level.FirstNumber = static_cast<std::int8_t>(n);
    if (n >= 0) Level.LastNumber = static_cast<std::uint8_t>(n);
  }
}

std::int16_t TMainGame::StepLevelNumber(bool Forward) {
  const int n = Level.Number;
  if (Forward) return static_cast<std::int16_t>(n < Level.LastNumber ? n + 1 : n);
  return static_cast<std::int16_t>(n > Level.FirstNumber ? n - 1 : n);
}

void TMainGame::LoadSettings() {
  bool preselected = false;
  TStringList nls;
  if (ReadDataLines("NLS.CFG", nls)) {
    LevelsetIndex = 0;
    Level.Number = 0;
    for (int i = 0; Levelsets && i < Levelsets->Count() && nls.Count() > 0; ++i) {
      if (!SameTextAscii((*Levelsets)[i], nls[0])) continue;
      LevelsetIndex = static_cast<std::uint8_t>(i);
      ScanLevels();
      Level.Number = StepLevelNumber(true);
      LoadLevel(true);
      preselected = true;
    }
    DeleteFile("NLS.CFG");
  }
  const std::string file = ProgramTitle + ".CFG";
  TStringList cfg;
  if (!ReadDataLines(file, cfg)) return;
  auto line = [&](int i) { return i < cfg.Count() ? cfg[i] : std::string(); };
  if (!preselected) {
    LevelsetIndex = 0;
    Level.Number = 0;
    for (int i = 0; Levelsets && i < Levelsets->Count(); ++i) {
      if (!SameTextAscii((*Levelsets)[i], line(0))) continue;
      LevelsetIndex = static_cast<std::uint8_t>(i);
      ScanLevels();
      std::int64_t n = 1;
      if (!ReadLevelInt(line(1), n) || n < INT16_MIN || n > INT16_MAX) n = 1;
      Level.Number = static_cast<std::int16_t>(n);
      if (Level.Number > Level.LastNumber) {
        Level.Number = 0;
        Level.Number = StepLevelNumber(true);
      }
      LoadLevel(true);
    }
  }
  PlayerName = line(2);
  PlayerNameBackup = PlayerName;
  std::int64_t b = 0;
  ShowManualFirst = ReadLevelInt(line(3), b) && b != 0;
  OnlyDefaultGraphics = ReadLevelInt(line(4), b) && b != 0;
}

void TMainGame::SaveSettings() {
  const std::string file = ProgramTitle + ".CFG";
  if (FileExists(file)) DeleteFile(file);
  TStringList cfg;
  cfg.Add(LevelsetName());
  cfg.Add(std::to_string(Level.Number));
  cfg.Add(PlayerName);
  cfg.Add(ShowManualFirst ? "-1" : "0");
  cfg.Add(OnlyDefaultGraphics ? "-1" : "0");
  try {
    Encrypt->SaveStringList(file, 0, cfg, DataKeyBase, false, true);
  } catch (const Exception& e) {
    std::fprintf(stderr, "Skelvane: the player settings were not saved: %s\n", e.what());
  }
}

// =============================================================================================
// The held stone's swing, the tower's rules and the tables they read.

float SwingAngleX = 0, SwingAngleY = 0, SwingOffsetX = 0, SwingOffsetY = 0;
std::uint8_t HighestUnlockedLevel = 3;
std::uint16_t ModelMatchLimit = 1000;
TD3DXMatrix WobbleMatrices[MAX_STONES + 1];

namespace {

bool CanDraw() { return Engine && Engine->Device; }

bool SoundPlaying(std::int32_t slot) { return MusicEngine && MusicEngine->IsSegmentPlaying(slot); }

void StopSoundIfPlaying(std::int32_t slot) {
  if (SoundPlaying(slot)) StopSound(slot);
}

// A stone turned between 20 and 70 degrees away from an axis.
bool IsTilted(const TD3DXMatrix& m) {
  const float x = std::fabs(m.m[0][0]);
  return x >= 0.342f && x <= 0.9396926208f;
}

// The stone's visible mesh of kind k, when the theme has one.
TVXModel* StoneModel(int k) { return k >= 1 && k <= MAX_KINDS ? StoneModels[k] : nullptr; }

// The matrix a stone at sequence position i is drawn with.
TD3DXMatrix WobbledMatrix(int position, const TD3DXMatrix& m) {
  if (!WobblePlaced || position < 1 || position > MAX_STONES) return m;
  TD3DXMatrix r;
  MatrixMultiply(WobbleMatrices[position], m, r);
  return r;
}

void BeginSphereMap() {
  Engine->SetTexture(1, SphereMapTexture);
  Engine->EnableSphereMap(1, Identity(), 1);
}

std::uint8_t ColorByte(float value) {
  return static_cast<std::uint8_t>(std::clamp(std::nearbyint(value), 0.0f, 255.0f));
}

// Moves a turned angle back into one turn; the same sine as the unwrapped angle.
float WrapDegrees(float angle) { return angle > 360.0f || angle < -360.0f ? std::fmod(angle, 360.0f) : angle; }

}  // namespace

// ---- Moving and turning the held stone ----

void TMainGame::UpdateHeldStone() {
  const int k = KindAt(PlacedCount + 1);
  if (SteadyTower || !NextStoneAllowed || k < 1 || k > MAX_KINDS) return;
  const float dt = FrameTime();
  const bool heldOnEntry = NextStoneFade >= 255;
  TVXInputEngine* input = Engine ? Engine->Input : nullptr;
  TD3DXMatrix& T = HeldStoneTarget;

  // The hand: mouse, height limit above the tower, swing.
  if (GameState == 20 && heldOnEntry) {
    const float s = CameraDistance / 80;
    if (!LevelSolved && MoveEnabled && !CameraIntro && input) {
      T.m[3][0] += input->MouseDX() * s * 0.05f * Level.MouseSignX;
      T.m[3][1] -= input->MouseDY() * s * 0.05f * Level.MouseSignY;
    }
    if (T.m[3][1] > TowerHeight + 10) T.m[3][1] = TowerHeight + 10;
    SwingAngleX = WrapDegrees(SwingAngleX + SwingSpeedX * dt);
    SwingAngleY = WrapDegrees(SwingAngleY + SwingSpeedY * dt);
    constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;
    SwingOffsetX = std::sin(SwingAngleX * kRadiansPerDegree) * SwingAmplitude;
    SwingOffsetY = std::sin(SwingAngleY * kRadiansPerDegree) * SwingAmplitude;
    T.m[3][0] += SwingOffsetX;
    T.m[3][1] += SwingOffsetY;
  }

  // The held stone's extent at its target, for the goal markers.
  HeldMinX = HeldMaxX = HeldTopY = 0;
  if (NextStoneFade >= 255) {
    for (const TD3DXVector3& v : StoneBounds[k].Vertices) {
      TD3DXVector3 p;
      D3DXVec3TransformCoord(&p, &v, &T);
      HeldMinX = std::min(HeldMinX, p.x);
      HeldMaxX = std::max(HeldMaxX, p.x);
      HeldTopY = std::max(HeldTopY, p.y);
    }
  }

  T.m[3][0] = std::clamp(T.m[3][0], -15.0f, 15.0f);

  // Turning about the stone's own axis through its origin, one radian per second.
  if (TurnLock) {
    if (!input || (!input->MouseButton(0) && !input->MouseButton(1))) TurnLock = false;
  } else if (TurnEnabled && input) {
    for (int button = 0; button <= 1; ++button) {
      if (!input->MouseButton(static_cast<DWORD>(button))) continue;
      const float angle = button == 0 ? dt : -dt;
      TD3DXMatrix r;
      if (AscendingMode)
        MatrixRotationY(r, angle);
      else
        MatrixRotationZ(r, angle);
      MatrixMultiply(r, T, T);
      if (!AscendingMode) TurnedTilted = IsTilted(T);
    }
  }

  // The next stone fades in and becomes a body; the fading or held stone is drawn.
  const bool draw = CanDraw();
  bool sphereMap = false;
  auto drawStone = [&](const TD3DXMatrix& at, std::uint8_t alpha, bool blend) {
    TVXModel* model = StoneModel(k);
    if (!draw || !model) return;
    if (SphereMapStones) {
      BeginSphereMap();
      sphereMap = true;
    }
    model->SetMatrix(WobbledMatrix(PlacedCount + 1, at));
    SetMaterialColor(Level.KindRed[k], Level.KindGreen[k], Level.KindBlue[k], alpha);
    model->Render(false, false, blend);
  };
  if (!heldOnEntry) {
    if (MaxStoneSpeed < Level.NextStoneCalmSpeed || NextStoneFade > 0 || FrameTick > NextStoneTime) {
      const float f = NextStoneFade + dt * 800;
      if (SoundOn && NextStoneFade < 0 && 0 <= f) PlaySound(SOUND_NEXT_STONE);
      NextStoneFade = f;
    } else {
      NextStoneFade = -100;  // the next stone waits for a calm tower or the delay after the drop
    }
    if (NextStoneFade >= 255) {
      NextStoneFade = 255.3f;
      CreateHeldStone();
    }
    if (NextStoneFade > 0) drawStone(HeldStoneMatrix, ColorByte(NextStoneFade), true);
  } else {
    if (HeldStoneFollower) HeldStoneFollower->SetTarget(T);
    if (HeldStoneBody) {
      HeldStoneMatrix = HeldStoneBody->GetMatrix();
      drawStone(HeldStoneMatrix, 255, false);
    }
  }
  if (SphereMapStones && draw && sphereMap) Engine->DisableSphereMap(1);
}

// ---- Tower measurement, goals and failures ----

void TMainGame::DrawPlacedStones() {
  TowerHeight = TowerLeft = TowerRight = 0;
  TiltBonus = 0;

  if (FailedStone == 0) {
    if (GroundContactEvent && GroundContactEvent->FContactMarker2 > 0) {
      FailReason = 0;
      ShakeDeadline = static_cast<std::uint64_t>(FrameTick) + 500;
      SetGameOver(255);
    } else if (MaxGoalViolationTime > 2.0f) {
      SetGameOver(255);
    }
  }

  const bool draw = CanDraw();
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  for (int i = 1; i <= count; ++i) {
    const int k = StoneSequence[i];
    if (!StoneBodies[i] || k < 1 || k > MAX_KINDS) continue;
    StoneMatrices[i] = StoneBodies[i]->GetMatrix();
    const TD3DXMatrix& m = StoneMatrices[i];

    if (AscendingMode && FailedStone == 0 && i >= 2 && StoneMatrices[i - 1].m[3][1] + 0.5f > m.m[3][1]) {
      SetGameOver(static_cast<std::uint8_t>(i));
      FailReason = 10;
    }

    if (IsTilted(m)) TiltBonus = static_cast<std::int16_t>(TiltBonus + Level.TiltPoints[k]);

    for (const TD3DXVector3& v : StoneBounds[k].Vertices) {
      TD3DXVector3 p;
      D3DXVec3TransformCoord(&p, &v, &m);
      if (p.y > TowerHeight) {
        TowerHeight = p.y;
        TopStoneIndex = static_cast<std::uint8_t>(i);
      }
      TowerLeft = std::min(TowerLeft, p.x);
      TowerRight = std::max(TowerRight, p.x);
      if (FailedStone == 0 && p.y <= -3) {
        SetGameOver(static_cast<std::uint8_t>(i));
        FailReason = 9;
      }
    }

    TVXModel* model = StoneModel(k);
    if (!draw || !model) continue;
    model->SetMatrix(WobbledMatrix(i, m));
    if (SphereMapStones) BeginSphereMap();
    SetMaterialColor(Level.KindRed[k], Level.KindGreen[k], Level.KindBlue[k], 255);
    model->Render(false, false, false);
    if (SphereMapStones) Engine->DisableSphereMap(1);
    SetMaterialColor(Level.MaterialColor[0], Level.MaterialColor[1], Level.MaterialColor[2], 255);
  }
}

void TMainGame::DrawGoalMarkers() {
  if (AscendingMode) return;
  const float dt = FrameTime();
  const bool calm = MaxStoneSpeed < Level.SpeedLimit;
  const bool draw = CanDraw();

  if (draw) {
    Engine->Device->SetRenderState(D3DRS_AMBIENT, 0xFFFFFF);
    Engine->Device->SetRenderState(D3DRS_ZENABLE, 0);
    const D3DCOLORVALUE black{0, 0, 0, 0};
    const D3DVECTOR direction{LevelLight.Direction[0], LevelLight.Direction[1], LevelLight.Direction[2]};
    Engine->SetDirectionalLight(black, black, black, direction, 0, 0);
  }

  // The side markers follow the held (or next) stone's height.
  if (!LevelSolved && StableTime == 0) {
    const float target = HeldStoneMatrix.m[3][1];
    const float step = 2 * dt;
    if (GoalMarkerY < target)
      GoalMarkerY = std::min(GoalMarkerY + step, target);
    else if (GoalMarkerY > target)
      GoalMarkerY = std::max(GoalMarkerY - step, target);
  }

  // One marker: a pure translation, the goal's colour, alpha-blended.
  auto marker = [&](TVXModel* model, float x, float y, const TVXTexture& texture, bool bright, bool green) {
    if (!draw || !model) return;
    model->SetMatrix(Translation(x, y, 0));
    Engine->SetTexture(0, texture);
    const std::uint8_t level = bright ? 255 : 150;
    if (green)
      SetMaterialColor(0, level, 0, 180);
    else
      SetMaterialColor(level, 0, 0, 180);
    model->Render(false, false, true);
  };
  const float height = std::nearbyint(TowerHeight);

  MinGoalMissing = false;
  if (Level.MinHeight > 0.5f) {
    const bool reached = height > Level.MinHeight;
    if (!reached) MinGoalMissing = true;
    marker(GoalTopModel, 0, Level.MinHeight, MinGoalTexture, reached || HeldTopY > Level.MinHeight, true);
  }
  if (Level.MinLeft < -0.5f) {
    const bool reached = TowerLeft < Level.MinLeft;
    if (!reached) MinGoalMissing = true;
    marker(GoalLeftModel, Level.MinLeft, GoalMarkerY, MinGoalTexture, reached || HeldMinX < Level.MinLeft, true);
  }
  if (Level.MinRight > 0.5f) {
    const bool reached = TowerRight > Level.MinRight;
    if (!reached) MinGoalMissing = true;
    marker(GoalRightModel, Level.MinRight, GoalMarkerY, MinGoalTexture, reached || HeldMaxX > Level.MinRight,
           true);
  }

  const bool violatedBefore = MaxGoalViolated;
  MaxGoalViolated = false;
  if (Level.MaxHeight > 0.5f) {
    const bool exceeded = height > Level.MaxHeight;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalTopModel, 0, Level.MaxHeight, MaxGoalTexture, exceeded || HeldTopY > Level.MaxHeight, false);
  }
  if (Level.MaxLeft < -0.5f) {
    const bool exceeded = TowerLeft < Level.MaxLeft;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalLeftModel, Level.MaxLeft, GoalMarkerY, MaxGoalTexture, exceeded || HeldMinX < Level.MaxLeft,
           false);
  }
  if (Level.MaxRight > 0.5f) {
    const bool exceeded = TowerRight > Level.MaxRight;
    if (exceeded) MaxGoalViolated = true;
    marker(GoalRightModel, Level.MaxRight, GoalMarkerY, MaxGoalTexture, exceeded || HeldMaxX > Level.MaxRight,
           false);
  }

  if (draw) {
    Engine->Device->SetRenderState(D3DRS_ZENABLE, 1);
    Engine->Device->SetRenderState(D3DRS_AMBIENT, 0);
  }

  // A violation counts while it lasts over frames of a calm tower.
  if (MaxGoalViolated && violatedBefore && calm) {
    if (MaxGoalViolationTime == 0 && SoundOn && !SoundPlaying(SOUND_WARNING)) PlaySound(SOUND_WARNING);
    MaxGoalViolationTime += dt;
  } else {
    MaxGoalViolationTime = 0;
  }
}

void TMainGame::SetGameOver(std::uint8_t Stone) {
  if (Stone == 0) Stone = 255;  // 0 would read as a running attempt
  FailZoomOut = true;
  FailedStone = Stone;
  if (GroundContactEvent) GroundContactEvent->FContactMarker2 = 0;
  if (Stone == 255) FailTime = FrameTick > 0 ? FrameTick - 1 : 0;
  MessageDue = 255;
  if (SoundOn) {
    StopSoundIfPlaying(SOUND_STABILITY_LOOP);
    StopSoundIfPlaying(SOUND_LEVEL_LOOP);
    PlaySound(FailReason == 0 ? SOUND_GROUND_FAIL : SOUND_FAIL);
  }
  FreeHeldBody();
}

void TMainGame::ClearContactMarker() {
  if (StoneContactEvent && StoneContactEvent->FContactMarker2 > 0) StoneContactEvent->FContactMarker2 = 0;
}

// ---- Stability, success and score ----

namespace {

// The stability rule's failure: the loop sounds stop, the failure sounds, a message is due.
void FailByStability() {
  if (SoundOn) {
    StopSoundIfPlaying(SOUND_STABILITY_LOOP);
    StopSoundIfPlaying(SOUND_LEVEL_LOOP);
    PlaySound(SOUND_FAIL);
  }
  MessageDue = 255;
  FailedStone = 1;
}

}  // namespace

void TMainGame::UpdateStability() {
  const float dt = FrameTime();
  const bool stonesRemain = KindAt(PlacedCount + 1) != 0;

  // Template levels: the outline or the model tower first.
  if (Level.IsTemplateLevel && PlacedCount > 0 && (NextStoneFade > 254.5f || StableTime + dt >= 0.5f)) {
    if (Level.HasSilhouette) {
      CheckSilhouetteCoverage();
      if (StoneOutsideSilhouette) {
        if (ModelMatchCheck) {
          FailReason = 10;
          FailByStability();
          return;
        }
        if (stonesRemain) return;
      }
    } else {
      RateModelMatch();
      if (ModelMatchScore > ModelMatchLimit && stonesRemain) return;
    }
  }

  // Is the tower a candidate?
  TowerCandidate = false;
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  if (count > 0) {
    TowerCandidate = !MinGoalMissing && !MaxGoalViolated && count >= Level.RequiredStones;
    if (!stonesRemain) {
      OutOfStonesTime += dt;
      if (!TowerCandidate && OutOfStonesTime > 2.5f) FailByStability();
    }
    MaxStoneSpeed = 0;
    for (int i = 1; i <= count; ++i) {
      if (!StoneBodies[i]) continue;
      const TKRVector v = StoneBodies[i]->GetVelocity();
      MaxStoneSpeed = std::max(MaxStoneSpeed, std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z));
      if (MaxStoneSpeed > Level.SpeedLimit) TowerCandidate = false;
    }
  }

  // A candidate for more than 0.3 s is a steady tower.
  if (TowerCandidate) {
    CandidateTime += dt;
    if (CandidateTime > 0.3f) SteadyTower = true;
  } else {
    SteadyTower = false;
    CandidateTime = 0;
  }

  // The stability timer.
  if (TowerCandidate && SteadyTower) {
    StableTime += dt;
  } else {
    // The countdown on the head-up display goes with the timer.
    if (StableTime > 0 && Menu) {
      MenuLines[5].Text.clear();
      Menu->LayoutItemsX("5-30,");
    }
    StableTime = 0;
    LevelEndTime = 0;
    if (SoundOn) StopSoundIfPlaying(SOUND_STABILITY_LOOP);
  }

  if (StableTime >= 0.5f && StableTime - dt < 0.5f && SoundOn && !SoundPlaying(SOUND_STABILITY_LOOP) &&
      FailedStone == 0) {
    RepeatSound(SOUND_STABILITY_LOOP);
    PlaySound(SOUND_STABILITY_LOOP);
  }

  if (StableTime < 5.9f || LevelEndTime != 0) return;

  // Score and record.
  const int number = Level.Number;
  if (FailedStone == 0 && TLevelTable<std::uint16_t>::Has(number)) {
    if (!Level.IsTemplateLevel) {
      // A solved level always scores: 0 would read as never solved.
      const int score = std::clamp(static_cast<int>(std::nearbyint(TowerHeight)) + Points + TiltBonus, 1, 65535);
      if (score > BestScores[number]) {
        BestScores[number] = static_cast<std::uint16_t>(score);
        NewRecord = true;
      }
    } else if (Level.HasSilhouette) {
      if (BestScores[number] == 0 && !StoneOutsideSilhouette) {
        BestScores[number] = 1;
        NewRecord = true;
        StoreTowerAsTemplate();
      }
    }
  }

  if (StableTime - dt < 5.9f) {
    MessageDue = 255;
    const bool modelMissed = Level.IsTemplateLevel && !Level.HasSilhouette && ModelMatchScore > ModelMatchLimit;
    const bool outlineMissed = Level.IsTemplateLevel && Level.HasSilhouette && StoneOutsideSilhouette;
    if (modelMissed || outlineMissed) {
      FailByStability();
      return;
    }
    if (SoundOn) {
      StopSound(SOUND_STABILITY_LOOP);
      StopSoundIfPlaying(SOUND_LEVEL_LOOP);
      ActiveMusicChoice = 0;
      if (MusicEngine) MusicEngine->StopOgg(1);
      PlaySound(NewRecord ? SOUND_NEW_RECORD : SOUND_SOLVED);
    }
  }

  if (NewRecord) FireworkOn = true;
  LevelSolved = true;
  LevelEndTime = static_cast<std::uint64_t>(FrameTick) + 3000;
}

void TMainGame::StoreTowerAsTemplate() {
  const int count = std::clamp(PlacedCount, 0, MAX_STONES);
  const float sx = Level.UpsideDown ? -1.0f : 1.0f;
  for (int i = 1; i <= count; ++i) {
    ModelStoneKinds[i] = StoneSequence[i];
    ModelStoneMatrices[i] = StoneMatrices[i];
    ModelStoneMatrices[i].m[3][0] += Level.ModelOffset[0] * sx;
    ModelStoneMatrices[i].m[3][1] += Level.ModelOffset[1];
    ModelStoneMatrices[i].m[3][2] += Level.ModelOffset[2];
  }
}

void TMainGame::UpdateUnlockedLevel() {
  HighestUnlockedLevel = 3;
  for (int d = TLevelTable<std::uint16_t>::Last; d >= TLevelTable<std::uint16_t>::First; --d) {
    if (BestScores[d] == 0) continue;
    const int highest = std::min(d + 3, 200);
    if (highest > 3) HighestUnlockedLevel = static_cast<std::uint8_t>(highest);
    break;
  }
}

// ---- The outline and model-tower tests; their bodies come with that unit ----
void TMainGame::CheckSilhouetteCoverage() {}
void TMainGame::RateModelMatch() {}


// =============================================================================================
// ---- Level loading ----

namespace {

// A name from a level file that may become part of a path: not empty (an empty name stands for
// the default file), no separator and no "..", so a lookup never leaves its folder.
bool UsableName(const std::string& name) { return !name.empty() && IsSafeLevelName(name); }

// Before + Name + After when the name is usable and that file exists; else Fallback, which is
// not looked up (its loader reports it missing).
std::string Themed(const std::string& Before, const std::string& Name, const std::string& After,
                   const std::string& Fallback) {
  if (UsableName(Name)) {
    std::string path = Before + Name + After;
    if (FileExists(path)) return path;
  }
  return Fallback;
}

// What a full load reads before it changes anything: every shape, and the sound files it will
// load. Nothing of the loaded level is touched until all of it is there.
struct TLevelPhysicsFiles {
  std::unique_ptr<TKRCollision> Ground, Sockle;
  std::unique_ptr<TKRCollision> Kinds[MAX_KINDS + 1];
  std::vector<std::pair<std::string, std::int32_t>> Sounds;  // file, slot
  bool OwnLoop = false;
};

TLevelPhysicsFiles ReadLevelPhysicsFiles() {
  if (!PhysicsWorld) throw EReadError("the physics world does not exist: a level cannot be loaded in full");
  NewtonWorld* world = PhysicsWorld->GetHandle();
  TLevelPhysicsFiles f;
  f.Ground = TKRCollision::CreateFromFile(world, Themed("COLS\\", Level.GroundName, "\\G.COL", "COLS\\G.COL"));
  f.Sockle = TKRCollision::CreateFromFile(
      world, Themed("COLS\\SOCKLE\\", Level.SockleName, ".COL", "COLS\\SOCKLE\\DEFAULT.COL"));
  for (int k = 1; k <= Level.KindCount; ++k)
    f.Kinds[k] = TKRCollision::CreateFromFile(world, "COLS\\STONES\\" + std::to_string(Level.KindShape[k]) + ".COL");
  for (int i = 3; i <= static_cast<int>(SoundCount) - 1; ++i) {
    const std::string name = "\\S" + std::to_string(i) + ".H4V";
    std::string path = Themed("SOUNDS\\", Level.SoundSet, name, "");
    if (!path.empty()) {
      if (i == 12) f.OwnLoop = true;
    } else {
      path = "SOUNDS" + name;
      if (!FileExists(path)) throw EFOpenError(path);
    }
    f.Sounds.emplace_back(path, i + 2);
  }
  return f;
}

D3DCOLORVALUE Rgb0(const float c[4]) { return D3DCOLORVALUE{c[0], c[1], c[2], 0}; }

// The level's directional light as the file (or the default look) gives it.
void SetLevelDirectionalLight() {
  if (!Engine || !Engine->Device) return;
  const D3DCOLORVALUE zero{0, 0, 0, 0};
  const D3DVECTOR direction{LevelLight.Direction[0], LevelLight.Direction[1], LevelLight.Direction[2]};
  Engine->SetDirectionalLight(Rgb0(LevelLight.Diffuse), Rgb0(LevelLight.Ambient), zero, direction, 0, 0);
}

// What the parse of a level file hands to the engine: sky spin, clear colour and fog, light,
// camera up vector.
void ApplyLevelToEngine() {
  if (SkyBox) SkyBox->ResetRotation();
  if (Engine) Engine->ClearColor = LevelParams.File.ClearColor;
  if (Engine && Engine->Device) {
    if (LevelFog) {
      Engine->SetFog(LevelParams.File.ClearColor, LevelParams.File.FogStart, LevelParams.File.FogEnd);
      Engine->FogOn();
    } else {
      Engine->FogOff();
    }
  }
  SetLevelDirectionalLight();
  if (Camera) Camera->Up = TD3DXVector3(0, Level.UpsideDown ? -1.0f : 1.0f, 0);
}

// Static friction, kinetic friction, elasticity and softness of one pair, against the stones;
// the pair collides and reports to Event.
void SetStonePair(TKRMaterial& Material, const float* Values, TWKEvent* Event) {
  const std::int32_t stones = StoneMaterial->GetGroupID();
  Material.SetFriction(stones, Values[0], Values[1]);
  Material.SetElasticity(stones, Values[2]);
  Material.SetSoftness(stones, Values[3]);
  Material.SetCollidable(stones, true);
  Material.SetCollisionEvent(stones, Event);
}

// A body that does not move by itself: mass Mass, moments 1, 1, 1, at the origin, in Group.
std::unique_ptr<TKRBody> NewFixedBody(TKRCollision& Collision, float Mass, std::int32_t Group) {
  auto body = std::make_unique<TKRBody>(PhysicsWorld->GetHandle(), Collision.GetCollision());
  body->SetEvent(GravityEvent.get());
  body->SetMassMatrix(Mass, 1, 1, 1);
  body->SetMatrix(Identity());
  body->SetAutoFreeze(false);
  body->SetMaterialGroupID(Group);
  return body;
}

void SetDefaultLookParams();

}  // namespace

std::string LevelLoadError;

namespace {

// The number of the level whose file was read last.
std::optional<std::int16_t> LoadedLevelNumber;

const std::uint8_t kDefaultKindColors[12][3] = {{90, 90, 255},   {255, 255, 0}, {255, 0, 0},    {0, 255, 0},
                                               {255, 0, 255},   {0, 255, 255}, {255, 150, 0},  {128, 0, 255},
                                               {255, 0, 128},   {0, 255, 150}, {176, 225, 30}, {0, 168, 255}};

}  // namespace

void TMainGame::LoadLevel(bool PreviewOnly) {
  if (!Levelsets || LevelsetIndex >= Levelsets->Count()) return;
  const std::string set = (*Levelsets)[LevelsetIndex];
  const std::string base = "LEVELS\\" + set + "\\" + std::to_string(Level.Number);
  if (!IsSafeLevelName(set) || !FileExists(base + ".LVL")) return;

  TLevelLoadContext context;
  context.Number = Level.Number;
  context.Language = Language;
  context.BestScore = BestScores[Level.Number];
  context.BestStoneCount = BestStoneCounts[Level.Number];

  // The parse and, for a full load, every shape and sound file, before anything is applied: a
  // load that fails leaves the loaded level as it was.
  const TLevelParams previous = LevelParams;
  TAddOn previousAddOns[4];
  std::copy(std::begin(AddOns), std::end(AddOns), std::begin(previousAddOns));
  const std::int8_t previousResume = Tutorial.ResumeStep;
  TLevelPhysicsFiles files;
  TStringList script;
  bool hasScript = false;
  try {
    ReadLevelFile(base + ".LVL", context);
    // The default look names the default ground, sockle and sounds: the shapes and sounds below
    // are read by those names.
    if (OnlyDefaultGraphics) SetDefaultLookParams();
    if (!PreviewOnly) files = ReadLevelPhysicsFiles();
    if (FileExists(base + ".TUT")) {
      TEncrypt().LoadStringList(base + ".TUT", 1, script, DataKeyBase, false, true);
      hasScript = true;
    }
  } catch (const Exception& e) {
    // The number the caller asked for goes too: the parameters are those of the level loaded
    // last, and so is its number (records are written under it).
    LevelParams = previous;
    if (LoadedLevelNumber) Level.Number = *LoadedLevelNumber;
    std::copy(std::begin(previousAddOns), std::end(previousAddOns), std::begin(AddOns));
    Tutorial.ResumeStep = previousResume;
    LevelLoadError = e.Message();
    std::fprintf(stderr, "Skelvane: the level %s was not loaded: %s\n", (base + ".LVL").c_str(), LevelLoadError.c_str());
    return;
  }
  LevelLoadError.clear();
  LoadedLevelNumber = Level.Number;

  ApplyLevelToEngine();

  // The tutorial script.
  Tutorial.Active = hasScript;
  if (hasScript) {
    Tutorial.Step = 0;
    Tutorial.Script = std::move(script);
    LoadTutorialStep(0);
  }
  Tutorial.HasScript = Tutorial.Active;

  if (OnlyDefaultGraphics) ApplyDefaultGraphics();
  CameraIntro = true;
  if (PreviewOnly) return;

  // Full load: no stone is left, the pairs, ground and sockle of this level, gravity, shapes.
  for (auto& b : StoneBodies) b.reset();
  FreeHeldBody();
  HeldStoneFollower.reset();
  GroundBody.reset();
  SockleBody.reset();

  const float* pairs = LevelParams.File.MaterialPairs;
  SetStonePair(*StoneMaterial, pairs + 0, StoneContactEvent.get());
  SetStonePair(*GroundMaterial, pairs + 4, GroundContactEvent.get());
  SetStonePair(*SockleMaterial, pairs + 8, StoneContactEvent.get());

  GroundBody = NewFixedBody(*files.Ground, 0, GroundMaterial->GetGroupID());
  SockleBody = NewFixedBody(*files.Sockle, LevelParams.File.SockleMass, SockleMaterial->GetGroupID());
  GravityEvent->SetGravity(Level.Gravity);

  for (auto& c : KindCollisions) c.reset();
  for (int k = 1; k <= Level.KindCount; ++k) KindCollisions[k] = std::move(files.Kinds[k]);

  // The level's sounds, each slot from the level's sound set or back to the default.
  OwnLoopSound = files.OwnLoop;
  if (MusicEngine)
    for (const auto& [path, slot] : files.Sounds)
      if (FAILED(MusicEngine->LoadSegment(path, slot, 1, AssetKeyBase, false, true)))
        std::fprintf(stderr, "Level %d: the sound %s could not be loaded into slot %d\n", Level.Number, path.c_str(),
                     slot);
}

namespace {

// The level parameters of the default look; the engine's fog and light follow in
// ApplyDefaultGraphics.
void SetDefaultLookParams() {
  ShadowAlpha = 120;
  ShadowAlphaFactor = 120.0f / 255.0f;
  SkyBoxOn = false;
  SkyPictureOn = true;
  Level.GroundName.clear();
  Level.AddOnSet.clear();
  Level.SoundSet.clear();
  Level.TextureTheme = "PLASTIC";
  Level.SkyPicture = "PLASTIC";
  Level.StoneTexture = "NEUTRAL";
  Level.ModelTexture = "NEUTRAL";
  Level.SockleName = "DEFAULT";
  Level.MeshLetters = "DY";
  for (std::uint8_t& c : Level.MaterialColor) c = 255;
  for (int k = 1; k <= Level.KindCount; ++k) {
    const int s = Level.KindShape[k];
    if (s < 1 || s > 12) continue;
    Level.KindRed[k] = kDefaultKindColors[s - 1][0];
    Level.KindGreen[k] = kDefaultKindColors[s - 1][1];
    Level.KindBlue[k] = kDefaultKindColors[s - 1][2];
  }
  Level.LightPosition[0] = 300;
  Level.LightPosition[1] = 300;
  Level.LightPosition[2] = -200;
  Level.LightTurnSpeed = 0;
  SphereMapStones = false;
  DistortSky = DistortGround = DistortAddOns = DistortSockle = DistortionOn = false;
  LevelFog = false;
  const float direction[3] = {0, -40, -52}, direction2[3] = {38, -25, 15};
  std::copy(direction, direction + 3, LevelLight.Direction);
  std::copy(direction2, direction2 + 3, LevelLight.Direction2);
  for (int i = 0; i < 3; ++i) {
    LevelLight.Diffuse[i] = 1;
    LevelLight.Ambient[i] = 0.5f;
  }
  ComixMode = false;
  HudColors[1] = 0x8080FF;
  HudColors[2] = 0xFFFF00;
  HudColors[3] = 0x00FF00;
  HudColors[4] = 0xFF0000;
  for (std::uint8_t& c : ModelColor) c = 0;
  ModelOneColor = ModelTextured = SilhouetteExtraLight = SilhouetteFlatModel = ModelShowFlag = ModelExtraLight = false;
  ModelAlpha = 150;
  SilhouetteCellScale = 1.01f;
}

}  // namespace

void TMainGame::ApplyDefaultGraphics() {
  SetDefaultLookParams();
  if (Engine && Engine->Device) Engine->FogOff();
  SetLevelDirectionalLight();
}

// =============================================================================================
// ---- Theme loading ----

TVXModel* TangramStoneModel = nullptr;
TVXModel *GoalTopModel = nullptr, *GoalLeftModel = nullptr, *GoalRightModel = nullptr;
TVXModel *SockleModel = nullptr, *GroundModel = nullptr, *SockleOutlineModel = nullptr, *GroundOutlineModel = nullptr;
TShadowVolume* SockleShadowVolume = nullptr;
TVXModel* StoneModels[MAX_KINDS + 1] = {};
TVXModel* StoneBoundsModels[MAX_KINDS + 1] = {};
TVXModel* StoneOutlineModels[MAX_KINDS + 1] = {};
TShadowVolume* StoneShadowVolumes[MAX_KINDS + 1] = {};
TVXTexture BlackTexture, ParticleTexture;
TVXTexture AddOnTextures[4];
TVXTexture ModelStoneTexture, MinGoalTexture, MaxGoalTexture, SphereMapTexture, DistortionTexture;
TVXTexture PanelTexture;
bool GroundPicture = false;

TSkyBoxChoice ChooseSkyBox(const std::string& SkyBoxName) {
  if (UsableName(SkyBoxName)) {
    const std::string base = "TEXTURES\\SKYBOX\\" + SkyBoxName;
    if (FileExists(base + "N.H4G")) return {base, ".H4G", false};
    if (FileExists(base + ".H4G")) return {base, ".H4G", true};
    return {"TEXTURES\\SKYBOX\\DEFAULT", ".H4G", false};
  }
  // No name: the plain sky. (A name that may not be part of a path counts as none.)
  return {"TEXTURES\\SKYBOX\\ZERO", ".H4P", false};
}

namespace {

// Textures the game gives a model hold their own reference, so that loading the shared record
// again never leaves the model with a released texture.
void SetObjectTexture(TVXSingleObject& Object, const TVXTexture& Texture) {
  if (Texture.Texture) Texture.Texture->AddRef();
  if (Object.Texture.Texture) Object.Texture.Texture->Release();
  Object.Texture = Texture;
}

void DestroyShadow(TShadowVolume*& Volume) {
  delete Volume;
  Volume = nullptr;
}

void DestroyModel(TVXModel*& Model) {
  if (Model)
    for (auto& o : Model->Objects)
      if (o->Texture.Texture) {
        o->Texture.Texture->Release();
        o->Texture.Texture = nullptr;
      }
  delete Model;
  Model = nullptr;
}

// A new model in the variable from the mesh file; the old one is destroyed first.
void LoadModel(TVXModel*& Model, const std::string& FileName) {
  DestroyModel(Model);
  Model = new TVXModel();
  HRESULT hr = Model->LoadFromFile(FileName, 1, AssetKeyBase, false, true, false);
  if (FAILED(hr)) {
    std::string why = Model->LastError;
    DestroyModel(Model);
    throw EReadError(FileName + ": the mesh cannot be built" + (why.empty() ? "" : " (" + why + ")"));
  }
}

void LoadThemeTexture(const std::string& FileName, TVXTexture& Texture, std::int32_t MipLevels = 0) {
  HRESULT hr = LoadTexture(FileName, 0, MipLevels, Texture, 1, AssetKeyBase, false, true);
  if (FAILED(hr)) throw EReadError(FileName + ": the picture cannot be made into a texture");
}

// The vertices of the model's first sub-object at the identity model matrix.
void FillBounds(TMeshBounds& Bounds, TVXModel& Model) {
  Bounds.Vertices.clear();
  D3DXMatrixIdentity(&Model.Matrix);
  Model.UpdateHierarchy();
  if (Model.Objects.empty()) return;
  const TVXSingleObject& o = *Model.Objects[0];
  Bounds.Vertices.reserve(o.Vertices.size());
  for (const TMeshVertex& v : o.Vertices) {
    TD3DXVector3 p;
    D3DXVec3TransformCoord(&p, &v.Position, &o.WorldMatrix);
    Bounds.Vertices.push_back(p);
  }
}

// "MESHES\STONES\" + Letter + Shape + ".H4M" when the level gives that letter and the file
// exists; else the kind's DUMMY mesh.
std::string StoneMesh(const std::string& Letters, std::size_t Index, const std::string& Shape) {
  const std::string dummy = "MESHES\\STONES\\DUMMY" + Shape + ".H4M";
  if (Letters.size() <= Index) return dummy;
  return Themed("MESHES\\STONES\\", std::string(1, Letters[Index]), Shape + ".H4M", dummy);
}

void LoadThemeMeshes(bool Fixed) {
  if (Fixed) {
    LoadModel(TangramStoneModel, "Meshes\\TGRStone.H4M");
    LoadModel(GoalTopModel, "Meshes\\GoalT.H4M");
    LoadModel(GoalLeftModel, "Meshes\\GoalL.H4M");
    LoadModel(GoalRightModel, "Meshes\\GoalR.H4M");
  }

  // Add-ons: the set's files are numbered from 1; the first missing number ends the set.
  Level.AddOnCount = 0;
  bool ended = !UsableName(Level.AddOnSet);
  for (int i = 1; i <= 3; ++i) {
    DestroyShadow(AddOns[i].ShadowVolume);
    DestroyModel(AddOns[i].Model);
    if (ended) continue;
    const std::string path = "Meshes\\" + Level.AddOnSet + ".ADD\\" + std::to_string(i) + ".H4M";
    if (!FileExists(path)) {
      ended = true;
      continue;
    }
    ++Level.AddOnCount;
    LoadModel(AddOns[i].Model, path);
    AddOns[i].ShadowVolume = new TShadowVolume(AddOns[i].Model, 1);
  }

  // Sockle.
  DestroyShadow(SockleShadowVolume);
  LoadModel(SockleModel, Themed("Meshes\\Sockle\\", Level.SockleName, ".H4M", "Meshes\\Sockle\\DEFAULT.H4M"));
  SockleShadowVolume = new TShadowVolume(SockleModel, 1);
  FillBounds(SockleBounds, *SockleModel);

  // Ground.
  if (ComixMode)
    LoadModel(GroundModel, Themed("Meshes\\", Level.GroundName, "\\GComix.H4M", "Meshes\\GComix.H4M"));
  else
    LoadModel(GroundModel, Themed("Meshes\\", Level.GroundName, "\\G.H4M", "Meshes\\G.H4M"));

  // Outlines, in comix mode only.
  DestroyModel(SockleOutlineModel);
  DestroyModel(GroundOutlineModel);
  if (ComixMode) {
    LoadModel(SockleOutlineModel,
              Themed("Meshes\\Sockle\\", Level.SockleName, "S.H4M", "Meshes\\Sockle\\DEFAULT.H4M"));
    LoadModel(GroundOutlineModel, Themed("Meshes\\", Level.GroundName, "\\GComixS.H4M", "Meshes\\GComixS.H4M"));
  }

  // Stone kinds: the visible mesh, the bounds mesh and the outline mesh with its shadow.
  for (int k = 1; k <= Level.KindCount; ++k) {
    const std::string s = std::to_string(Level.KindShape[k]);
    DestroyModel(StoneBoundsModels[k]);
    DestroyShadow(StoneShadowVolumes[k]);
    DestroyModel(StoneOutlineModels[k]);
    DestroyModel(StoneModels[k]);
    LoadModel(StoneModels[k], StoneMesh(Level.MeshLetters, 0, s));
    LoadModel(StoneBoundsModels[k], "MESHES\\STONES\\DUMMY" + s + ".H4M");
    FillBounds(StoneBounds[k], *StoneBoundsModels[k]);
    LoadModel(StoneOutlineModels[k],
              ComixMode ? "MESHES\\STONES\\Comix" + s + ".H4M" : StoneMesh(Level.MeshLetters, 1, s));
    StoneShadowVolumes[k] = new TShadowVolume(StoneOutlineModels[k], 1);
  }
}

void LoadThemeTextures(TMainGame& Game, bool Fixed) {
  const std::string& theme = Level.TextureTheme;
  if (Fixed) {
    LoadThemeTexture("TEXTURES\\BLACK.H4G", BlackTexture);
    LoadThemeTexture("TEXTURES\\PARTICLE.H4P", ParticleTexture);
  }

  // Sky box and sky picture.
  const TSkyBoxChoice sky = ChooseSkyBox(Level.SkyBoxName);
  if (SkyBox) SkyBox->Load(sky.Base, sky.Ext, 30, AssetKeyBase, sky.OneTexture);
  LoadThemeTexture(Themed("TEXTURES\\SKYPICS\\", Level.SkyPicture, ".H4G",
                          UsableName(Level.SkyPicture) ? "TEXTURES\\SKYPICS\\DEFAULT.H4P" : "TEXTURES\\SKYPICS\\ZERO.H4P"),
                   NextBackgroundTexture);

  // Add-ons.
  for (int i = 1; i <= Level.AddOnCount; ++i) {
    AddOns[i].HasPicture = false;
    const std::string number = ".ADD\\" + std::to_string(i);
    std::string path = Themed("TEXTURES\\", Level.AddOnSet, number + ".H4P", "");
    if (!path.empty())
      AddOns[i].HasPicture = true;
    else
      path = Themed("TEXTURES\\", Level.AddOnSet, number + ".H4G", "TEXTURES\\AddOn.H4G");
    LoadThemeTexture(path, AddOnTextures[i]);
  }

  // Model stones, sockle, ground, stones.
  {
    std::string path = Themed("TEXTURES\\STONES\\", Level.ModelTexture, ".H4P", "");
    if (path.empty()) path = Themed("TEXTURES\\STONES\\", Level.ModelTexture, ".H4G", "TEXTURES\\STONES\\NEUTRAL.H4G");
    LoadThemeTexture(path, ModelStoneTexture);
  }
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\Sockle.H4G", "TEXTURES\\Sockle.H4G"), TextureSlot1);
  GroundPicture = false;
  {
    std::string path = Themed("TEXTURES\\", theme, "\\Ground.H4P", "");
    if (!path.empty())
      GroundPicture = true;
    else
      path = Themed("TEXTURES\\", theme, "\\Ground.H4G", "TEXTURES\\Ground.H4G");
    LoadThemeTexture(path, TextureSlot3);
  }
  LoadThemeTexture(Themed("TEXTURES\\STONES\\", Level.StoneTexture, ".H4G", "TEXTURES\\STONES\\DEFAULT.H4G"),
                   TextureSlot2);

  // Goal markers.
  const std::string min = Level.UpsideDown ? "MinS.H4P" : "Min.H4P";
  const std::string max = Level.UpsideDown ? "MaxS.H4P" : "Max.H4P";
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\" + min, "TEXTURES\\" + min), MinGoalTexture);
  LoadThemeTexture(Themed("TEXTURES\\", theme, "\\" + max, "TEXTURES\\" + max), MaxGoalTexture);

  // The sockle and the ground wear their textures.
  if (SockleModel && !SockleModel->Objects.empty()) SetObjectTexture(*SockleModel->Objects[0], TextureSlot1);
  if (GroundModel && !GroundModel->Objects.empty()) SetObjectTexture(*GroundModel->Objects[0], TextureSlot3);

  LoadThemeTexture(Themed("TEXTURES\\STONES\\", Level.SphereTexture, ".H4G", "TEXTURES\\STONES\\SPHERE.H4G"),
                   SphereMapTexture);

  // Distortion only where the render target exists.
  if (RenderTargetReady && DistortionOn)
    LoadThemeTexture(Themed("TEXTURES\\", theme, "\\DISORT.H4G", "TEXTURES\\DISORT.H4G"), DistortionTexture);
  else
    DistortionOn = false;

  // Head-up panel: the theme's atlas with its own layout or the common one.
  std::string panel = Themed("TEXTURES\\", theme, "\\ZEPO.H4P", "");
  if (!panel.empty()) {
    LoadThemeTexture(panel, PanelTexture, 1);
    Game.LoadPanelLayout(Themed("TEXTURES\\", theme, "\\ZEPO.CFG", "TEXTURES\\ZEPO.CFG"));
  } else {
    LoadThemeTexture("TEXTURES\\ZEPO.H4P", PanelTexture, 1);
    Game.LoadPanelLayout("TEXTURES\\ZEPO.CFG");
  }

  // Every sub-object of an add-on wears the add-on's texture.
  for (int i = 1; i <= Level.AddOnCount; ++i)
    if (AddOns[i].Model)
      for (auto& o : AddOns[i].Model->Objects) SetObjectTexture(*o, AddOnTextures[i]);
}

}  // namespace

void TMainGame::LoadTheme(bool Textures, bool Meshes, bool Fixed) {
  if (Meshes) LoadThemeMeshes(Fixed);
  if (Textures) LoadThemeTextures(*this, Fixed);
}

// ---- head-up panel: the layout file is read with the head-up display ----
void TMainGame::LoadPanelLayout(const std::string& FileName) {}
