// The Kestrel Control Center: a launcher with a button for each tool of the suite.
#include "control_center_app.h"
#include "standard_options.h"
#include "terminal_program.h"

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
  return forms::runOnTerminal(argc, argv, kProgram, &control_center::runControlCenter);
}
