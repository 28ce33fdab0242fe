// An engine on the scripted Direct3D object: windows come from SDL's dummy driver, the device is
// the recording one, and every hook writes "hook:<name>" into the same log as the device.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/vx_engine.h"
#include "platform/d3d8/d3d8_record.h"
#include "tests/unit/test_cipher.h"

class EngineTest : public ::testing::Test {
 protected:
  static inline FakeDirect3D8* fake = nullptr;
  static inline std::function<void()> onRender;
  static inline std::function<void(bool&)> onClose;
  static inline std::vector<std::string> mouse;
  TVXEngine* engine = nullptr;
  TTestCipher cipher;  // the data files are read through it
  win32::FakeClock clock;

  static void Note(const std::string& s) { fake->log->push_back(s); }
  static IDirect3D8* Factory() {
    fake->AddRef();
    return fake;
  }

  void SetUp() override {
    fake = new FakeDirect3D8();
    fake->adapters = {FakeDirect3D8::StandardAdapter()};
    SetDirect3DFactoryForTesting(&Factory);
    clock.frequency = 1000;
    clock.counterStep = 1;
    clock.millisStep = 1;
    win32::SetFakeClock(&clock);
    onRender = nullptr;
    onClose = nullptr;
    mouse.clear();
    engine = new TVXEngine();
    Engine = engine;
    engine->OnCreate = [] { Note("hook:OnCreate"); };
    engine->OnSceneDone = [] { Note("hook:OnSceneDone"); };
    engine->OnClose = [](bool& can) {
      Note("hook:OnClose");
      if (onClose) onClose(can);
    };
    engine->OnRender = [] {
      Note("hook:OnRender");
      if (onRender) onRender();
    };
    engine->OnCreateDeviceObjects = [] { Note("hook:OnCreateDeviceObjects"); };
    engine->OnRestoreDeviceObjects = [] { Note("hook:OnRestoreDeviceObjects"); };
    engine->OnLoseDeviceObjects = [] { Note("hook:OnLoseDeviceObjects"); };
    engine->OnMouseDown = [](std::uint8_t b, TShiftFlags s, std::int32_t x, std::int32_t y) {
      mouse.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    engine->OnMouseUp = [](std::uint8_t b, TShiftFlags s, std::int32_t x, std::int32_t y) {
      mouse.push_back("up " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    engine->OnMouseMove = [](TShiftFlags s, std::int32_t x, std::int32_t y) {
      mouse.push_back("move " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
    };
    engine->OnKeyDown = [](std::uint16_t k, TShiftFlags s) { mouse.push_back("key " + std::to_string(k) + " " + std::to_string(s)); };
  }

  void TearDown() override {
    delete engine;
    Engine = nullptr;
    delete Camera;
    Camera = nullptr;
    SetDirect3DFactoryForTesting(nullptr);
    fake->Release();
    fake = nullptr;
    win32::SetFakeClock(nullptr);
    // Drop what the test left in the queue.
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) {
    }
  }

  std::vector<std::string>& Log() { return *fake->log; }
  RecordingDevice* Dev() { return fake->lastDevice; }

  // Handles the messages waiting now, without rendering.
  void Pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) && m.message != WM_QUIT) DispatchMessageA(&m);
  }

  // Index of the first log line at or after from that starts with prefix; -1 if none.
  int Find(const std::string& prefix, int from = 0) {
    for (int i = from; i < static_cast<int>(Log().size()); ++i)
      if (Log()[i].rfind(prefix, 0) == 0) return i;
    return -1;
  }
  int Count(const std::string& prefix) {
    int n = 0;
    for (auto& l : Log()) n += l.rfind(prefix, 0) == 0;
    return n;
  }
  // The prefixes appear in this order (not necessarily next to each other).
  ::testing::AssertionResult InOrder(const std::vector<std::string>& prefixes, int from = 0) {
    int at = from;
    for (auto& p : prefixes) {
      int i = Find(p, at);
      if (i < 0) {
        std::string all;
        for (int k = from; k < static_cast<int>(Log().size()); ++k) all += "  " + Log()[k] + "\n";
        return ::testing::AssertionFailure() << "missing \"" << p << "\" after line " << at << " in:\n" << all;
      }
      at = i + 1;
    }
    return ::testing::AssertionSuccess();
  }
};
