// A playing frame of a sample level (the glass level with its mill, comic outlines switched on)
// with 50 placed stones at 800 x 600 on the OpenGL device: every scene pass in the frame order.
// Per frame: the CPU time of the thread that issues the passes, and the whole frame with the
// driver's work (glFinish) and the present; with and without the distortion and the shadows.
// Needs a display (run under xvfb-run without one) and the sample data beside the program.
// At the end: the process's peak resident memory over the whole run (the level loaded with its
// theme, sounds and physics world, and every frame drawn).
#include <GL/gl.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/pixel/level_scene.h"

namespace fs = std::filesystem;

namespace {

constexpr int kStones = 50;
constexpr int kWarmUp = 20;
constexpr int kFrames = 200;

double ThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double WallMs() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

fs::path DatasDir() {
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  for (fs::path p : {exe / "bin" / "DATAS", exe / "DATAS"})
    if (fs::is_directory(p)) return p;
  return {};
}

void Measure(TLevelScene& scene, const char* what, bool distortion, bool shadows) {
  const bool distortionWas = DistortionOn;
  DistortionOn = distortion && distortionWas;
  ShadowsOn = shadows;
  double cpu = 0, wall = 0, passes = 0;
  for (int f = 0; f < kWarmUp + kFrames; ++f) {
    Engine->ElapsedTime = 1.0f / 60;
    Engine->TotalTime += Engine->ElapsedTime;
    FrameTick += 16;
    const double c0 = ThreadCpuMs(), w0 = WallMs();
    scene.DrawScene();
    const double c1 = ThreadCpuMs(), w1 = WallMs();
    glFinish();
    Engine->Device->Present(nullptr, nullptr, nullptr, nullptr);
    const double w2 = WallMs();
    if (f >= kWarmUp) {
      cpu += c1 - c0;
      passes += w1 - w0;
      wall += w2 - w0;
    }
  }
  std::printf("  %-34s %8.3f %10.3f %10.3f\n", what, cpu / kFrames, passes / kFrames, wall / kFrames);
  DistortionOn = distortionWas;
}

}  // namespace

int main() {
  const fs::path datas = DatasDir();
  if (datas.empty()) {
    std::printf("level_frame_bench: no DATAS beside the program; build the data first\n");
    return 1;
  }
  auto* e = new TVXEngine();
  Engine = e;
  e->Width = 800;
  e->Height = 600;
  e->Caption = "Level frame benchmark";
  TLevelScene::InstallTargetHooks(e);
  if (FAILED(e->Start())) {
    std::printf("level_frame_bench: no window or device (a display is needed; try xvfb-run)\n");
    return 1;
  }
  TLevelScene scene;
  if (!scene.Open(datas.string(), 5)) {
    std::printf("level_frame_bench: %s\n", scene.Error.c_str());
    return 1;
  }
  // The comic outlines too: their meshes come with the theme's mesh part.
  ComixMode = true;
  scene.Game.LoadTheme(false, true, false);
  scene.PlaceStones(kStones, 5);
  scene.SetCamera(9, -40, 5);
  std::printf("A playing frame of the glass level, %d placed stones, 800 x 600, %d frames (distortion %s):\n",
              kStones, kFrames, DistortionOn ? "available" : "NOT available");
  std::printf("  %-34s %8s %10s %10s\n", "", "CPU ms", "passes ms", "frame ms");
  Measure(scene, "every pass", true, true);
  Measure(scene, "without distortion", false, true);
  Measure(scene, "without shadows", true, false);
  Measure(scene, "without distortion and shadows", false, false);
  std::printf("  (CPU ms: the issuing thread's CPU time for the passes; passes ms: their wall time;\n"
              "   frame ms: with the driver finishing the frame and the present.)\n");
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  peak resident memory: %.1f MB (target below 120 MB for a played level)\n", usage.ru_maxrss / 1024.0);
  scene.Close();
  TLevelScene::LoseTarget();
  delete e;
  return 0;
}
