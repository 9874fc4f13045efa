// Tailwipe: turns every end-of-file marker byte of one file into a blank, in place.
#include <clocale>
#include <string>
#include <vector>

#include "basic_text.h"
#include "process_signals.h"
#include "standard_options.h"
#include "tailwipe_run.h"
#include "text_screen.h"

namespace {

constexpr platform::ProgramDescription kProgram{
    "tailwipe",
    "usage: tailwipe FILE\n"
    "Turns each end-of-file marker byte (26, Ctrl-Z) of FILE into a space, in place;\n"
    "the file keeps its length. FILE is a Linux file name (that very file, when\n"
    "there is one) or else a path in the suite's DOS form (C:\\DOCS\\NOTES.TXT).\n"
    "A FILE that does not exist is created empty. An argument that starts with \"-\"\n"
    "and names no file is an unknown option: Tailwipe prints the usage line, creates\n"
    "nothing and ends with status 2 (./-x names a file -x, made when missing).\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "Exit status: 0 when done or after the usage line, 1 after an error, 2 after an\n"
    "unknown option, 130 after Ctrl+C.\n"};

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = platform::answerStandardOption(argc, argv, kProgram)) return *status;
  std::setlocale(LC_CTYPE, "");
  platform::prepareProcessSignals();
  platform::TextScreen screen;
  tailwipe::TailwipeRun run(screen);
  if (tailwipe::holdsUnknownOption(std::vector<std::string>(argv + 1, argv + argc))) return run.refuseOption();
  return run.run(platform::commandLineTail(argc, argv), platform::hostCommandLine(argc, argv));
}
