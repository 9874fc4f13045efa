#include "control_center_app.h"

#include <cstdint>
#include <exception>

#include "basic_text.h"
#include "colour_reduction.h"
#include "command_shell.h"
#include "fatal_error_report.h"
#include "kestrun.h"
#include "program_texts.h"
#include "run_error.h"
#include "tool_launcher.h"

namespace control_center {

ControlCenterApp::ControlCenterApp(forms::Display& display, const platform::Clock& clock,
                                   platform::TextScreen& textScreen, CommandShell& commandShell, ToolLauncher& launcher)
    : display_(&display),
      textScreen_(&textScreen),
      app_(display, clock),
      mainMenu_(app_, startUp_, commandShell, launcher),
      idleYield_([] { kestrun::IdleYield(); }),
      programPath_([] { return ownProgramPath(); }),
      programFolder_([] { return ProgramFolder::ofRunningProgram(); }) {
  app_.setDefaultTitle(std::string(kProgramTitle));
}

std::string ControlCenterApp::ownProgramPath() {
  std::string buffer(80, ' ');
  int16_t length = 0;
  kestrun::GetProgramPath(buffer, length);
  return buffer.substr(0, static_cast<std::size_t>(length < 0 ? 0 : length));
}

int ControlCenterApp::run(std::string_view commandLine) {
  // The fatal-error handler stands around everything the run does.
  try {
    startUp(commandLine);
    mainLoop();
    return 0;
  } catch (...) {
    return reportFatal(platform::errorNumberOf(std::current_exception()));
  }
}

void ControlCenterApp::startUp(std::string_view commandLine) {
  app_.setDisplaySetting(forms::setting::Highlight, kestrun::GetInitialScreenSetting());
  textScreen_->printLine(kBannerLine);
  textScreen_->printLine(kNoticeLine);
  textScreen_->printLine();
  textScreen_->flush();
  startUp_.ownProgramPath = programPath_();
  startUp_.ownFolder = programFolder_();
  startUp_.noHi = forms::hasNoHiSwitch(platform::upperCase(platform::trimLeft(commandLine)));
  if (startUp_.noHi) forms::applyColourReduction(app_);
  app_.setDisplaySetting(forms::setting::NoColour, 0);
  mainMenu_.load();
}

void ControlCenterApp::mainLoop() {
  while (app_.dispatch() > 0) idleYield_();
}

int ControlCenterApp::reportFatal(int errorNumber) noexcept {
  forms::reportFatalError(*display_, *textScreen_, kProgramName, errorNumber);
  return kFatalExitStatus;
}

int runControlCenter(forms::Display& display, const platform::Clock& clock, std::string_view commandLine,
                     platform::TextScreen& textScreen) {
  platform::HostCommandShell shell;
  HostToolLauncher launcher;
  ControlCenterApp app(display, clock, textScreen, shell, launcher);
  return app.run(commandLine);
}

}  // namespace control_center
