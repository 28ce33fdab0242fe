// The resolution dialog on the X server, driven with the mouse as a person would (xdotool): a
// mode chosen, the windowed box unticked and "Weiter" start the scene full screen in that mode;
// "Abbrechen" cancels the start-up.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/u_resdialog.h"
#include "engine/vx_engine.h"

namespace {

namespace rd = resdialog;

std::string Shell(const std::string& command) {
  std::string out;
  if (std::FILE* p = popen(command.c_str(), "r")) {
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

struct OnScreen {
  std::string id;
  int x = 0, y = 0, width = 0, height = 0;
};

// The dialog's window, once it is on the screen (up to 10 s).
bool FindDialog(OnScreen& w) {
  for (int i = 0; i < 100; ++i) {
    w.id = Shell("xdotool search --onlyvisible --name '^Aufl.*sung ausw.*hlen$' 2>/dev/null | head -n 1");
    if (!w.id.empty()) {
      const std::string g = Shell("xdotool getwindowgeometry --shell " + w.id);
      if (std::sscanf(g.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &w.x, &w.y, &w.width, &w.height) == 4)
        return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

// A click at client pixel (x, y) of the window; waits until the dialog has drawn a few frames.
void Click(const OnScreen& w, int x, int y) {
  Shell("xdotool mousemove " + std::to_string(w.x + x) + " " + std::to_string(w.y + y) +
        " sleep 0.15 click 1 sleep 0.3");
}

// The window's client area as RGB bytes, row 0 at the top.
std::vector<unsigned char> Grab(const OnScreen& w) {
  const std::string file = testing::TempDir() + "resdialog.rgb";
  Shell("import -window root -crop " + std::to_string(w.width) + "x" + std::to_string(w.height) + "+" +
        std::to_string(w.x) + "+" + std::to_string(w.y) + " +repage -depth 8 rgb:" + file);
  std::vector<unsigned char> px(static_cast<size_t>(w.width) * w.height * 3);
  if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
    if (std::fread(px.data(), 1, px.size(), f) != px.size()) px.clear();
    std::fclose(f);
  } else {
    px.clear();
  }
  std::remove(file.c_str());
  return px;
}

// How many pixels of the rectangle are within 40 of the colour in each channel.
int Coloured(const std::vector<unsigned char>& a, int width, int x0, int y0, int w, int h, int r, int g, int b) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      if (i + 2 < a.size() && std::abs(a[i] - r) <= 40 && std::abs(a[i + 1] - g) <= 40 && std::abs(a[i + 2] - b) <= 40) ++n;
    }
  return n;
}

// How many pixels of the rectangle differ between two grabs.
int Changed(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b, int width, int x0, int y0,
            int w, int h) {
  int n = 0;
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) {
      const size_t i = (static_cast<size_t>(y) * width + x) * 3;
      if (i + 2 < a.size() && i + 2 < b.size() && (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2])) ++n;
    }
  return n;
}

// The centre of row i of the mode list, in client pixels.
int ModeRowY(int i) { return rd::ModeListY + rd::FramePaddingY + i * (rd::FontPixels + rd::RowSpacing) + rd::FontPixels / 2; }

class ResolutionDialogOnScreen : public ::testing::Test {
 protected:
  TVXEngine* e = nullptr;
  OnScreen dialog;
  bool found = false;

  void SetUp() override {
    e = new TVXEngine();
    Engine = e;
    e->Caption = "Dialog test";
    e->ShowResolutionDialog = true;
  }
  void TearDown() override {
    if (e->Wnd) {
      e->RequestQuit();
      e->Run();
    }
    delete e;
    e = nullptr;
    Engine = nullptr;
    delete Camera;
    Camera = nullptr;
  }

