/*
 * Drives a TVXEngine from start-up to shutdown against a recording Direct3D 8 device and compares
 * the log of device calls and hook calls with the expected order. Tests set the engine's fields
 * before Start, let onRender and onClose steer the message loop from inside, and end Run with
 * RequestQuit or a close message. A log size taken as a mark limits later searches to what
 * happened after it. The timing tests at the end need no window: they replace the system clock
 * with a fake one, which has to be installed before the engine is constructed.
 */
#include <SDL.h>

#include <cmath>
#include <cstring>

#include "engine_fixture.h"

namespace {

// ---------------------------------------------------------------- start-up and device choice

TEST_F(EngineTest, StartUpRunsWindowDeviceAndRestoreInOrder) {
  // Start is asserted rather than expected, because the later checks dereference the device and
  // the camera it creates.
  ASSERT_EQ(engine->Start(), S_OK);
  // The list is a subsequence of the log: it jumps from a filter of stage 0 to an argument of
  // stage 7, with the states between left out. The vertex buffer of 112 bytes holds the four
  // overlay vertices of 28 bytes each. OnRestoreDeviceObjects comes last, so a restore hook finds
  // the default states and the overlay buffer already there.
  EXPECT_TRUE(InOrder({"hook:OnCreate", "CreateDevice(0, 1, 0x00000040, 640x480 windowed 1 depth 80)", "GetBackBuffer(0)",
                       "hook:OnCreateDeviceObjects", "SetRenderState(DITHERENABLE, 1)",
                       "SetRenderState(SPECULARENABLE, 0)", "SetRenderState(FILLMODE, 3)",
                       "SetTextureStageState(0, MAGFILTER, 2)", "SetTextureStageState(7, ALPHAARG2, 0)",
                       "SetRenderState(AMBIENT, 4278190080)", "SetRenderState(CULLMODE, 3)", "SetMaterial",
                       "CreateVertexBuffer(112, 0x00000208, 0x00000144, 0)", "hook:OnRestoreDeviceObjects"}));
  EXPECT_TRUE(engine->Ready);
  EXPECT_TRUE(engine->Active);
  EXPECT_TRUE(engine->Windowed);
  EXPECT_TRUE(engine->OverlayReady);
  EXPECT_TRUE(engine->Input != nullptr);
  EXPECT_TRUE(engine->Font && engine->Sprites && Camera);
  EXPECT_EQ(engine->BackBufferDesc.Width, 640u);
  EXPECT_EQ(engine->BackBufferDesc.Height, 480u);
  EXPECT_TRUE(engine->CanTableFog);
  EXPECT_TRUE(engine->CanDot3);
  EXPECT_FALSE(engine->CanBumpEnvMap);
  DWORD v;
  // Reading states back from the device covers stages that the log check leaves out, here stages 1
  // and 3.
  engine->Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, D3DTOP_DISABLE);
  engine->Device->GetTextureStageState(3, D3DTSS_MIPFILTER, &v);
  EXPECT_EQ(v, D3DTEXF_LINEAR);
  engine->Device->GetRenderState(D3DRS_ZFUNC, &v);  // left at the device default
  EXPECT_EQ(v, D3DCMP_LESSEQUAL);
  // The matrix on the device has to equal the camera's byte for byte, so Start must have handed
  // over the camera's view without recalculating it.
  D3DMATRIX view;
  engine->Device->GetTransform(D3DTS_VIEW, &view);
  EXPECT_EQ(std::memcmp(&view, &Camera->View, sizeof view), 0);
}

// Adapters 0 and 1 both offer 800x600 and adapter 2 does not. Adapter 1 is expected, so the search
// neither stops at the first fit nor simply takes the last adapter.
TEST_F(EngineTest, LastAdapterWithAFittingDeviceWins) {
  fake->adapters = {FakeDirect3D8::StandardAdapter(), FakeDirect3D8::StandardAdapter(), FakeDirect3D8::StandardAdapter()};
  fake->adapters[2].modes.resize(2);  // 640x480 only: no 800x600
  engine->Fullscreen = true;
  engine->Width = 800;
  engine->Height = 600;
  engine->BitsPerPixel = 32;
  ASSERT_EQ(engine->Start(), S_OK);
  EXPECT_EQ(engine->GraphicSystem.CurrentAdapter, 1);
  EXPECT_TRUE(InOrder({"CreateDevice(1, 1, 0x00000040, 800x600 windowed 0 depth 80)"}));
  EXPECT_FALSE(engine->Windowed);
  EXPECT_EQ(engine->GraphicSystem.Adapters[1].Devices[0].CurrentMode, 3);
  // These are the popup, visible and system menu style bits; a full-screen window has neither
  // caption nor sizing border.
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(engine->Wnd, GWL_STYLE)), 0x90080000u);
  EXPECT_EQ(Dev()->PresentParameters().FullScreen_PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
}

