// The real program started as a person starts it, from its own folder with the sample data:
// a returning player (a settings file there) to the main menu, and a first start (none) to the
// language choice. Wall times from the start: until its window exists (read from the X server),
// until it presents its first frame (told by first_swap_shim, preloaded into it, which also
// counts the frames presented until then), and until the screen shows (its texts in the menu colour where the screen puts them, read from the X
// server). Each run is then ended by an end signal; its peak resident memory comes with its exit
// status. Needs a display (run under xvfb-run without one).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_resolution.h"
#include "platform/vcl/vcl_classes.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kGiveUpMs = 20000;   // for the first frame
constexpr double kScreenWaitMs = 10000;  // after it, for the screen
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// The top-level window titled exactly title, or 0.
Window FindWindow(Display* d, Window w, const char* title, int depth = 0) {
  char* name = nullptr;
  if (XFetchName(d, w, &name) && name) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match) return w;
  }
  if (depth >= 2) return 0;
  Window root = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, w, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(d, children[i], title, depth + 1);
  if (children) XFree(children);
  return found;
}

// A screen, known by a region of the 800 x 600 window in which at least Pixels pixels are near
// the menu texts' colour (0xCC9900).
struct TScreen {
  const char* Name;
  int X, Y, W, H, Pixels;
};
constexpr TScreen kMainMenu{"main menu", 540, 20, 200, 30, 300};         // START GAME
constexpr TScreen kLanguageChoice{"language choice", 300, 195, 200, 80, 400};  // its buttons

// True when the screen shows in the window; the GL surface shows only on the root window, so the
// region is read from there.
bool Shows(Display* d, Window w, const TScreen& s) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable) return false;
  int x = 0, y = 0;
  Window child = 0;
  if (!XTranslateCoordinates(d, w, DefaultRootWindow(d), s.X, s.Y, &x, &y, &child)) return false;
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(s.W), static_cast<unsigned>(s.H),
                          AllPlanes, ZPixmap);
  if (!img) return false;
  int near = 0;
  auto close = [](unsigned long v, int want) { return std::abs(static_cast<int>(v & 0xFF) - want) <= 40; };
  for (int j = 0; j < s.H; ++j)
    for (int i = 0; i < s.W; ++i) {
      const unsigned long p = XGetPixel(img, i, j);
      near += close(p >> 16, 0xCC) && close(p >> 8, 0x99) && close(p, 0x00);
    }
  XDestroyImage(img);
  return near >= s.Pixels;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }  // the window may go while it is read

std::int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct TRun {
  double windowMs = -1, frameMs = -1, screenMs = -1;
  int frames = 0;  // presented before the screen showed
  long peakKb = 0;
};

// A settings file as the program writes it: 800 x 600 in a window, the first language, the
// defaults of a first start.
void WriteSettings(const fs::path& datas) {
  const fs::path old = fs::current_path();
  fs::current_path(datas);
  TStringList cfg;
  for (const std::string& line : {DisplayModeString(false, 32, 800, 600), std::string("0"), std::string("0"),
                                  std::string("0"), std::string("1"), std::string("0"), std::string("39"),
                                  std::string("-1"), std::string("-1"), std::string("0"), std::string("0"),
                                  std::string("-1"), std::string("0"), std::string("-1")})
    cfg.Add(line);
  TEncrypt().SaveStringList("FIRSTINT.CFG", 0, cfg, DATA_FILE_KEY_BASE, false, true);
  fs::current_path(old);
}

