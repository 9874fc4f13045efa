#include "fatal_error_report.h"

#include <string>

#include "run_error.h"

namespace forms {

void reportFatalError(Display& display, platform::TextScreen& screen, std::string_view program,
                      int errorNumber) noexcept {
  // The lines must get out whatever state the forms screen is in, so a failure to hide it does
  // not keep them back.
  try {
    if (!display.suspended()) display.suspend();
  } catch (...) {
  }
  try {
    screen.printErrorLine();
    screen.printErrorLine(std::string(program) + " Fatal Error!  Terminating Execution...");
    screen.printErrorLine("Error #" + std::to_string(errorNumber) + ": " + platform::errorText(errorNumber));
    screen.flush();
  } catch (...) {
  }
}

}  // namespace forms