// A size no adapter offers must fail before any side effect: no window, no Direct3D object left
// behind, no device and not even the OnCreate hook.
TEST_F(EngineTest, NothingFitsGivesEFailAndNoWindow) {
  engine->Fullscreen = true;
  engine->Width = 1600;
  engine->Height = 1200;
  EXPECT_FALSE(engine->HasSuitableDevice());
  EXPECT_EQ(engine->Start(), E_FAIL);
  EXPECT_EQ(engine->Wnd, nullptr);
  EXPECT_EQ(engine->D3D, nullptr);
  EXPECT_EQ(Find("CreateDevice"), -1);
  EXPECT_EQ(Find("hook:OnCreate"), -1);
}

// With no depth format the adapter has no usable device at all, which gives its own error code.
// The test before has usable devices but none that fits the requested size, and gets E_FAIL.
TEST_F(EngineTest, NoUsableAdapterGivesNoCompatibleDevices) {
  fake->adapters[0].depthFormats.clear();
  EXPECT_FALSE(engine->HasSuitableDevice());
  EXPECT_EQ(engine->Start(), static_cast<HRESULT>(0x82000003u));
  EXPECT_EQ(engine->Wnd, nullptr);
}

// A window need not match a display mode. No mode is 700x500, so the mode index stays 0 while the
// device is still created with the requested size. Asking for 4 stencil bits also moves the depth
// format from 80 to 75.
TEST_F(EngineTest, WindowedWithoutAModeOfThatSizeKeepsTheDefaultMode) {
  engine->Width = 700;
  engine->Height = 500;
  engine->MinStencilBits = 4;
  ASSERT_EQ(engine->Start(), S_OK);
  EXPECT_EQ(engine->GraphicSystem.Adapters[0].Devices[0].CurrentMode, 0);
  EXPECT_TRUE(InOrder({"CreateDevice(0, 1, 0x00000040, 700x500 windowed 1 depth 75)"}));
}

// ---------------------------------------------------------------- frames and the loop

TEST_F(EngineTest, FrameClearsRendersAndPresentsThenTerminatedEndsWithZero) {
  ASSERT_EQ(engine->Start(), S_OK);
  int mark = static_cast<int>(Log().size());
  // Quitting from inside the render hook still lets that frame finish: EndScene and Present follow
  // OnRender in the expected log, and the shutdown starts only after them.
  onRender = [this] { engine->RequestQuit(); };
  PostMessageA(engine->Wnd, WM_USER, 7, 0);  // the last message taken must not decide the result
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_TRUE(InOrder({"TestCooperativeLevel -> 0x00000000", "Clear(0, 3, 0xFF000000, 1, 0)", "BeginScene",
                       "hook:OnRender", "EndScene", "Present", "hook:OnLoseDeviceObjects", "ReleaseDevice",
                       "hook:OnSceneDone"},
                      mark));
  EXPECT_EQ(Count("hook:OnSceneDone"), 1);
  EXPECT_EQ(engine->Device, nullptr);
  EXPECT_EQ(engine->Input, nullptr);
  // Run has already shut the engine down, so this second call must not fire OnSceneDone again.
  engine->ShutDown3D();
  EXPECT_EQ(Count("hook:OnSceneDone"), 1);
}

// The clear flags are a bit set: 3 clears colour and depth, and the stencil bit 4 makes it 7.
TEST_F(EngineTest, StencilBitsAddTheStencilClear) {
  engine->MinStencilBits = 4;
  engine->ClearColor = 0xFF123456u;
  ASSERT_EQ(engine->Start(), S_OK);
  engine->RenderFrame();
  EXPECT_TRUE(InOrder({"Clear(0, 7, 0xFF123456, 1, 0)"}));
}

