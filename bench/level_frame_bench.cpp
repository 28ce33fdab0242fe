// A playing frame of a sample level (the glass level with its mill, comic outlines switched on)
// with 50 placed stones at 800 x 600 on the OpenGL device: every scene pass in the frame order.
// Per frame: the CPU time of the whole process (every thread: the driver's rasterizer threads
// too) from the first pass to the end of the present, the CPU time of the thread that issues the
// passes, the whole frame's wall time with the driver's work (glFinish) and the present, and the
// shadow-volume triangles; with and without the distortion and the shadows.
// Then the frames paced as the playing states pace them (the frame wait of 15 ms after the
// present): frames per second, the median frame, and the CPU time of the main thread and of the
// process as parts of a core.
// Needs a display (run under xvfb-run without one) and the sample data beside the program.
// At the end: the process's peak resident memory over the whole run (the level loaded with its
// theme, sounds and physics world, and every frame drawn).
#include <GL/gl.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/u_shadowvolumes.h"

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

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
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
  double process = 0, cpu = 0, wall = 0;
  std::int64_t triangles = 0;
  for (int f = 0; f < kWarmUp + kFrames; ++f) {
    Engine->ElapsedTime = 1.0f / 60;
    Engine->TotalTime += Engine->ElapsedTime;
    FrameTick += 16;
    const std::int64_t t0 = TShadowVolume::DrawnTriangles;
    const double p0 = ProcessCpuMs(), c0 = ThreadCpuMs(), w0 = WallMs();
    scene.DrawScene();
    const double c1 = ThreadCpuMs();
    glFinish();
    Engine->Device->Present(nullptr, nullptr, nullptr, nullptr);
    const double w2 = WallMs(), p2 = ProcessCpuMs();
    if (f >= kWarmUp) {
      process += p2 - p0;
      cpu += c1 - c0;
      wall += w2 - w0;
      triangles += TShadowVolume::DrawnTriangles - t0;
    }
  }
  std::printf("  %-32s %8.2f %8.2f %8.2f %8lld\n", what, process / kFrames, cpu / kFrames, wall / kFrames,
              static_cast<long long>(triangles / kFrames));
  DistortionOn = distortionWas;
}

// Frames as the playing states run them: the passes, the present, then the frame wait. A frame
// is the time between the ends of two waits, read from the engine's own counter.
void MeasurePaced(TLevelScene& scene, const char* what, bool distortion, bool shadows) {
  constexpr int kPaced = 300;
  constexpr double kWaitMs = 15;
  const bool distortionWas = DistortionOn;
  DistortionOn = distortion && distortionWas;
  ShadowsOn = shadows;
  std::vector<double> frames;
  double c0 = 0, p0 = 0, w0 = 0;
  std::int64_t last = 0;
  for (int f = 0; f < kWarmUp + kPaced; ++f) {
    if (f == kWarmUp) c0 = ThreadCpuMs(), p0 = ProcessCpuMs(), w0 = WallMs(), last = Engine->WaitLast;
    Engine->UpdateFrame();
    FrameTick += 15;
    scene.DrawScene();
    Engine->Device->Present(nullptr, nullptr, nullptr, nullptr);
    Engine->WaitFrameTime(static_cast<float>(kWaitMs / 1000));
    if (f >= kWarmUp) {
      frames.push_back(static_cast<double>(Engine->WaitLast - last) * Engine->SecondsPerTick * 1000);
      last = Engine->WaitLast;
    }
  }
  const double wall = WallMs() - w0, thread = ThreadCpuMs() - c0, process = ProcessCpuMs() - p0;
  // A frame the wait let through before its deadline, and the frames that ended more than a
  // tenth of a millisecond after it (a sleep that woke late, or the thread waiting for a core).
  const long early = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms < kWaitMs; });
  const long late = std::count_if(frames.begin(), frames.end(), [](double ms) { return ms > kWaitMs + 0.1; });
  std::sort(frames.begin(), frames.end());
  DistortionOn = distortionWas;
  std::printf("Paced as in a level (frame wait 15 ms), %s, %d frames:\n", what, kPaced);
  std::printf("  %.1f frames per second, median frame %.3f ms (shortest %.3f, longest %.3f); %ld early, %ld late\n",
              kPaced * 1000.0 / wall, frames[frames.size() / 2], frames.front(), frames.back(), early, late);
  std::printf("  CPU: main thread %.1f %% of a core, whole process %.0f %% of a core\n", 100 * thread / wall,
              100 * process / wall);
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
  std::printf("  %-32s %8s %8s %8s %8s\n", "", "CPU ms", "main ms", "frame ms", "volume");
  Measure(scene, "every pass", true, true);
  Measure(scene, "without distortion", false, true);
  Measure(scene, "without shadows", true, false);
  Measure(scene, "without distortion and shadows", false, false);
  std::printf("  (CPU ms: all threads of the process from the first pass to the end of the present;\n"
              "   main ms: the thread issuing the passes; frame ms: wall time with the driver finishing\n"
              "   the frame and the present; volume: shadow-volume triangles per frame, both passes.)\n");
  MeasurePaced(scene, "every pass", true, true);
  MeasurePaced(scene, "without distortion and shadows", false, false);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("  peak resident memory: %.1f MB (target below 120 MB for a played level)\n", usage.ru_maxrss / 1024.0);
  scene.Close();
  TLevelScene::LoseTarget();
  delete e;
  return 0;
}
