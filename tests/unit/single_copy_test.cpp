// One copy of the program at a time: the check for another copy and the lock of the program's
// name are one step. While this process holds the name and checks for another copy over and
// over (each check renames its hidden application window for a moment), a second process that
// checks over and over must find the first copy every time.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/u_CheckSystem.h"
#include "platform/vcl/vcl_app.h"

extern char** environ;

namespace {

// The checker gets the title in this variable: a title of this process's own, so that other runs
// of the tests (in parallel) never meet it.
constexpr const char* kCheckerEnv = "SKELVANE_COPY_CHECKER";
constexpr int kAlwaysFound = 3, kOnceMissed = 4, kCannotStart = 5;

// The checks of the second process: it starts as a copy does, then checks for a second.
TEST(SingleCopy, CheckerForOtherProcess) {
  if (!std::getenv(kCheckerEnv)) GTEST_SKIP() << "helper of CheckAndLockAreOneStep";
  Application = new TApplication(0, nullptr, std::getenv(kCheckerEnv));
  if (!Application->Initialize()) ::_exit(kCannotStart);
  TCheckSystem check;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
  while (std::chrono::steady_clock::now() < end)
    if (!check.IsAlreadyRunning()) ::_exit(kOnceMissed);
  ::_exit(kAlwaysFound);
}

TEST(SingleCopy, CheckAndLockAreOneStep) {
  if (std::getenv(kCheckerEnv)) GTEST_SKIP();
  TApplication* before = Application;
  const std::string title = "Skelvane copy test " + std::to_string(::getpid());
  TApplication self(0, nullptr, title);
  ASSERT_TRUE(self.Initialize());
  Application = &self;
  TCheckSystem check;
  EXPECT_FALSE(check.IsAlreadyRunning());

  char exe[4096] = {};
  ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
  std::string filter = "--gtest_filter=SingleCopy.CheckerForOtherProcess";
  char* argv[] = {exe, filter.data(), nullptr};
  std::vector<std::string> env{std::string(kCheckerEnv) + "=" + title};
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, exe, nullptr, nullptr, argv, envp.data()), 0);
  int status = 0, checks = 0;
  bool alone = true;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    alone &= !check.IsAlreadyRunning();  // the other process never counts as the first copy
    ++checks;
  }
  Application = before;
  EXPECT_TRUE(alone);
  EXPECT_GT(checks, 100);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kAlwaysFound);
}

}  // namespace

// Without a display the windowing system would fall back to a driver that shows nothing, and
// the game would run unseen: the start fails and says why. The headless tests ask for the
// dummy driver by name, which may show nothing.
TEST(Application, StartWithoutADisplayFailsAndSaysWhy) {
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  const std::string kept = driver ? driver : "";
  const char* display = std::getenv("DISPLAY");
  const std::string keptDisplay = display ? display : "";
  unsetenv("SDL_VIDEODRIVER");
  setenv("DISPLAY", ":65000", 1);  // no X server there
  {
    TApplication app(0, nullptr, "Skelvane no display " + std::to_string(::getpid()));
    EXPECT_FALSE(app.Initialize());
    EXPECT_NE(app.LastError().find("no display can be reached (DISPLAY=:65000)"), std::string::npos) << app.LastError();
  }
  if (driver) setenv("SDL_VIDEODRIVER", kept.c_str(), 1);
  if (display) setenv("DISPLAY", keptDisplay.c_str(), 1); else unsetenv("DISPLAY");
  TApplication asked(0, nullptr, "Skelvane dummy " + std::to_string(::getpid()));
  EXPECT_TRUE(asked.Initialize()) << asked.LastError();
}