TEST_F(EngineTest, ResizeResetsOnlyWhenTheClientSizeChanges) {
  ASSERT_EQ(engine->Start(), S_OK);
  int mark = static_cast<int>(Log().size());
  // Resizing the SDL window alone is not what triggers the reset here; the engine compares sizes
  // when WM_EXITSIZEMOVE tells it that dragging has ended.
  SDL_SetWindowSize(win32::SdlWindow(engine->Wnd), 800, 600);
  SendMessageA(engine->Wnd, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_TRUE(InOrder({"hook:OnLoseDeviceObjects", "Reset(800x600", "GetBackBuffer", "hook:OnRestoreDeviceObjects"}, mark));
  EXPECT_TRUE(engine->Ready);
  EXPECT_EQ(engine->BackBufferDesc.Width, 800u);
  // Handles the messages the resize left in the queue, then ends a second drag at the same size.
  // The count stays at 1, so neither step resets the device again.
  Pump();
  SendMessageA(engine->Wnd, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_EQ(Count("Reset("), 1);
}

TEST_F(EngineTest, FailedResizeResetIsRetriedFromTheLoop) {
  ASSERT_EQ(engine->Start(), S_OK);
  // Exactly one Reset fails, so the attempt made by the message handler is lost and the one made
  // by the loop succeeds.
  Dev()->failResets = 1;
  SDL_SetWindowSize(win32::SdlWindow(engine->Wnd), 900, 700);
  SendMessageA(engine->Wnd, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_FALSE(engine->Ready);
  int failed = Find("Reset(900x700");
  ASSERT_GE(failed, 0);
  // Only the leading digits shared by Direct3D error codes are compared, so the test does not
  // depend on which error the failed Reset returns.
  EXPECT_NE(Log()[failed].find("0x88760"), std::string::npos);
  onRender = [this] { engine->RequestQuit(); };
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_EQ(Count("Reset(900x700"), 2);
  // The first entry matches the failed attempt, the second spells out the success code and so can
  // match only the retry. Rendering must not resume before the restore hook has run.
  EXPECT_TRUE(InOrder({"Reset(900x700", "Reset(900x700 format 22 windowed 1) -> 0x00000000", "hook:OnRestoreDeviceObjects",
                       "hook:OnRender", "Present"}));
}

// Plain globals, because a timer callback is a free function and cannot reach the fixture. Each
// test that uses them sets them again first.
int g_frames = 0;
int g_framesWhenRestored = -1;

// Plays the user restoring the window. The timer is killed first so that it fires once, the frame
// count is saved before anything can render again, and the device becomes restorable before the
// size message reactivates the engine.
void RestoreTimer(HWND wnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(wnd, id);
  g_framesWhenRestored = g_frames;
  static_cast<RecordingDevice*>(Engine->Device)->SetMinimised(false);
  PostMessageA(wnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
}

TEST_F(EngineTest, MinimisedFullScreenRendersNothingAndResetsAfterRestore) {
  engine->Fullscreen = true;
  engine->Width = 800;
  engine->Height = 600;
  ASSERT_EQ(engine->Start(), S_OK);
  g_frames = 0;
  g_framesWhenRestored = -1;
  onRender = [this] {
    ++g_frames;
    // Frame 2 minimises the window and starts the timer. If the engine kept rendering during the
    // 100 ms wait, the count saved by RestoreTimer would be above 2. Frame 4 ends the loop, which
    // shows that rendering went on after the reset.
    if (g_frames == 2) {
      Dev()->SetMinimised(true);
      PostMessageA(engine->Wnd, WM_SIZE, SIZE_MINIMIZED, 0);
      SetTimer(engine->Wnd, 7, 100, RestoreTimer);
      Note("minimised");
    }
    if (g_frames == 4) engine->RequestQuit();
  };
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_EQ(g_framesWhenRestored, 2);
  int m = Find("minimised");
  ASSERT_GE(m, 0);
  // 0x88760869 is D3DERR_DEVICENOTRESET: the device can be reset but not used yet. Device objects
  // have to be released before the Reset and restored after it, and the next cooperative level
  // test must succeed before a frame is drawn.
  EXPECT_TRUE(InOrder({"TestCooperativeLevel -> 0x88760869", "hook:OnLoseDeviceObjects", "Reset(800x600 format 23 windowed 0) -> 0x00000000",
                       "hook:OnRestoreDeviceObjects", "TestCooperativeLevel -> 0x00000000", "hook:OnRender"},
                      m));
  EXPECT_EQ(Count("Reset("), 1);
}

TEST_F(EngineTest, AcceptedCloseShutsDownAndQuitsWithZero) {
  ASSERT_EQ(engine->Start(), S_OK);
  int mark = static_cast<int>(Log().size());
  // The handle is kept in a local so that it can still be checked with IsWindow once the engine
  // has shut down.
  HWND wnd = engine->Wnd;
  PostMessageA(wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_TRUE(InOrder({"hook:OnClose", "hook:OnLoseDeviceObjects", "ReleaseDevice", "hook:OnSceneDone"}, mark));
  EXPECT_FALSE(IsWindow(wnd));
  EXPECT_EQ(Find("hook:OnRender", mark), -1);
}

// Clearing the flag passed to OnClose refuses the close. The loop then goes on to frame 3, where
// the test itself asks to quit.
TEST_F(EngineTest, RefusedCloseKeepsEverythingRunning) {
  ASSERT_EQ(engine->Start(), S_OK);
  onClose = [](bool& can) { can = false; };
  g_frames = 0;
  onRender = [this] {
    if (++g_frames == 3) engine->RequestQuit();
  };
  PostMessageA(engine->Wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_TRUE(InOrder({"hook:OnClose", "hook:OnRender", "Present", "hook:OnRender", "Present"}));
  EXPECT_EQ(g_frames, 3);
}

// A way out for a loop that renders no frames: the test then fails on its frame count instead of
// hanging.
void QuitTimer(HWND wnd, UINT, UINT_PTR id, DWORD) {
  KillTimer(wnd, id);
  Engine->RequestQuit();  // the loop never got to its frames
}

// A refused close is carried out over the next frames even while the window is inactive: sent
// to a window in the background, and with the focus lost again after it.
TEST_F(EngineTest, RefusedCloseRunsTheFramesOfAnInactiveWindow) {
  ASSERT_EQ(engine->Start(), S_OK);
  onClose = [](bool& can) { can = false; };
  g_frames = 0;
  onRender = [this] {
    // Focus is taken away again within the first frame, so frames 2 and 3 show that the refused
    // close keeps the loop going, not a window that became active by chance.
    if (++g_frames == 1) SendMessageA(engine->Wnd, WM_ACTIVATEAPP, FALSE, 0);
    if (g_frames == 3) engine->RequestQuit();
  };
  SendMessageA(engine->Wnd, WM_ACTIVATEAPP, FALSE, 0);
  ASSERT_FALSE(engine->Active);
  PostMessageA(engine->Wnd, WM_CLOSE, 0, 0);
  SetTimer(engine->Wnd, 9, 3000, QuitTimer);
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_EQ(g_frames, 3) << "the frames that carry the close out did not run";
}

// Two shutdown requests meet here, the accepted close and the quit asked for inside its hook. The
// release and scene-done hooks must still run once, or the program would free its objects twice.
TEST_F(EngineTest, CloseThatAlsoRequestsQuitShutsDownOnce) {
  ASSERT_EQ(engine->Start(), S_OK);
  onClose = [this](bool&) { engine->RequestQuit(); };
  PostMessageA(engine->Wnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_EQ(Count("hook:OnSceneDone"), 1);
  EXPECT_EQ(Count("hook:OnLoseDeviceObjects"), 1);
}

// With 100 resets set to fail, the frame after the loss cannot recover. The error does not become
// Run's result: it goes through OnClose like a user's close, and Run still returns 0.
TEST_F(EngineTest, FailedFrameBecomesACloseRequest) {
  engine->Fullscreen = true;
  ASSERT_EQ(engine->Start(), S_OK);
  onRender = [this] {
    Dev()->SetMinimised(true);  // lost, and at once restorable: the next frame resets
    Dev()->SetMinimised(false);
    Dev()->failResets = 100;
  };
  EXPECT_EQ(engine->Run(), 0);
  EXPECT_TRUE(InOrder({"hook:OnRender", "TestCooperativeLevel -> 0x88760869", "Reset(", "hook:OnClose",
                       "hook:OnSceneDone"}));
}

// A paint while the device objects are not ready must not call the render hook, which could use
// them. The clear flags are 1, colour only, and no scene is opened.
TEST_F(EngineTest, PaintWhileNotReadyOnlyClears) {
  ASSERT_EQ(engine->Start(), S_OK);
  engine->Ready = false;
  int mark = static_cast<int>(Log().size());
  SendMessageA(engine->Wnd, WM_PAINT, 0, 0);
  EXPECT_TRUE(InOrder({"Clear(0, 1, 0xFF000000, 1, 0)", "Present"}, mark));
  EXPECT_EQ(Find("hook:OnRender", mark), -1);
  EXPECT_EQ(Find("BeginScene", mark), -1);
}

// ---------------------------------------------------------------- messages

TEST_F(EngineTest, MouseAndKeyMessagesReachTheHooks) {
  ASSERT_EQ(engine->Start(), S_OK);
  HWND w = engine->Wnd;
  // The hooks get the button as 0 left, 1 right, 2 middle, and the modifiers as a bit set of the
  // engine's own. The Win32 flags for left plus shift are 5 and arrive as 9, middle plus control
  // is 24 and arrives as 36, and right is 2 and arrives as 16.
  SendMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(100, 200));
  SendMessageA(w, WM_RBUTTONUP, 0, MAKELPARAM(5, 6));
  SendMessageA(w, WM_MBUTTONDOWN, MK_MBUTTON | MK_CONTROL, MAKELPARAM(1, 2));
  // Coordinates are taken as unsigned words: 65535 stays 65535 and does not become -1.
  SendMessageA(w, WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(65535, 3));
  SendMessageA(w, WM_KEYDOWN, 'A', 0);
  // Neither the system key nor the character message may reach the key hook; the single entry "key
  // 65 0" belongs to WM_KEYDOWN.
  SendMessageA(w, WM_SYSKEYDOWN, 'A', 0);
  SendMessageA(w, WM_CHAR, 'a', 0);
  EXPECT_EQ(mouse, (std::vector<std::string>{"down 0 9 100,200", "up 1 0 5,6", "down 2 36 1,2", "move 16 65535,3",
                                              "key 65 0"}));
}

TEST_F(EngineTest, FullScreenSwallowsSizeMoveAndMenuCommands) {
  engine->Fullscreen = true;
  ASSERT_EQ(engine->Start(), S_OK);
  // Refusing the close keeps the window alive for the messages sent after SC_CLOSE.
  onClose = [](bool& can) { can = false; };
  HWND w = engine->Wnd;
  // A result of 1 means the engine handled the command itself, so the default window procedure
  // never sees it.
  for (WPARAM cmd : {SC_SIZE, SC_MOVE, SC_MAXIMIZE, SC_KEYMENU, SC_MONITORPOWER})
    EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, cmd, 0), 1) << cmd;
  EXPECT_EQ(SendMessageA(w, WM_SYSCOMMAND, SC_MOVE | 2, 0), 0);  // compared whole
  SendMessageA(w, WM_SYSCOMMAND, SC_CLOSE, 0);                    // passes on: a close request
  EXPECT_EQ(Count("hook:OnClose"), 1);
  EXPECT_EQ(SendMessageA(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), 1);
  MINMAXINFO mmi{};
  SendMessageA(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 100);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 100);
}

// The expected state flips with every case, starting from an active engine, so a message that is
// ignored shows up at once. The last two cases have extra high bits in wParam: 0x100 is non-zero
// yet means inactive, so the whole value must not be tested for non-zero.
TEST_F(EngineTest, SizeAndActivationSwitchRendering) {
  ASSERT_EQ(engine->Start(), S_OK);
  struct Case {
    UINT msg;
    WPARAM wp;
    bool active;
  } cases[] = {{WM_SIZE, SIZE_MINIMIZED, false}, {WM_SIZE, SIZE_RESTORED, true}, {WM_SIZE, SIZE_MAXHIDE, false},
               {WM_SIZE, SIZE_MAXIMIZED, true}, {WM_ACTIVATEAPP, 0, false}, {WM_ACTIVATEAPP, 0x101, true},
               {WM_ACTIVATEAPP, 0x100, false}};
  for (auto& c : cases) {
    SendMessageA(engine->Wnd, c.msg, c.wp, 0);
    EXPECT_EQ(engine->Active, c.active) << c.msg << " " << c.wp;
  }
}

// ---------------------------------------------------------------- resolution change

TEST_F(EngineTest, ChangeResolutionSwitchesModeAndStyle) {
  ASSERT_EQ(engine->Start(), S_OK);
  // Going from a window to 16-bit full screen reuses the device through Reset, with the release
  // and restore hooks around it, rather than creating a new one.
  ASSERT_EQ(engine->ChangeResolution(1024, 768, 16, true), S_OK);
  EXPECT_TRUE(InOrder({"hook:OnLoseDeviceObjects", "Reset(1024x768 format 23 windowed 0) -> 0x00000000",
                       "hook:OnRestoreDeviceObjects"}));
  EXPECT_FALSE(engine->Windowed);
  EXPECT_TRUE(engine->Ready);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(engine->Wnd, GWL_STYLE)), 0x90080000u);
  EXPECT_EQ(engine->ChangeResolution(1280, 1024, 32, true), E_FAIL);  // no such mode: nothing changes
  EXPECT_TRUE(engine->Ready);
  // A refused change must leave the previous size in the fields, since later resets depend on
  // them.
  EXPECT_EQ(engine->Width, 1024u);
  ASSERT_EQ(engine->ChangeResolution(800, 600, 32, false), S_OK);
  EXPECT_TRUE(engine->Windowed);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLongA(engine->Wnd, GWL_STYLE)), engine->WindowStyle);
  EXPECT_EQ(Dev()->PresentParameters().BackBufferFormat, D3DFMT_X8R8G8B8);
  // The client area is measured, not the outer window: the frame and caption of the restored
  // window style have to be added around 800x600.
  RECT rc;
  GetClientRect(engine->Wnd, &rc);
  EXPECT_EQ(rc.right, 800);
  EXPECT_EQ(rc.bottom, 600);
}

