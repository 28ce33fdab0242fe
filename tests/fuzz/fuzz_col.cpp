// The collision file reader on arbitrary bytes: it must build a shape or raise EKRError, and
// never read out of bounds, hang or leave a shape behind.
// With SKELVANE_FUZZ_SEEDS naming a folder, the sample collision files and one file with every
// convex part type are written there first as seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "physics/u_krBody.h"
#include "physics/u_krWorld.h"
#include "tools/mkdata/col_writer.h"

namespace {

void Seed(const char* dir, const std::string& name, const std::vector<std::uint8_t>& b) {
  std::ofstream(std::string(dir) + "/" + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* dir = std::getenv("SKELVANE_FUZZ_SEEDS");
  if (!dir) return 0;
  Seed(dir, "ground.col", SampleGroundCol());
  Seed(dir, "tree.col", SampleTreeGroundCol());
  Seed(dir, "sockle.col", SampleSockleCol());
  for (int i = 1; i <= kSampleStoneShapes; ++i) Seed(dir, "stone" + std::to_string(i) + ".col", SampleStoneCol(i));
  TColWriter w;
  const TColWriter::TMatrix at = TColWriter::Translation(0, 1, 0);
  w.PartCount(5);
  w.Sphere(1, 0.5f, 1, at);
  w.Cone(0.5f, 1, at);
  w.Capsule(0.3f, 1, at);
  w.ChamferCylinder(0.6f, 0.2f, at);
  w.Hull({{{0, 0, 0}}, {{1, 0, 0}}, {{0, 1, 0}}, {{0, 0, 1}}});
  Seed(dir, "mixed.col", w.Bytes);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static TKRWorld* world = new TKRWorld();
  auto stream = std::make_unique<TMemoryStream>();
  stream->Memory.assign(data, data + size);
  try {
    auto c = TKRCollision::CreateFromStream(world->GetHandle(), std::move(stream), "fuzz.COL");
    TKRBody body(world->GetHandle(), c->GetCollision());
    body.SetMassMatrix(1, 1, 1, 1);
  } catch (const EKRError&) {
  }
  if (NewtonWorldGetCollisionCount(world->GetHandle()) != 0) __builtin_trap();  // a shape was left behind
  return 0;
}
