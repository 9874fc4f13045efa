// Hexcraft: hex editor, archive directory viewer and file date and time editor behind one menu.
#include "run_hexcraft.h"
#include "standard_options.h"
#include "terminal_program.h"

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

int main(int argc, char** argv) { return forms::runOnTerminal(argc, argv, kProgram, &hexcraft::runHexcraft); }