// ---------------------------------------------------------------- overlay, fog, lights, sphere map

D3DCOLOR OverlayColor(TVXEngine* e) {
  BYTE* p = nullptr;
  EXPECT_EQ(e->OverlayVB->Lock(0, 0, &p, D3DLOCK_READONLY), D3D_OK);
  TTLVertex v[4];
  std::memcpy(v, p, sizeof v);
  e->OverlayVB->Unlock();
  for (int i = 1; i < 4; ++i) EXPECT_EQ(v[i].Color, v[0].Color);
  return v[0].Color;
}

TEST_F(EngineTest, BrightnessOverlayColours) {
  ASSERT_EQ(engine->Start(), S_OK);
  // Zero and above give white with the value as alpha, so 18 gives 0x12. Negative values give
  // black with alpha -value - 1, so -18 gives 17, or 0x11, and -256 still fits as 255. That makes
  // -256 to 255 the range that fits in the alpha byte.
  struct Case {
    int value;
    D3DCOLOR color;
  } cases[] = {{0, 0x00FFFFFFu}, {18, 0x12FFFFFFu}, {255, 0xFFFFFFFFu}, {-1, 0x00000000u}, {-18, 0x11000000u},
               {-256, 0xFF000000u}};
  for (auto& c : cases) {
    engine->SetBrightness(c.value);
    EXPECT_EQ(engine->Brightness, c.value);
    EXPECT_EQ(OverlayColor(engine), c.color) << c.value;
  }
  // The corners span the whole 640x480 back buffer in screen coordinates: vertex 0 is at the
  // bottom edge, vertex 2 at the right edge and vertex 3 at the top.
  const TTLVertex* v = engine->OverlayVerts;
  EXPECT_EQ(v[0].Y, 480.0f);
  EXPECT_EQ(v[2].X, 640.0f);
  EXPECT_EQ(v[3].Y, 0.0f);
  EXPECT_EQ(v[1].RHW, 0.5f);
}

