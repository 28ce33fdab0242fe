// The whole sample DATAS folder, in the order its pieces depend on each other.
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/mkdata.h"

void WriteSampleData(TDataWriter& w) {
  WriteStartupFiles(w);
  WriteSampleMeshes(w.DatasDir(), w.AssetWriter());
  WriteSampleCollisions(w);
  WriteSampleLevels(w);
  WritePictures(w);
  WriteTheme(w);
  WriteSounds(w);
  WriteFonts(w);
  WriteHudFiles(w);
  WriteTutorials(w);
  WriteTemplateLevels(w);
  WriteBigHints(w);
  WriteGlassSamples(w);
  WriteMenuData(w);
  WriteFileList(w);  // it names everything written before it
  WritePlayerSettings(w);  // the player's file, not one start-up requires
}
