// Fuzz target: the 3DS mesh reader on arbitrary bytes. It must never crash, hang or read outside
// the data; whatever it accepts must have every face index inside its object's vertices.
//
// With SKELVANE_FUZZ_SEEDS naming a folder, the sample meshes are written there first as seeds.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/u_vx3dsloader.h"
#include "tools/mkdata/mk_3ds.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS");
  if (!dir) return 0;
  int n = 0;
  for (const auto& [path, mesh] : SampleMeshes()) {
    std::vector<std::uint8_t> b = mesh.Bytes();
    std::ofstream(std::string(dir) + "/seed" + std::to_string(n++) + ".3ds", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  T3DModel model;
  T3DSLoader loader;
  if (loader.LoadFromMemory(model, data, size)) {
    if (model.ObjectCount != static_cast<std::int32_t>(model.Objects.size())) std::abort();
    if (model.MaterialCount != static_cast<std::int32_t>(model.Materials.size())) std::abort();
    for (const T3DObject& o : model.Objects) {
      if (o.VertexCount != static_cast<std::int32_t>(o.Vertices.size())) std::abort();
      if (o.FaceCount != static_cast<std::int32_t>(o.Faces.size())) std::abort();
      if (o.Name.size() > MAX_3DS_NAME) std::abort();
      for (const T3DFace& f : o.Faces)
        for (std::uint32_t i : f)
          if (i >= o.Vertices.size()) std::abort();
    }
  } else if (loader.ErrorText().empty()) {
    std::abort();  // every refusal says why
  }
  return 0;
}