TEST_F(EngineTest, DrawBrightnessBlendsAndLeavesBlendingOff) {
  ASSERT_EQ(engine->Start(), S_OK);
  // Direct3D accepts draw calls only inside a scene, and this test draws without going through
  // RenderFrame.
  Dev()->BeginScene();
  for (int value : {18, -18}) {
    engine->SetBrightness(value);
    int mark = static_cast<int>(Log().size());
    engine->DrawBrightness();
    // Brightening adds white scaled by alpha to the picture, so 18 adds about 18 to each channel.
    // Darkening scales the picture by one minus alpha; the source is black, so its own blend
    // factor adds nothing.
    std::string src = value > 0 ? "SetRenderState(SRCBLEND, 5)" : "SetRenderState(SRCBLEND, 11)";
    std::string dst = value > 0 ? "SetRenderState(DESTBLEND, 2)" : "SetRenderState(DESTBLEND, 6)";
    EXPECT_TRUE(InOrder({src, dst, "SetTexture(0, null)", "SetRenderState(ALPHABLENDENABLE, 1)",
                         "SetStreamSource(0, buffer, 28)", "SetVertexShader(0x00000144)", "Draw(5, 2, stride 28)",
                         "SetRenderState(ALPHABLENDENABLE, 0)"},
                        mark));
  }
}

