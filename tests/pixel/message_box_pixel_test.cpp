// A message box on the X server and the end signals: the program ends on SIGTERM or SIGINT
// while the box is up, and a signal that came just before means no box at all. Each case runs in
// a fresh process of its own; a watchdog ends it with code 9 if it hangs on the box.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/win32/win32.h"

namespace {

constexpr int kHungOnTheBox = 9;
constexpr int kBoxPassedOver = 5;

// Starts SDL as the program does, sends sig to the process after delayMs (from another thread,
// as a kill from outside arrives), then shows a warning box.
[[noreturn]] void ShowBoxAndSignal(int sig, int delayMs, bool beforeTheBox) {
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) ::_exit(2);
  std::thread([] {
    std::this_thread::sleep_for(std::chrono::seconds(6));
    ::_exit(kHungOnTheBox);
  }).detach();
  if (beforeTheBox) {
    ::kill(::getpid(), sig);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } else {
    std::thread([sig, delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      ::kill(::getpid(), sig);
    }).detach();
  }
  int answer = MessageBoxA(nullptr, "You can\xB4t run multiple instances!", "Warning", MB_OK | MB_ICONWARNING);
  ::_exit(answer == IDOK ? kBoxPassedOver : 3);
}

class MessageBoxSignals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(MessageBoxSignals, TermWhileTheBoxIsUpEndsTheProgram) {
  EXPECT_EXIT(ShowBoxAndSignal(SIGTERM, 800, false), ::testing::KilledBySignal(SIGTERM), "");
}

TEST_F(MessageBoxSignals, InterruptWhileTheBoxIsUpEndsTheProgram) {
  EXPECT_EXIT(ShowBoxAndSignal(SIGINT, 800, false), ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(MessageBoxSignals, TermJustBeforeTheBoxShowsNoBox) {
  EXPECT_EXIT(ShowBoxAndSignal(SIGTERM, 0, true), ::testing::ExitedWithCode(kBoxPassedOver), "");
}

}  // namespace
