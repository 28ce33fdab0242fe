/*
 * Starts the game, joins it to the engine through hooks and takes it down again. ProgramMain
 * builds the global objects, runs the start-up checks, starts the engine and enters its loop; from
 * then on control comes back through the hooks, and GameRender picks the work of a frame by
 * GameState. The input hooks only record what happened, in Mouse, PlayerName and the player line
 * of the menu. A request to end sets QuitRequested, which GameRender looks at after the frame's
 * work: ShutdownGame runs first, then the process ends.
 */
#include "frontend/Project1.h"
#include "engine/u_error.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define SKELVANE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define SKELVANE_LEAK_CHECK 1
#endif
#endif

#include "engine/u_Cursor.h"
#include "engine/u_Effects.h"
#include "engine/u_Encrypt.h"
#include "engine/u_SkyBox.h"
#include "engine/u_camera.h"
#include "engine/u_music.h"
#include "frontend/u_CheckSystem.h"
#include "ui/u_Menu.h"
#include "frontend/u_MenuText.h"
#include "frontend/u_Menu_internal.h"
#include "game/u_MainGame.h"
#include "game/u_Variables.h"
#include "platform/vcl/vcl_app.h"
#include "ui/u_MenuHooks.h"
#include "platform/vcl/vcl_files.h"
#include "platform/win32/win32.h"

int ProgramExitStatus = 0;

namespace {

// Ends the process at once with the status. In a sanitizer build the leak check runs first (the
// process ends without the exit handlers that would run it), so that a leak of the program
// itself shows; a leak found ends the process with the sanitizer's own status.
[[noreturn]] void EndProcess(int status) {
  // std::_Exit does not flush the C streams, so buffered output would be lost without this call.
  std::fflush(nullptr);
#ifdef SKELVANE_LEAK_CHECK
  __lsan_do_leak_check();
#endif
  std::_Exit(status);
}

// Shows the box of a start-up that cannot go on.
void ShowStartupFailure(const std::string& what) {
  ReportError(what);
  const std::string text = what + "   \r\nProgram terminates...";
  MessageBoxA(nullptr, text.c_str(), "Error", MB_OK | MB_ICONERROR);
}

// A start-up failure before the engine runs ends the program at once.
[[noreturn]] void StartupFailedNow(const std::string& what) {
  ShowStartupFailure(what);
  // Unlike EndProcess, this runs the exit handlers and the destructors of static objects.
  std::exit(StartupFailedStatus);
}

// A data folder that cannot be entered ends the start-up.
[[noreturn]] void DataFolderError(const std::string& folder) {
  StartupFailedNow("The data folder " + folder + " cannot be entered.");
}

// The closing slash lets a caller append a relative name directly, as in ProgramFolder() +
// "DATAS".
std::string ProgramFolder() { return ProgramDirectory() + "/"; }

// Takes the pointer by reference so that the caller's own variable becomes null. A null pointer is
// accepted, which makes a second call harmless.
template <typename T>
void FreeAndNil(T*& p) {
  delete p;
  p = nullptr;
}

// Lays out the player line of the level menu again after a key.
void LayOutPlayerLine() {
  Menu->LayoutItemsX("11-11,");
  // The first layout applies only when the list exists and has fewer than two entries; a null
  // Levelsets takes the second.
  Menu->LayoutItemsY(Levelsets && Levelsets->Count() < 2 ? "11480," : "11520,");
  Menu->DefineItems("111-A0104,");
}

}  // namespace

// The lambdas capture nothing and read Menu and MenuText when they are called, so those objects
// must exist by the first call, not at installation. BuildMenu gets no menu number, which is why
// CurrentMenu is set before it.
void InstallMenuHooks() {
  MenuHooks.BuildMenu = [](std::uint8_t menu) {
    CurrentMenu = menu;
    MenuText->BuildMenu(true);
  };
  MenuHooks.PlayMenuMusic = [] { Menu->PlayMenuMusic(); };
  MenuHooks.HandleEscape = [] { Menu->HandleEscape(); };
  MenuHooks.UpdateHover = [] { Menu->UpdateHover(); };
}