TEST_F(EngineTest, BrightnessWithoutOverlayChangesNothingAndIsAppliedOnRestore) {
  // Without an overlay a new value is dropped, not stored for later: Brightness stays 0 here, and
  // stays at -30 when 50 is set after the failed reset.
  engine->SetBrightness(40);  // no device yet
  EXPECT_EQ(engine->Brightness, 0);
  ASSERT_EQ(engine->Start(), S_OK);
  engine->SetBrightness(-30);
  Dev()->failVertexBuffers = true;
  ASSERT_EQ(engine->ResetDevice3D(), S_OK);  // the overlay failure is not reported
  EXPECT_FALSE(engine->OverlayReady);
  engine->SetBrightness(50);
  EXPECT_EQ(engine->Brightness, -30);
  int mark = static_cast<int>(Log().size());
  engine->DrawBrightness();
  EXPECT_EQ(static_cast<int>(Log().size()), mark);
  Dev()->failVertexBuffers = false;
  ASSERT_EQ(engine->ResetDevice3D(), S_OK);
  EXPECT_TRUE(engine->OverlayReady);
  // The rebuilt overlay takes its colour from the stored -30: 30 - 1 is 29, or 0x1D, as the alpha
  // of black.
  EXPECT_EQ(OverlayColor(engine), 0x1D000000u);
}

TEST_F(EngineTest, FogUsesTableFogWhenTheCapsAllowIt) {
  for (bool table : {true, false}) {
    if (!table) fake->adapters[0].caps.RasterCaps = D3DPRASTERCAPS_FOGVERTEX;
    TVXEngine e;
    // The global follows the local engine while that one runs, and is set back at the end of the
    // pass so that it does not point to a destroyed object.
    Engine = &e;
    ASSERT_EQ(e.Start(), S_OK);
    e.SetFog(0xFF102030u, 10.0f, 250.0f);
    DWORD v;
    e.Device->GetRenderState(D3DRS_FOGSTART, &v);
    // Fog distances travel as the raw bits of a float inside a DWORD: 10.0f is 0x41200000 and
    // 250.0f is 0x437A0000. A converted integer would be read as a tiny distance.
    EXPECT_EQ(v, 0x41200000u);
    e.Device->GetRenderState(D3DRS_FOGEND, &v);
    EXPECT_EQ(v, 0x437A0000u);
    e.Device->GetRenderState(D3DRS_FOGCOLOR, &v);
    EXPECT_EQ(v, 0xFF102030u);
    e.Device->GetRenderState(D3DRS_FOGTABLEMODE, &v);
    // Just one of the two fog modes may be linear, the other has to be none. SetFog only prepares
    // the values; fog stays off until FogOn.
    EXPECT_EQ(v, table ? D3DFOG_LINEAR : D3DFOG_NONE);
    e.Device->GetRenderState(D3DRS_FOGVERTEXMODE, &v);
    EXPECT_EQ(v, table ? D3DFOG_NONE : D3DFOG_LINEAR);
    e.Device->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, FALSE);
    e.FogOn();
    e.Device->GetRenderState(D3DRS_FOGENABLE, &v);
    EXPECT_EQ(v, TRUE);
    Engine = engine;
  }
}

