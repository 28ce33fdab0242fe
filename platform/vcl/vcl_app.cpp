#include "platform/vcl/vcl_app.h"

#include <SDL.h>

#include "platform/win32/win32.h"

TApplication* Application = nullptr;

TApplication::TApplication(int argc, char** argv, const std::string& title) : title_(title) {
  for (int i = 0; i < argc; ++i) args_.emplace_back(argv[i] ? argv[i] : "");
  if (args_.empty()) args_.emplace_back("");
}

TApplication::~TApplication() {
  if (initialized_) win32::ReleaseWindowName(claim_);
}

bool TApplication::Initialize() {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("cannot start the windowing system: ") + SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to a driver that shows nothing: the game would run unseen.
  // Only a driver asked for by name (SDL_VIDEODRIVER, as the headless tests do) may show nothing.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = SDL_getenv("SDL_VIDEODRIVER");
  const bool shows = driver && SDL_strcmp(driver, "offscreen") != 0 && SDL_strcmp(driver, "dummy") != 0;
  if (!shows && !(asked && driver && SDL_strcasecmp(asked, driver) == 0)) {
    const char* display = SDL_getenv("DISPLAY");
    error_ = std::string("cannot start the windowing system: no display can be reached (DISPLAY=") +
             (display ? display : "") + ")";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  initialized_ = true;
  // The hidden application window is only its claim on the lock of its name: another copy that
  // already holds it keeps it.
  claim_ = win32::ClaimWindowName(ClassName().c_str(), title_.c_str());
  return true;
}

void TApplication::SetTitle(const std::string& title) {
  if (title == title_) return;
  title_ = title;
  if (initialized_) win32::SetClaimCaption(claim_, title_.c_str());
}

void TApplication::Terminate() {
  terminated_ = true;
  PostQuitMessage(0);
}

std::string TApplication::ParamStr(int i) const {
  return i >= 0 && i < static_cast<int>(args_.size()) ? args_[static_cast<size_t>(i)] : std::string();
}
