/*
 * Exercises the Win32 layer built on SDL: key translation, window creation, the message queue,
 * timers, closing and window lookup. Windows made here share one class and one procedure, which
 * logs chosen messages in a global list before default handling. Tests pump the queue themselves,
 * then compare that log and the window state. The lookup test also starts this binary again, so
 * that a second process holds a window, with its title passed through the environment.
 */
#include "platform/win32/win32.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Entries read "message:wParam" in decimal; a test that inspects them clears the list before
// making its window.
std::vector<std::string> g_msgs;

// Everything still reaches DefWindowProcA, which the close test relies on to turn WM_CLOSE into
// destruction.
LRESULT Proc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  if (m == WM_CREATE || m == WM_TIMER || m == WM_USER || m == WM_DESTROY) g_msgs.push_back(std::to_string(m) + ":" + std::to_string(wp));
  return DefWindowProcA(w, m, wp, lp);
}

HWND MakeWindow(const char* title) {
  WNDCLASSA wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Win32 Test";
  RegisterClassA(&wc);
  return CreateWindowA("Win32 Test", title, WS_CAPTION | WS_SYSMENU, 10, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
}

TEST(Win32, VirtualKeysOfLettersDigitsControlsAndUmlauts) {
  struct Case {
    int key;
    int vk;
  } cases[] = {{'a', 65}, {'z', 90}, {'0', 48}, {'9', 57}, {SDLK_BACKSPACE, 8}, {SDLK_RETURN, 13},
               {SDLK_ESCAPE, 27}, {SDLK_SPACE, 32}, {0xFC, 186}, {0xF6, 192}, {0xE4, 222}, {SDLK_F1, 0x70},
               {SDLK_LSHIFT, VK_SHIFT}};
  // Letters map to their uppercase code, so 'a' (97) gives 65; the umlauts are given by their
  // Latin-1 codes.
  for (auto& c : cases) EXPECT_EQ(win32::VirtualKeyFromSdl(c.key, 0), c.vk) << c.key;
}

TEST(Win32, CreateSendsCreateAndTheQueueCarriesPostedAndQuitMessages) {
  g_msgs.clear();
  HWND w = MakeWindow("queue");
  ASSERT_NE(w, nullptr);
  // WM_CREATE is 1, and it arrives inside CreateWindowA, before any message loop runs.
  EXPECT_EQ(g_msgs.front(), "1:0");
  RECT rc;
  ASSERT_TRUE(GetClientRect(w, &rc));
  EXPECT_EQ(rc.right, 300);
  EXPECT_EQ(rc.bottom, 200);
  PostMessageA(w, WM_USER, 42, 0);
  PostQuitMessage(3);
  MSG m;
  std::vector<UINT> got;
  // GetMessageA returns 0 for WM_QUIT, which ends the loop with the quit message still in m.
  while (GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_USER) got.push_back(m.message);
    DispatchMessageA(&m);
  }
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_EQ(got.size(), 1u);
  EXPECT_NE(std::find(g_msgs.begin(), g_msgs.end(), "1024:42"), g_msgs.end());
  DestroyWindow(w);
  EXPECT_FALSE(IsWindow(w));
}

TEST(Win32, TimersFireWhileGetMessageWaits) {
  win32::FakeClock clock;
  win32::SetFakeClock(&clock);
  g_msgs.clear();
  HWND w = MakeWindow("timer");
  ASSERT_EQ(SetTimer(w, 5, 200, nullptr), 5u);
  MSG m;
  int timers = 0;
  while (timers < 3 && GetMessageA(&m, nullptr, 0, 0)) {
    if (m.message == WM_TIMER && m.hwnd == w && m.wParam == 5) ++timers;
    DispatchMessageA(&m);
  }
  EXPECT_EQ(timers, 3);
  // Three periods of 200 ms make at least 600 on the fake clock.
  EXPECT_GE(clock.millis, 600u);
  EXPECT_TRUE(KillTimer(w, 5));
  EXPECT_FALSE(KillTimer(w, 5));
  DestroyWindow(w);
  // The clock is a local, so it must be detached before it goes out of scope.
  win32::SetFakeClock(nullptr);
}

TEST(Win32, CloseBecomesADestroyUnlessHandled) {
  g_msgs.clear();
  HWND w = MakeWindow("close");
  SDL_Event e{};
  e.type = SDL_QUIT;
  SDL_PushEvent(&e);
  MSG m;
  bool sawClose = false;
  // PeekMessageA does not wait, so the loop ends once the queue is empty, without needing WM_QUIT.
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
    sawClose |= (m.message == WM_CLOSE && m.hwnd == w);
    DispatchMessageA(&m);
  }
  EXPECT_TRUE(sawClose);
  EXPECT_FALSE(IsWindow(w));
  EXPECT_NE(std::find(g_msgs.begin(), g_msgs.end(), "2:0"), g_msgs.end());
}

TEST(Win32, FindWindowSeesOwnWindowsAndTheLockOfAnotherCopy) {
  // Titles of this process's own: another run of the tests in parallel never meets them.
  const std::string title = "Single copy " + std::to_string(::getpid());
  const std::string held = "Held by another copy " + std::to_string(::getpid());
  HWND w = MakeWindow(title.c_str());
  EXPECT_EQ(FindWindowA("Win32 Test", title.c_str()), w);
  // Class names match regardless of case, while one trailing space in the title prevents a match.
  EXPECT_EQ(FindWindowA("WIN32 TEST", title.c_str()), w);
  EXPECT_EQ(FindWindowA("Win32 Test", (title + " ").c_str()), nullptr);
  DestroyWindow(w);
  EXPECT_EQ(FindWindowA("Win32 Test", title.c_str()), nullptr);
  // Another copy of the program holds the lock of its window: seen from here as a window.
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  std::string cmd = std::string("exec '") + self + "' --gtest_filter=Win32.HoldWindowForOtherProcess >/dev/null 2>&1 &";
  if (std::getenv("SKELVANE_HOLD_WINDOW")) GTEST_SKIP();
  // Set before the launch because the child inherits it as its window title.
  setenv("SKELVANE_HOLD_WINDOW", held.c_str(), 1);
  // The command runs in the background, so zero does not tell whether the helper succeeded.
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  HWND found = nullptr;
  // The other copy may take many seconds to start on a busy machine (a sanitizer build).
  for (int i = 0; i < 600 && !found; ++i) {
    // At most 600 waits of 50 ms, about 30 seconds.
    SDL_Delay(50);
    found = FindWindowA("Win32 Test", held.c_str());
  }
  unsetenv("SKELVANE_HOLD_WINDOW");
  EXPECT_NE(found, nullptr);
  EXPECT_FALSE(IsWindow(found));  // not one of ours
}

TEST(Win32, HoldWindowForOtherProcess) {
  if (!std::getenv("SKELVANE_HOLD_WINDOW")) GTEST_SKIP() << "helper of FindWindowSeesOwnWindowsAndTheLockOfAnotherCopy";
  HWND w = MakeWindow(std::getenv("SKELVANE_HOLD_WINDOW"));
  ASSERT_NE(w, nullptr);
  // Holds the window for about 60 of the other process's 50 ms polls.
  SDL_Delay(3000);
  DestroyWindow(w);
}

}  // namespace