TEST_F(EngineTest, LightsAreBuiltFromZeroAndEnabled) {
  ASSERT_EQ(engine->Start(), S_OK);
  engine->SetDirectionalLight({1, 0.5f, 0.25f, 1}, {0.1f, 0.1f, 0.1f, 1}, {0, 0, 0, 0}, {0, -1, 1}, 100, 2);
  engine->SetPointLight({1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 1}, {3, 4, 5}, 50, 0);
  D3DLIGHT8 l;
  ASSERT_EQ(engine->Device->GetLight(2, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_EQ(l.Diffuse.g, 0.5f);
  EXPECT_EQ(l.Direction.z, 1.0f);
  // Fields that a light type does not use must be zero and not leftovers: the directional light
  // has no position, the point light no direction. Attenuation0 is 1, which gives constant
  // strength over distance.
  EXPECT_EQ(l.Position.x, 0.0f);
  EXPECT_EQ(l.Attenuation0, 1.0f);
  EXPECT_EQ(l.Range, 100.0f);
  ASSERT_EQ(engine->Device->GetLight(0, &l), D3D_OK);
  EXPECT_EQ(l.Type, D3DLIGHT_POINT);
  EXPECT_EQ(l.Position.y, 4.0f);
  EXPECT_EQ(l.Direction.x, 0.0f);
  BOOL on = FALSE;
  engine->Device->GetLightEnable(2, &on);
  EXPECT_TRUE(on);
  engine->Device->GetLightEnable(0, &on);
  EXPECT_TRUE(on);
}

TEST_F(EngineTest, SphereMapSetsStageTransformAndCameraNormals) {
  ASSERT_EQ(engine->Start(), S_OK);
  TD3DXMatrix m;
  D3DXMatrixIdentity(&m);
  m._11 = 2;
  m._22 = 3;
  // The third argument picks the strength, 1 for MODULATE2X and 2 for MODULATE4X.
  engine->EnableSphereMap(1, m, 1);
  DWORD v;
  engine->Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, D3DTOP_MODULATE2X);
  engine->Device->GetTextureStageState(1, D3DTSS_COLORARG2, &v);
  EXPECT_EQ(v, D3DTA_CURRENT);
  engine->Device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, D3DTSS_TCI_CAMERASPACENORMAL);
  engine->Device->GetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, &v);
  EXPECT_EQ(v, D3DTTFF_COUNT2);
  D3DMATRIX t;
  engine->Device->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + 1), &t);
  // The caller's matrix comes first, then a step that maps normals from -1..1 to texture
  // coordinates 0..1 with y flipped: 2 * 0.5 = 1 and 3 * -0.5 = -1.5. In the opposite order the
  // offset would be scaled too, and _41 would be 1 instead of 0.5.
  EXPECT_EQ(t._11, 1.0f);
  EXPECT_EQ(t._22, -1.5f);
  EXPECT_EQ(t._33, 1.0f);
  EXPECT_EQ(t._41, 0.5f);
  EXPECT_EQ(t._42, 0.5f);
  EXPECT_EQ(t._44, 1.0f);
  engine->EnableSphereMap(2, m, 2);
  engine->Device->GetTextureStageState(2, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, D3DTOP_MODULATE4X);
  engine->DisableSphereMap(1);
  engine->Device->GetTextureStageState(1, D3DTSS_COLOROP, &v);
  EXPECT_EQ(v, D3DTOP_DISABLE);
  engine->Device->GetTextureStageState(1, D3DTSS_COLORARG2, &v);
  EXPECT_EQ(v, D3DTA_TEXTURE);
  engine->Device->GetTextureStageState(1, D3DTSS_TEXCOORDINDEX, &v);
  EXPECT_EQ(v, D3DTSS_TCI_CAMERASPACENORMAL);  // left as it was
}

// ---------------------------------------------------------------- timing

class TimingTest : public ::testing::Test {
 protected:
  // Belongs to the fixture, so TearDown has to uninstall it before the fixture is destroyed.
  win32::FakeClock clock;
  void SetUp() override { win32::SetFakeClock(&clock); }
  void TearDown() override { win32::SetFakeClock(nullptr); }
};

// Each update keeps nine tenths of the old value and adds a tenth of the raw frame time. Two
// frames of 0.1 s give 0.01, then 0.009 + 0.01 = 0.019. TotalTime sums the smoothed values, 0.029,
// and not the 0.2 s that passed.
TEST_F(TimingTest, ElapsedTimeIsSmoothedWithATenthOfTheNewestFrame) {
  clock.frequency = 1000;
  clock.counter = 5000;
  TVXEngine e;
  EXPECT_TRUE(e.HighResTimer);
  EXPECT_DOUBLE_EQ(e.SecondsPerTick, 0.001);
  EXPECT_EQ(e.ElapsedTime, 0.0f);
  EXPECT_EQ(e.WaitLast, 5000);
  clock.counter += 100;
  e.UpdateFrame();
  EXPECT_NEAR(e.ElapsedTime, 0.01f, 1e-7);
  clock.counter += 100;
  e.UpdateFrame();
  EXPECT_NEAR(e.ElapsedTime, 0.019f, 1e-7);
  EXPECT_NEAR(e.TotalTime, 0.029f, 1e-7);
  clock.counter += 10000;  // a long pause adds only a tenth of it
  e.UpdateFrame();
  EXPECT_NEAR(e.ElapsedTime, 0.9f * 0.019f + 1.0f, 1e-6);
}

