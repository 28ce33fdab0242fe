// The rest of the sample theme: the stone mesh variants (letters D and Y), the comix meshes,
// the plain sky picture and the panel pictures; and the partial theme DUNE, which leaves out most of its
// files so that a level using it shows every fall-back.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "tools/mkdata/col_writer.h"
#include "tools/mkdata/mk_3ds.h"
#include "tools/mkdata/mkdata.h"

namespace {

// A w x h picture, each pixel (r, g, b, a) from f(x, y) with x, y in 0..1.
TBytes Picture(int w, int h, bool alpha, const std::function<void(double, double, double*)>& f) {
  const int n = alpha ? 4 : 3;
  std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * n);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double c[4] = {0, 0, 0, 255};
      f((x + 0.5) / w, (y + 0.5) / h, c);
      for (int i = 0; i < n; ++i)
        px[(static_cast<std::size_t>(y) * w + x) * n + i] = static_cast<std::uint8_t>(std::clamp(c[i], 0.0, 255.0));
    }
  return EncodePng(w, h, n, px);
}

// The same mesh grown about the origin and turned inside out: the outline drawn around the
// stone in comix mode. Its faces look inwards, so only the rim behind the stone shows.
T3DSWriter Grown(T3DSWriter w, float factor) {
  for (T3DSWriterObject& o : w.Objects) {
    for (D3DXVECTOR3& v : o.Vertices) v = {v.x * factor, v.y * factor, v.z * factor};
    for (T3DFace& f : o.Faces) std::swap(f[1], f[2]);
  }
  return w;
}

void Mesh(TDataWriter& w, const std::string& path, const T3DSWriter& mesh) { w.WriteAsset(path, mesh.Bytes()); }

}  // namespace

void WriteTheme(TDataWriter& w) {
  // Stone meshes by letter: D the visible stone, Y the second mesh (outline and shadow), Comix the
  // outline of the comix look.
  for (int s = 1; s <= SAMPLE_STONE_SHAPES; ++s) {
    const std::string id = std::to_string(s);
    Mesh(w, "MESHES\\STONES\\D" + id + ".H4M", SampleStone(s));
    Mesh(w, "MESHES\\STONES\\Y" + id + ".H4M", SampleStone(s));
    Mesh(w, "MESHES\\STONES\\Comix" + id + ".H4M", Grown(SampleStone(s), 1.08f));
  }
  Mesh(w, "Meshes\\GComix.H4M", SampleGround());
  Mesh(w, "Meshes\\GComixS.H4M", Grown(SampleGround(), 1.01f));
  Mesh(w, "Meshes\\Sockle\\DEFAULTS.H4M", Grown(SampleSockle(), 1.04f));

  // The plain sky picture (no sky picture named).
  w.WriteAsset("TEXTURES\\SKYPICS\\ZERO.H4P", Picture(256, 128, true, [](double, double y, double* c) {
                 c[0] = 30 + 90 * y;
                 c[1] = 40 + 100 * y;
                 c[2] = 90 + 120 * y;
               }));

  // The common head-up panel, and the mill's own picture.
  w.WriteAsset("TEXTURES\\ZEPO.H4P", PanelAtlas(40, 50, 90));
  w.WriteAsset("TEXTURES\\MILL.ADD\\1.H4P", Picture(64, 64, true, [](double x, double y, double* c) {
                 const bool plank = std::fmod(y * 6, 1.0) > 0.1;
                 c[0] = plank ? 190 : 90;
                 c[1] = plank ? 140 - 30 * x : 60;
                 c[2] = plank ? 80 : 40;
               }));

  // ---- the partial theme DUNE ----
  // Its own ground (mesh and shape), two of three add-ons with a gap at 2, one stone mesh for
  // the letter K (shape 1), a one-picture sky box, a ground picture, the upside-down minimum
  // marker, its own panel without a layout, and its own level loop sound. Everything else falls
  // back to the common files.
  T3DSWriter dune = SampleGround();
  for (T3DSWriterMaterial& m : dune.Materials) m.Color = {230, 200, 140};
  Mesh(w, "Meshes\\DUNE\\G.H4M", dune);
  w.WritePlain("COLS\\DUNE\\G.COL", SampleGroundCol());
  Mesh(w, "Meshes\\DUNE.ADD\\1.H4M", SampleAddOn());
  Mesh(w, "Meshes\\DUNE.ADD\\3.H4M", SampleAddOn());
  Mesh(w, "MESHES\\STONES\\K1.H4M", SampleStone(1));
  w.WriteAsset("TEXTURES\\SKYBOX\\DUNE.H4G", Picture(128, 128, false, [](double, double y, double* c) {
                 c[0] = 240 - 60 * y;
                 c[1] = 190 - 50 * y;
                 c[2] = 120 - 40 * y;
               }));
  w.WriteAsset("TEXTURES\\DUNE\\Ground.H4P", Picture(128, 128, true, [](double x, double y, double* c) {
                 const double ripple = 0.5 + 0.5 * std::sin((x * 3 + y) * 25);
                 c[0] = 210 + 30 * ripple;
                 c[1] = 170 + 30 * ripple;
                 c[2] = 110 + 20 * ripple;
                 c[3] = 255;
               }));
  // The theme's own upside-down minimum marker: the common one, warmed like the sand.
  w.WriteAsset("TEXTURES\\DUNE\\MinS.H4P", Picture(64, 32, true, [](double x, double y, double* c) {
                 const TPixel p = GoalMarkerPicture(x, y);
                 c[0] = p.r;
                 c[1] = p.g * 0.95;
                 c[2] = p.b * 0.85;
                 c[3] = p.a;
               }));
  w.WriteAsset("TEXTURES\\DUNE\\ZEPO.H4P", PanelAtlas(120, 90, 40));
  w.WriteAsset("TEXTURES\\DUNE.ADD\\1.H4G", Picture(64, 64, false, [](double x, double, double* c) {
                 c[0] = 200;
                 c[1] = 160 + 40 * x;
                 c[2] = 100;
               }));
}
