// The folders and small list files that start-up reads before anything else.
#include "tools/mkdata/mkdata.h"

#include "platform/vcl/vcl_files.h"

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

void WritePlayerSettings(TDataWriter& w) {
  // The player's own file, once the program has written it, is kept.
  if (FileExists(w.DatasDir() + "\\SKELVANE.CFG")) return;
  // Level set, level (the first lesson), player name, the manual before the first game, only
  // the default graphics: as the program writes them.
  w.WriteLines("SKELVANE.CFG", {"STANDARD", "-1", "JOHN DOE", "-1", "0"});
}
