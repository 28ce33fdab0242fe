// Win32 windows, messages, timers, cursor, clocks and message boxes over SDL2.
#include "platform/win32/win32.h"

#include <SDL.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// The record behind a window handle. sdl is valid from creation until DestroyWindow sets it to
// null, so code that reaches through it checks Alive first.
struct HWND__ {
  SDL_Window* sdl = nullptr;
  std::string className;
  std::string title;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  HCURSOR classCursor = nullptr;
  HWND parent = nullptr;
  // Descriptor of the lock file that announces this window to other copies of the program. It is
  // -1 for a child window and when the lock could not be taken.
  int lockFd = -1;
  // Client size the program draws and thinks in, independent of the real window size. Either both
  // are positive or both are 0, which means no scaling.
  int logicalW = 0, logicalH = 0;
  bool alive = true;
  bool foreign = false;  // a window of another process (FindWindowA)
};
struct HCURSOR__ {
  SDL_Cursor* cursor = nullptr;
};
struct HICON__ {
  int kind = 0;
};
struct HINSTANCE__ {
  int unused = 0;
};

namespace {

// A registered class with its own copies of the two strings. The matching pointers inside wc are
// set to null at registration, so the caller's buffers may go away.
struct ClassEntry {
  WNDCLASSA wc;
  std::string name;
  std::string menuName;
};

// A running timer. wnd is null for one that belongs to no window, and due is an absolute time on
// the scale of Ms64.
struct Timer {
  HWND wnd;
  UINT_PTR id;
  UINT elapse;
  TIMERPROC proc;
  std::uint64_t due;
};

// Everything this layer remembers between calls, shared by windows, messages, timers, cursor and
// clocks. There is no locking here, so callers must stay on one thread.
struct State {
  std::map<std::string, ClassEntry> classes;  // key: class name in upper case
  // Because a record is not freed, its address cannot be reused by a later window, and a stale
  // handle is recognised as dead instead of passing for a new window.
  std::vector<std::unique_ptr<HWND__>> windows;  // destroyed ones stay allocated, marked dead
  std::map<Uint32, HWND> bySdlId;
  std::deque<MSG> queue;
  // WM_QUIT is kept as this flag and not as a queue entry, so PeekMessageA can hand it out after
  // the posted messages.
  bool quitPending = false;
  int quitCode = 0;
  std::vector<Timer> timers;
  UINT_PTR nextTimerId = 1;
  // Display counter of ShowCursor: the pointer may be seen while this is 0 or more.
  int cursorCount = 0;
  HCURSOR cursor = nullptr;
  // Set while the current cursor is null. It hides the pointer independently of cursorCount.
  bool cursorHidden = false;
  bool appActive = false;
  // Updated from button events in Translate, so each queued message carries the buttons as they
  // stood at that event.
  Uint32 mouseButtons = 0;  // MK_ flags of the buttons held
  win32::FakeClock* fakeClock = nullptr;
  // One record whose address serves as the handle for any window of another process. It is not in
  // windows, and Alive rejects it.
  HWND__ foreignWindow;
  // The hidden windows of this process that hold a window name's lock from their start to their
  // end, whatever caption they carry meanwhile (key: the claim handed out).
  struct NameClaim {
    // path is fixed when the name is claimed, while caption follows SetClaimCaption. The two can
    // therefore stand for different titles.
    std::string path, className, caption;
    int fd = -1;  // -1 while another process holds the lock
  };
  std::map<int, NameClaim> claims;
  int nextClaim = 0;
  HINSTANCE__ module;
  HICON__ appIcon;
  HCURSOR__ arrow;
  SDL_AudioDeviceID beepDevice = 0;
};

// The state is built at the first call, so it also exists for callers that run during static
// initialisation.
State& S() {
  static State s;
  return s;
}

// Changes ASCII letters only, independent of the locale, and turns null into an empty string.
// Class names are compared in this form.
std::string Upper(const char* s) {
  std::string r = s ? s : "";
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

// Starts SDL video at the first need and leaves it running. A failure is reported on standard
// error and may be retried by a later call.
bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
    return false;
  }
  // Characters are made from key messages in TranslateMessage, so SDL's own text input is not
  // needed.
  SDL_StopTextInput();
  return true;
}

// The gate nearly every window call passes first: false for null, for the foreign handle and for a
// destroyed window.
bool Alive(HWND w) {
  if (!w || w->foreign) return false;
  for (auto& p : S().windows)
    if (p.get() == w) return p->alive;
  return false;
}

std::string Utf8(const char* cp1252) {
  std::string out;
  if (!cp1252) return out;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(cp1252); *p; ++p) {
    // Every CP1252 character lies below U+10000, so three bytes are enough. Byte 0xFC stays U+00FC
    // and becomes C3 BC; byte 0x80 is U+20AC and becomes E2 82 AC.
    std::uint32_t u = win32::Cp1252ToUnicode(*p);
    if (u < 0x80) {
      out += static_cast<char>(u);
    } else if (u < 0x800) {
      out += static_cast<char>(0xC0 | (u >> 6));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return out;
}

// Builds the lock file name from user id, class and title, so every copy run by one user arrives
// at the same path. The class counts without regard to case, the title exactly as written.
std::string LockPath(const std::string& cls, const std::string& title) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  // An empty variable counts as unset. The user id in the name keeps users apart in the shared
  // fallback folder.
  std::string d = (dir && *dir) ? dir : "/tmp";
  auto clean = [](const std::string& s) {
    std::string r;
    for (unsigned char c : s) {
      // Cutting at 40 characters and replacing punctuation keeps the name a valid single path
      // component, but lets different titles look alike.
      if (r.size() >= 40) break;
      r += std::isalnum(c) ? static_cast<char>(c) : '_';
    }
    return r;
  };
  std::uint32_t h = 2166136261u;
  // A 32-bit FNV-1a hash over the uncut names tells such titles apart: "A B" and "A_B" both clean
  // to A_B but hash differently. The 0x01 byte marks where the class ends and the title begins.
  for (unsigned char c : Upper(cls.c_str()) + '\x01' + title) h = (h ^ c) * 16777619u;
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08x", h);
  return d + "/skelvane-" + std::to_string(getuid()) + "-" + clean(Upper(cls.c_str())) + "-" + clean(title) + "-" +
         hex + ".lock";
}