// Any Language other than 1 gives the English label. With PlayerName "ANNA" and the cursor on, the
// result is "PLAYER: ANNA_".
std::string PlayerLineText(bool cursor) {
  return std::string(Language == 1 ? "SPIELER: " : "PLAYER: ") + PlayerName + (cursor ? "_" : "");
}

void ScanLevelsets() {
  Levelsets = new TStringList();
  std::string folder = ProgramFolder() + "DATAS/LEVELS";
  // FindFiles gets a bare pattern, so it depends on the current directory set here. The directory
  // is still DATAS/LEVELS on return; InitProgram then moves to DATAS.
  if (!SetCurrentDir(folder)) DataFolderError(folder);
  for (const std::string& name : FindFiles("*.*", TFindKind::Directories)) Levelsets->Add(UpperCaseAscii(name));
}

void InitProgram() {
  QuitRequested = 0;
  ProgramTitle = "SKELVANE";
  ClosedByWindow = false;
  ScanLevelsets();
  std::string datas = ProgramFolder() + "DATAS";
  // Relative names used from here on, such as FILELIST.TXT below, are looked up in DATAS.
  if (!SetCurrentDir(datas)) DataFolderError(datas);
  // About 0.067 seconds: GameRender marks a frame that took longer as a SlowFrame.
  SlowFrameTime = 1.0f / 15.0f;
  // Must be set before CheckFileList, which passes AssetKeyBase on when it loads the file list.
  AssetKeyBase = DATA_FILE_KEY_BASE;
  DataKeyBase = DATA_FILE_KEY_BASE;
  // A failure here only asks Application to terminate and returns, so the steps below still run;
  // ProgramMain tests Terminated() after InitProgram.
  CheckSystem->CheckDirectXVersion();
  SoundAvailable = CheckSystem->HasSoundDevice();
  CheckSystem->BuildDisplayModeList(640, 480, 1600, 1200, 16, 32, true);
  if (!CheckSystem->CheckFileList("FILELIST.TXT")) {
    MessageBoxA(nullptr, "some files are missing!   \r\nProgram terminates...", "Error", MB_OK | MB_ICONERROR);
    std::exit(StartupFailedStatus);
  }
}

