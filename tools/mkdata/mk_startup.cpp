// The folders and small list files that start-up reads before anything else.
#include "tools/mkdata/mkdata.h"

void WriteStartupFiles(TDataWriter& w) {
  for (const char* dir : {"LEVELS", "COLS", "MESHES", "TEXTURES", "GRAPHICS", "SOUNDS", "MUSIC", "FONTS", "INFOS"})
    w.MakeDir(dir);
  w.MakeDir("LEVELS\\STANDARD");
}

void WriteFileList(TDataWriter& w) {
  std::vector<std::string> lines;
  lines.push_back(std::to_string(w.Written().size()));
  for (const std::string& p : w.Written()) lines.push_back(p);
  w.WriteLines("FILELIST.TXT", lines);
}
