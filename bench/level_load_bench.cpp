// Loading each sample level in full with its theme (level file, shapes, bodies, sounds, meshes,
// textures) on the OpenGL device; needs a display (run under xvfb-run without one).
// Cold: the first load of the level in this run, with the files' pages dropped from the page
// cache first; warm: the mean of the loads that follow.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_music.h"
#include "engine/vx_engine.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/dsound/dsound.h"
#include "platform/vcl/vcl_files.h"

namespace fs = std::filesystem;

namespace {

// The cold load is not among these; it is timed apart, before them.
constexpr int kWarmRepeats = 10;
using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Starts from the real path of the executable, so the folder the benchmark is called from does not
// matter. bin/DATAS wins over DATAS; with neither, the empty path makes main stop.
fs::path DatasDir() {
  fs::path exe = fs::read_symlink("/proc/self/exe").parent_path();
  for (fs::path p : {exe / "bin" / "DATAS", exe / "DATAS"})
    if (fs::is_directory(p)) return p;
  return {};
}

// Asks the kernel to forget the cached pages of every data file.
void DropPageCache() {
  // Walks the current folder, so main must have moved into DATAS before this is called.
  for (const auto& e : fs::recursive_directory_iterator("."))
    if (e.is_regular_file()) {
      int fd = ::open(e.path().c_str(), O_RDONLY);
      // A file that cannot be opened keeps its cached pages. For the others the sync has to come
      // before the advice, because the kernel does not drop dirty pages.
      if (fd < 0) continue;
      ::fdatasync(fd);
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
}

TMainGame g_game;
TStringList g_sets;
bool g_done = false;

// Chooses the level through the globals LevelsetIndex and Level.Number, which must be set before
// LoadLevel. The time covers level and theme together; a level error throws before the theme is
// touched, so no time is returned.
double LoadOnce(int set, int number, bool fixed) {
  LevelsetIndex = static_cast<std::uint8_t>(set);
  Level.Number = static_cast<std::int16_t>(number);
  auto t0 = Clock::now();
  g_game.LoadLevel(false);
  if (!LevelLoadError.empty()) throw EReadError(LevelLoadError);
  g_game.LoadTheme(true, true, fixed);
  return Ms(Clock::now() - t0);
}

void Run() {
  std::printf("Full load of each sample level with its theme, ms:\n");
  std::printf("  %-24s %9s %9s\n", "level", "cold", "warm");
  // Stays true until one cold load has succeeded, so only that level's cold time includes what the
  // flag adds to LoadTheme.
  bool fixed = true;
  double warmSum = 0, warmMax = 0;
  int loaded = 0;
  for (int s = 0; s < g_sets.Count(); ++s) {
    std::vector<int> numbers;
    // stoi stops at the dot, so 12.LVL gives 12. Sorting the numbers instead of the names puts 2
    // before 10.
    for (const std::string& f : FindFiles("LEVELS\\" + g_sets[s] + "\\*.LVL")) numbers.push_back(std::stoi(f));
    std::sort(numbers.begin(), numbers.end());
    for (int n : numbers) {
      try {
        DropPageCache();
        double cold = LoadOnce(s, n, fixed);
        fixed = false;
        double warm = 0;
        for (int r = 0; r < kWarmRepeats; ++r) warm += LoadOnce(s, n, false);
        // Reached only when every repeat succeeded, so a failed level adds nothing to the summary.
        // Ten warm loads of 120 ms together add 12 here.
        warmSum += warm / kWarmRepeats;
        warmMax = std::max(warmMax, warm / kWarmRepeats);
        ++loaded;
        std::printf("  %-24s %9.3f %9.3f\n", ("LEVELS\\" + g_sets[s] + "\\" + std::to_string(n) + ".LVL").c_str(), cold,
                    warm / kWarmRepeats);
      } catch (const std::exception& e) {
        std::printf("  level %s %d: %s\n", g_sets[s].c_str(), n, e.what());
      }
    }
  }
  // Also guards the division by loaded.
  if (loaded > 0)
    std::printf("  warm: mean %.3f ms, slowest %.3f ms over %d levels (target below 15 ms)\n", warmSum / loaded, warmMax,
                loaded);
}

// Loading needs the running device, so the work is done inside the render callback. The flag is
// set before Run, so a further frame only repeats the quit request.
void OnRender() {
  if (!g_done) {
    g_done = true;
    Run();
  }
  Engine->RequestQuit();
}

}  // namespace

int main() {
  fs::path datas = DatasDir();
  if (datas.empty()) {
    std::printf("level_load_bench: no DATAS beside the program; build the data first\n");
    return 1;
  }
  fs::current_path(datas);
  TEncrypt cipher;
  Encrypt = &cipher;
  AssetKeyBase = DataKeyBase = DATA_FILE_KEY_BASE;
  // Run uses positions in this list as LevelsetIndex, so Levelsets must point to the same list in
  // the same order.
  for (const std::string& d : FindFiles("LEVELS\\*", TFindKind::Directories)) g_sets.Add(UpperCaseAscii(d));
  Levelsets = &g_sets;

  // The sound slots as the start-up fills them, on an output nobody pulls.
  if (!UseManualSoundOutput()) return 1;
  TVXMusicEngine sound;
  if (FAILED(sound.Init(nullptr, 128, 8))) return 1;
  MusicEngine = &sound;
  sound.LoadSegment("SOUNDS\\X.H4V", 0, 1, AssetKeyBase, false, true);
  // The count serves as the upper limit of the names, so they must be numbered without gaps from
  // S0: three files mean S0, S1 and S2.
  SoundCount = static_cast<std::uint8_t>(FindFiles("SOUNDS\\S*.H4V").size());
  for (int n = 0; n < SoundCount; ++n)
    sound.LoadSegment("SOUNDS\\S" + std::to_string(n) + ".H4V", 0, 1, AssetKeyBase, false, true);
  TSkyBox sky;
  SkyBox = &sky;

  auto* e = new TVXEngine();
  Engine = e;
  e->Width = 800;
  e->Height = 600;
  e->Caption = "Level load benchmark";
  e->OnRender = OnRender;
  if (FAILED(e->Start())) {
    std::printf("level_load_bench: no window or device (a display is needed; try xvfb-run)\n");
    return 1;
  }
  g_game.CreatePhysicsWorld();
  e->Run();
  g_game.FreePhysicsWorld();
  delete e;
  Engine = nullptr;
  delete Camera;
  Camera = nullptr;
  // These point to locals of main, while g_game is destroyed only after main returns, so they are
  // cleared first.
  MusicEngine = nullptr;
  SkyBox = nullptr;
  return 0;
}