void ProgramMain(int argc, char** argv) {
  Application = new TApplication(argc, argv, "Skelvane");
  if (!Application->Initialize()) StartupFailedNow(Application->LastError());

  // 1. One copy only.
  CheckSystem = new TCheckSystem();
  if (CheckSystem->IsAlreadyRunning()) {
    MessageBeep(MB_ICONWARNING);
    MessageBoxA(nullptr, "You can\xB4t run multiple instances!", "Warning", MB_OK | MB_ICONWARNING);
    Application->Terminate();
    std::exit(StartupFailedStatus);
  }

  // 2. The global objects, in this order.
  Variables = new TVariables();
  Encrypt = new TEncrypt();
  Effects = new TEffects();
  SkyBox = new TSkyBox();
  Menu = new TMenu();
  MainGame = new TMainGame();
  MenuText = new TMenuText();
  Cursor = new TCursor();
  InstallMenuHooks();

  // 3.-6. Desktop, display defaults, start-up checks and settings.
  DesktopWidth = static_cast<std::uint16_t>(GetSystemMetrics(SM_CXSCREEN));
  DesktopHeight = static_cast<std::uint16_t>(GetSystemMetrics(SM_CYSCREEN));
  // These defaults are in place before ReadStartupSettings, and the engine's fields are filled
  // from ScreenSettings after it, so whatever that call changes reaches the window.
  ScreenSettings.Width = 640;
  ScreenSettings.Height = 480;
  ScreenSettings.BitsPerPixel = 16;
  ScreenSettings.Fullscreen = 1;
  InitProgram();
  if (Application->Terminated()) std::exit(StartupFailedStatus);  // after the check's own message
  Menu->ReadStartupSettings();

  // 7. The engine with its hooks.
  Engine = new TVXEngine();
  Engine->Caption = "Skelvane";
  Engine->Width = ScreenSettings.Width;
  Engine->Height = ScreenSettings.Height;
  // Centres the window: a width of 640 on a desktop 1920 wide gives (1920 - 640) / 2 = 640. A
  // window larger than the desktop starts at 0 rather than at a negative position.
  Engine->Left = Engine->Width > DesktopWidth ? 0 : (DesktopWidth - Engine->Width) / 2;
  Engine->Top = Engine->Height > DesktopHeight ? 0 : (DesktopHeight - Engine->Height) / 2;
  Engine->BitsPerPixel = ScreenSettings.BitsPerPixel;
  Engine->Fullscreen = ScreenSettings.Fullscreen != 0;
  Engine->ShowSystemCursor = false;
  Engine->OnCreate = GameCreate;
  Engine->OnSceneDone = GameSceneDone;
  Engine->OnClose = GameCloseQuery;
  Engine->OnRender = GameRender;
  Engine->OnCreateDeviceObjects = GameCreateDeviceObjects;
  Engine->OnRestoreDeviceObjects = GameRestoreDeviceObjects;
  Engine->OnLoseDeviceObjects = GameLoseDeviceObjects;
  Engine->OnMouseDown = GameMouseDown;
  Engine->OnMouseMove = GameMouseMove;
  Engine->OnMouseUp = GameMouseUp;
  Engine->OnKeyDown = GameKeyDown;
  Engine->OnKeyUp = GameKeyUp;

  // 8. Shadows need 4 stencil bits; without a device that has them the game runs without.
  ShadowsSupported = true;
  Engine->MinStencilBits = 4;
  // The first search demands the stencil bits. If it fails, the demand is dropped and the search
  // repeated, since the first one was made under a condition that no longer holds.
  if (!Engine->HasSuitableDevice()) {
    ShadowsSupported = false;
    ShadowsOn = false;
    Engine->MinStencilBits = 0;
    Engine->HasSuitableDevice();
  }

  // 9. Window, input and device.
  if (HRESULT hr = Engine->Start(); FAILED(hr)) {
    char code[16];
    // The cast makes the code print as eight unsigned hex digits, for example 80004005 for E_FAIL.
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(hr));
    StartupFailedNow(std::string("The game window or its graphics device cannot be made (error 0x") + code + ").");
  }

  // 10. Anti-aliasing the running mode cannot do falls back to none.
  CheckSystem->CheckMultiSampleTypes();
  const bool* supported = Engine->Fullscreen ? MultiSample.Fullscreen : MultiSample.Windowed;
  // The range test comes first because the tables have 17 entries, 0 to 16. Entry 0 is not filled
  // by CheckMultiSampleTypes and stays false, so a choice of 0 just becomes 0 again. A choice of 4
  // survives only if type 4 works in the running mode, full-screen or windowed.
  if (MultiSample.Chosen > 16 || !supported[MultiSample.Chosen]) MultiSample.Chosen = 0;

  // 11. Sound and music.
  MusicEngine = new TVXMusicEngine();
  // Needs the window handle, so it has to follow Engine->Start.
  MusicEngine->Init(Engine->Wnd, 128, 8);

  // 12. The start-up display mode.
  Menu->ApplyDisplayMode("", true);

  // 13. The message and render loop; the program normally ends inside a frame.
  int code = Engine->Run();
  std::exit(code);
}

