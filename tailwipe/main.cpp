// Tailwipe: turns every end-of-file marker byte of one file into a blank, in place.
#include <clocale>

#include "basic_text.h"
#include "process_signals.h"
#include "standard_options.h"
#include "tailwipe_run.h"
#include "text_screen.h"

namespace {

constexpr platform::ProgramDescription kProgram{
    "tailwipe",
    "usage: tailwipe FILE\n"
    "Turns every end-of-file marker byte (26, Ctrl-Z) of FILE into a blank, in place; the file keeps\n"
    "its length. FILE is a host name (a file of that very name, when there is one) or else a path in\n"
    "the suite's DOS form (C:\\DOCS\\NOTES.TXT).\n"
    "A FILE that does not exist is created empty.\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Exit status: 0 when done or after the usage line, 1 after an error, 130 after Ctrl+C.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = platform::answerStandardOption(argc, argv, kProgram)) return *status;
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen screen;
  tailwipe::TailwipeRun run(screen);
  return run.run(platform::commandLineTail(argc, argv), platform::hostCommandLine(argc, argv));
}
