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
