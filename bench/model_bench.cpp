// Models on the OpenGL device (needs a display; run under xvfb-run without one):
// 1. loading every mesh of the sample data (read, decipher, 3DS read, build and buffer upload):
//    time per mesh, split into its steps;
// 2. drawing 200 stone models per frame: CPU time of the frame's drawing calls, and the whole
//    frame with the driver's work and the present.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_vxmodel.h"
#include "engine/vx_engine.h"

namespace fs = std::filesystem;

namespace {

constexpr int kLoadRepeats = 40;
constexpr int kStones = 200;
constexpr int kFrames = 200;

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Counts the calling thread alone: time spent waiting or in driver threads does not appear, so it
// can be lower than the wall time.
double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

fs::path DatasDir() {
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  for (fs::path p : {exe / "bin" / "DATAS", exe / "DATAS"})
    if (fs::is_directory(p)) return p;
  return {};
}

// Logical names (backslashes, relative to DATAS) of every mesh file, sorted.
std::vector<std::string> MeshFiles(const fs::path& datas) {
  std::vector<std::string> names;
  // The extension is compared with its case, so a file ending in .h4m is passed over.
  for (const auto& e : fs::recursive_directory_iterator(datas / "MESHES")) {
    if (!e.is_regular_file() || e.path().extension() != ".H4M") continue;
    // Turns DATAS/MESHES/STONES/DUMMY1.H4M into MESHES\STONES\DUMMY1.H4M, the form in which
    // OnRender names its stones too.
    std::string rel = fs::relative(e.path(), datas).string();
    std::replace(rel.begin(), rel.end(), '/', '\\');
    names.push_back(rel);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> g_meshes;
// Also the state of the run: 0 loads, 1 to kFrames draw, and anything higher asks to quit.
int g_frame = 0;
std::vector<std::unique_ptr<TVXModel>> g_stones;
// Sums over all drawn frames; main divides them by the number of frames.
double g_submitWall = 0, g_submitCpu = 0;
Clock::time_point g_firstFrame, g_lastFrame;

// Measures twice: first each step by itself, then the whole set through LoadFromFile. A mesh that
// fails to read or build ends the function, and the second measurement is then not made.
void LoadBench() {
  std::printf("Loading the sample meshes (%d times each), ms per mesh:\n", kLoadRepeats);
  std::printf("  %-28s %6s %6s %9s %9s %9s %9s\n", "mesh", "verts", "faces", "read+dec", "3ds", "build", "total");
  double all = 0;
  for (const std::string& name : g_meshes) {
    double read = 0, parse = 0, build = 0;
    int verts = 0, faces = 0;
    for (int r = 0; r < kLoadRepeats; ++r) {
      auto t0 = Clock::now();
      TMemoryStream s;
      Encrypt->LoadFile(name, AssetKeyBase, s);
      auto t1 = Clock::now();
      T3DModel m;
      if (!T3DSLoader().Load(m, "", &s)) {
        std::printf("  %s: not 3DS data\n", name.c_str());
        return;
      }
      auto t2 = Clock::now();
      // Stream, 3DS data and model are new in each repeat, and they are released after t3, so
      // their release is in none of the three times.
      TVXModel model;
      if (FAILED(model.Build(m, false))) {
        std::printf("  %s: %s\n", name.c_str(), model.LastError.c_str());
        return;
      }
      auto t3 = Clock::now();
      read += Ms(t1 - t0);
      parse += Ms(t2 - t1);
      build += Ms(t3 - t2);
      // Reset in each repeat so that the counts describe one copy of the mesh. Three indices make
      // a face: 36 give 12.
      verts = faces = 0;
      for (auto& o : model.Objects) {
        verts += o->VertexCount;
        faces += o->IndexCount / 3;
      }
    }
    // The sums cover kLoadRepeats loads: 8, 4 and 28 ms make 40 ms, or 1 ms per load. Adding these
    // means gives the time to load every mesh once.
    double total = (read + parse + build) / kLoadRepeats;
    all += total;
    std::printf("  %-28s %6d %6d %9.4f %9.4f %9.4f %9.4f\n", name.c_str(), verts, faces, read / kLoadRepeats,
                parse / kLoadRepeats, build / kLoadRepeats, total);
  }
  std::printf("  all %zu meshes: %.3f ms\n", g_meshes.size(), all);

  // The same through the model's own entry, as the game loads them.
  auto t0 = Clock::now();
  for (int r = 0; r < kLoadRepeats; ++r)
    for (const std::string& name : g_meshes) {
      // Destroyed inside the timed span, so unlike above the release of the model counts here.
      TVXModel model;
      model.LoadFromFile(name, 1, AssetKeyBase, false, true, false);
    }
  // Divided by the repeats only, not by the meshes, to be comparable with the sum printed before
  // it.
  std::printf("  LoadFromFile, all meshes: %.3f ms\n", Ms(Clock::now() - t0) / kLoadRepeats);
}

// Camera and light are set anew each frame but before the clocks start; the times cover placing
// and rendering the stones. g_stones must not be empty, since its size is a divisor.
void DrawFrame() {
  IDirect3DDevice8* d = Engine->Device;
  D3DXVECTOR3 eye(0, 12, -28), at(0, 4, 0), up(0, 1, 0);
  D3DXMATRIX view, proj;
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 4.0f / 3.0f, 1, 200);
  d->SetTransform(D3DTS_VIEW, &view);
  d->SetTransform(D3DTS_PROJECTION, &proj);
  Engine->SetLighting(true);
  Engine->SetDirectionalLight({1, 1, 1, 1}, {0, 0, 0, 0}, {0, 0, 0, 0}, {-0.3f, -0.9f, 0.3f}, 0, 0);
  d->SetRenderState(D3DRS_AMBIENT, 0xFF404040u);

  double cpu0 = ThreadCpuMs();
  auto t0 = Clock::now();
  for (int i = 0; i < kStones; ++i) {
    // The few shapes are shared: with five of them stone 7 uses the one at index 2. The matrix
    // must therefore be set again before each Render.
    TVXModel& m = *g_stones[static_cast<std::size_t>(i) % g_stones.size()];
    D3DXMATRIX place, turn;
    D3DXMatrixRotationY(&turn, 0.05f * static_cast<float>(i + g_frame));
    // Rows of 20, so 200 stones fill 10 rows. Stone 47 is in column 7 of row 2: x = 7 * 2 - 19 =
    // -5, y = 2 * 1.2 = 2.4.
    D3DXMatrixTranslation(&place, static_cast<float>(i % 20) * 2.0f - 19, static_cast<float>(i / 20) * 1.2f, 0);
    // Vectors are rows here, so the left matrix acts first: the stone turns about its own origin
    // and is then moved. The other order would swing it around the scene's origin.
    place = turn * place;
    m.SetMatrix(place);
    m.Render(true, true, false);
  }
  g_submitWall += Ms(Clock::now() - t0);
  g_submitCpu += ThreadCpuMs() - cpu0;
}

void OnRender() {
  if (g_frame == 0) {
    LoadBench();
    for (int s = 1; s <= 5; ++s) {
      auto m = std::make_unique<TVXModel>();
      m->LoadFromFile("MESHES\\STONES\\DUMMY" + std::to_string(s) + ".H4M", 1, AssetKeyBase, false, true, false);
      // A shape that did not load is left out, and the stones are spread over the remaining ones.
      if (m->Loaded) g_stones.push_back(std::move(m));
    }
    // Returns before the increment, so g_frame stays 0 and main, finding no drawn frames, prints
    // no drawing times.
    if (g_stones.empty()) {
      std::printf("no stone meshes\n");
      Engine->RequestQuit();
      return;
    }
  } else if (g_frame <= kFrames) {
    // The span runs from before the first drawing to after the last, so 200 frames enclose 199
    // presents; main divides by frames - 1.
    if (g_frame == 1) g_firstFrame = Clock::now();
    DrawFrame();
    g_lastFrame = Clock::now();
  } else {
    Engine->RequestQuit();
  }
  ++g_frame;
}

}  // namespace

int main() {
  fs::path datas = DatasDir();
  if (datas.empty()) {
    std::printf("model_bench: no DATAS beside the program; build the data first\n");
    return 1;
  }
  fs::current_path(datas);
  g_meshes = MeshFiles(datas);
  TEncrypt cipher;
  Encrypt = &cipher;
  AssetKeyBase = DATA_FILE_KEY_BASE;

  auto* e = new TVXEngine();
  Engine = e;
  e->Width = 800;
  e->Height = 600;
  e->ClearColor = 0xFF304050u;
  e->Caption = "Model benchmark";
  e->OnRender = OnRender;
  if (FAILED(e->Start())) {
    std::printf("model_bench: no window or device (a display is needed; try xvfb-run)\n");
    return 1;
  }
  e->Run();
  // The loading call raised g_frame to 1 without drawing, hence the - 1: a window closed after 50
  // drawn frames leaves 51. The limit takes off the calls that only asked to quit.
  int frames = std::min(g_frame - 1, kFrames);
  if (frames > 0) {
    std::printf("Drawing %d stone models per frame (%d frames, %zu stone shapes):\n", kStones, frames, g_stones.size());
    std::printf("  drawing calls: %.3f ms wall, %.3f ms CPU per frame (%.2f us per model)\n", g_submitWall / frames,
                g_submitCpu / frames, g_submitCpu / frames / kStones * 1000);
    if (frames > 1)
      std::printf("  whole frame incl. driver and present: %.3f ms\n", Ms(g_lastFrame - g_firstFrame) / (frames - 1));
  }
  // The models hold buffers of the device and sit in a global that would outlive main, so they
  // must go before the engine.
  g_stones.clear();
  delete e;
  Engine = nullptr;
  delete Camera;
  Camera = nullptr;
  return 0;
}
