// The real program started as a person starts it, from its own folder with the sample data and
// no settings file. Wall times from the start: until its window exists (read from the X server),
// until it presents its first frame (told by first_swap_shim, preloaded into it), and until the
// window first shows a picture that is not one plain colour (read from the X server; a run that
// shows none within a few seconds of its first frame has none). Each run is then ended by an end
// signal; its peak resident memory comes with its exit status. Needs a display (run under
// xvfb-run without one).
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

namespace fs = std::filesystem;

namespace {

constexpr int kRuns = 5;
constexpr double kGiveUpMs = 20000;   // for the first frame
constexpr double kPictureWaitMs = 3000;  // after it, for a picture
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

// True when the window's contents hold more than one colour.
bool ShowsAPicture(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 2 || a.height < 2) return false;
  XImage* img = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width), static_cast<unsigned>(a.height), AllPlanes,
                          ZPixmap);
  if (!img) return false;
  const unsigned long first = XGetPixel(img, 0, 0);
  bool more = false;
  for (int y = 0; y < a.height && !more; y += 4)
    for (int x = 0; x < a.width && !more; x += 4) more = XGetPixel(img, x, y) != first;
  XDestroyImage(img);
  return more;
}

int IgnoreXErrors(Display*, XErrorEvent*) { return 0; }  // the window may go while it is read

std::int64_t MonotonicNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

struct TRun {
  double windowMs = -1, frameMs = -1, pictureMs = -1;
  long peakKb = 0;
};

TRun RunOnce(Display* d, const fs::path& work, const fs::path& shim) {
  fs::remove(work / "DATAS" / "FIRSTINT.CFG");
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
  while (MsSince(t0) < (r.frameMs < 0 ? kGiveUpMs : r.frameMs + kPictureWaitMs)) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {  // it ended on its own
      close(swap[0]);
      return r;
    }
    std::int64_t at = 0;
    if (r.frameMs < 0 && read(swap[0], &at, sizeof at) == static_cast<ssize_t>(sizeof at))
      r.frameMs = static_cast<double>(at - start) / 1e6;
    if (!w && (w = FindWindow(d, DefaultRootWindow(d), "Skelvane"))) r.windowMs = MsSince(t0);
    if (w && ShowsAPicture(d, w)) {
      r.pictureMs = MsSince(t0);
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

  std::printf("Start of the program (no settings file) to its window, first frame and first picture, wall ms,\n"
              "%d runs (-1: none):\n", kRuns);
  std::printf("  %-4s %9s %12s %14s %12s\n", "run", "window", "first frame", "first picture", "peak RSS MB");
  std::vector<double> frames;
  for (int i = 0; i < kRuns; ++i) {
    const TRun r = RunOnce(d, work, shim);
    std::printf("  %-4d %9.1f %12.1f %14.1f %12.1f\n", i + 1, r.windowMs, r.frameMs, r.pictureMs, r.peakKb / 1024.0);
    if (r.frameMs >= 0) frames.push_back(r.frameMs);
  }
  fs::remove_all(work);
  XCloseDisplay(d);
  if (frames.empty()) {
    std::printf("  the program presented no frame\n");
    return 1;
  }
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  std::printf("  median %.1f ms to the first frame (target below 1000 ms): %s\n", median, median < 1000 ? "yes" : "no");
  return 0;
}
