// File > Shell of the forms programs: the forms screen makes way for the user's command
// interpreter and comes back when the user leaves it.
#pragma once

#include <string>

#include "application.h"
#include "command_shell.h"

namespace forms {

// Hides the forms screen, runs the shell, sets display setting 7 to 0 and shows the screen
// again. Each step that fails is reported in an OK box "Error #n, text" titled errorTitle, the
// screen shown first, and the next step follows.
void runShellSteps(Application& app, platform::CommandShell& shell, const std::string& errorTitle);

}  // namespace forms