TRun RunOnce(Display* d, const fs::path& work, const fs::path& shim, const TScreen& screen, bool settings) {
  fs::remove(work / "DATAS" / "FIRSTINT.CFG");
  if (settings) WriteSettings(work / "DATAS");
  TRun r;
  int swap[2];
  if (pipe2(swap, O_NONBLOCK) != 0) return r;
  const std::int64_t start = MonotonicNs();
  const auto t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    close(swap[0]);
    setenv("SKELVANE_BENCH_SWAP_FD", std::to_string(swap[1]).c_str(), 1);
    setenv("LD_PRELOAD", shim.c_str(), 1);
    if (chdir(work.c_str()) != 0) _exit(127);
    execl("./skelvane", "skelvane", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(swap[1]);
  if (pid < 0) {
    close(swap[0]);
    return r;
  }
  Window w = 0;
  while (MsSince(t0) < (r.frameMs < 0 ? kGiveUpMs : r.frameMs + kScreenWaitMs)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {  // it ended on its own
      close(swap[0]);
      return r;
    }
    std::int64_t at = 0;
    while (read(swap[0], &at, sizeof at) == static_cast<ssize_t>(sizeof at))
      if (r.frames++ == 0) r.frameMs = static_cast<double>(at - start) / 1e6;
    if (!w && (w = FindWindow(d, DefaultRootWindow(d), "Skelvane"))) r.windowMs = MsSince(t0);
    if (w && Shows(d, w, screen)) {
      r.screenMs = MsSince(t0);
      break;
    }
    usleep(2000);
  }
  close(swap[0]);
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  const auto stop0 = Clock::now();
  while (wait4(pid, &status, WNOHANG, &usage) == 0) {
    if (MsSince(stop0) > 5000) kill(pid, SIGKILL);
    usleep(5000);
  }
  r.peakKb = usage.ru_maxrss;
  return r;
}

}  // namespace

int main() {
  const fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  const fs::path shim = exe / "first_swap_shim.so";
  fs::path bin;
  for (fs::path p : {exe / "bin", exe})
    if (fs::exists(p / "skelvane") && fs::is_directory(p / "DATAS")) bin = p;
  if (bin.empty() || !fs::exists(shim)) {
    std::printf("startup_bench: no program with its DATAS beside the benchmark; build it first\n");
    return 1;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::printf("startup_bench: no display (try xvfb-run)\n");
    return 1;
  }
  XSetErrorHandler(IgnoreXErrors);
  // An own copy of the program and its data, and an own runtime folder for its single-instance
  // lock, so neither a game the user plays nor earlier settings take part.
  const fs::path work = fs::temp_directory_path() / ("skelvane-startup-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "run");
  fs::permissions(work / "run", fs::perms::owner_all);
  fs::copy_file(bin / "skelvane", work / "skelvane");
  fs::copy(bin / "DATAS", work / "DATAS", fs::copy_options::recursive);
  setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);

  int failed = 0;
  for (bool settings : {true, false}) {
    const TScreen& screen = settings ? kMainMenu : kLanguageChoice;
    std::printf("Start of the program (%s) to its window, first frame and %s, wall ms, %d runs (-1: none):\n",
                settings ? "a settings file" : "first start", screen.Name, kRuns);
    std::printf("  %-4s %9s %12s %16s %8s %12s\n", "run", "window", "first frame", screen.Name, "frames",
                "peak RSS MB");
    std::vector<double> shown;
    for (int i = 0; i < kRuns; ++i) {
      const TRun r = RunOnce(d, work, shim, screen, settings);
      std::printf("  %-4d %9.1f %12.1f %16.1f %8d %12.1f\n", i + 1, r.windowMs, r.frameMs, r.screenMs, r.frames,
                  r.peakKb / 1024.0);
      if (r.screenMs >= 0) shown.push_back(r.screenMs);
    }
    if (shown.size() < kRuns) ++failed;
    if (shown.empty()) continue;
    std::sort(shown.begin(), shown.end());
    const double median = shown[shown.size() / 2];
    std::printf("  median %.1f ms to the %s%s\n", median, screen.Name,
                settings ? (median < 1000 ? " (target below 1000 ms: met)" : " (target below 1000 ms: NOT met)") : "");
  }
  fs::remove_all(work);
  XCloseDisplay(d);
  if (failed) {
    std::printf("  a run did not reach its screen\n");
    return 1;
  }
  return 0;
}