int OpenLock(const std::string& path) {
  // The file's existence means nothing, only the flock on it does, so the file may stay behind.
  // O_NOFOLLOW makes the open fail on a symbolic link, and O_CLOEXEC keeps a started program from
  // inheriting the lock.
  return open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

DWORD Now() { return GetTickCount(); }

// Appends to the queue without calling the window. The time stamp reads the clock, which moves a
// fake clock on by its millisStep.
void Post(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  MSG msg;
  msg.hwnd = w;
  msg.message = m;
  msg.wParam = wp;
  msg.lParam = lp;
  msg.time = Now();
  GetCursorPos(&msg.pt);
  S().queue.push_back(msg);
}

HWND FromSdlId(Uint32 id) {
  auto it = S().bySdlId.find(id);
  return it == S().bySdlId.end() ? nullptr : it->second;
}

// The oldest living window without a parent, as windows are kept in order of creation. It receives
// events that name no window.
HWND FirstTopLevel() {
  for (auto& p : S().windows)
    if (p->alive && !p->parent) return p.get();
  return nullptr;
}

WPARAM ModifierFlags() {
  // Buttons come from the tracked events, Shift and Ctrl from SDL's state at the moment of
  // translation.
  WPARAM f = S().mouseButtons;
  SDL_Keymod m = SDL_GetModState();
  if (m & KMOD_SHIFT) f |= MK_SHIFT;
  if (m & KMOD_CTRL) f |= MK_CONTROL;
  return f;
}

// Window pixels to logical client pixels.
void MapToClient(HWND w, int* x, int* y) {
  // Without a logical size the pixel coordinates are already client coordinates and stay as they
  // are.
  if (w->logicalW <= 0 || w->logicalH <= 0) return;
  int vx, vy, vw, vh;
  win32::LogicalViewport(w, &vx, &vy, &vw, &vh);
  // An empty viewport would mean a division by zero below. Points in the bars beside the picture
  // are clamped to its edge: with a 640x480 picture 1440 pixels wide at x 240, pixel 960 gives 320
  // and pixel 100 gives 0.
  if (vw <= 0 || vh <= 0) return;
  *x = std::clamp(static_cast<int>(std::floor((*x - vx) * double(w->logicalW) / vw)), 0, w->logicalW - 1);
  *y = std::clamp(static_cast<int>(std::floor((*y - vy) * double(w->logicalH) / vh)), 0, w->logicalH - 1);
}

// Reports the size GetClientRect gives. With a logical size set, that is the logical size, however
// large the real window has become.
void SendSize(HWND w, WPARAM kind) {
  RECT rc;
  GetClientRect(w, &rc);
  Post(w, WM_SIZE, kind, MAKELPARAM(static_cast<unsigned>(rc.right), static_cast<unsigned>(rc.bottom)));
}

void SetAppActive(HWND w, bool active) {
  // Repeated focus events of the same kind post nothing. CreateWindowExA sets the flag itself, so
  // the focus event that follows a new window is swallowed here.
  if (S().appActive == active) return;
  S().appActive = active;
  if (active) {
    Post(w, WM_ACTIVATEAPP, TRUE, 0);
    Post(w, WM_ACTIVATE, WA_ACTIVE, 0);
  } else {
    // Losing focus reverses the order of gaining it: the window is deactivated before the
    // application.
    Post(w, WM_ACTIVATE, WA_INACTIVE, 0);
    Post(w, WM_ACTIVATEAPP, FALSE, 0);
  }
}

void Translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      // A quit request becomes WM_CLOSE, so the program can still ask or refuse. It does not set
      // quitPending, and without a window it is dropped.
      if (HWND w = FirstTopLevel()) Post(w, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT: {
      HWND w = FromSdlId(e.window.windowID);
      if (!w) break;
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED: {
          bool pending = false;
          // At most one WM_PAINT waits per window, as on Windows. A burst of expose events would
          // otherwise cause as many repaints.
          for (auto& m : S().queue) pending |= (m.hwnd == w && m.message == WM_PAINT);
          if (!pending) Post(w, WM_PAINT, 0, 0);
          break;
        }
        case SDL_WINDOWEVENT_MINIMIZED: Post(w, WM_SIZE, SIZE_MINIMIZED, 0); break;
        case SDL_WINDOWEVENT_MAXIMIZED: SendSize(w, SIZE_MAXIMIZED); break;
        case SDL_WINDOWEVENT_RESTORED: SendSize(w, SIZE_RESTORED); break;
        case SDL_WINDOWEVENT_RESIZED:
          // SDL gives no event for the end of a drag, so each size or move step is followed by its
          // own WM_EXITSIZEMOVE.
          SendSize(w, SIZE_RESTORED);
          Post(w, WM_EXITSIZEMOVE, 0, 0);
          break;
        case SDL_WINDOWEVENT_MOVED: {
          Post(w, WM_MOVE, 0, MAKELPARAM(static_cast<unsigned>(e.window.data1), static_cast<unsigned>(e.window.data2)));
          Post(w, WM_EXITSIZEMOVE, 0, 0);
          break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED: SetAppActive(w, true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST: SetAppActive(w, false); break;
        case SDL_WINDOWEVENT_CLOSE: Post(w, WM_CLOSE, 0, 0); break;
        default: break;
      }
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      HWND w = FromSdlId(e.key.windowID);
      // Keys without a known window go to the first top-level window, whereas mouse events without
      // one are dropped.
      if (!w) w = FirstTopLevel();
      if (!w) break;
      int vk = win32::VirtualKeyFromSdl(e.key.keysym.sym, e.key.keysym.scancode);
      if (!vk) break;
      bool down = e.type == SDL_KEYDOWN;
      // Alt itself and F10 give WM_SYSKEY messages too. Testing vk matters on release of Alt, when
      // the modifier may already be gone.
      bool alt = (e.key.keysym.mod & KMOD_ALT) || vk == VK_MENU || vk == VK_F10;
      // Layout of lParam: repeat count 1 in the low word, the SDL scancode in bits 16 to 23, then
      // the flags below. Alt+F4 pressed, with scancode 0x3D, gives 0x203D0001.
      LPARAM lp = 1 | (static_cast<LPARAM>(e.key.keysym.scancode & 0xFF) << 16);
      // Bit 29 says Alt is held, so F10 alone is a system key without it. DefWindowProcA relies on
      // this bit for Alt+F4.
      if (alt && (e.key.keysym.mod & KMOD_ALT)) lp |= LPARAM(1) << 29;
      // Bit 30 says the key was down before, which holds for auto-repeat and for every release.
      // Bit 31 marks the release.
      if (!down || e.key.repeat) lp |= LPARAM(1) << 30;
      if (!down) lp |= LPARAM(1) << 31;
      UINT m = down ? (alt ? WM_SYSKEYDOWN : WM_KEYDOWN) : (alt ? WM_SYSKEYUP : WM_KEYUP);
      Post(w, m, static_cast<WPARAM>(vk), lp & 0xFFFFFFFF);
      break;
    }
    case SDL_MOUSEMOTION: {
      HWND w = FromSdlId(e.motion.windowID);
      if (!w) break;
      int x = e.motion.x, y = e.motion.y;
      MapToClient(w, &x, &y);
      // Sent ahead of the move so that the window proc can choose the cursor first; by default
      // DefWindowProcA sets the class cursor.
      Post(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
      Post(w, WM_MOUSEMOVE, ModifierFlags(), MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
      break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      HWND w = FromSdlId(e.button.windowID);
      if (!w) break;
      WPARAM flag;
      UINT downMsg, upMsg;
      switch (e.button.button) {
        case SDL_BUTTON_LEFT: flag = MK_LBUTTON; downMsg = WM_LBUTTONDOWN; upMsg = WM_LBUTTONUP; break;
        case SDL_BUTTON_RIGHT: flag = MK_RBUTTON; downMsg = WM_RBUTTONDOWN; upMsg = WM_RBUTTONUP; break;
        case SDL_BUTTON_MIDDLE: flag = MK_MBUTTON; downMsg = WM_MBUTTONDOWN; upMsg = WM_MBUTTONUP; break;
        // Further buttons have no message here, and returning leaves mouseButtons untouched.
        default: return;
      }
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      // Must come before ModifierFlags: a press then includes its own button in wParam and a
      // release no longer does.
      if (down) S().mouseButtons |= flag; else S().mouseButtons &= ~flag;
      int x = e.button.x, y = e.button.y;
      MapToClient(w, &x, &y);
      Post(w, down ? downMsg : upMsg, ModifierFlags(), MAKELPARAM(static_cast<unsigned>(x), static_cast<unsigned>(y)));
      break;
    }
    case SDL_MOUSEWHEEL: {
      HWND w = FromSdlId(e.wheel.windowID);
      if (!w) break;
      int mx, my;
      SDL_GetGlobalMouseState(&mx, &my);
      // One notch counts 120 in the high word. The cast to WORD keeps the sign as two's
      // complement: one notch back is -120, stored as 0xFF88.
      WPARAM wp = ModifierFlags() | (static_cast<WPARAM>(static_cast<WORD>(e.wheel.y * 120)) << 16);
      // The wheel message carries screen coordinates, unlike the move and button messages, so
      // MapToClient is not applied.
      Post(w, WM_MOUSEWHEEL, wp, MAKELPARAM(static_cast<unsigned>(mx), static_cast<unsigned>(my)));
      break;
    }
    default: break;
  }
}

void Pump() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) Translate(e);
}

// The one millisecond source for timers, message stamps and both tick functions. A fake clock
// steps after each reading: with millis 100 and millisStep 5, two calls give 100 and 105.
std::uint64_t Ms64() {
  if (auto* f = S().fakeClock) {
    DWORD m = f->millis;
    f->millis += f->millisStep;
    return m;
  }
  return SDL_GetTicks64();
}

// Turns timers that have fallen due into WM_TIMER messages. PeekMessageA calls it when no other
// message fits, which gives timers the lowest rank among queued messages.
void QueueDueTimers() {
  std::uint64_t now = Ms64();
  for (auto& t : S().timers) {
    if (now < t.due) continue;
    bool pending = false;
    // A tick still waiting is not doubled, so a slow program is not flooded.
    for (auto& m : S().queue) pending |= (m.message == WM_TIMER && m.hwnd == t.wnd && m.wParam == t.id);
    if (!pending) Post(t.wnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc));
    // Counted from now and not from the old due time, so missed ticks are not made up. With elapse
    // 100 and due 1000, a check at 1350 posts one message and sets 1450.
    t.due = now + t.elapse;
  }
}

