#include "terminal_program.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "basic_text.h"
#include "deferred_display.h"
#include "ncurses_display.h"
#include "process_signals.h"

namespace forms {

int runOnTerminal(int argc, char** argv, const platform::ProgramDescription& program, TerminalRun run) {
  if (const auto status = platform::answerStandardOption(argc, argv, program)) return *status;
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen textScreen;
  textScreen.keepForReprint();
  // Where standard output is no terminal (hexcraft > out.txt) the forms screen cannot come up:
  // the error that says so goes where the user sees it, as other programs' errors do.
  if (::isatty(STDOUT_FILENO) == 0) textScreen.sendErrorsTo(stderr);
  platform::SystemClock clock;
  // The terminal is taken over when the forms screen is first drawn, after the banner; where it
  // has no alternate screen, the banner is printed again when the forms screen goes.
  DeferredDisplay display(
      [&textScreen] { return std::make_unique<NcursesDisplay>([&textScreen] { textScreen.reprint(); }); });
  return run(display, clock, platform::commandLineTail(argc, argv), textScreen);
}

}  // namespace forms
