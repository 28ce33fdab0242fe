// The application object of the window framework: the program's title (carried by a hidden
// application window that other copies of the program can find), the command line and the
// request to terminate.
#pragma once
#include <string>
#include <vector>

class TApplication {
 public:
  TApplication(int argc, char** argv, const std::string& title);
  ~TApplication();

  // Makes the hidden application window with the title. False (and LastError) when the
  // windowing system cannot be started.
  bool Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  // The class name of the application window.
  std::string ClassName() const { return "TApplication"; }
  // Posts the quit message; the message loop ends when it takes it.
  void Terminate();
  bool Terminated() const { return terminated_; }
  int ParamCount() const { return static_cast<int>(args_.size()) - 1; }
  // Argument i (0 is the program), empty past the end.
  std::string ParamStr(int i) const;
  const std::string& LastError() const { return error_; }

 private:
  std::vector<std::string> args_;
  std::string title_;
  std::string error_;
  int claim_ = -1;
  bool initialized_ = false;
  bool terminated_ = false;
};

extern TApplication* Application;