// A null window accepts messages of all windows, and a range of 0 to 0 accepts all message
// numbers.
bool Matches(const MSG& m, HWND w, UINT lo, UINT hi) {
  if (w && m.hwnd != w) return false;
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

}  // namespace

// ---------------------------------------------------------------- windows

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || !*wc->lpszClassName || !wc->lpfnWndProc) return 0;
  std::string key = Upper(wc->lpszClassName);
  // A second registration under the same name in any case is refused and leaves the first as it
  // was.
  if (S().classes.count(key)) return 0;
  ClassEntry e;
  e.wc = *wc;
  e.name = wc->lpszClassName;
  e.menuName = wc->lpszMenuName ? wc->lpszMenuName : "";
  e.wc.lpszClassName = nullptr;
  e.wc.lpszMenuName = nullptr;
  S().classes[key] = e;
  return static_cast<ATOM>(0xC000 + S().classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  std::string key = Upper(className);
  // Refused while a living window uses the class. Destroyed windows remain in the list but do not
  // count.
  for (auto& p : S().windows)
    if (p->alive && Upper(p->className.c_str()) == key) return FALSE;
  return S().classes.erase(key) ? TRUE : FALSE;
}

// Creates the SDL window, enters it in the state, then sends WM_GETMINMAXINFO, WM_CREATE and
// WM_SIZE straight to the window proc before returning. The proc therefore runs before the caller
// has the handle. Null means an unknown class, no video, no SDL window, or a window ended by its
// own proc.
HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                     int width, int height, HWND parent, HMENU, HINSTANCE instance, LPVOID param) {
  auto it = S().classes.find(Upper(className));
  if (it == S().classes.end()) return nullptr;
  if (!EnsureVideo()) return nullptr;
  // SDL applies these attributes when it creates the window, so they have to be set before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

  Uint32 flags = (style & WS_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
  // WS_CAPTION consists of two bits, one of which is WS_BORDER, so only the full mask means a
  // title bar.
  if ((style & WS_CAPTION) != WS_CAPTION) flags |= SDL_WINDOW_BORDERLESS;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  int px = x == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : x;
  int py = y == CW_USEDEFAULT ? SDL_WINDOWPOS_UNDEFINED : y;
  int w = width == CW_USEDEFAULT || width <= 0 ? 640 : width;
  int h = height == CW_USEDEFAULT || height <= 0 ? 480 : height;
  std::string title = windowName ? windowName : "";
  SDL_Window* sdl = SDL_CreateWindow(Utf8(title.c_str()).c_str(), px, py, w, h, flags | SDL_WINDOW_OPENGL);
  if (!sdl) sdl = SDL_CreateWindow(Utf8(title.c_str()).c_str(), px, py, w, h, flags);  // no GL (dummy driver)
  if (!sdl) {
    std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
    return nullptr;
  }
  auto wnd = std::make_unique<HWND__>();
  wnd->sdl = sdl;
  wnd->className = it->second.name;
  wnd->title = title;
  wnd->proc = it->second.wc.lpfnWndProc;
  wnd->style = style;
  wnd->classCursor = it->second.wc.hCursor;
  wnd->parent = parent;
  HWND hw = wnd.get();
  // The window must be listed before the first SendMessageA below, which delivers nothing to a
  // handle that Alive does not find.
  S().windows.push_back(std::move(wnd));
  S().bySdlId[SDL_GetWindowID(sdl)] = hw;
  // Only top-level windows announce themselves to other copies. The lock belongs to the title at
  // creation and is held until the window is destroyed.
  if (!parent) {
    hw->lockFd = OpenLock(LockPath(hw->className, hw->title));
    if (hw->lockFd >= 0 && flock(hw->lockFd, LOCK_EX | LOCK_NB) != 0) {
      close(hw->lockFd);  // another running copy holds it; that copy stays the one FindWindowA sees
      hw->lockFd = -1;
    }
  }

  MINMAXINFO mmi{};
  SDL_DisplayMode dm;
  if (SDL_GetDesktopDisplayMode(0, &dm) == 0) {
    mmi.ptMaxSize = {dm.w, dm.h};
    mmi.ptMaxTrackSize = {dm.w, dm.h};
  }
  // Asked before WM_CREATE, with the desktop size filled in as a default. Of the answer only the
  // minimum tracking size is used.
  SendMessageA(hw, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (mmi.ptMinTrackSize.x > 0 || mmi.ptMinTrackSize.y > 0)
    SDL_SetWindowMinimumSize(sdl, std::max<LONG>(1, mmi.ptMinTrackSize.x), std::max<LONG>(1, mmi.ptMinTrackSize.y));

  // Width and height are the values chosen above, while x and y go through as the caller gave them
  // and may still be CW_USEDEFAULT.
  CREATESTRUCTA cs{param, instance, nullptr, parent, h, w, y, x, static_cast<LONG>(style),
                   windowName, className, 0};
  if (SendMessageA(hw, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    DestroyWindow(hw);
    return nullptr;
  }
  // The WM_CREATE handler may have destroyed the window without returning -1.
  if (!Alive(hw)) return nullptr;
  RECT rc;
  GetClientRect(hw, &rc);
  SendMessageA(hw, WM_SIZE, SIZE_RESTORED, MAKELPARAM(static_cast<unsigned>(rc.right), static_cast<unsigned>(rc.bottom)));
  // The first visible top-level window activates the application at once and synchronously.
  // Setting the flag first keeps the later focus event from announcing it again.
  if ((style & WS_VISIBLE) && !parent && !S().appActive) {
    S().appActive = true;
    SendMessageA(hw, WM_ACTIVATEAPP, TRUE, 0);
    SendMessageA(hw, WM_ACTIVATE, WA_ACTIVE, 0);
  }
  return hw;
}

BOOL DestroyWindow(HWND wnd) {
  if (!Alive(wnd)) return FALSE;
  // Sent while the window is still whole, so the handler can use it. The handler may also end the
  // window itself, hence the second check.
  SendMessageA(wnd, WM_DESTROY, 0, 0);
  if (!Alive(wnd)) return TRUE;
  wnd->alive = false;
  // Timers and waiting messages go with the window, so none of them is dispatched for it
  // afterwards.
  for (auto it = S().timers.begin(); it != S().timers.end();)
    it = (it->wnd == wnd) ? S().timers.erase(it) : it + 1;
  auto& q = S().queue;
  q.erase(std::remove_if(q.begin(), q.end(), [wnd](const MSG& m) { return m.hwnd == wnd; }), q.end());
  // The id has to be read while the SDL window still exists.
  S().bySdlId.erase(SDL_GetWindowID(wnd->sdl));
  SDL_DestroyWindow(wnd->sdl);
  wnd->sdl = nullptr;
  // Releasing the lock frees the name, so another copy's FindWindowA no longer reports this
  // window.
  if (wnd->lockFd >= 0) {
    flock(wnd->lockFd, LOCK_UN);
    close(wnd->lockFd);
    wnd->lockFd = -1;
  }
  return TRUE;
}

BOOL IsWindow(HWND wnd) { return Alive(wnd) ? TRUE : FALSE; }

namespace {

// The handle FindWindowA gives for a window that is not one of this process's own windows.
HWND Foreign() {
  HWND w = &S().foreignWindow;
  w->foreign = true;
  w->alive = false;
  return w;
}

}  // namespace

// Looks first among this process's own top-level windows, then asks the lock file whether another
// process holds the name. Its main use is telling whether another copy runs.
HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  std::string cls = Upper(className);
  for (auto& p : S().windows) {
    if (!p->alive || p->parent) continue;
    if (className && Upper(p->className.c_str()) != cls) continue;
    if (windowName && p->title != windowName) continue;
    return p.get();
  }
  // Null means any class or any title, but a lock path needs both, so such a search ends with this
  // process's windows.
  if (!className || !windowName) return nullptr;
  const std::string path = LockPath(className, windowName);
  // Claims are checked before the plain probe below, because flock treats a second open of the
  // file as a stranger even within one process. Our own lock would look like another copy's.
  for (auto& [id, claim] : S().claims) {
    if (claim.path != path) continue;
    // A hidden window of this process carries this name's lock, or waits for it.
    if (claim.caption == windowName) return Foreign();
    if (claim.fd >= 0) return nullptr;  // ours, under another caption: no other copy can hold it
    // The copy that held it may have ended: taking it now is the test, so that of two copies
    // checking at the same moment exactly one finds the name free.
    claim.fd = OpenLock(path);
    if (claim.fd < 0) return nullptr;
    // On success the descriptor stays in the claim, so this process now owns the name and nothing
    // else was found.
    if (flock(claim.fd, LOCK_EX | LOCK_NB) == 0) return nullptr;
    // errno is read before close, which may change it. Only EWOULDBLOCK proves a holder; other
    // errors count as not found.
    const bool held = errno == EWOULDBLOCK;
    close(claim.fd);
    claim.fd = -1;
    return held ? Foreign() : nullptr;
  }
  int fd = OpenLock(path);
  if (fd < 0) return nullptr;
  HWND found = nullptr;
  // Nothing here claims the name, so this is a mere probe: a refused lock means another holder,
  // and a granted one is given back at once.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) found = Foreign();
  } else {
    flock(fd, LOCK_UN);
  }
  close(fd);
  return found;
}

BOOL AdjustWindowRect(RECT* rect, DWORD, BOOL) {
  // The frame is drawn by the window manager outside the SDL window: no non-client area here.
  return rect ? TRUE : FALSE;
}

LONG GetWindowLongA(HWND wnd, int index) {
  // Only the style is supported, and it is the stored one. 0 also stands for a failure.
  if (!Alive(wnd) || index != GWL_STYLE) return 0;
  return static_cast<LONG>(wnd->style);
}

LONG SetWindowLongA(HWND wnd, int index, LONG value) {
  if (!Alive(wnd) || index != GWL_STYLE) return 0;
  DWORD old = wnd->style;
  DWORD style = static_cast<DWORD>(value);
  wnd->style = style;
  SDL_SetWindowBordered(wnd->sdl, (style & WS_CAPTION) == WS_CAPTION ? SDL_TRUE : SDL_FALSE);
  SDL_SetWindowResizable(wnd->sdl, (style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
  // Shown or hidden only when the bit changes, so changing the frame alone does not touch
  // visibility. The return value is the former style.
  if ((style & WS_VISIBLE) && !(old & WS_VISIBLE)) SDL_ShowWindow(wnd->sdl);
  if (!(style & WS_VISIBLE) && (old & WS_VISIBLE)) SDL_HideWindow(wnd->sdl);
  return static_cast<LONG>(old);
}

BOOL SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  if (!Alive(wnd)) return FALSE;
  bool fullscreen = SDL_GetWindowFlags(wnd->sdl) & SDL_WINDOW_FULLSCREEN;
  if (!(flags & SWP_NOZORDER)) {
    if (insertAfter == HWND_TOPMOST) SDL_SetWindowAlwaysOnTop(wnd->sdl, SDL_TRUE);
    else if (insertAfter == HWND_NOTOPMOST) SDL_SetWindowAlwaysOnTop(wnd->sdl, SDL_FALSE);
  }
  // A full-screen window keeps its size and place, but the order and show flags still work.
  if (!fullscreen) {
    if (!(flags & SWP_NOSIZE)) SDL_SetWindowSize(wnd->sdl, std::max(1, cx), std::max(1, cy));
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(wnd->sdl, x, y);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(wnd, SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(wnd, SW_HIDE);
  return TRUE;
}

BOOL ShowWindow(HWND wnd, int cmd) {
  if (!Alive(wnd)) return FALSE;
  // The result tells whether the window was visible before, not whether the call succeeded. The
  // WS_VISIBLE bit is the record of this, so each case that shows or hides must update it.
  BOOL wasVisible = (wnd->style & WS_VISIBLE) ? TRUE : FALSE;
  switch (cmd) {
    case SW_HIDE:
      SDL_HideWindow(wnd->sdl);
      wnd->style &= ~WS_VISIBLE;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      SDL_MinimizeWindow(wnd->sdl);
      break;
    case SW_MAXIMIZE:
      SDL_ShowWindow(wnd->sdl);
      SDL_MaximizeWindow(wnd->sdl);
      wnd->style |= WS_VISIBLE;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      SDL_ShowWindow(wnd->sdl);
      SDL_RestoreWindow(wnd->sdl);
      wnd->style |= WS_VISIBLE;
      break;
    default:
      SDL_ShowWindow(wnd->sdl);
      wnd->style |= WS_VISIBLE;
      break;
  }
  return wasVisible;
}

BOOL IsIconic(HWND wnd) {
  if (!Alive(wnd)) return FALSE;
  // Asked of SDL and not of the stored style, since the user can minimise the window through the
  // window manager.
  return (SDL_GetWindowFlags(wnd->sdl) & SDL_WINDOW_MINIMIZED) ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND wnd, RECT* rect) {
  if (!Alive(wnd) || !rect) return FALSE;
  int x, y, w, h;
  SDL_GetWindowPosition(wnd->sdl, &x, &y);
  // Real pixels without the frame, even when a logical client size is set. GetClientRect gives the
  // logical size in that case.
  SDL_GetWindowSize(wnd->sdl, &w, &h);
  *rect = {x, y, x + w, y + h};
  return TRUE;
}

BOOL GetClientRect(HWND wnd, RECT* rect) {
  if (!Alive(wnd) || !rect) return FALSE;
  if (wnd->logicalW > 0 && wnd->logicalH > 0) {
    *rect = {0, 0, wnd->logicalW, wnd->logicalH};
    return TRUE;
  }
  int w, h;
  SDL_GetWindowSize(wnd->sdl, &w, &h);
  *rect = {0, 0, w, h};
  return TRUE;
}

BOOL ClientToScreen(HWND wnd, POINT* pt) {
  if (!Alive(wnd) || !pt) return FALSE;
  int x, y;
  SDL_GetWindowPosition(wnd->sdl, &x, &y);
  if (wnd->logicalW > 0 && wnd->logicalH > 0) {
    int vx, vy, vw, vh;
    // The reverse of MapToClient: scale into the viewport, add its offset, then the window
    // position. In a viewport 1440 wide at x 240 for 640 logical columns, x 320 gives 960, and
    // 1060 with the window at x 100.
    win32::LogicalViewport(wnd, &vx, &vy, &vw, &vh);
    pt->x = vx + static_cast<LONG>(pt->x * double(vw) / wnd->logicalW);
    pt->y = vy + static_cast<LONG>(pt->y * double(vh) / wnd->logicalH);
  }
  pt->x += x;
  pt->y += y;
  return TRUE;
}

BOOL SetWindowTextA(HWND wnd, LPCSTR text) {
  if (!Alive(wnd)) return FALSE;
  // The lock keeps the title from creation. Searches in this process see the new title, other
  // processes go on seeing the old one.
  wnd->title = text ? text : "";
  SDL_SetWindowTitle(wnd->sdl, Utf8(wnd->title.c_str()).c_str());
  return TRUE;
}

HWND GetActiveWindow() { return S().appActive ? FirstTopLevel() : nullptr; }

LRESULT DefWindowProcA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CLOSE:
      // A program that wants to ask before closing must handle WM_CLOSE itself and not pass it on.
      DestroyWindow(wnd);
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(static_cast<std::uintptr_t>(lParam)) == HTCLIENT && Alive(wnd)) {
        SetCursor(wnd->classCursor);
        return TRUE;
      }
      return FALSE;
    case WM_SYSKEYDOWN:
      // Alt+F4 travels as WM_SYSCOMMAND and then WM_CLOSE, each through the window's own proc, so
      // the program can catch it at either step.
      if (wParam == VK_F4 && (lParam & (LPARAM(1) << 29))) SendMessageA(wnd, WM_SYSCOMMAND, SC_CLOSE, 0);
      return 0;
    case WM_SYSCOMMAND:
      // Windows uses the low four bits of the command internally, so they are masked off before
      // comparing.
      switch (wParam & 0xFFF0) {
        case SC_CLOSE: SendMessageA(wnd, WM_CLOSE, 0, 0); break;
        case SC_MINIMIZE: ShowWindow(wnd, SW_MINIMIZE); break;
        case SC_MAXIMIZE: ShowWindow(wnd, SW_MAXIMIZE); break;
        case SC_RESTORE: ShowWindow(wnd, SW_RESTORE); break;
        default: break;  // moving, sizing and the key menu belong to the window manager here
      }
      return 0;
    default:
      return 0;
  }
}

HICON LoadIconA(HINSTANCE, LPCSTR name) {
  // Only the stock application icon exists; there are no icon resources in the program file.
  if (name == IDI_APPLICATION) return &S().appIcon;
  return nullptr;
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR name) {
  if (instance || name != IDC_ARROW) return nullptr;
  if (!EnsureVideo()) return nullptr;
  // Created once and shared by all callers. It needs running video, hence the check before.
  if (!S().arrow.cursor) S().arrow.cursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
  return S().arrow.cursor ? &S().arrow : nullptr;
}

HMODULE GetModuleHandleA(LPCSTR name) { return name ? nullptr : &S().module; }

// ---------------------------------------------------------------- messages

BOOL PeekMessageA(MSG* msg, HWND wnd, UINT lo, UINT hi, UINT remove) {
  // SDL events are translated first, then the queue is searched, then due timers, and last the
  // pending quit. With a range given, messages outside it stay queued in their order.
  Pump();
  auto& q = S().queue;
  auto find = [&]() {
    return std::find_if(q.begin(), q.end(), [&](const MSG& m) { return Matches(m, wnd, lo, hi); });
  };
  auto it = find();
  if (it == q.end()) {
    QueueDueTimers();
    // Searched again because posting a timer message invalidates the earlier iterator.
    it = find();
  }
  if (it != q.end()) {
    *msg = *it;
    if (remove & PM_REMOVE) q.erase(it);
    return TRUE;
  }
  // WM_QUIT comes after every matching message and ignores the window filter. Without PM_REMOVE it
  // stays pending.
  if (S().quitPending && (lo == 0 && hi == 0 ? true : (WM_QUIT >= lo && WM_QUIT <= hi))) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(S().quitCode);
    msg->time = Now();
    if (remove & PM_REMOVE) S().quitPending = false;
    return TRUE;
  }
  return FALSE;
}