void GameRender() {
  // From GS_PLAY upwards a frame is held to 15 ms, about 67 frames per second; lower states skip
  // this wait.
  if (GameState >= GS_PLAY) Engine->WaitFrameTime(0.015f);
  FrameTick = GetTickCount();
  // Keeps the frame time above zero for the code dispatched below, so that a division by it stays
  // finite.
  if (Engine->ElapsedTime == 0) Engine->ElapsedTime = 1e-8f;
  SlowFrame = Engine->ElapsedTime > SlowFrameTime;
  switch (GameState) {
    case GS_LOAD_START:
    case GS_LOADING:
      Menu->RunLoadingFrame();
      break;
    case GS_MENU:
      Menu->RunMenuFrame();
      break;
    case GS_PLAY:
      MainGame->FramePlay();
      break;
    case GS_BIG_HINT:
      MainGame->FrameBigHint();
      break;
    case GS_ENTER_GAME:
      MainGame->FrameEnterGame();
      break;
    case GS_EXIT:
      Menu->RunExitFrame();
      break;
    default:
      // Both range tests rely on the numeric order of the GS_ constants. GameState is read again
      // for the second one, so a change made by FrameLevelChange can lead to FrameLeaveGame in the
      // same frame.
      if (GameState >= GS_LEVEL_FADE_OUT && GameState <= GS_LEVEL_FADE_IN) MainGame->FrameLevelChange();
      if (GameState >= GS_LEAVE_FADE_OUT && GameState <= GS_LEAVE_FADE_IN) MainGame->FrameLeaveGame();
      break;
  }
  // Drawn after the state's own picture so that the overlay lies on top of it.
  if (BrightnessStep != 0) Engine->DrawBrightness();
  // Tested last, so a request made during this frame's work is met in the same frame. ShutdownGame
  // must come before EndProcess, which runs no destructors and does not return to the engine's
  // loop.
  if (QuitRequested == 1) {
    ShutdownGame();
    Engine->RequestQuit();
    EndProcess(ProgramExitStatus);
  }
}

// With an engine present this returns to its caller, which has to cope with the failed step until
// the frame ends. The status is stored because GameRender hands it to EndProcess then.
void StartupFailed(const std::string& what) {
  ShowStartupFailure(what);
  ProgramExitStatus = StartupFailedStatus;
  if (!Engine) std::exit(StartupFailedStatus);
  Engine->RequestQuit();
  QuitRequested = 1;
}

void ShutdownGame() {
  FreeAndNil(DisplayModes);
  LevelMessages.Clear();
  Tutorial.Script.Clear();
  // Playback is stopped while MusicEngine still exists; the next line deletes it.
  StopMusicAndSounds();
  FreeAndNil(MusicEngine);
  Menu->SaveSettings();
  // The player settings are written only by a program whose loading sequence finished, like
  // the display settings: a close during loading must not overwrite them with defaults.
  if (LoadProgress >= 100) MainGame->Finish();
}

// The engine gets a function for all twelve hooks, even where the game has nothing to do.
void GameCreate() {}
void GameSceneDone() {}
void GameCreateDeviceObjects() {}
void GameKeyUp(std::uint16_t, TShiftFlags) {}

void GameCloseQuery(bool& canClose) {
  // Refused on every path: the game ends through QuitRequested or the exit screen, so that
  // ShutdownGame gets its turn.
  canClose = false;
  // A new record that the end of the level would save is saved now: the game ends before that.
  if (GameState >= GS_PLAY && GameState < GS_EXIT && NewRecord) MainGame->SaveRecord();
  SetPreviousMenu(MENU_MAIN);
  // A further close request while the exit screen shows moves its deadline to the current frame's
  // tick instead of starting the screen again.
  if (GameState == GS_EXIT) {
    ScreenDeadline = FrameTick;
    return;
  }
  // Without exit screens to show, the game ends once GameRender reaches its quit test.
  if (ExitScreenCount == 0) {
    QuitRequested = 1;
    return;
  }
  if (GameState > GS_MENU) StopMusicAndSounds();
  ScreenDeadline = FrameTick;
  GameState = GS_EXIT;
  MenuText->BuildMenu(true);
  ClosedByWindow = true;
}

void GameRestoreDeviceObjects() {
  Engine->SetDirectionalLight(D3DCOLORVALUE{1, 1, 1, 0}, D3DCOLORVALUE{0.5f, 0.5f, 0.5f, 0}, D3DCOLORVALUE{0, 0, 0, 0},
                              D3DVECTOR{6.0f, -45.9f, 2.3f}, 0, 0);
  CheckSystem->CreateRenderTarget(512);
  // With this option a full-screen picture takes the shape of the desktop, not of the chosen mode:
  // 1920 x 1080 gives 1.78 where 640 x 480 would give 1.33. The cast prevents an integer division.
  if (UseDesktopAspect && Engine->Fullscreen)
    Camera->Aspect = static_cast<float>(DesktopWidth) / DesktopHeight;
  else
    Camera->Aspect = static_cast<float>(Engine->Width) / static_cast<float>(Engine->Height);
  Camera->SetProjection(Camera->FOV, Camera->Aspect, 5.0f, 400.0f);
  // World matrices that scale also scale the normals, which would falsify the lighting. A device
  // reset puts render states back to their defaults, so this belongs in the restore hook.
  Engine->Device->SetRenderState(D3DRS_NORMALIZENORMALS, TRUE);
}

