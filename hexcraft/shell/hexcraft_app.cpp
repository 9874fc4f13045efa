#include "hexcraft_app.h"

#include <string>

#include "banner.h"
#include "basic_text.h"
#include "colour_reduction.h"
#include "command_shell.h"
#include "kestrun.h"
#include "program_texts.h"
#include "run_error.h"

namespace hexcraft {

HexcraftApp::HexcraftApp(forms::Display& display, const platform::Clock& clock, platform::TextScreen& textScreen,
                         CommandShell& commandShell, forms::FileSystem* fileSystem)
    : textScreen_(&textScreen),
      fatal_(display, textScreen),
      app_(display, clock, fileSystem),
      mdi_(app_, commandShell),
      extra_(app_),
      mainMenu_(app_, tools_, extra_),
      counter_(clock),
      idleYield_([] { kestrun::IdleYield(); }) {
  app_.setDefaultTitle(std::string(kDefaultBoxTitle));
}

int HexcraftApp::run(std::string_view commandLine) {
  // The fatal-error handler stands around everything the run does.
  try {
    startUp(commandLine);
    idleLoop();
    closeDown();
    return 0;
  } catch (...) {
    return fatal_.report(platform::errorNumberOf(std::current_exception()));
  }
}

void HexcraftApp::startUp(std::string_view commandLine) {
  app_.setDisplaySetting(forms::setting::Highlight, kestrun::GetInitialScreenSetting());
  platform::printBanner(*textScreen_, kProgramName);
  textScreen_->flush();
  if (forms::hasNoHiSwitch(platform::upperCase(platform::trimLeft(commandLine)))) forms::applyColourReduction(app_);
  app_.setDisplaySetting(forms::setting::NoColour, 0);
  counter_.start();
  mdi_.load();
  mainMenu_.load();
  mainMenu_.show();
}

void HexcraftApp::idleLoop() {
  while (true) {
    if (app_.dispatch() <= 1) break;
    counter_.observe();
    idleYield_();
  }
}

void HexcraftApp::closeDown() {
  app_.unload(mdi_);
  // The frame's unload hides the forms screen; should it be gone without having done so, the
  // activity line must still reach the plain text screen.
  app_.hideScreen();
  textScreen_->printLine(std::string(kProgramTitle) + " active for " + kestrun::FormatDuration(counter_.count()) +
                         "...");
  textScreen_->printLine();
  textScreen_->flush();
}

}  // namespace hexcraft