// Waits until a matching message comes and removes it. FALSE ends the usual message loop.
BOOL GetMessageA(MSG* msg, HWND wnd, UINT lo, UINT hi) {
  for (;;) {
    if (PeekMessageA(msg, wnd, lo, hi, PM_REMOVE)) return msg->message == WM_QUIT ? FALSE : TRUE;
    // No wait lasts longer than 250 ms, and a timer due sooner shortens it: due in 40 ms gives 40,
    // already due gives 0.
    int wait = 250;
    std::uint64_t now = Ms64();
    for (auto& t : S().timers)
      wait = std::min<int>(wait, t.due > now ? static_cast<int>(t.due - now) : 0);
    // With no timers and no video nothing could ever arrive under a test clock, so the call
    // returns FALSE and does not wait for ever.
    if (S().fakeClock) {
      // A frozen test clock would never let a timer fall due: advance it to the next one.
      if (!S().timers.empty()) S().fakeClock->millis += static_cast<DWORD>(std::max(wait, 0));
      else if (!SDL_WasInit(SDL_INIT_VIDEO)) return FALSE;
    }
    // With a null event SDL leaves what arrived in its queue, where the next Pump finds it.
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_WaitEventTimeout(nullptr, std::max(wait, 1));
    else SDL_Delay(static_cast<Uint32>(std::max(wait, 1)));
  }
}

BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  int vk = static_cast<int>(msg->wParam);
  SDL_Keymod mod = SDL_GetModState();
  bool shift = mod & KMOD_SHIFT, caps = mod & KMOD_CAPS;
  int ch = 0;
  // Shift and Caps Lock cancel each other. Virtual key 65 gives 'A' with just one of them and 65 +
  // 32 = 97, 'a', with both or neither.
  if (vk >= 'A' && vk <= 'Z') ch = (shift != caps) ? vk : vk + 32;
  else if (vk >= '0' && vk <= '9' && !shift) ch = vk;
  else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_ESCAPE || vk == VK_TAB) ch = vk;
  if (!ch) return FALSE;
  MSG m = *msg;
  m.message = WM_CHAR;
  m.wParam = static_cast<WPARAM>(ch);
  // Put at the front so that the character follows its key press directly, ahead of keys already
  // waiting.
  S().queue.push_front(m);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A timer with a callback bypasses the window proc, which also makes timers without a window
  // work.
  if (msg->message == WM_TIMER && msg->lParam) {
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, Now());
    return 0;
  }
  if (!Alive(msg->hwnd)) return 0;
  return msg->hwnd->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A message without a window is accepted and can be read from the queue, but DispatchMessageA
  // delivers it nowhere.
  if (wnd && !Alive(wnd)) return FALSE;
  Post(wnd, msg, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND wnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!Alive(wnd)) return 0;
  // Calls the proc directly and returns its answer, overtaking everything in the queue.
  return wnd->proc(wnd, msg, wParam, lParam);
}