// Direct3D 8 cannot reset a device while resources in the default pool are still held. The null
// test covers a target that CreateRenderTarget made only in part or not at all, and clearing the
// pointers prevents a second release.
void GameLoseDeviceObjects() {
  auto release = [](auto*& p) {
    if (p) p->Release();
    p = nullptr;
  };
  release(RenderTargetTexture);
  release(RenderTargetSurface);
  release(RenderTargetDepth);
  release(SavedRenderTarget);
  release(SavedDepthSurface);
}

void GameMouseDown(std::uint8_t button, TShiftFlags, std::int32_t, std::int32_t) {
  switch (button) {
    case 0:
      // Down follows the button, while Clicked records the press. GameMouseUp leaves Clicked set,
      // so a press and release between two frames can still be noticed.
      Mouse.LeftClicked = Mouse.LeftDown = true;
      break;
    case 1:
      Mouse.RightClicked = Mouse.RightDown = true;
      break;
    case 2:
      Mouse.MiddleClicked = Mouse.MiddleDown = true;
      break;
    default:
      break;
  }
}

void GameMouseMove(TShiftFlags, std::int32_t x, std::int32_t y) {
  Mouse.X = x;
  Mouse.Y = y;
}

void GameMouseUp(std::uint8_t button, TShiftFlags, std::int32_t, std::int32_t) {
  switch (button) {
    case 0:
      Mouse.LeftDown = false;
      break;
    case 1:
      Mouse.RightDown = false;
      break;
    case 2:
      Mouse.MiddleDown = false;
      break;
    default:
      break;
  }
}

void GameKeyDown(std::uint16_t key, TShiftFlags) {
  // Keys matter here only while a name is being typed in the level menu.
  if (CurrentMenu != MENU_LEVEL || !NameEntryActive) return;
  TLine& line = MenuLines[11];
  switch (key) {
    case VK_BACK:
      if (!PlayerName.empty()) PlayerName.pop_back();
      line.Text = PlayerLineText(true);
      break;
    case VK_RETURN: {
      // Enter on an empty name leaves the entry open. A name of spaces alone is replaced by the
      // last accepted one, and the accepted name then becomes the new backup.
      if (PlayerName.empty()) break;
      if (Trim(PlayerName).empty()) PlayerName = PlayerNameBackup;
      line.Text = std::string(Language == 1 ? "SPIELER: " : "PLAYER: ") + Trim(PlayerName);
      NameEntryActive = false;
      PlayerNameBackup = PlayerName;
      break;
    }
    case VK_ESCAPE:
      PlayerName = PlayerNameBackup;
      NameEntryActive = false;
      NameEntryEscaped = true;
      line.Text = PlayerLineText(false);
      break;
    // On a German keyboard these keys carry the umlauts. They are stored as single Windows-1252
    // bytes, so size() counts letters and the backspace case removes a whole one.
    case VK_OEM_1:
    case VK_OEM_3:
    case VK_OEM_7:
      if (PlayerName.size() < MAX_PLAYER_NAME) PlayerName += key == VK_OEM_1 ? '\xDC' : key == VK_OEM_3 ? '\xD6' : '\xC4';
      line.Text = PlayerLineText(true);
      break;
    default:
      // The virtual-key codes of digits, letters and space equal their ASCII codes, so the cast
      // yields the character, with letters in upper case. At MAX_PLAYER_NAME further characters
      // are dropped.
      if (key == VK_SPACE || (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
        if (PlayerName.size() < MAX_PLAYER_NAME) PlayerName += static_cast<char>(key);
        line.Text = PlayerLineText(true);
      }
      break;
  }
  LayOutPlayerLine();
}
