#include "shell_steps.h"

#include "display_settings.h"
#include "failure_policies.h"
#include "run_error.h"

namespace forms {

void runShellSteps(Application& app, platform::CommandShell& shell, const std::string& errorTitle) {
  // The report needs the forms screen: a box on a hidden screen could be neither seen nor
  // answered knowingly.
  const auto step = [&app, &errorTitle](auto&& action) {
    if (const auto error = caughtHere(action)) {
      app.showScreen();
      app.messageBox(errorBoxText(*error), mb::OkOnly, errorTitle);
    }
  };
  step([&app] { app.hideScreen(); });
  step([&shell] { shell.run(); });
  step([&app] { app.setDisplaySetting(setting::NoColour, 0); });
  step([&app] { app.showScreen(); });
}

}  // namespace forms