void PostQuitMessage(int exitCode) {
  S().quitPending = true;
  S().quitCode = exitCode;
}

// ---------------------------------------------------------------- timers

UINT_PTR SetTimer(HWND wnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  if (wnd && !Alive(wnd)) return 0;
  // Shorter intervals are raised to 10 ms, so an interval of 0 does not fire at every check.
  UINT elapse = std::max<UINT>(elapseMs, 10);
  for (auto& t : S().timers) {
    // Setting the same id on the same window again restarts that timer with the new interval and
    // callback.
    if (wnd && t.wnd == wnd && t.id == id) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = Ms64() + elapse;
      return id;
    }
  }
  // Without a window the caller's id is ignored and a new one is made. The caller needs the
  // returned id for KillTimer.
  if (!wnd) id = 0x7000 + S().nextTimerId++;
  S().timers.push_back({wnd, id, elapse, proc, Ms64() + elapse});
  // 0 would mean failure, so a window timer with id 0 reports 1.
  return wnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND wnd, UINT_PTR id) {
  auto& ts = S().timers;
  for (auto it = ts.begin(); it != ts.end(); ++it) {
    if (it->wnd == wnd && it->id == id) {
      ts.erase(it);
      // A tick already queued is removed as well, so none arrives after the timer is stopped.
      auto& q = S().queue;
      q.erase(std::remove_if(q.begin(), q.end(),
                             [&](const MSG& m) { return m.message == WM_TIMER && m.hwnd == wnd && m.wParam == id; }),
              q.end());
      return TRUE;
    }
  }
  return FALSE;
}

// ---------------------------------------------------------------- clocks

DWORD GetTickCount() { return static_cast<DWORD>(Ms64()); }
// Reads the same clock as GetTickCount. The cut to 32 bits makes both wrap after about 49.7 days.
DWORD timeGetTime() { return static_cast<DWORD>(Ms64()); }

BOOL QueryPerformanceCounter(std::int64_t* count) {
  if (!count) return FALSE;
  if (auto* f = S().fakeClock) {
    // A fake clock with frequency 0 plays a machine without a performance counter.
    if (!f->frequency) return FALSE;
    *count = f->counter;
    f->counter += f->counterStep;
    return TRUE;
  }
  *count = static_cast<std::int64_t>(SDL_GetPerformanceCounter());
  return TRUE;
}

BOOL QueryPerformanceFrequency(std::int64_t* frequency) {
  if (!frequency) return FALSE;
  if (auto* f = S().fakeClock) {
    *frequency = f->frequency;
    return f->frequency ? TRUE : FALSE;
  }
  *frequency = static_cast<std::int64_t>(SDL_GetPerformanceFrequency());
  return *frequency ? TRUE : FALSE;
}

void Sleep(DWORD ms) {
  if (S().fakeClock) {
    // Moves the test clock on without waiting, so tests run at full speed.
    win32::SleepMicroseconds(static_cast<std::int64_t>(ms) * 1000);
    return;
  }
  SDL_Delay(ms);
}

// ---------------------------------------------------------------- cursor, keys, sound, box

namespace {
void ApplyCursor() {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  // Both conditions must hold: a counter of 0 or more and a cursor that is not null.
  bool visible = S().cursorCount >= 0 && !S().cursorHidden;
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}
}  // namespace

int ShowCursor(BOOL show) {
  // Calls add up: after two hides the counter is -2, and two shows are needed before the pointer
  // returns.
  S().cursorCount += show ? 1 : -1;
  ApplyCursor();
  return S().cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor) {
  HCURSOR old = S().cursor;
  S().cursor = cursor;
  // Null hides the pointer but leaves the ShowCursor counter alone, so setting a cursor again
  // restores what the counter says.
  S().cursorHidden = cursor == nullptr;
  if (cursor && cursor->cursor) SDL_SetCursor(cursor->cursor);
  ApplyCursor();
  return old;
}

