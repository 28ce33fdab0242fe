// The tool window: SDL2 window and OpenGL 2 context, Dear ImGui with its SDL2 and OpenGL 2
// back ends (both shipped in Debian's imgui library), DejaVu Sans as the font.
#include "platform/dialog/dialog_window.h"

#include <SDL_opengl.h>
#include <backends/imgui_impl_opengl2.h>
#include <backends/imgui_impl_sdl.h>

#include <cstdio>

#include "platform/win32/win32.h"

namespace dialog {

namespace {

const char* const kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Every character Windows-1252 has, so that any text of the program can be shown.
const ImWchar kCp1252Ranges[] = {0x0020, 0x00FF, 0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x0178, 0x017D, 0x017E,
                                 0x0192, 0x0192, 0x02C6, 0x02C6, 0x02DC, 0x02DC, 0x2013, 0x2014, 0x2018, 0x201A,
                                 0x201C, 0x201E, 0x2020, 0x2022, 0x2026, 0x2026, 0x2030, 0x2030, 0x2039, 0x203A,
                                 0x20AC, 0x20AC, 0x2122, 0x2122, 0};

// Idle frames: the window redraws at most this often while no input comes.
constexpr Uint32 kFrameWaitMs = 16;

bool FileExists(const char* path) {
  if (std::FILE* f = std::fopen(path, "rb")) {
    std::fclose(f);
    return true;
  }
  return false;
}

// The window an event belongs to; 0 for events of no window.
Uint32 EventWindow(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
  }
}

void SetLook(const TDialogLook& look) {
  ImGui::StyleColorsLight();
  ImGuiStyle& s = ImGui::GetStyle();
  s.WindowPadding = ImVec2(2, 2);  // popups of the combo boxes; the window places its controls itself
  s.WindowRounding = 0;
  s.WindowBorderSize = 0;
  s.ChildRounding = 0;
  s.PopupRounding = 0;
  s.FrameRounding = 0;
  s.FrameBorderSize = 1;
  s.PopupBorderSize = 1;
  s.FramePadding = ImVec2(look.FramePaddingX, look.FramePaddingY);
  s.ItemSpacing = ImVec2(s.ItemSpacing.x, look.ItemSpacingY);
  s.ScrollbarSize = 12;
  s.ScrollbarRounding = 0;
  s.Colors[ImGuiCol_WindowBg] = ImVec4(0.94f, 0.94f, 0.94f, 1);
  s.Colors[ImGuiCol_FrameBg] = ImVec4(1, 1, 1, 1);
  s.Colors[ImGuiCol_Border] = ImVec4(0.48f, 0.48f, 0.48f, 1);
  s.Colors[ImGuiCol_Button] = ImVec4(0.88f, 0.88f, 0.88f, 1);
  s.Colors[ImGuiCol_ButtonHovered] = ImVec4(0.90f, 0.95f, 1.0f, 1);
  s.Colors[ImGuiCol_ButtonActive] = ImVec4(0.80f, 0.89f, 0.97f, 1);

  ImGuiIO& io = ImGui::GetIO();
  if (FileExists(kFontFile)) {
    io.Fonts->AddFontFromFileTTF(kFontFile, look.FontPixels, nullptr, kCp1252Ranges);
  } else {
    std::fprintf(stderr, "dialog: %s is missing; the dialog uses ImGui's own font\n", kFontFile);
    io.Fonts->AddFontDefault();
  }
}

}  // namespace

