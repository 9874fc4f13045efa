// The Kestrel Control Center: a launcher with a button for each tool of the suite.
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <memory>

#include "basic_text.h"
#include "clock.h"
#include "control_center_app.h"
#include "deferred_display.h"
#include "ncurses_display.h"
#include "process_signals.h"
#include "standard_options.h"
#include "text_screen.h"

namespace {

constexpr platform::ProgramDescription kProgram{
    "kestrel",
    "usage: kestrel [/NOHI]\n"
    "The Kestrel Control Center: one button per tool (Hexcraft, Pageview, Clockset,\n"
    "Slicer, Tailwipe) and Exit. A tool's button quits the Control Center and runs\n"
    "the tool, found beside kestrel, in its place (Pageview and Slicer are not part\n"
    "of this suite's build). Needs a terminal of at least 80 x 25. /NOHI replaces\n"
    "high-intensity colours by their normal forms.\n"
    "Keys: Tab, Shift+Tab and the arrow keys move between the buttons, Alt+letter\n"
    "presses the button with that letter underlined, Enter the one with the focus;\n"
    "F10 opens the menu bar, Esc closes a menu or box, Ctrl+F4 (File > Exit) and\n"
    "Exit (Alt+X) end the Control Center, Ctrl+C ends it at once.\n"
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
  return control_center::runControlCenter(display, clock, platform::commandLineTail(argc, argv), textScreen);
}