BOOL GetCursorPos(POINT* pt) {
  if (!pt) return FALSE;
  // Video is not started just for this: Post asks for the position with every message, even in a
  // program without a display.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    *pt = {0, 0};
    return FALSE;
  }
  int x, y;
  SDL_GetGlobalMouseState(&x, &y);
  *pt = {x, y};
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  if (!EnsureVideo()) return FALSE;
  return SDL_WarpMouseGlobal(x, y) == 0 ? TRUE : FALSE;
}

SHORT GetKeyState(int vk) {
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return 0;
  bool down = false, toggled = false;
  SDL_Keymod mod = SDL_GetModState();
  Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
  switch (vk) {
    case VK_SHIFT: down = mod & KMOD_SHIFT; break;
    case VK_CONTROL: down = mod & KMOD_CTRL; break;
    case VK_MENU: down = mod & KMOD_ALT; break;
    case VK_LSHIFT: down = mod & KMOD_LSHIFT; break;
    case VK_RSHIFT: down = mod & KMOD_RSHIFT; break;
    case VK_LCONTROL: down = mod & KMOD_LCTRL; break;
    case VK_RCONTROL: down = mod & KMOD_RCTRL; break;
    case VK_LBUTTON: down = buttons & SDL_BUTTON(SDL_BUTTON_LEFT); break;
    case VK_RBUTTON: down = buttons & SDL_BUTTON(SDL_BUTTON_RIGHT); break;
    case VK_MBUTTON: down = buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE); break;
    // VirtualKeyFromSdl has no inverse and several keys can share one code, so every held key is
    // translated and compared.
    default: {
      int n = 0;
      const Uint8* keys = SDL_GetKeyboardState(&n);
      for (int sc = 0; sc < n; ++sc) {
        if (!keys[sc]) continue;
        auto scan = static_cast<SDL_Scancode>(sc);
        if (win32::VirtualKeyFromSdl(SDL_GetKeyFromScancode(scan), sc) == vk) down = true;
      }
      break;
    }
  }
  if (vk == VK_CAPITAL) toggled = mod & KMOD_CAPS;
  if (vk == VK_NUMLOCK) toggled = mod & KMOD_NUM;
  // Bit 15 makes the result negative while the key is down, and bit 0 carries the Caps Lock or Num
  // Lock state.
  return static_cast<SHORT>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

BOOL MessageBeep(UINT) {
  // A short soft tone on the default audio device.
  if (!SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return FALSE;
  if (!S().beepDevice) {
    SDL_AudioSpec want{}, have{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 512;
    // Allowing no format changes makes SDL convert if needed, so the tone can be built in the
    // wanted format. The device stays open for later beeps.
    S().beepDevice = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!S().beepDevice) return FALSE;
    // SDL opens audio devices paused, so queued sound would stay silent without this.
    SDL_PauseAudioDevice(S().beepDevice, 0);
  }
  // 22050 * 15 / 100 gives 3307 samples, about 0.15 seconds. The 880 Hz sine fades linearly to
  // nothing, which avoids a click at its end.
  std::vector<Sint16> tone(22050 * 15 / 100);
  for (size_t i = 0; i < tone.size(); ++i) {
    double env = 1.0 - double(i) / tone.size();
    tone[i] = static_cast<Sint16>(std::sin(i * 2 * M_PI * 880 / 22050) * 6000 * env);
  }
  return SDL_QueueAudio(S().beepDevice, tone.data(), static_cast<Uint32>(tone.size() * 2)) == 0 ? TRUE : FALSE;
}

namespace {

// While a box is up the program writes nothing, so an end signal may end it at once. (SDL's own
// handler only queues a quit event, which the box's own loop never reads.)
void EndAtOnce(int sig) {
  // With the default action restored, the raised signal ends the process, and the parent sees the
  // signal as the cause.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

// SDL may show the box from a process of its own, forked for it: that process ends with the
// program (a box must not outlive it).
volatile sig_atomic_t BoxUp = 0;
pid_t BoxOwner = 0;
void BoxProcessFollowsProgram() {
  // The handler runs in the child of every fork once registered, so forks made while no box is up
  // must be left alone.
  if (!BoxUp) return;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != BoxOwner) ::_exit(0);  // the program ended before the line above
}

// The end signals end the program at once for the life of this object.
class TEndSignalsAtOnce {
 public:
  TEndSignalsAtOnce() {
    // Registered once for the whole run, since a fork handler cannot be removed again. BoxUp
    // decides whether it acts.
    static const bool watched = ::pthread_atfork(nullptr, nullptr, BoxProcessFollowsProgram) == 0;
    (void)watched;
    BoxOwner = ::getpid();
    BoxUp = 1;
    struct sigaction now {};
    now.sa_handler = EndAtOnce;
    sigemptyset(&now.sa_mask);
    // The previous handlers are saved here and put back by the destructor.
    sigaction(SIGTERM, &now, &term_);
    sigaction(SIGINT, &now, &int_);
  }
  ~TEndSignalsAtOnce() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &int_, nullptr);
    BoxUp = 0;
  }
  // A copy would restore the old handlers when it ends, while the box might still be up.
  TEndSignalsAtOnce(const TEndSignalsAtOnce&) = delete;
  TEndSignalsAtOnce& operator=(const TEndSignalsAtOnce&) = delete;

 private:
  struct sigaction term_ {}, int_ {};
};

