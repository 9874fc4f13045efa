// How a forms program starts on the real terminal: its --help and --version answered, the
// locale and the signals prepared, the plain text screen and the clock made, and the terminal
// taken over once the forms screen is first drawn. Each forms program's main is this call.
//
//   int main(int argc, char** argv) { return forms::runOnTerminal(argc, argv, kProgram, &runHexcraft); }
#pragma once

#include <string_view>

#include "clock.h"
#include "display.h"
#include "standard_options.h"
#include "text_screen.h"

namespace forms {

// The program's own run, as main hands it the terminal: its exit status.
using TerminalRun = int (*)(Display& display, const platform::Clock& clock, std::string_view commandLine,
                            platform::TextScreen& textScreen);

int runOnTerminal(int argc, char** argv, const platform::ProgramDescription& program, TerminalRun run);

}  // namespace forms
