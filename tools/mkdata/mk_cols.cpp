// The collision files: the default ground, the default sockle and the stone shapes.
#include "tools/mkdata/col_writer.h"
#include "tools/mkdata/mkdata.h"

void WriteSampleCollisions(TDataWriter& w) {
  w.WritePlain("COLS\\G.COL", SampleGroundCol());
  w.WritePlain("COLS\\SOCKLE\\DEFAULT.COL", SampleSockleCol());
  for (int shape = 1; shape <= kSampleStoneShapes; ++shape)
    w.WritePlain("COLS\\STONES\\" + std::to_string(shape) + ".COL", SampleStoneCol(shape));
}
