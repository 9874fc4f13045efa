#include "fatal_error.h"

#include <string>

#include "run_error.h"

namespace hexcraft {

int FatalErrorHandler::report(int errorNumber) noexcept {
  // The handler must get its lines out whatever state the screen is in; a failure to hide the
  // forms screen or to print leaves nothing better to do than to end.
  try {
    if (!display_->suspended()) display_->suspend();
  } catch (...) {
  }
  try {
    screen_->printLine();
    screen_->printLine("Hexcraft Fatal Error!  Terminating Execution...");
    screen_->printLine("Error #" + std::to_string(errorNumber) + ": " + platform::errorText(errorNumber));
    screen_->flush();
  } catch (...) {
  }
  return kFatalExitStatus;
}

}  // namespace hexcraft
