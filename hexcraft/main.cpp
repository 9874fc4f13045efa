// Hexcraft: hex editor, archive directory viewer and file date and time editor behind one menu.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "basic_text.h"
#include "clock.h"
#include "deferred_display.h"
#include "ncurses_display.h"
#include "process_signals.h"
#include "run_hexcraft.h"
#include "standard_options.h"
#include "text_screen.h"

namespace {

constexpr platform::ProgramDescription kProgram{
    "hexcraft",
    "usage: hexcraft [/NOHI]\n"
    "Full-screen hex editor, archive directory viewer and file date and time editor;\n"
    "needs a terminal of at least 80 x 25. /NOHI replaces high-intensity colours by\n"
    "their normal forms.\n"
    "Keys: F10 opens the menu bar, Alt+letter presses the control with that letter\n"
    "underlined, Tab and Shift+Tab move between controls, Enter presses the default\n"
    "button, Esc the cancel button; the editor, the archive viewer and the main menu\n"
    "close with Exit (Alt+X), Ctrl+F4 (File > Exit) closes everything, Ctrl+C ends\n"
    "Hexcraft at once.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Exit status: 0 after a normal end, 1 after a fatal error, 130 after Ctrl+C.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = platform::answerStandardOption(argc, argv, kProgram)) return *status;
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
  forms::DeferredDisplay display(
      [&textScreen] { return std::make_unique<forms::NcursesDisplay>([&textScreen] { textScreen.reprint(); }); });
  return hexcraft::runHexcraft(display, clock, platform::commandLineTail(argc, argv), textScreen);
}