// True when an end signal came before the box: SDL holds it as a quit event to be read.
bool QuitWaiting() {
  if (!SDL_WasInit(SDL_INIT_EVENTS)) return false;
  // SDL turns a caught signal into its quit event while pumping. The check that follows leaves the
  // event in the queue.
  SDL_PumpEvents();
  return SDL_HasEvent(SDL_QUIT) == SDL_TRUE;
}

}  // namespace

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  // Must stand before the QuitWaiting check: a signal before this line shows up as a quit event
  // there, and one after it ends the program, so none is lost between.
  TEndSignalsAtOnce endAtOnce;
  // Held in locals because the box data below points into them until the box closes.
  std::string t = Utf8(text), c = Utf8(caption ? caption : "Error");
  SDL_MessageBoxData box{};
  switch (type & 0xF0) {
    case MB_ICONERROR: box.flags = SDL_MESSAGEBOX_ERROR; break;
    case MB_ICONWARNING: box.flags = SDL_MESSAGEBOX_WARNING; break;
    default: box.flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
  // The last button always answers Escape, and its id is also the result when the box is passed
  // over or closed without a choice: IDCANCEL, IDNO, or IDOK for a single button.
  SDL_MessageBoxButtonData buttons[2];
  int count = 1;
  switch (type & 0x0F) {
    case MB_OKCANCEL:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"};
      buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"};
      count = 2;
      break;
    case MB_YESNO:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"};
      buttons[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"};
      count = 2;
      break;
    default:
      buttons[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"};
      break;
  }
  box.window = Alive(owner) ? owner->sdl : nullptr;
  box.title = c.c_str();
  box.message = t.c_str();
  box.numbuttons = count;
  box.buttons = buttons;
  // The program is ending: the box is passed over as if it had been dismissed, and the quit
  // event stays for the program's loop.
  if (QuitWaiting()) return buttons[count - 1].buttonid;
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    // No way to show it (no display): the text still reaches the user on standard error.
    std::fprintf(stderr, "%s: %s\n", c.c_str(), t.c_str());
    // 0 matches no button id, so the caller can tell that no box was shown.
    return 0;
  }
  // SDL reports -1 when the box was closed without pressing a button.
  return pressed < 0 ? buttons[count - 1].buttonid : pressed;
}

// ---------------------------------------------------------------- layer helpers

namespace win32 {

SDL_Window* SdlWindow(HWND wnd) { return Alive(wnd) ? wnd->sdl : nullptr; }

void SetLogicalClientSize(HWND wnd, int width, int height) {
  if (!Alive(wnd)) return;
  // One value of 0 or less clears both, which returns the window to real pixels. No WM_SIZE is
  // sent for the change.
  wnd->logicalW = width > 0 && height > 0 ? width : 0;
  wnd->logicalH = width > 0 && height > 0 ? height : 0;
}

void LogicalViewport(HWND wnd, int* x, int* y, int* w, int* h) {
  *x = *y = *w = *h = 0;
  if (!Alive(wnd)) return;
  int W, H;
  SDL_GetWindowSize(wnd->sdl, &W, &H);
  if (wnd->logicalW <= 0 || wnd->logicalH <= 0) {
    *w = W;
    *h = H;
    return;
  }
  // The smaller ratio lets the whole picture fit, and the rest becomes equal bars. For 640x480 in
  // 1920x1080 the ratios are 3 and 2.25, so the viewport is 1440x1080 at x 240, y 0.
  double s = std::min(double(W) / wnd->logicalW, double(H) / wnd->logicalH);
  *w = static_cast<int>(std::lround(wnd->logicalW * s));
  *h = static_cast<int>(std::lround(wnd->logicalH * s));
  *x = (W - *w) / 2;
  *y = (H - *h) / 2;
}

std::string Utf8FromCp1252(const char* cp1252) { return Utf8(cp1252); }

std::uint32_t Cp1252ToUnicode(unsigned char c) {
  static const std::uint16_t high[32] = {
      0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
      0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
      0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
  // Outside 0x80 to 0x9F, CP1252 and Unicode agree, so the byte is its own code point. Bytes
  // without a character give U+FFFD.
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

// The clock is not owned and must outlive its use here. Null returns to the real clocks.
void SetFakeClock(FakeClock* clock) { S().fakeClock = clock; }

void SleepMicroseconds(std::int64_t micros) {
  if (micros <= 0) return;
  if (auto* f = S().fakeClock) {
    // The millisecond clock moves on by the whole milliseconds passed since the first sleep.
    const std::int64_t before = f->sleptMicros;
    f->sleptMicros += micros;
    // Works on the running total so that fractions are not lost: three sleeps of 400 microseconds
    // total 400, 800 and 1200 and add 0, 0 and 1 millisecond.
    f->millis += static_cast<DWORD>(f->sleptMicros / 1000 - before / 1000);
    f->counter += micros * f->frequency / 1000000;
    return;
  }
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

// Goes by the symbol the keyboard layout gives, not the key's position. Left and right modifiers
// fall together, and 0 means no virtual key, for which Translate posts nothing.
int VirtualKeyFromSdl(int key, int scancode) {
  if (key >= 'a' && key <= 'z') return key - 32;
  if (key >= '0' && key <= '9') return key;
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL: case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT: case SDLK_RALT: return VK_MENU;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
    case SDLK_KP_PLUS: return VK_ADD;
    case SDLK_KP_MINUS: return VK_SUBTRACT;
    case SDLK_KP_PERIOD: return VK_DECIMAL;
    case SDLK_KP_DIVIDE: return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR: return VK_NUMLOCK;
    case SDLK_SCROLLLOCK: return VK_SCROLL;
    // The keys that carry the umlauts on a German keyboard, and their US-layout twins.
    case 0xFC: case SDLK_SEMICOLON: return VK_OEM_1;     // U with diaeresis
    case 0xF6: case SDLK_BACKQUOTE: return VK_OEM_3;     // O with diaeresis
    case 0xE4: case SDLK_QUOTE: return VK_OEM_7;         // A with diaeresis
    case 0xDF: case SDLK_LEFTBRACKET: return VK_OEM_4;   // sharp s
    case SDLK_PLUS: case SDLK_EQUALS: return VK_OEM_PLUS;
    case SDLK_COMMA: return VK_OEM_COMMA;
    case SDLK_MINUS: return VK_OEM_MINUS;
    case SDLK_PERIOD: return VK_OEM_PERIOD;
    case SDLK_HASH: case SDLK_SLASH: return VK_OEM_2;
    case SDLK_CARET: case SDLK_BACKSLASH: return VK_OEM_5;
    case SDLK_RIGHTBRACKET: return VK_OEM_6;
    case SDLK_LESS: return VK_OEM_102;
    default: break;
  }
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (key - SDLK_KP_1);
  // SDL numbers keypad 0 after keypad 9, so it lies outside the range above.
  if (key == SDLK_KP_0) return VK_NUMPAD0;
  (void)scancode;
  return 0;
}

}  // namespace win32

namespace win32 {

// Reserves a name for a process whose window is hidden or not yet made. An id comes back even when
// another copy holds the lock; the claim then waits with fd -1, and FindWindowA tries again.
int ClaimWindowName(const char* className, const char* title) {
  State::NameClaim claim;
  claim.className = className ? className : "";
  claim.caption = title ? title : "";
  claim.path = LockPath(claim.className, claim.caption);
  claim.fd = OpenLock(claim.path);
  if (claim.fd >= 0 && flock(claim.fd, LOCK_EX | LOCK_NB) != 0) {
    close(claim.fd);  // another copy holds it
    claim.fd = -1;
  }
  const int id = S().nextClaim++;
  S().claims.emplace(id, std::move(claim));
  return id;
}

void SetClaimCaption(int claim, const char* caption) {
  auto it = S().claims.find(claim);
  // Changes only what FindWindowA compares. The lock path stays that of the claimed title, and an
  // unknown claim is ignored.
  if (it != S().claims.end()) it->second.caption = caption ? caption : "";
}

void ReleaseWindowName(int claim) {
  auto it = S().claims.find(claim);
  // An unknown or already released claim does nothing, so releasing twice has no effect.
  if (it == S().claims.end()) return;
  if (it->second.fd >= 0) {
    flock(it->second.fd, LOCK_UN);
    close(it->second.fd);
  }
  S().claims.erase(it);
}

}  // namespace win32
