// The sample-data maker's entry: writes the whole DATAS folder named on the command line.
#include <cstdio>
#include <exception>

#include "tools/mkdata/mkdata.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdata <DATAS folder>\n");
    return 2;
  }
  try {
    TDataWriter w(argv[1]);
    WriteSampleData(w);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mkdata: %s\n", e.what());
    return 1;
  }
  return 0;
}
