/*
 * Checks how the list of adapters, devices and display modes is built from Direct3D, and the
 * lookups that work on it. Most tests alter a standard fake adapter, hand it to a fake Direct3D
 * object, run BuildDeviceList on an empty TGraphicSystem and read the tables it filled. The
 * searches for a depth format and for a mode are also called directly, and the last test covers
 * the log's error texts. Each test builds its own objects, so their order does not matter.
 */
#include "engine/u_resolution.h"

#include <gtest/gtest.h>

#include "engine/u_error.h"
#include "platform/d3d8/d3d8_record.h"

namespace {

// Gives back the creation reference in the destructor, so it is dropped even when a failed ASSERT
// leaves the test early.
struct Fake {
  FakeDirect3D8* d3d = new FakeDirect3D8();
  ~Fake() { d3d->Release(); }
};

TEST(BuildDeviceList, ListsDistinctModesOfAtLeast640x480WithTheirFormats) {
  Fake f;
  FakeAdapter a = FakeDirect3D8::StandardAdapter();
  // Put in front so that a skipped mode must not leave a gap: 640 x 480 still has to land at index
  // 0.
  a.modes.insert(a.modes.begin(), {320, 240, 60, D3DFMT_R5G6B5});
  a.modes.push_back({800, 400, 60, D3DFMT_X8R8G8B8});  // too low
  f.d3d->adapters = {a};
  TGraphicSystem gs;
  ASSERT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), S_OK);
  ASSERT_EQ(gs.NumAdapters, 1);
  const TD3DDeviceInfo& d = gs.Adapters[0].Devices[0];
  EXPECT_EQ(gs.Adapters[0].NumDevices, 1);
  EXPECT_EQ(d.Description, "HAL");
  ASSERT_EQ(d.NumModes, 6);  // 3 sizes x 2 formats; the second refresh rate counts once
  EXPECT_EQ(d.Modes[0].Width, 640u);
  EXPECT_EQ(d.Modes[0].Format, D3DFMT_R5G6B5);
  EXPECT_EQ(d.Modes[0].DepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(d.Modes[0].Behavior, D3DCREATE_HARDWARE_VERTEXPROCESSING);
  EXPECT_EQ(d.CurrentMode, 0);
  EXPECT_TRUE(d.CanDoWindowed);
  EXPECT_EQ(gs.Adapters[0].AdapterIdentifier.Description[0], '\0');
}

// The first case passes over the 32-bit 640 x 480 at index 1 for the 16-bit one at 2. The second
// has no 16-bit one and takes the later of two, index 1. Without any 640 x 480 the choice stays 0.
TEST(BuildDeviceList, DefaultModeIsFirst16Bit640x480ElseLast640x480) {
  struct Case {
    std::vector<D3DDISPLAYMODE> modes;
    int expected;
  } cases[] = {
      {{{800, 600, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}}, 2},
      {{{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_A8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}}, 1},
      {{{800, 600, 60, D3DFMT_X8R8G8B8}, {1024, 768, 60, D3DFMT_X8R8G8B8}}, 0},
  };
  for (auto& c : cases) {
    Fake f;
    FakeAdapter a = FakeDirect3D8::StandardAdapter();
    a.modes = c.modes;
    a.displayFormats.push_back(D3DFMT_A8R8G8B8);
    a.depthFormats[D3DFMT_A8R8G8B8] = {D3DFMT_D16};
    f.d3d->adapters = {a};
    TGraphicSystem gs;
    ASSERT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), S_OK);
    EXPECT_EQ(gs.Adapters[0].Devices[0].CurrentMode, c.expected);
  }
}

// Each adapter fails for its own reason, one by mode size and one by lack of a depth format.
// Neither may take up a slot, so the count stays 0.
TEST(BuildDeviceList, NoUsableAdapterGivesNoCompatibleDevices) {
  Fake f;
  FakeAdapter small = FakeDirect3D8::StandardAdapter();
  small.modes = {{320, 200, 60, D3DFMT_R5G6B5}, {512, 384, 60, D3DFMT_X8R8G8B8}};
  FakeAdapter noDepth = FakeDirect3D8::StandardAdapter();
  noDepth.depthFormats.clear();
  f.d3d->adapters = {small, noDepth};
  TGraphicSystem gs;
  EXPECT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), static_cast<HRESULT>(0x82000003u));
  EXPECT_EQ(gs.NumAdapters, 0);
}

// Four stencil bits are a minimum, which D24S8 meets with eight. D16 has none, so the three R5G6B5
// modes drop out of the six.
TEST(BuildDeviceList, StencilBitsDropFormatsWithoutAFittingDepthBuffer) {
  Fake f;
  FakeAdapter a = FakeDirect3D8::StandardAdapter();
  a.depthFormats[D3DFMT_R5G6B5] = {D3DFMT_D16};  // D24S8 only with 32-bit formats
  f.d3d->adapters = {a};
  TGraphicSystem gs;
  ASSERT_EQ(BuildDeviceList(f.d3d, 16, 4, gs), S_OK);
  const TD3DDeviceInfo& d = gs.Adapters[0].Devices[0];
  ASSERT_EQ(d.NumModes, 3);
  for (int i = 0; i < d.NumModes; ++i) {
    EXPECT_EQ(d.Modes[i].Format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(d.Modes[i].DepthStencilFormat, D3DFMT_D24S8);
  }
}

// A window uses the desktop's format, so only CanDoWindowed suffers; the six full-screen modes
// have their own formats and stay.
TEST(BuildDeviceList, DesktopWithoutDepthFormatCannotRenderWindowed) {
  Fake f;
  FakeAdapter a = FakeDirect3D8::StandardAdapter();
  a.desktop.Format = D3DFMT_X1R5G5B5;
  a.displayFormats.push_back(D3DFMT_X1R5G5B5);
  f.d3d->adapters = {a};
  TGraphicSystem gs;
  ASSERT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), S_OK);
  EXPECT_FALSE(gs.Adapters[0].Devices[0].CanDoWindowed);
  EXPECT_EQ(gs.Adapters[0].Devices[0].NumModes, 6);
}