bool TDialogWindow::Open(const char* captionCp1252, int x, int y, int width, int height, const TDialogLook& look) {
  Close();
  error_.clear();
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error_ = std::string("no windowing system: ") + SDL_GetError();
    return false;
  }
  previousWindow_ = SDL_GL_GetCurrentWindow();
  previousContext_ = SDL_GL_GetCurrentContext();
  previousImgui_ = ImGui::GetCurrentContext();

  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  std::string caption = win32::Utf8FromCp1252(captionCp1252);
  window_ = SDL_CreateWindow(caption.c_str(), x, y, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window_) {
    error_ = std::string("cannot open a window with OpenGL: ") + SDL_GetError();
    return false;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    error_ = std::string("cannot create an OpenGL context: ") + SDL_GetError();
    SDL_DestroyWindow(window_);
    window_ = nullptr;
    if (previousWindow_) SDL_GL_MakeCurrent(previousWindow_, previousContext_);
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  windowId_ = SDL_GetWindowID(window_);
  width_ = width;
  height_ = height;
  closeAsked_ = ownCloseAsked_ = false;
  others_.clear();

  // The SDL back end turns on click-through for its window; the program's own windows keep what
  // they had.
  const char* clickThrough = SDL_GetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);
  hadClickThrough_ = clickThrough != nullptr;
  previousClickThrough_ = clickThrough ? clickThrough : "";

  imgui_ = ImGui::CreateContext();
  ImGui::SetCurrentContext(imgui_);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // no imgui.ini beside the program
  io.LogFilename = nullptr;
  SetLook(look);
  ImGui_ImplSDL2_InitForOpenGL(window_, context_);
  ImGui_ImplOpenGL2_Init();
  SDL_RaiseWindow(window_);
  return true;
}

void TDialogWindow::Route(const SDL_Event& e) {
  if (e.type == SDL_QUIT) {
    closeAsked_ = true;
    if (!ownCloseAsked_) others_.push_back(e);  // the program was asked to quit: it shall hear of it
    return;
  }
  if (EventWindow(e) != windowId_) {
    others_.push_back(e);
    return;
  }
  if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) closeAsked_ = ownCloseAsked_ = true;
  ImGui_ImplSDL2_ProcessEvent(&e);
}

bool TDialogWindow::BeginFrame() {
  if (!window_) return false;
  SDL_GL_MakeCurrent(window_, context_);
  ImGui::SetCurrentContext(imgui_);
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(kFrameWaitMs))) {
    Route(e);
    while (SDL_PollEvent(&e)) Route(e);
  }
  if (closeAsked_) return false;
  ImGui_ImplOpenGL2_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  ImGui::SetNextWindowPos(ImVec2(0, 0));
  ImGui::SetNextWindowSize(ImVec2(static_cast<float>(width_), static_cast<float>(height_)));
  ImGui::Begin("##dialog", nullptr,
               ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                   ImGuiWindowFlags_NoBringToFrontOnFocus);
  return true;
}

void TDialogWindow::EndFrame() {
  if (!window_) return;
  ImGui::End();
  ImGui::Render();
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  glViewport(0, 0, w, h);
  const ImVec4 bg = ImGui::GetStyle().Colors[ImGuiCol_WindowBg];
  glClearColor(bg.x, bg.y, bg.z, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  ImGui_ImplOpenGL2_RenderDrawData(ImGui::GetDrawData());
  SDL_GL_SwapWindow(window_);
}

void TDialogWindow::Close() {
  if (!window_) return;
  SDL_GL_MakeCurrent(window_, context_);
  ImGui::SetCurrentContext(imgui_);
  SDL_CaptureMouse(SDL_FALSE);  // the back end holds the mouse while a button is down
  ImGui_ImplOpenGL2_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(imgui_);
  imgui_ = nullptr;
  ImGui::SetCurrentContext(previousImgui_);
  SDL_GL_MakeCurrent(window_, nullptr);
  SDL_GL_DeleteContext(context_);
  context_ = nullptr;
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  if (hadClickThrough_)
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, previousClickThrough_.c_str());
  else
    SDL_ResetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH);

  // What is still queued for the closed window is dropped; the rest goes back.
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (EventWindow(e) == windowId_ || (e.type == SDL_QUIT && ownCloseAsked_)) continue;
    others_.push_back(e);
  }
  for (SDL_Event& o : others_) SDL_PushEvent(&o);
  others_.clear();
  windowId_ = 0;
  if (previousWindow_) SDL_GL_MakeCurrent(previousWindow_, previousContext_);
  previousWindow_ = nullptr;
  previousContext_ = nullptr;
}

}  // namespace dialog
