// The resolution dialog's lists and choices, without its window.
#include "engine/u_resdialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "engine/u_scene.h"
#include "platform/d3d8/d3d8_record.h"

namespace {

using Strings = std::vector<std::string>;

void AddMode(TD3DDeviceInfo& d, std::uint32_t w, std::uint32_t h, D3DFORMAT f) {
  d.Modes[d.NumModes++] = TModeInfo{w, h, f, D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DFMT_D16};
}

// Two adapters: the first with two devices (a second one only here, by hand), the second with one.
std::unique_ptr<TGraphicSystem> TwoAdapters() {
  auto gs = std::make_unique<TGraphicSystem>();
  gs->NumAdapters = 2;
  TD3DAdapterInfo& a0 = gs->Adapters[0];
  std::strcpy(a0.AdapterIdentifier.Description, "Karte \x80 eins");
  a0.NumDevices = 2;
  a0.Devices[0].Description = "HAL";
  a0.Devices[0].CanDoWindowed = true;
  AddMode(a0.Devices[0], 640, 480, D3DFMT_R5G6B5);
  AddMode(a0.Devices[0], 800, 600, D3DFMT_X8R8G8B8);
  a0.Devices[1].Description = "Zweites";
  AddMode(a0.Devices[1], 1024, 768, D3DFMT_A8R8G8B8);
  TD3DAdapterInfo& a1 = gs->Adapters[1];
  a1.NumDevices = 1;  // its description stays empty, as the enumeration leaves it
  a1.Devices[0].Description = "HAL";
  AddMode(a1.Devices[0], 1280, 1024, D3DFMT_X1R5G5B5);
  AddMode(a1.Devices[0], 1600, 1200, D3DFMT_R8G8B8);
  AddMode(a1.Devices[0], 640, 480, D3DFMT_X8R8G8B8);
  return gs;
}

TEST(ResolutionDialogModel, ModeTextsShow32ForThe32BitFormatsAnd16ForAllOthers) {
  struct Case {
    D3DFORMAT format;
    const char* text;
  } cases[] = {
      {D3DFMT_R5G6B5, "1024 x 768 x 16"},   {D3DFMT_X1R5G5B5, "1024 x 768 x 16"}, {D3DFMT_A1R5G5B5, "1024 x 768 x 16"},
      {D3DFMT_R8G8B8, "1024 x 768 x 32"},   {D3DFMT_A8R8G8B8, "1024 x 768 x 32"}, {D3DFMT_X8R8G8B8, "1024 x 768 x 32"},
      {D3DFMT_A4R4G4B4, "1024 x 768 x 16"}, {D3DFMT_UNKNOWN, "1024 x 768 x 16"},
  };
  for (const Case& c : cases) EXPECT_EQ(ModeText(TModeInfo{1024, 768, c.format, 0, D3DFMT_D16}), c.text) << c.format;
}

TEST(ResolutionDialogModel, FillsItsListsFromTheGraphicSystem) {
  auto gs = TwoAdapters();
  gs->Adapters[0].Devices[0].CurrentMode = 1;
  TResolutionDialogModel m(*gs);
  EXPECT_EQ(m.AdapterItems(), (Strings{"Karte \x80 eins", ""}));
  EXPECT_EQ(m.DeviceItems(), (Strings{"HAL", "Zweites"}));
  EXPECT_EQ(m.ModeItems(), (Strings{"640 x 480 x 16", "800 x 600 x 32"}));
  EXPECT_EQ(m.CurrentAdapter(), 0);
  EXPECT_EQ(m.CurrentDevice(), 0);
  EXPECT_EQ(m.CurrentMode(), 1);
  EXPECT_TRUE(m.WindowedChecked());
  EXPECT_FALSE(m.Closed());

  // Indexes past the lists start at their first entries instead of reading beyond them.
  auto stale = TwoAdapters();
  stale->CurrentAdapter = 3;
  stale->Adapters[0].CurrentDevice = -1;
  stale->Adapters[0].Devices[0].CurrentMode = 7;
  TResolutionDialogModel s(*stale);
  EXPECT_EQ(stale->CurrentAdapter, 0);
  EXPECT_EQ(stale->Adapters[0].CurrentDevice, 0);
  EXPECT_EQ(stale->Adapters[0].Devices[0].CurrentMode, 0);
  EXPECT_EQ(s.ModeItems().size(), 2u);
}

TEST(ResolutionDialogModel, ChoosingAnAdapterOrDeviceRefillsTheBoxesAndAModeSetsTheDevicesMode) {
  auto gs = TwoAdapters();
  TResolutionDialogModel m(*gs);

  m.ChooseDevice(1);
  EXPECT_EQ(gs->Adapters[0].CurrentDevice, 1);
  EXPECT_EQ(m.ModeItems(), (Strings{"1024 x 768 x 32"}));

  m.ChooseAdapter(1);
  EXPECT_EQ(gs->CurrentAdapter, 1);
  EXPECT_EQ(m.DeviceItems(), (Strings{"HAL"}));
  EXPECT_EQ(m.ModeItems(), (Strings{"1280 x 1024 x 16", "1600 x 1200 x 32", "640 x 480 x 32"}));
  EXPECT_EQ(gs->Adapters[0].CurrentDevice, 1);  // each adapter keeps its own device

  m.ChooseMode(2);
  EXPECT_EQ(gs->Adapters[1].Devices[0].CurrentMode, 2);
  EXPECT_EQ(gs->Adapters[0].Devices[1].CurrentMode, 0);

  // Indexes outside a list change nothing.
  m.ChooseMode(3);
  m.ChooseMode(-1);
  m.ChooseDevice(1);
  m.ChooseAdapter(2);
  EXPECT_EQ(gs->CurrentAdapter, 1);
  EXPECT_EQ(gs->Adapters[1].CurrentDevice, 0);
  EXPECT_EQ(gs->Adapters[1].Devices[0].CurrentMode, 2);

  m.ChooseAdapter(0);
  EXPECT_EQ(m.DeviceItems(), (Strings{"HAL", "Zweites"}));
  EXPECT_EQ(m.ModeItems(), (Strings{"1024 x 768 x 32"}));
}

TEST(ResolutionDialogModel, WeiterSetsWindowedFromTheBoxWhereTheDeviceCanRenderWindowed) {
  struct Case {
    bool checked, canDoWindowed, before, windowed;
  } cases[] = {
      {true, true, false, true},
      {false, true, true, false},
      {true, false, false, false},
      // checked, but the device cannot render into a window: full screen, whatever it held
      {true, false, true, false},
  };
  for (const Case& c : cases) {
    auto gs = TwoAdapters();
    TD3DDeviceInfo& dev = gs->Adapters[0].Devices[0];
    dev.CanDoWindowed = c.canDoWindowed;
    dev.Windowed = c.before;
    TResolutionDialogModel m(*gs);
    if (!c.checked) m.ToggleWindowed();
    EXPECT_EQ(m.WindowedChecked(), c.checked);
    m.Continue();
    EXPECT_TRUE(m.Closed());
    EXPECT_TRUE(m.Result());
    EXPECT_EQ(dev.Windowed, c.windowed) << c.checked << c.canDoWindowed << c.before;
  }
}

TEST(ResolutionDialogModel, AbbrechenClosesWithFalseAndLeavesTheChoiceAlone) {
  auto gs = TwoAdapters();
  TResolutionDialogModel m(*gs);
  m.ChooseMode(1);
  m.Cancel();
  EXPECT_TRUE(m.Closed());
  EXPECT_FALSE(m.Result());
  EXPECT_FALSE(gs->Adapters[0].Devices[0].Windowed);
  // A closed dialog takes no further choice.
  m.Continue();
  m.ChooseMode(0);
  EXPECT_FALSE(m.Result());
  EXPECT_EQ(gs->Adapters[0].Devices[0].CurrentMode, 1);
}

// Without a window that can draw (the unit tests' video driver has no OpenGL) the dialog cannot
// be shown: the scene's start-up is cancelled with E_FAIL and opens no window.
TEST(ResolutionDialog, ThatCannotBeShownCancelsStartUp) {
  FakeDirect3D8* fake = new FakeDirect3D8();
  fake->adapters = {FakeDirect3D8::StandardAdapter()};
  static FakeDirect3D8* current = nullptr;
  current = fake;
  SetDirect3DFactoryForTesting([]() -> IDirect3D8* {
    current->AddRef();
    return current;
  });
  {
    TBasisScene scene;
    scene.ShowResolutionDialog = true;
    testing::internal::CaptureStderr();
    EXPECT_EQ(scene.StartUp(GetModuleHandleA(nullptr)), E_FAIL);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("resolution dialog cannot be shown"), std::string::npos) << err;
    EXPECT_EQ(scene.Wnd, nullptr);
    EXPECT_EQ(scene.D3D, nullptr);
  }
  SetDirect3DFactoryForTesting(nullptr);
  fake->Release();
}

}  // namespace
