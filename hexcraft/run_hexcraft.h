// The hexcraft program around the shell library: its tool forms and the run main() starts.
#pragma once

#include <string_view>

#include "clock.h"
#include "display.h"
#include "text_screen.h"
#include "tool_forms.h"

namespace hexcraft {

// Registers the tool forms built into this program.
void addInstalledTools(ToolForms& tools);

// The program as main() runs it: the real command shell and the installed tools.
int runHexcraft(forms::Display& display, const platform::Clock& clock, std::string_view commandLine,
                platform::TextScreen& textScreen);

}  // namespace hexcraft