TEST_F(TimingTest, WithoutPerformanceCounterTheMillisecondClockIsUsed) {
  // A frequency of zero stands for a machine without a performance counter. The smoothing is the
  // same: 50 ms gives 0.005.
  clock.frequency = 0;
  clock.millis = 1000;
  TVXEngine e;
  EXPECT_FALSE(e.HighResTimer);
  EXPECT_DOUBLE_EQ(e.SecondsPerTick, 0.001);
  EXPECT_EQ(e.LastTime, 1000);
  e.UpdateFrame();  // shorter than a millisecond: raw time 0
  EXPECT_EQ(e.ElapsedTime, 0.0f);
  clock.millis += 50;
  e.UpdateFrame();
  EXPECT_NEAR(e.ElapsedTime, 0.005f, 1e-7);
}

TEST_F(TimingTest, FpsCountsFramesOfEachSummedSecond) {
  clock.frequency = 1000;
  TVXEngine e;
  // GetFPS adds up ElapsedTime, set by hand here. Four calls of 0.25 reach one second, so the
  // fourth returns 4 and clears both the count and the sum. The nine calls of 0.1 after that stay
  // below a second and keep returning the old 4.
  e.ElapsedTime = 0.25f;
  EXPECT_EQ(e.GetFPS(), 0);
  EXPECT_EQ(e.GetFPS(), 0);
  EXPECT_EQ(e.GetFPS(), 0);
  EXPECT_EQ(e.GetFPS(), 4);
  EXPECT_EQ(e.FrameCount, 0);
  EXPECT_EQ(e.FPSTime, 0.0f);
  e.ElapsedTime = 0.1f;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(e.GetFPS(), 4);
}

TEST_F(TimingTest, WaitFrameTimeEndsAfterThePreviousWaitEnded) {
  clock.frequency = 1000;
  clock.counter = 100;
  TVXEngine e;
  // From here each read moves the counter by one tick, which lets the spin loop end. It is set
  // after construction so that WaitLast starts at exactly 100; 15 ticks later is 115.
  clock.counterStep = 1;
  e.WaitFrameTime(0.015f);
  EXPECT_EQ(e.WaitLast, 115);
  std::int64_t before = clock.counter;
  e.WaitFrameTime(0);  // returns at once without reading the counter
  e.WaitFrameTime(-1);
  EXPECT_EQ(clock.counter, before);
  clock.counter += 40;  // the moment has passed already: one read suffices
  // The deadline counts from the end of the last wait, 115 + 15 = 130, not from this call. The
  // counter is already past it, so the only change is the 40 added and one read.
  e.WaitFrameTime(0.015f);
  EXPECT_EQ(clock.counter, before + 41);
}

TEST_F(TimingTest, WaitFrameTimeSleepsAllButTheSpinMargin) {
  clock.frequency = 1000000;  // one tick a microsecond, 10 us between reads
  clock.counter = 1000;
  TVXEngine e;
  clock.counterStep = 10;
  const std::int64_t margin = std::llround(kFrameWaitSpinMargin * 1e6);
  struct Case {
    std::int64_t late;  // microseconds of frame work since the previous wait ended
    std::int64_t slept;  // this long, less up to two counter reads
  };
  // The cases run on one engine, each starting where the last wait ended. In the third, the
  // counter already stands one read of 10 past WaitLast, so slightly less than the margin is left
  // and nothing may be slept. The last is past its deadline from the start.
  const Case cases[] = {{0, 15000 - margin}, {6300, 8700 - margin}, {15000 - margin - 5, 0}, {13500, 1500 - margin},
                        {20000, 0}};
  for (const Case& c : cases) {
    const std::int64_t from = e.WaitLast, slept = clock.sleptMicros;
    clock.counter += c.late;
    e.WaitFrameTime(0.015f);
    const std::int64_t took = e.WaitLast - from;
    EXPECT_GE(took, 15000) << "late " << c.late << ": never before the deadline";
    // The 20 allows for two counter reads: a wait may overshoot the deadline, or the late start,
    // by less than that.
    EXPECT_LT(took, std::max<std::int64_t>(15000, c.late) + 20) << "late " << c.late;
    EXPECT_LE(clock.sleptMicros - slept, c.slept) << "late " << c.late << ": the margin is spun";
    EXPECT_GE(clock.sleptMicros - slept, c.slept - 20) << "late " << c.late;
    EXPECT_EQ(clock.counter - 10, e.WaitLast) << "it returns on the read that passed the deadline";
  }
  // The millisecond clock moves on with the time slept, carrying parts of a millisecond.
  win32::FakeClock ms;
  win32::SetFakeClock(&ms);
  // Twice 700 is 1400 microseconds, so the clock shows 1 ms and keeps 400. Sleep(2) brings it to
  // 3400, shown as 3. Zero and negative sleeps add nothing.
  win32::SleepMicroseconds(700);
  win32::SleepMicroseconds(700);
  EXPECT_EQ(timeGetTime(), 1u);
  win32::SleepMicroseconds(0);
  win32::SleepMicroseconds(-5);
  EXPECT_EQ(ms.sleptMicros, 1400);
  Sleep(2);
  EXPECT_EQ(timeGetTime(), 3u);
  // The local clock is about to go out of scope, so the fixture's clock is installed again.
  win32::SetFakeClock(&clock);
}

}  // namespace