// 0x40 is hardware vertex processing, 0x10 the pure device flag added to it, and 0x20 software
// vertex processing.
TEST(BuildDeviceList, BehaviourFollowsTransformAndLightingCaps) {
  struct Case {
    DWORD devCaps;
    DWORD behavior;
  } cases[] = {
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0x50},
      {D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0x40},
      {0, 0x20},
  };
  for (auto& c : cases) {
    Fake f;
    FakeAdapter a = FakeDirect3D8::StandardAdapter();
    a.caps.DevCaps = c.devCaps;
    f.d3d->adapters = {a};
    TGraphicSystem gs;
    ASSERT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), S_OK);
    EXPECT_EQ(gs.Adapters[0].Devices[0].Modes[0].Behavior, c.behavior);
  }
}

// The 200 widths are cut to 120 modes and the six adapters to 4, and the call still succeeds.
TEST(BuildDeviceList, KeepsToItsTables) {
  Fake f;
  FakeAdapter a = FakeDirect3D8::StandardAdapter();
  a.modes.clear();
  for (UINT w = 640; w < 640 + 200; ++w) a.modes.push_back({w, 480, 60, D3DFMT_X8R8G8B8});
  f.d3d->adapters = std::vector<FakeAdapter>(6, a);
  TGraphicSystem gs;
  ASSERT_EQ(BuildDeviceList(f.d3d, 16, 0, gs), S_OK);
  EXPECT_EQ(gs.NumAdapters, 4);
  EXPECT_EQ(gs.Adapters[3].Devices[0].NumModes, 120);
}

// With 4 stencil bits D24S8 wins over the exact fit D24X4S4, which is taken only when D24S8 is not
// offered. In the last case neither format has stencil bits, so the result stays unknown.
TEST(FindDepthStencilFormat, PrefersTheTableOrder) {
  struct Case {
    std::vector<D3DFORMAT> offered;
    DWORD depth, stencil;
    bool found;
    D3DFORMAT expected;
  } cases[] = {
      {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}, 16, 0, true, D3DFMT_D16},
      {{D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X4S4}, 16, 4, true, D3DFMT_D24S8},
      {{D3DFMT_D16, D3DFMT_D24X4S4}, 16, 4, true, D3DFMT_D24X4S4},
      {{D3DFMT_D15S1, D3DFMT_D24S8}, 15, 1, true, D3DFMT_D15S1},
      {{D3DFMT_D32}, 32, 0, true, D3DFMT_D32},
      {{D3DFMT_D16, D3DFMT_D32}, 24, 8, false, D3DFMT_UNKNOWN},
  };
  for (auto& c : cases) {
    Fake f;
    FakeAdapter a = FakeDirect3D8::StandardAdapter();
    a.depthFormats[D3DFMT_X8R8G8B8] = c.offered;
    f.d3d->adapters = {a};
    D3DFORMAT got = D3DFMT_UNKNOWN;
    EXPECT_EQ(FindDepthStencilFormat(f.d3d, 0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.depth, c.stencil, got), c.found);
    EXPECT_EQ(got, c.expected);
  }
}

// Both 32-bit formats match a depth of 32 and the lower index wins; -1 means no match.
TEST(FindMode, MatchesSizeAndDepthOnly) {
  TD3DDeviceInfo d;
  d.NumModes = 3;
  d.Modes[0] = {800, 600, D3DFMT_R5G6B5, 0, D3DFMT_D16};
  d.Modes[1] = {800, 600, D3DFMT_X8R8G8B8, 0, D3DFMT_D16};
  d.Modes[2] = {800, 600, D3DFMT_A8R8G8B8, 0, D3DFMT_D16};
  EXPECT_EQ(FindMode(d, 800, 600, 32), 1);
  EXPECT_EQ(FindMode(d, 800, 600, 16), 0);
  EXPECT_EQ(FindMode(d, 800, 600, 24), -1);
  EXPECT_EQ(FindMode(d, 640, 480, 16), -1);
}

TEST(Protokoll, CodeTextsAndInactiveLog) {
  TProtokoll log;
  std::string t;
  log.CodeText(static_cast<std::int32_t>(0x82000003u), t);
  EXPECT_EQ(t, "Keine kompatiblen Devices gefunden.");
  log.CodeText(static_cast<std::int32_t>(0x8200000Cu), t);
  // The literal is split because a hex escape takes in every hex digit that follows, and the e of
  // "ert" is one.
  EXPECT_EQ(t, "Das Direct3D Device konnte nicht vergr\xF6\xDF" "ert/verkleinert werden.");
  log.CodeText(static_cast<std::int32_t>(0x8007000Eu), t);
  EXPECT_EQ(t, "Nicht genug Speicher.");
  // Codes without a text of their own, even 0 for success, get the general one.
  for (std::uint32_t code : {0x82000002u, 0u, 0x80004005u}) {
    log.CodeText(static_cast<std::int32_t>(code), t);
    EXPECT_EQ(t, "Allgemeiner Programmfehler");
  }
  EXPECT_FALSE(log.Active);
  EXPECT_EQ(log.LogError(VXERR_RESIZEFAILED, 0), VXERR_RESIZEFAILED);  // inactive: no fatal box, nothing written
  EXPECT_EQ(log.LogFile, nullptr);
}

}  // namespace
