// A small tool window whose controls are drawn with Dear ImGui, over SDL2 and OpenGL 2: its own
// SDL window, GL context and ImGui context, and a loop that the caller runs one frame at a time.
//
//   TDialogWindow w;
//   if (!w.Open(...)) ...;
//   while (running && w.BeginFrame()) { ImGui::Button(...); ...; w.EndFrame(); }
//   w.Close();
//
// Between BeginFrame and EndFrame one ImGui window covers the whole client area without any
// decoration of its own; ImGui::SetCursorPos places a control at client pixels. Texts given to
// ImGui are UTF-8 (win32::Utf8FromCp1252 turns the program's texts into it).
#pragma once
#include <SDL.h>
#include <imgui.h>

#include <string>
#include <vector>

namespace dialog {

struct TDialogLook {
  float FontPixels = 12.0f;  // DejaVu Sans at this pixel height
  float FramePaddingX = 4.0f, FramePaddingY = 2.0f;
  float ItemSpacingY = 3.0f;
};

class TDialogWindow {
 public:
  TDialogWindow() = default;
  TDialogWindow(const TDialogWindow&) = delete;
  TDialogWindow& operator=(const TDialogWindow&) = delete;
  ~TDialogWindow() { Close(); }

  // Opens the window with the client area width x height at x, y on the screen, caption in
  // Windows-1252. False, with the reason in Error(), when no window with OpenGL can be had.
  bool Open(const char* captionCp1252, int x, int y, int width, int height, const TDialogLook& look = {});
  // Waits briefly for input, hands it to ImGui and starts a frame; false when the window was
  // asked to close (its close button, or the program was asked to quit).
  bool BeginFrame();
  // Draws the frame into the window and shows it.
  void EndFrame();
  // Ends ImGui, the GL context and the window. Input that arrived for other windows meanwhile
  // goes back into SDL's queue, so that their own message loop still sees it.
  void Close();

  bool IsOpen() const { return window_ != nullptr; }
  const std::string& Error() const { return error_; }
  Uint32 WindowId() const { return windowId_; }

 private:
  void Route(const SDL_Event& e);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  ImGuiContext* imgui_ = nullptr;
  Uint32 windowId_ = 0;
  int width_ = 0, height_ = 0;
  bool closeAsked_ = false;
  bool ownCloseAsked_ = false;  // our own close button; the quit SDL sends after it is ours too
  std::vector<SDL_Event> others_;
  // What was current before Open, restored by Close.
  SDL_Window* previousWindow_ = nullptr;
  SDL_GLContext previousContext_ = nullptr;
  ImGuiContext* previousImgui_ = nullptr;
  std::string previousClickThrough_;
  bool hadClickThrough_ = false;
  std::string error_;
};

}  // namespace dialog
