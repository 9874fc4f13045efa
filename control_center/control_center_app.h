// The Control Center's main program: start-up, the main loop and the fatal-error handler.
//
//   ControlCenterApp app(display, clock, textScreen, commandShell, launcher);
//   return app.run(commandLine);
//
// run() prints the banner on the plain text screen, finds its own program path, applies
// "/NOHI", loads the main menu and turns the main loop (one dispatch, the idle yield) until no
// form is left: the main menu was closed, or a tool took the Control Center's place. A
// run-time error outside the main menu's handlers ends the run through the fatal-error handler.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "application.h"
#include "frm_main_menu.h"
#include "text_screen.h"

namespace control_center {

class ToolLauncher;

// The exit status of a run that a fatal error ended.
inline constexpr int kFatalExitStatus = 1;

class ControlCenterApp {
 public:
  ControlCenterApp(forms::Display& display, const platform::Clock& clock, platform::TextScreen& textScreen,
                   CommandShell& commandShell, ToolLauncher& launcher);

  // The whole run; the exit status (0, or kFatalExitStatus after a fatal error).
  int run(std::string_view commandLine);

  // What the main loop calls at the end of each turn (the run-time module's IdleYield unless
  // replaced).
  void setIdleYield(std::function<void()> yield) { idleYield_ = std::move(yield); }
  // Where the own program path comes from (the run-time module's GetProgramPath unless
  // replaced): the full DOS-form path of the Control Center's program file.
  void setProgramPathSource(std::function<std::string()> source) { programPath_ = std::move(source); }
  // Where the folder of the own program file comes from (the running program's real folder
  // unless replaced).
  void setProgramFolderSource(std::function<ProgramFolder()> source) { programFolder_ = std::move(source); }

  forms::Application& application() { return app_; }
  FrmMainMenu& mainMenu() { return mainMenu_; }
  const StartUpState& startUpState() const { return startUp_; }

  // The own program path as GetProgramPath gives it: the first `length` characters of its
  // 80-character buffer.
  static std::string ownProgramPath();

 private:
  void startUp(std::string_view commandLine);
  void mainLoop();
  // Hides the forms screen and prints the three lines of a fatal error; the exit status.
  int reportFatal(int errorNumber) noexcept;

  forms::Display* display_;
  platform::TextScreen* textScreen_;
  StartUpState startUp_;
  // The application outlives the form made on it.
  forms::Application app_;
  FrmMainMenu mainMenu_;
  std::function<void()> idleYield_;
  std::function<std::string()> programPath_;
  std::function<ProgramFolder()> programFolder_;
};

// The program as main() runs it: the host's command shell and tool launcher.
int runControlCenter(forms::Display& display, const platform::Clock& clock, std::string_view commandLine,
                     platform::TextScreen& textScreen);

}  // namespace control_center
