// The sample-data maker: writes a complete DATAS folder from code, every file in the format the
// program reads, enciphered with the program's own cipher and base key.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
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

// Shape ids of the sample stones: COLS\STONES\<id>.COL and MESHES\STONES\DUMMY<id>.H4M,
// D<id>.H4M, Y<id>.H4M, Comix<id>.H4M. Sizes in world units, centred on the origin.
enum TSampleShape {
  SHAPE_BOX = 1,       // 1 x 1 x 1
  SHAPE_BAR = 2,       // 3 x 1 x 1, long along x
  SHAPE_L = 3,         // an L of three unit cubes in the x-y plane
  SHAPE_T = 4,         // a T of four unit cubes in the x-y plane
  SHAPE_CYLINDER = 5,  // diameter 1, height 1, axis along y
};

// The pieces of the sample data, each in its own file.
void WriteStartupFiles(TDataWriter& w);   // folders, list and settings files start-up reads
void WriteSampleCollisions(TDataWriter& w);  // COLS: ground, sockle, stone shapes (plain)
void WriteSampleLevels(TDataWriter& w);  // the sample levelset LEVELS\STANDARD
void WriteFileList(TDataWriter& w);       // FILELIST.TXT naming everything written before it
