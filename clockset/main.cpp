// Clockset: sets the date and/or time stamp of every file matching a file spec (a path with wildcards).
#include <clocale>

#include "basic_text.h"
#include "clockset_run.h"
#include "process_signals.h"
#include "standard_options.h"
#include "text_screen.h"

namespace {

constexpr platform::ProgramDescription kProgram{
    "clockset",
    "usage: clockset [/D:MM-DD-YYYY] [/T:HH:MM:SS] FILESPEC\n"
    "Sets the date and/or time of every file matching FILESPEC (a path with * and ?;\n"
    "quote it) and prints a table of the old and new stamps; without /D and /T it\n"
    "only lists them. /? or no FILESPEC prints the syntax line and an example\n"
    "instead. /D and /T are found anywhere in the line, so write paths with \\, not\n"
    "/: /home/me/todo.txt holds /T, \\HOME\\ME\\TODO.TXT does not.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Exit status: 0 after the table, the syntax line or \"No File(s) Found!\", 1 after\n"
    "a fatal error, 130 after Ctrl+C.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = platform::answerStandardOption(argc, argv, kProgram)) return *status;
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen screen;
  clockset::ClocksetRun run(screen);
  return run.run(platform::commandLineTail(argc, argv), platform::hostCommandLine(argc, argv));
}
