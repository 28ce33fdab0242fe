// The sample-data maker: writes a complete DATAS folder from code, every file in the format the
// program reads, enciphered with the program's own cipher and base key.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using TBytes = std::vector<std::uint8_t>;
// Writes the plain bytes of a file under its logical path (backslashes, relative to DATAS).
using TWriteFn = std::function<void(const std::string& logicalPath, const TBytes& plainBytes)>;

class TDataWriter {
 public:
  explicit TDataWriter(std::string datasDir);

  // Enciphered with the key derived from the logical path, as the program reads it.
  void WriteAsset(const std::string& logicalPath, const TBytes& plainBytes);
  // An enciphered list file: the lines, each ended by CR LF.
  void WriteLines(const std::string& logicalPath, const std::vector<std::string>& lines);
  // Not enciphered (the collision files).
  void WritePlain(const std::string& logicalPath, const TBytes& bytes);
  void MakeDir(const std::string& logicalPath);

  TWriteFn AssetWriter() {
    return [this](const std::string& p, const TBytes& b) { WriteAsset(p, b); };
  }
  const std::string& DatasDir() const { return datasDir_; }
  // Every file written so far, in order (for FILELIST.TXT).
  const std::vector<std::string>& Written() const { return written_; }

 private:
  std::string Full(const std::string& logicalPath) const;
  std::string datasDir_;
  std::vector<std::string> written_;
};

TBytes ToBytes(const std::string& s);

// Shape ids of the sample stones, as the sample meshes build them (mk_3ds.h): the level files
// name them, the game reads COLS\STONES\<id>.COL and MESHES\STONES\DUMMY<id>.H4M for them.
enum TSampleShape {
  SHAPE_BOX = 1,       // unit cube
  SHAPE_BAR = 2,       // 3 x 1 x 1 along x
  SHAPE_L = 3,         // L of three unit cells
  SHAPE_T = 4,         // T of four unit cells
  SHAPE_CYLINDER = 5,  // radius 0.5, height 1, axis along y
};

// The whole sample data folder: every piece below, FILELIST.TXT after every file start-up
// requires (only the player settings follow it). A new piece of sample data
// is added here, so that the program and the tests read the same folder.
void WriteSampleData(TDataWriter& w);

// The pieces of the sample data, each in its own file.
void WriteStartupFiles(TDataWriter& w);   // folders, list and settings files start-up reads
void WriteSampleCollisions(TDataWriter& w);  // COLS: ground, sockle, stone shapes (plain)
void WriteSampleLevels(TDataWriter& w);  // the sample levelset LEVELS\STANDARD
// The sample level files, each with its logical path and its plain lines.
std::vector<std::pair<std::string, std::vector<std::string>>> SampleLevelFiles();
void WritePictures(TDataWriter& w);       // pictures and textures (PNG)
// A PNG file of width x height pixels with 3 (RGB) or 4 (RGBA) channels, rows top first.
TBytes EncodePng(int width, int height, int channels, const std::vector<std::uint8_t>& pixels);
// A colour of a drawn picture, 0..255 per channel (clamped when written).
struct TPixel {
  double r, g, b, a = 255;
};
// p moved towards q by t (0..1).
TPixel Blend(const TPixel& p, const TPixel& q, double t);
// p with its colour (not its alpha) multiplied by k.
TPixel Shade(const TPixel& p, double k);
// A PNG of w x h pixels, each from f(x, y) at the pixel centre in pixels (x + 0.5, y + 0.5).
TBytes DrawPicture(int w, int h, bool alpha, const std::function<TPixel(double, double)>& f);
// The goal marker texture at (x, y) in 0..1: white and opaque, outlined (the game tints it).
TPixel GoalMarkerPicture(double x, double y);
// The rest of the sample theme (stone mesh variants, comix meshes, plain sky, panel) and the
// partial theme DUNE with its level-set sounds.
void WriteTheme(TDataWriter& w);
void WriteSounds(TDataWriter& w);         // sound effects, music and MUSIC.TXT
// The sample bitmap font set: its texture (RGBA, rows top first) and its metrics lines.
struct TSampleFontSet {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  std::vector<std::string> metrics;
};
TSampleFontSet BuildSampleFontSet();
void WriteFonts(TDataWriter& w);          // FONTS.TXT and the font set it names
// The glass level (5) and the comic level (6) of STANDARD, the comic level's record tower.
void WriteGlassSamples(TDataWriter& w);
std::vector<std::pair<std::string, std::vector<std::string>>> GlassLevelFiles();
std::vector<std::string> SampleRecordGhost();
void WriteMenuData(TDataWriter& w);       // loading, menu and cursor pictures, languages, INFOS
// Where the sample menu background of a screen (menu id; 11 the first page of the manual and of
// the credits, 98 the language choice) holds its band under the lines and its pictures, in design
// pixels of 800 x 600; an empty band for a screen on the plain DEFAULT picture.
struct TArtRect {
  double Left = 0, Top = 0, Right = 0, Bottom = 0;
};
struct TMenuArt {
  TArtRect Band;
  std::vector<TArtRect> Pictures;
};
TMenuArt SampleMenuArt(int menu);
void WriteFileList(TDataWriter& w);       // FILELIST.TXT naming everything written before it
// The player settings of a fresh install (SKELVANE.CFG): STANDARD at its first lesson, level -1,
// so that the first START GAME leads through the manual into the tutorial. Written after
// FILELIST.TXT: no file that start-up requires, and the program rewrites it when it ends.
void WritePlayerSettings(TDataWriter& w);
// The head-up panel atlas (PNG, a bar per state of the attempt and the message frame) in the
// given colour, and the lines of the panel layout file ZEPO.CFG that cuts it.
TBytes PanelAtlas(int r, int g, int b);
std::vector<std::string> PanelLayoutLines();
void WriteHudFiles(TDataWriter& w);       // TEXTURES\ZEPO.CFG
// The tutorial levels of LEVELS\STANDARD (numbers below 1) and their scripts.
void WriteTutorials(TDataWriter& w);
// StSil.txt, and the levelset TOWERFORMS: a silhouette level with its template, a model-tower level.
std::vector<std::string> SilhouetteCellLines();
// The step lines of the tutorial of level -1.
std::vector<std::string> TutorialScript();
void WriteTemplateLevels(TDataWriter& w);
void WriteBigHints(TDataWriter& w);       // big hint pages (INFOS and a levelset's own)