  // Starts the engine while drive works the dialog from another thread. A dialog that never
  // shows up is closed through SDL's quit request, so that the start-up returns in any case.
  HRESULT StartDriven(const std::function<void()>& drive) {
    std::thread driver([&] {
      found = FindDialog(dialog);
      if (found) drive();
      // Whatever the drive left open is closed now (a dialog that is still up fails the test).
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      if (!found || !Shell("xdotool search --onlyvisible --name '^Aufl.*sung ausw.*hlen$' 2>/dev/null").empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SDL_PushEvent(&quit);
      }
    });
    HRESULT hr = e->Start();
    driver.join();
    // The quit request the driver may have sent is not for the scene.
    SDL_FlushEvent(SDL_QUIT);
    return hr;
  }
};

TEST_F(ResolutionDialogOnScreen, ChosenModeUntickedWindowedAndWeiterStartFullScreenInThatMode) {
  std::vector<unsigned char> before, afterMode, afterTick;
  std::string name;
  // A row other than the mode the enumeration chooses by itself.
  TGraphicSystem listed;
  IDirect3D8* d3d = Direct3DCreate8(D3D_SDK_VERSION);
  ASSERT_NE(d3d, nullptr);
  ASSERT_EQ(BuildDeviceList(d3d, e->MinDepthBits, e->MinStencilBits, listed), S_OK);
  d3d->Release();
  const int row = listed.Adapters[0].Devices[0].CurrentMode == 2 ? 1 : 2;
  HRESULT hr = StartDriven([&] {
    name = Shell("xdotool getwindowname " + dialog.id);
    Shell("xdotool mousemove " + std::to_string(dialog.x + 2) + " " + std::to_string(dialog.y + rd::Height - 2) + " sleep 0.3");
    before = Grab(dialog);
    Click(dialog, rd::BoxX + 30, ModeRowY(row));
    afterMode = Grab(dialog);
    Click(dialog, rd::BoxX + 6, rd::WindowedY + rd::FontPixels / 2 + rd::FramePaddingY);
    afterTick = Grab(dialog);
    Click(dialog, rd::ContinueX + rd::ButtonWidth / 2, rd::ButtonY + rd::ButtonHeight / 2);
  });
  ASSERT_TRUE(found) << "the dialog did not appear";
  EXPECT_EQ(name, "Aufl\xC3\xB6sung ausw\xC3\xA4hlen");
  EXPECT_EQ(dialog.width, rd::Width);
  EXPECT_EQ(dialog.height, rd::Height);
  EXPECT_EQ(dialog.x, GetSystemMetrics(SM_CXSCREEN) / 2 - 100);
  EXPECT_EQ(dialog.y, GetSystemMetrics(SM_CYSCREEN) / 2 - 120);
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(afterMode.empty());
  ASSERT_FALSE(afterTick.empty());
  // The click marks the row, and it stays marked when the mouse has gone on; the tick (drawn in
  // the look's check-mark blue) is in the box until it is clicked.
  const int rowTop = ModeRowY(row) - rd::FontPixels / 2;
  EXPECT_GT(Changed(before, afterTick, dialog.width, rd::BoxX + 2, rowTop, rd::BoxWidth - 20, rd::FontPixels), 200);
  const int boxSide = rd::FontPixels + 2 * rd::FramePaddingY;
  EXPECT_GT(Coloured(afterMode, dialog.width, rd::BoxX, rd::WindowedY, boxSide, boxSide, 66, 150, 250), 10);
  EXPECT_EQ(Coloured(afterTick, dialog.width, rd::BoxX, rd::WindowedY, boxSide, boxSide, 66, 150, 250), 0);

  ASSERT_EQ(hr, S_OK);
  const TD3DAdapterInfo& ad = e->GraphicSystem.Adapters[e->GraphicSystem.CurrentAdapter];
  const TD3DDeviceInfo& dev = ad.Devices[ad.CurrentDevice];
  ASSERT_GT(dev.NumModes, row);
  EXPECT_EQ(dev.CurrentMode, row);
  EXPECT_FALSE(dev.Windowed);
  EXPECT_FALSE(e->Windowed);
  EXPECT_EQ(e->PresentParams.Windowed, FALSE);
  EXPECT_EQ(e->PresentParams.BackBufferWidth, dev.Modes[row].Width);
  EXPECT_EQ(e->PresentParams.BackBufferHeight, dev.Modes[row].Height);
  EXPECT_EQ(e->PresentParams.BackBufferFormat, dev.Modes[row].Format);
}

TEST_F(ResolutionDialogOnScreen, AbbrechenCancelsTheStartUp) {
  bool gone = false;
  HRESULT hr = StartDriven([&] {
    Click(dialog, rd::CancelX + rd::ButtonWidth / 2, rd::ButtonY + rd::ButtonHeight / 2);
    gone = Shell("xdotool search --onlyvisible --name '^Aufl.*sung ausw.*hlen$' 2>/dev/null").empty();
  });
  ASSERT_TRUE(found) << "the dialog did not appear";
  EXPECT_TRUE(gone) << "the dialog is still open after Abbrechen";
  EXPECT_EQ(hr, E_FAIL);
  EXPECT_EQ(e->Wnd, nullptr);
  EXPECT_EQ(e->Device, nullptr);
}

}  // namespace
